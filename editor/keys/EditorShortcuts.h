#pragma once

#include "creator/presets/PresetIndexEntry.h"
#include "editor/status/EditorFeedback.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>

class VortisaneAudioProcessor;

// The editor's keyboard shortcuts: which key presses the editor consumes and what each does. Keys it
// does not consume travel on to the host or the standalone window (which uses Escape and F11 for full
// screen). The handler keeps no state of its own. Message thread only: the editor calls handle from
// its keyPressed.
class EditorShortcuts
{
public:
    // What the handler needs of the editor beyond the processor. Unset entries do nothing.
    struct Editor
    {
        std::function<bool()> isQuarnShown;
        std::function<void (bool quarn)> setInterfaceMode;
        std::function<void (bool advanceSeed, bool daily, bool keepBaseline)> startQuarnGeneration;
        // Posted clicks of the buttons "copyQuarnDna", "pasteQuarnDna" and "keepThat".
        std::function<void()> clickCopyDna, clickPasteDna, clickKeepThat;
        std::function<void (bool save)> choosePresetFile;
        std::function<void()> chooseSample;
        std::function<void (bool drag)> chooseAudioExport;
        // The entry selected in the preset browser, if any.
        std::function<std::optional<PresetIndexEntry>()> selectedPreset;
        std::function<void (bool rescan)> refreshPresetSelector;
    };

    EditorShortcuts (VortisaneAudioProcessor& processor, EditorFeedback& feedback, Editor editor);

    // True when the key was consumed.
    bool handle (const juce::KeyPress& key);

    // The key's code with a letter in upper case: X11 reports letters in lower case unless Shift is
    // held, other systems in upper case.
    static int normalisedKeyCode (const juce::KeyPress& key) noexcept;

private:
    bool handleCtrl (int code, bool shift);
    void toggleSelectedFavourite();

    VortisaneAudioProcessor& processor;
    EditorFeedback& feedback;
    Editor editor;
};
