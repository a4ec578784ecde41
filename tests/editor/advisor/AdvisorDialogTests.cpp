// The advisor's dialogs in a real window: the start-up offer, a run, its result dialog and answers.

#include "app/advisor/AdvisorAcknowledgement.h"
#include "editor/look/DialogLookAndFeel.h"
#include "processor/VortisaneAudioProcessor.h"
#include "tests/app/advisor/FakeEncoder.h"
#include "tests/editor/advisor/AlertDriver.h"
#include "tests/editor/support/EditorWindow.h"
#include "tests/support/TestProcessors.h"

#include <gtest/gtest.h>

using namespace vortisane::testing;

namespace
{
// Casting to a reference rather than a pointer makes a component of another type throw
// std::bad_cast, so callers need no null check on the result.
juce::TextButton& advisorButton (EditorWindow& window)
{
    return dynamic_cast<juce::TextButton&> (*window.find ("setupPerformanceAdvisor"));
}

// Ticks the editor until it has picked up the run's report.
bool tickUntilPickedUp (EditorWindow& window)
{
    // The bound turns a run that never ends into a false return, which the callers assert on,
    // instead of a test that hangs.
    for (int i = 0; i < 4000; ++i)
    {
        window.tick();

        // Checked after the tick because the tick is what collects the report and lets the worker
        // go. With no run at all the first pass already returns true, so a caller that needs a run
        // must make sure it was started.
        if (! window.access().advisorRun().hasWorker())
            return true;

        pumpMessages (2);
    }

    return false;
}

bool acknowledged()
{
    // The version is spelled out here and in the other tests, so the 2.13.3 literals have to
    // change together.
    return vortisane::isAdvisorAcknowledged (vortisane::advisorAcknowledgementFile(), "2.13.3");
}

// Ends dialogs that a test leaves behind, also when a failed ASSERT returns early. Modal
// components are counted for the whole process, so a leftover one would be found by openAlert() in
// the next test. Declare it first in a test: it is then destroyed last, after the window and the
// processor, when an answer no longer reaches an editor.
struct DismissLeftoverDialogs
{
    ~DismissLeftoverDialogs() { AlertDriver::dismissAll(); }
};
} // namespace

TEST (AdvisorDialogs, StandaloneOffersTheAdvisorAfterItsCountdownAndEscapeSkipsIt)
{
    DismissLeftoverDialogs cleanup;
    // The argument selects the standalone flavour; the tests that act as a plug-in pass false.
    auto processor = makePreparedProcessor (true);
    auto window = std::make_unique<EditorWindow> (*processor);
    auto access = window->access();

    // The countdown is 180 ticks long: 179 of them show nothing, and the single tick that follows
    // brings the offer.
    window->tick (179);
    EXPECT_EQ (AlertDriver::openAlert(), nullptr);
    window->tick();

    auto* offer = AlertDriver::openAlert();
    ASSERT_NE (offer, nullptr);
    EXPECT_EQ (offer->getName(), "Run Vortisane's local setup advisor?");
    EXPECT_NE (AlertDriver::findButton (*offer, "Run Advisor"), nullptr);
    EXPECT_NE (AlertDriver::findButton (*offer, "Skip"), nullptr);
    // Drawn by the dialog look, whose icon stays inside the box.
    EXPECT_NE (dynamic_cast<DialogLookAndFeel*> (&offer->getLookAndFeel()), nullptr);
    // Showing the offer writes nothing. The file appears only with the answer, which the Escape
    // below gives.
    EXPECT_FALSE (vortisane::advisorAcknowledgementFile().exists());

    // Escape counts as a real answer equal to Skip: it closes the offer, reports the skip and
    // acknowledges, but starts no run.
    ASSERT_TRUE (AlertDriver::pressEscape (*offer));
    EXPECT_EQ (AlertDriver::openAlert(), nullptr);
    EXPECT_EQ (access.statusMessage(), "SETUP ADVISOR SKIPPED / AVAILABLE ON DEMAND");
    EXPECT_TRUE (acknowledged());
    EXPECT_FALSE (access.advisorRun().hasWorker());

    // The next start does not ask again.
    window.reset();
    EditorWindow next (*processor);
    // Whether to ask is decided while the editor is being built: the acknowledgement is there, so
    // nothing gets armed. The 400 ticks then go well past the 180 at which an armed offer would
    // have appeared.
    EXPECT_FALSE (next.access().deferredAdvisorLaunch().armed);
    next.tick (400);
    EXPECT_EQ (AlertDriver::openAlert(), nullptr);
}

TEST (AdvisorDialogs, PluginNeverOffersTheAdvisorUnasked)
{
    DismissLeftoverDialogs cleanup;
    auto processor = makePreparedProcessor (false);
    EditorWindow window (*processor);

    // More than twice the standalone countdown of 180 ticks, so an offer that was merely late
    // would show up too.
    window.tick (400);
    EXPECT_EQ (AlertDriver::openAlert(), nullptr);
    EXPECT_FALSE (window.access().advisorRun().hasWorker());
}

TEST (AdvisorDialogs, RunFromTheOfferThenApplyVisualAdviceAndTakeItBack)
{
    DismissLeftoverDialogs cleanup;
    FakeEncoder encoder ("exit 0");
    auto processor = makePreparedProcessor (true);
    EditorWindow window (*processor);
    auto access = window.access();
    auto& visual = dynamic_cast<juce::ComboBox&> (*window.find ("visualQualityMode"));
    // ComboBox keeps id 0 for "nothing selected", so the ids start at one and id 4 is mode 3. The
    // synchronous notification makes the editor take the choice over before the next line reads
    // it. Starting away from mode 0 is what makes both the advice and its reversal visible later.
    visual.setSelectedId (4, juce::sendNotificationSync);
    ASSERT_EQ (access.visualQuality().mode, 3);

    window.tick (180);
    auto* offer = AlertDriver::openAlert();
    ASSERT_NE (offer, nullptr);
    ASSERT_TRUE (AlertDriver::click (*offer, "Run Advisor"));
    // One button carries three roles, told apart by its caption: it starts a run, cancels the one
    // in progress, or takes applied advice back.
    EXPECT_EQ (advisorButton (window).getButtonText(), "CANCEL ADVISOR");
    EXPECT_FALSE (vortisane::advisorAcknowledgementFile().exists()) << "running writes nothing yet";

    ASSERT_TRUE (tickUntilPickedUp (window));
    EXPECT_EQ (advisorButton (window).getButtonText(), "SETUP & PERFORMANCE ADVISOR");
    EXPECT_EQ (encoder.startCount(), 1);

    auto* result = AlertDriver::openAlert();
    ASSERT_NE (result, nullptr);
    EXPECT_EQ (result->getName(), "Vortisane Setup & Performance Advisor");

    for (const auto* caption : { "Apply Visual Advice", "Export Redacted Support", "Close" })
        EXPECT_NE (AlertDriver::findButton (*result, caption), nullptr) << caption;

    const auto& report = access.advisorRun().lastReport();
    EXPECT_TRUE (report.completed);
    EXPECT_TRUE (report.encoderAvailable);
    EXPECT_TRUE (report.observations.contains ("Observed process instances: 1 / certified ceiling 8."));
    // Only the beginning is compared, since the sample rate and block size that follow depend on
    // the setup.
    EXPECT_TRUE (report.observations[0].startsWith ("Audio configuration: "));
    AlertDriver::screenshotOfScreen ("advisor-result-dialog");

    // Applying moves the visual mode from 3 to 0 and remembers the 3, which the button now offers
    // to restore.
    ASSERT_TRUE (AlertDriver::click (*result, "Apply Visual Advice"));
    EXPECT_EQ (AlertDriver::openAlert(), nullptr);
    EXPECT_EQ (textOf (visual), "VISUAL AUTO");
    EXPECT_EQ (access.visualQuality().mode, 0);
    EXPECT_EQ (advisorButton (window).getButtonText(), "REVERT ADVICE");
    EXPECT_EQ (access.statusMessage(), "ADVISOR APPLIED VISUAL AUTO ONLY / DSP, PROJECT, AUDIO QUALITY AND HOST UNCHANGED");
    EXPECT_TRUE (acknowledged());

    // The same button that would otherwise start a run now restores mode 3 and returns to its
    // normal caption.
    window.click (advisorButton (window));
    EXPECT_EQ (textOf (visual), "VISUAL LOW");
    EXPECT_EQ (access.visualQuality().mode, 3);
    EXPECT_EQ (advisorButton (window).getButtonText(), "SETUP & PERFORMANCE ADVISOR");
    EXPECT_FALSE (access.advisorRun().hasWorker()) << "the revert starts no run";
}

TEST (AdvisorDialogs, ExportFromThePluginWritesARedactedOneLineBundleAndRemembersItsFolder)
{
    DismissLeftoverDialogs cleanup;
    const auto noEncoder = FakeEncoder::absent();
    auto processor = makePreparedProcessor (false);
    EditorWindow window (*processor);
    auto access = window.access();

    window.click (advisorButton (window));
    ASSERT_TRUE (tickUntilPickedUp (window));
    auto* result = AlertDriver::openAlert();
    ASSERT_NE (result, nullptr);
    ASSERT_TRUE (AlertDriver::click (*result, "Export Redacted Support"));
    // The export is not finished by the click: the editor keeps a chooser alive until a file has
    // been chosen or the choice is cancelled.
    EXPECT_TRUE (access.hasSupportBundleChooser());
    EXPECT_TRUE (acknowledged()) << "every answer acknowledges";

    const auto folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("support");
    folder.createDirectory();
    const auto bundle = folder.getChildFile ("Vortisane-Support.json");
    // Hands the choice to the editor directly instead of driving the file chooser's own window;
    // dismissAll() then ends whatever is still modal.
    access.supportBundleChosen (bundle);
    AlertDriver::dismissAll();
    EXPECT_FALSE (access.hasSupportBundleChooser());

    EXPECT_EQ (access.statusMessage(), "REDACTED SUPPORT BUNDLE EXPORTED / NO AUDIO, PATHS, PRESETS, PROJECT OR DNA");
    const auto text = bundle.loadFileAsString();
    // An empty file would give zero lines here, a case the check for line breaks below would let
    // through.
    EXPECT_EQ (juce::StringArray::fromLines (text).size(), 1);
    EXPECT_FALSE (text.containsAnyOf ("\r\n"));
    // The bundle is saved below the home folder, so a destination path that slipped into the text
    // would be caught here.
    EXPECT_FALSE (text.contains (juce::File::getSpecialLocation (juce::File::userHomeDirectory).getFullPathName()));

    const auto json = juce::JSON::parse (text);
    EXPECT_FALSE ((bool) json["standalone"]);
    // Inside a host the number of instances cannot be known, which is written as -1 and explained
    // in the observations. The standalone application reports 1 instead.
    EXPECT_EQ ((int) json["instanceCount"], -1);
    EXPECT_FALSE ((bool) json["encoderAvailable"]);
    EXPECT_EQ (json["outputProfile"].toString(), "AUDIO_ONLY");
    EXPECT_EQ (json["recommendedVisualTier"].toString(), "AUTO");
    EXPECT_TRUE (json["observations"].toString().contains ("Process instance count is unavailable inside this host."));
    EXPECT_TRUE (
            json["recommendations"].toString().contains ("FFmpeg was not found; use WAV export until the optional encoder is available."));

    EXPECT_EQ (access.editorSettings().rememberedFolder ("advisorDirectory"), folder);

    // A cancelled chooser changes nothing.
    window.editor().setStatusMessage ("UNTOUCHED", 105);
    access.supportBundleChosen ({});
    EXPECT_EQ (access.statusMessage(), "UNTOUCHED");
    // The folder still holds just the first bundle, so the empty File, which stands for a
    // cancelled choice, wrote no second one.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);
}

TEST (AdvisorDialogs, CancellingASlowRunChangesNothingAndOpensNoDialog)
{
    DismissLeftoverDialogs cleanup;
    // With exec the sleep takes the place of the shell, so ending the child process ends the sleep
    // itself and leaves no orphan running for ten seconds.
    FakeEncoder encoder ("exec sleep 10");
    auto processor = makePreparedProcessor (false);
    EditorWindow window (*processor);
    auto access = window.access();

    window.click (advisorButton (window));
    EXPECT_EQ (advisorButton (window).getButtonText(), "CANCEL ADVISOR");
    EXPECT_EQ (access.statusMessage(), "LOCAL ADVISOR RUNNING OFF THE AUDIO AND MESSAGE CALLBACKS");

    // The second press only requests the cancellation. The worker stays until a later tick picks
    // up its report, and that tick replaces this status with the final one.
    window.click (advisorButton (window));
    EXPECT_EQ (access.statusMessage(), "ADVISOR CANCELLATION REQUESTED / NO SETTINGS CHANGED");

    ASSERT_TRUE (tickUntilPickedUp (window));
    EXPECT_EQ (access.statusMessage(), "ADVISOR CANCELLED; NO SETTINGS WERE CHANGED.");
    EXPECT_EQ (advisorButton (window).getButtonText(), "SETUP & PERFORMANCE ADVISOR");
    EXPECT_EQ (AlertDriver::openAlert(), nullptr);
    // A cancelled run shows no result, so there is no answer that could acknowledge anything.
    EXPECT_FALSE (vortisane::advisorAcknowledgementFile().exists());
}

// The start-up offer used to fire blindly when its countdown ran out: it cancelled a run the user had
// started meanwhile, or asked again after the user had answered.
TEST (AdvisorDialogs, OfferLapsesWhenTheUserStartedOrAnsweredTheAdvisorDuringTheCountdown)
{
    DismissLeftoverDialogs cleanup;
    FakeEncoder encoder ("sleep 2; exit 0");
    auto processor = makePreparedProcessor (true);

    {
        EditorWindow window (*processor);
        auto access = window.access();
        window.tick (10);
        window.click (advisorButton (window));
        ASSERT_TRUE (access.advisorRun().hasWorker());
        EXPECT_FALSE (access.deferredAdvisorLaunch().armed) << "the user's run makes the offer lapse at once";

        // With the ten ticks before the click this makes 180, exactly the tick on which the offer
        // would have come up had it stayed armed.
        window.tick (170);
        EXPECT_FALSE (access.deferredAdvisorLaunch().armed);

        // The run takes two seconds; a slow build (the sanitizers) can spend longer on the ticks, and
        // the run has then ended during the countdown. Either way the countdown neither asked nor
        // cancelled the run.
        if (access.advisorRun().hasWorker())
        {
            EXPECT_EQ (AlertDriver::openAlert(), nullptr);
            EXPECT_EQ (access.statusMessage(), "LOCAL ADVISOR RUNNING OFF THE AUDIO AND MESSAGE CALLBACKS");
            EXPECT_EQ (advisorButton (window).getButtonText(), "CANCEL ADVISOR");
        }

        ASSERT_TRUE (tickUntilPickedUp (window));
        EXPECT_TRUE (access.advisorRun().lastReport().completed) << "the user's run was not cancelled";
        AlertDriver::dismissAll();
    }

    // Answered elsewhere (the other deliverable shares the file) while this countdown ran.
    vortisane::advisorAcknowledgementFile().deleteFile();
    EditorWindow window (*processor);
    // An editor arms its offer only while no acknowledgement exists, which is why the file is
    // deleted first. This has to be an ASSERT: with nothing armed, the checks at the end would
    // pass without testing anything.
    ASSERT_TRUE (window.access().deferredAdvisorLaunch().armed);
    window.tick (100);
    juce::String error;
    ASSERT_TRUE (vortisane::saveAdvisorAcknowledgement (vortisane::advisorAcknowledgementFile(), "2.13.3", error));
    // The two stretches add up to 200 ticks and so cross the 180 mark. The file was written after
    // this editor had armed its offer, so looking for it only at construction would not be enough.
    window.tick (100);
    EXPECT_FALSE (window.access().deferredAdvisorLaunch().armed);
    EXPECT_EQ (AlertDriver::openAlert(), nullptr);
}

TEST (AdvisorDialogs, AnAnswerAfterTheEditorClosedDoesNothing)
{
    DismissLeftoverDialogs cleanup;
    const auto noEncoder = FakeEncoder::absent();
    auto processor = makePreparedProcessor (false);
    auto window = std::make_unique<EditorWindow> (*processor);

    window->click (advisorButton (*window));
    ASSERT_TRUE (tickUntilPickedUp (*window));
    auto* result = AlertDriver::openAlert();
    ASSERT_NE (result, nullptr);

    // Destroys the editor while its result dialog is still open, so the button's answer arrives
    // with no editor left to act on it.
    window.reset();
    // The dialog outlives the editor's look and falls back to the default one.
    EXPECT_EQ (dynamic_cast<DialogLookAndFeel*> (&result->getLookAndFeel()), nullptr);
    ASSERT_TRUE (AlertDriver::click (*result, "Apply Visual Advice"));
    EXPECT_EQ (AlertDriver::openAlert(), nullptr);
    // With an editor present the same click would have acknowledged; here the dialog just closes.
    EXPECT_FALSE (vortisane::advisorAcknowledgementFile().exists());
}

TEST (AdvisorDialogs, ClosingTheEditorDuringARunWaitsForTheProbeOnly)
{
    FakeEncoder encoder ("exec sleep 10");
    auto processor = makePreparedProcessor (false);
    EditorWindow window (*processor);
    window.click (advisorButton (window));

    // Closing is measured once the probe has started. In the ThreadSanitizer build the probe's child
    // does not reach the script in this process (it is killed at the probe's limit); the wait is
    // bounded and the close must return in time then too.
    for (int i = 0; i < 5000 && encoder.startCount() == 0; ++i)
        pumpMessages (2);

    // Read from a counter that a change of the system clock does not move, so the difference is
    // real elapsed time.
    const auto started = juce::Time::getMillisecondCounterHiRes();
    window.close();
    const auto elapsed = juce::Time::getMillisecondCounterHiRes() - started;
    // Within the probe's three seconds, not the ten the encoder would take.
    EXPECT_LT (elapsed, 6000.0);
    EXPECT_EQ (AlertDriver::openAlert(), nullptr);
}
