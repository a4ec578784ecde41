/*
 * Offers a leftover autosave in an alert window that does not block, and carries out the button
 * pressed. show copies the offer into the modal callback, which destroys the box first and then
 * calls handleChoice with that copy. Restore asks the processor for a fresh offer, while Open
 * Location works from the copy. Results and errors go to the status line.
 */
#include "editor/project/RecoveryPrompt.h"

#include "editor/status/EditorFeedback.h"
#include "processor/VortisaneAudioProcessor.h"

RecoveryPrompt::RecoveryPrompt (VortisaneAudioProcessor& p, EditorFeedback& f)
    : revealFolder ([] (const juce::File& folder) { folder.revealToUser(); }), processor (p), feedback (f)
{
}

RecoveryPrompt::~RecoveryPrompt() = default;

juce::String RecoveryPrompt::promptText (const RecoveryOffer& offer)
{
    return offer.message + "\n\nAutosave: " + offer.autosaveFile.getFullPathName();
}

bool RecoveryPrompt::show()
{
    const auto offer = processor.getRecoveryOffer();

    if (! offer.available)
        return false;

    shownText = promptText (offer);
    box = std::make_unique<juce::AlertWindow> (title, shownText, juce::MessageBoxIconType::WarningIcon, nullptr);

    if (dialogLook != nullptr)
        box->setLookAndFeel (dialogLook);

    box->addButton ("Restore", restore);
    box->addButton ("Discard", discard);
    box->addButton ("Open Location", openLocation);
    box->setEscapeKeyCancels (true);

    // The closing false stops JUCE from deleting the box on dismissal: the unique_ptr owns it, and
    // the callback resets it.
    box->enterModalState (true,
                          juce::ModalCallbackFunction::create (
                                  [weakThis = juce::WeakReference<RecoveryPrompt> (this), offer] (int result)
                                  {
                                      if (weakThis == nullptr)
                                          return;

                                      // The modal manager no longer refers to the box once it calls back.
                                      weakThis->box.reset();
                                      weakThis->handleChoice (result, offer);
                                  }),
                          false);
    return true;
}

void RecoveryPrompt::handleChoice (int choice, const RecoveryOffer& shownOffer)
{
    juce::String error;

    switch (choice)
    {
        case restore:
        {
            // Another window may have discarded or restored the autosave while this box was open.
            const auto current = processor.getRecoveryOffer();

            if (! current.available)
                feedback.setStatusMessage ("No valid unclean-shutdown autosave is available.", 105);
            else if (processor.startProjectPreparation (current.autosaveFile, {}, error))
                feedback.setStatusMessage ("RECOVERY PREPARING / CURRENT PROJECT PRESERVED UNTIL PUBLISH", 105);
            else
                feedback.setStatusMessage (error, 105);
            break;
        }

        // The discard goes to the processor without looking at shownOffer, and a refusal shows its
        // reason in the status line.
        case discard:
            if (processor.discardRecoveryGenerations (error))
                feedback.setStatusMessage ("RECOVERY AUTOSAVE DISCARDED", 105);
            else
                feedback.setStatusMessage (error, 105);
            break;

        // This opens the folder that holds the autosave shown in the box, even if the processor no
        // longer offers that autosave. An empty revealFolder makes the button do nothing.
        case openLocation:
            if (revealFolder != nullptr)
                revealFolder (shownOffer.autosaveFile.getParentDirectory());
            break;

        default: break;
    }
}
