#pragma once

#include "creator/presets/PresetIndexEntry.h"
#include "creator/presets/PresetLibrary.h"
#include "editor/browser/DiscoveryFilter.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class EditorFeedback;
class VortisaneAudioProcessor;

// The preset panel: the list and its filters, the search that rebuilds once typing pauses, the
// periodic library rescan, recent presets, the audition session (revert or keep) and the user preset
// dialogs (1 rename, 2 duplicate, 3 category and tags, 4 move to the Trash). The list, its selection
// and the dialogs' texts are worked out in editor/browser's pieces; this class reads the controls,
// calls the processor and reports. A menu or dialog answered after the window closed does nothing.
// The list is refilled as soon as the library's first scan has listed the user presets, so a window
// opened while a large folder is still being scanned shows them without being asked.
// Message thread only: the controls' callbacks, the menu and dialog callbacks, the editor's timer,
// its shortcuts and the library's notice.
class PresetBrowserActions : private PresetLibrary::Listener
{
public:
    struct Controls
    {
        juce::Component& parent; // repainted after a load
        juce::ComboBox& browser;
        juce::ComboBox &sourceFilter, &tagFilter;
        juce::TextEditor& textSearch;
        juce::ToggleButton &favouriteFilter, &levelLock;
        juce::TextButton &recentPresets, &revertExperiment, &keepExperiment;
        juce::TextButton &rename, &duplicate, &editMetadata, &moveToTrash;
        juce::TextButton& workflowTools;            // its caption tells whether the discovery filter narrows the list
        std::unique_ptr<juce::AlertWindow>& dialog; // the editor's user preset dialog slot
    };

    // What the window does after a preset changed the sound. Unset entries do nothing.
    struct EditorCalls
    {
        std::function<void()> syncMacroLockButtons, refreshVariantButtons, refreshQuarnVariantButtons;
    };

    // activeVariant is the editor's highlighted variation (-1 the baseline A, -2 none).
    PresetBrowserActions (VortisaneAudioProcessor& processor, EditorFeedback& feedback, Controls controls, int& activeVariant,
                          EditorCalls calls);
    ~PresetBrowserActions() override;

    // Gives the preset controls their actions.
    void attachPresetBrowserActions();

    // Refills the list from the library and selects the entry the sound came from (soundEntryId), or
    // nothing when the list does not hold it.
    void refreshPresetSelector();

    // The id of the library entry the sound was last loaded from or saved to: the newest entry of the
    // state's recent-preset list (loads, host program changes, saves), else the factory program the
    // state names. It travels with the state through undo, host state, projects and restarts.
    juce::String soundEntryId() const;

    // After a save: the saved file is what the sound now is.
    void presetSaved (const juce::File& file);
    // Keeps the workflow panel's choice, marks the WORKFLOW button while it narrows the list and
    // rebuilds the list keeping the user's selection.
    void applyDiscoveryFilter (vortisane::DiscoveryFilter filter);
    void presetBrowserChanged();
    void showRecentPresets();
    void writePresetLevelLock();
    void revertPresetAudition();
    void keepPresetAudition();
    void userPresetAction (int action);
    void finishUserPresetAction (int action, const juce::String& id, int result, const juce::AlertWindow* dialog);
    const PresetIndexEntry* selectedPresetEntry() const;
    // Rescans the library against its cached index.
    void refreshPresetLibrary();
    // Whether the processor holds a pre-browsing snapshot of a preset audition.
    bool isPresetExperimentActive() const;

    // One editor timer tick at the given rate: the search's rebuild once typing paused and the rescan
    // every ten seconds, in the background (the list follows through the library's notice).
    void tick (int timerHz);
    // A shown tick: the level lock and the audition buttons follow the processor, and the list's
    // selection follows a sound that changed entry without the box (a host's program change, undo, a
    // restore).
    void refreshSessionControls();

    const std::vector<PresetIndexEntry>& visiblePresets() const noexcept { return shownPresets; }
    const vortisane::DiscoveryFilter& discoveryFilter() const noexcept { return filter; }
    int64_t selectorRebuilds() const noexcept { return rebuilds; }

    // Ticks from the last key typed in the search to the rebuild it asks for.
    static constexpr int searchDebounceTicks = 12;

    // The look the preset dialogs are drawn with (it must outlive this object); null leaves JUCE's default.
    juce::LookAndFeel* dialogLook = nullptr;

private:
    VortisaneAudioProcessor& processor;
    EditorFeedback& feedback;
    Controls c;
    int& activeVariant;
    EditorCalls calls;

    // The list as shown (item id = position + 1), the workflow panel's narrowing of it and the number
    // of rebuilds (for diagnostics).
    std::vector<PresetIndexEntry> shownPresets;
    vortisane::DiscoveryFilter filter;
    int64_t rebuilds = 0;
    int refreshCountdown = 0, rescanCounter = 0;
    // What the selection was last matched against: the state's recent-preset text and program.
    juce::var shownRecentHistory;
    int shownProgram = -1;

    void presetLibraryScanned() override;
    void setUserButtonsEnabled (bool enabled);
    void soundLoaded (int highlightedVariant, bool rebuildList);
    // Selects the sound's entry in the list as it is, without rebuilding it.
    void followSoundEntry();

    JUCE_DECLARE_WEAK_REFERENCEABLE (PresetBrowserActions)
    JUCE_DECLARE_NON_COPYABLE (PresetBrowserActions)
};
