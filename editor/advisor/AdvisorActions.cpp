/*
 * Runs the setup advisor from the editor's side: a button click or the start-up offer launches a
 * run, pollSetupAdvisor collects its report, and the result dialog applies visual advice, exports
 * a support bundle or closes. advisorRun holds the run itself, while this code gathers the
 * request, drives the dialogs and keeps the button caption in step. The record of applied advice
 * decides whether the next click reverts that advice or goes to the launch path. Dialog, chooser
 * and posted callbacks can arrive after this object is gone, so each holds a weak reference and
 * does nothing once it is null.
 */
#include "editor/advisor/AdvisorActions.h"

#include "app/advisor/AdvisorAcknowledgement.h"
#include "core/UserFolders.h"
#include "editor/advisor/AdvisorRequestFigures.h"
#include "editor/advisor/SupportBundleChooser.h"
#include "editor/pacing/VisualQuality.h"
#include "editor/settings/EditorSettings.h"
#include "editor/status/AnsweredChooser.h"
#include "editor/status/EditorFeedback.h"
#include "processor/VortisaneAudioProcessor.h"

namespace
{
// The button's resting caption, put back when a run has ended and when applied advice is reverted.
constexpr const char* advisorCaption = "SETUP & PERFORMANCE ADVISOR";
}

// applyChoice may be empty; advisorButtonClicked tests it before calling.
AdvisorActions::AdvisorActions (VortisaneAudioProcessor& p, EditorSettings& s, EditorFeedback& f, Controls c,
                                std::function<void()> applyChoice)
    : processor (p), settings (s), feedback (f), controls (c), applyVisualQualityChoice (std::move (applyChoice)), advisorRun (f)
{
}

AdvisorActions::~AdvisorActions() = default;

void AdvisorActions::advisorButtonClicked()
{
    if (! appliedAdvisorAdvice.applied)
    {
        // No confirmation here, because the click is itself the request. The same call also serves
        // as the cancel click while a run exists.
        launchSetupAdvisor (false);
        return;
    }

    // Box ids start at 1 and tiers at 0: id 3 is tier 2. With nothing selected the id is 0, and
    // the resulting -1 is clamped to tier 0.
    const auto current = juce::jlimit (0, 3, controls.visualQualityMode.getSelectedId() - 1);
    const auto target = appliedAdvisorAdvice.tierToRestore (current);
    controls.visualQualityMode.setSelectedId (target + 1, juce::sendNotificationSync);
    // Selecting the item that is already shown sends no change, so the choice is applied here too.
    if (applyVisualQualityChoice != nullptr)
        applyVisualQualityChoice();

    // Cleared only after tierToRestore has read it. With the record empty, the next click launches
    // a run instead of reverting again.
    appliedAdvisorAdvice = {};
    controls.advisorButton.setButtonText (advisorCaption);
    feedback.setStatusMessage ("ADVISOR VISUAL SETTING REVERTED / AUDIO AND PROJECT UNCHANGED", 105);
}

bool AdvisorActions::isAdvisorAcknowledgedForThisVersion() const
{
    return vortisane::isAdvisorAcknowledged (advisorRun.acknowledgementFile, AdvisorRun::productVersion);
}

vortisane::SetupAdvisorRequest AdvisorActions::makeAdvisorRequest() const
{
    AdvisorRequestFigures f;
    f.standalone = processor.isStandalone();
    f.sampleRate = processor.getSampleRate();
    f.blockSize = processor.getAudioBlockSize();
    f.logicalCpuCount = juce::SystemStats::getNumCpus();
    f.memoryMegabytes = juce::SystemStats::getMemorySizeInMegabytes();
    f.displayScale = juce::Desktop::getInstance().getGlobalScaleFactor();
    f.visualQualityId = controls.visualQualityMode.getSelectedId();
    f.lateFrames = controls.visualQuality.lateFrames;

    const auto source = processor.loadedSampleInfo();
    f.sourceValid = source.valid;
    f.sourceSeconds = source.lengthSeconds;
    f.sourceSampleRate = source.sampleRate;
    f.sourceChannels = source.channels;
    f.sourceFrames = source.frames;

    f.captureLengthId = controls.captureLength.getSelectedId();
    f.tempo = processor.getCurrentTempo();
    f.social = processor.getSocialExportSettings();
    // The lookups nest: the folder of the social export comes first, the audio export's stands
    // behind it, and the documents folder behind both.
    f.destinationDirectory = settings.rememberedFolder (
            "socialExportDirectory", settings.rememberedFolder ("audioExportDirectory", vortisane::UserFolders::documents()));
    // The leading colons are needed: without them the name would find this member function, which
    // takes no arguments, instead of the free function.
    return ::makeAdvisorRequest (f);
}

void AdvisorActions::launchSetupAdvisor (bool confirmFirst)
{
    // The request is passed as a callable, so its figures are read when launch calls it and not
    // before the outcome is decided.
    switch (advisorRun.launch (confirmFirst, [this] { return makeAdvisorRequest(); }))
    {
        case AdvisorRun::Launch::needsConfirmation:
            juce::AlertWindow::showAsync (AdvisorRun::confirmationOptions().withAssociatedComponent (&controls.parent),
                                          [weakThis = juce::WeakReference<AdvisorActions> (this)] (int answer)
                                          {
                                              if (weakThis == nullptr)
                                                  return;

                                              // The second pass goes in with confirmFirst off, so
                                              // the question is not asked twice. Any answer other
                                              // than 1, dismissal included, skips the offer.
                                              if (answer == 1)
                                                  weakThis->launchSetupAdvisor (false);
                                              else
                                                  weakThis->advisorRun.skipOffer();
                                          });
            break;

        case AdvisorRun::Launch::started:
            // A run started (by the user, or by the offer's own confirmation) is what the start-up offer
            // would ask for: the offer lapses, also when the run ends before the countdown would have.
            deferredAdvisorLaunch.armed = false;
            controls.advisorButton.setButtonText ("CANCEL ADVISOR");
            break;
        // The caption is left alone in both cases. After a cancel request it changes back only
        // when pollSetupAdvisor receives the run's report.
        case AdvisorRun::Launch::cancelRequested:
        case AdvisorRun::Launch::failedToStart: break;
    }
}

void AdvisorActions::pollSetupAdvisor()
{
    // Empty on a poll that has nothing to hand over. Any report resets the caption, but only a
    // completed, uncancelled one opens the dialog.
    const auto report = advisorRun.poll();

    if (! report.has_value())
        return;

    controls.advisorButton.setButtonText (advisorCaption);

    if (report->completed && ! report->cancelled)
        showSetupAdvisorResult (*report);
}

void AdvisorActions::showSetupAdvisorResult (const vortisane::SetupAdvisorReport& report)
{
    // The dialog is answered after this function has returned, so the callback keeps its own copy
    // of the report; the reference would no longer be valid by then.
    juce::AlertWindow::showAsync (AdvisorRun::resultOptions (report).withAssociatedComponent (&controls.parent),
                                  [weakThis = juce::WeakReference<AdvisorActions> (this), report] (int answer)
                                  {
                                      if (weakThis == nullptr)
                                          return;

                                      auto& actions = *weakThis;
                                      // Done before the answer is looked at, so applying,
                                      // exporting and closing all acknowledge the result.
                                      const auto acknowledgementError = actions.advisorRun.acknowledgeResult();

                                      if (answer == 1)
                                      {
                                          auto& box = actions.controls.visualQualityMode;
                                          const auto current = juce::jlimit (0, 3, box.getSelectedId() - 1);
                                          // Must be built before the box changes, since it takes
                                          // the tier to go back to. With id 3 shown, current is 2;
                                          // reading the box after the selection below would record
                                          // the advised tier instead.
                                          actions.appliedAdvisorAdvice = makeAppliedAdvisorAdvice (report, current);
                                          // With notification, so that the box's own handler applies the choice at once.
                                          box.setSelectedId (actions.appliedAdvisorAdvice.advisedVisualTier + 1,
                                                             juce::sendNotificationSync);
                                          actions.controls.advisorButton.setButtonText ("REVERT ADVICE");
                                          actions.feedback.setStatusMessage (
                                                  "ADVISOR APPLIED VISUAL AUTO ONLY / DSP, PROJECT, AUDIO QUALITY AND HOST UNCHANGED", 105);
                                      }
                                      else if (answer == 2)
                                      {
                                          actions.exportAdvisorSupportBundle();
                                      }
                                      else
                                      {
                                          actions.advisorRun.closeResult (acknowledgementError);
                                      }
                                  });
}

void AdvisorActions::exportAdvisorSupportBundle()
{
    // Held as a member because launchAsync returns at once and the chooser has to outlive the open
    // dialog.
    supportBundleChooser = makeSupportBundleChooser (settings.rememberedFolder ("advisorDirectory"), &controls.parent);
    supportBundleChooser->launchAsync (supportBundleChooserFlags(),
                                       [weakThis = juce::WeakReference<AdvisorActions> (this)] (const juce::FileChooser& chooser)
                                       {
                                           if (weakThis != nullptr)
                                               weakThis->supportBundleChosen (chooser.getResult());
                                       });
}

void AdvisorActions::supportBundleChosen (const juce::File& chosen)
{
    // The chooser is still inside its callback: its slot is emptied once that has returned, so that an
    // answered dialog no longer holds back the start-up offer.
    juce::MessageManager::callAsync (
            [weakThis = juce::WeakReference<AdvisorActions> (this)]
            {
                if (weakThis != nullptr)
                {
                    weakThis->supportBundleChooser.reset();
                    takeFocusBackFromAnsweredChooser (weakThis->controls.parent);
                }
            });

    // A cancelled dialog yields the empty File. The clean-up posted above runs in that case too,
    // which is why it comes before this return.
    if (chosen == juce::File())
        return;

    // Remembered before the export, so the next dialog gets this folder whatever the export's
    // outcome.
    settings.rememberFolder ("advisorDirectory", chosen.getParentDirectory());
    advisorRun.exportBundle (chosen);
}

// Only sets the countdown; the question itself comes from advanceStartupOffer.
void AdvisorActions::armStartupOffer (int ticks)
{
    armDeferredAdvisorLaunch (deferredAdvisorLaunch, ticks);
}

// The countdown is the first operand, so it advances on every call, and the worker and
// acknowledgement checks run only on the call where it falls due. The launch then asks for
// confirmation first.
void AdvisorActions::advanceStartupOffer (bool blocked)
{
    // The user may have started a run or answered the advisor during the countdown: asking then would
    // cancel that run or prompt after the answer, so the offer lapses silently.
    if (advanceDeferredAdvisorLaunch (deferredAdvisorLaunch, blocked) && ! advisorRun.hasWorker()
        && ! isAdvisorAcknowledgedForThisVersion())
        launchSetupAdvisor (true);
}
