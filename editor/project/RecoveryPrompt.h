#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "creator/recovery/RecoveryOffer.h"

#include <functional>
#include <memory>

class EditorFeedback;
class VortisaneAudioProcessor;

// The box that offers the autosave an unclean shutdown of the standalone program left behind:
// Restore, Discard or Open Location. The box is built here rather than through the stock
// three-button box, because that one reports its third button as 0, the same as Escape: here the
// buttons report 1, 2 and 3 and only a dismissal reports 0. Message thread only (the editor's posted
// call, the box's callback); the callback holds a weak reference and does nothing once this is gone.
class RecoveryPrompt
{
public:
    enum Choice
    {
        dismissed = 0,
        restore = 1,
        discard = 2,
        openLocation = 3
    };

    static constexpr const char* title = "Recover unsaved Vortisane work?";

    RecoveryPrompt (VortisaneAudioProcessor& processor, EditorFeedback& feedback);
    ~RecoveryPrompt();

    // Shows the box when the processor offers an autosave; false (and nothing shown) when it does not.
    bool show();

    // The offer's message, a blank line and the autosave's full path.
    static juce::String promptText (const RecoveryOffer& offer);

    // The text of the box shown last; empty before the first.
    const juce::String& getShownText() const noexcept { return shownText; }

    // What a choice does with the offer the box showed. Dismissal changes nothing.
    void handleChoice (int choice, const RecoveryOffer& shownOffer);

    // Shows a folder in the system's file browser (on Linux it opens the folder: selecting an item
    // there has no portable call). Replaceable so that a test can watch it.
    std::function<void (const juce::File& folder)> revealFolder;

    // The look the box is drawn with (it must outlive this prompt); null leaves JUCE's default.
    juce::LookAndFeel* dialogLook = nullptr;

private:
    VortisaneAudioProcessor& processor;
    EditorFeedback& feedback;
    std::unique_ptr<juce::AlertWindow> box;
    juce::String shownText;

    JUCE_DECLARE_WEAK_REFERENCEABLE (RecoveryPrompt)
    JUCE_DECLARE_NON_COPYABLE (RecoveryPrompt)
};
