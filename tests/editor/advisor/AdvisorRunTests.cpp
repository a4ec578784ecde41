/*
 * Tests the advisor's parts without an editor window: the countdown of the start-up offer, the
 * mapping of editor figures onto a request, the advice kept from a report, the export chooser's
 * settings and the run itself. A run gets its request from a callback at launch, works on a worker
 * thread, and hands its report over through poll(); export and answers follow from there.
 * RecordedFeedback holds the latest status, so it has to be checked before the next call replaces
 * it. It is declared before the run that is constructed with it, and therefore outlives it.
 */
#include "app/advisor/AdvisorAcknowledgement.h"
#include "editor/advisor/AdvisorRequestFigures.h"
#include "editor/advisor/AdvisorRun.h"
#include "editor/advisor/AppliedAdvisorAdvice.h"
#include "editor/advisor/DeferredAdvisorLaunch.h"
#include "editor/advisor/SupportBundleChooser.h"
#include "tests/app/advisor/FakeEncoder.h"
#include "tests/editor/support/RecordedFeedback.h"

#include <gtest/gtest.h>

#include <system_error>

using vortisane::testing::FakeEncoder;
using vortisane::testing::RecordedFeedback;

namespace
{
class ThreadlessWorker : public vortisane::SetupAdvisorWorker
{
public:
    using SetupAdvisorWorker::SetupAdvisorWorker;

protected:
    // This is the error std::thread itself throws when the system has no thread to give, so the
    // launch meets the same exception as in a real shortage.
    std::thread createThread() override { throw std::system_error (std::make_error_code (std::errc::resource_unavailable_try_again)); }
};

vortisane::SetupAdvisorRequest quickRequest()
{
    vortisane::SetupAdvisorRequest r;
    r.version = AdvisorRun::productVersion;
    // Zero states that there is no encoder, so the worker has nothing to probe and finishes
    // quickly. A value of -1 leaves the question open and makes it start the encoder.
    r.encoderAvailable = 0;
    return r;
}

// Polls until the run delivers, for at least ten seconds before giving up. Pass an empty optional:
// one that still holds an earlier report ends the loop at once and returns true without polling.
bool pollUntilReport (AdvisorRun& run, std::optional<vortisane::SetupAdvisorReport>& report)
{
    for (int i = 0; i < 5000 && ! report.has_value(); ++i)
    {
        // The loop condition stops right after a report arrives, so a further poll cannot
        // overwrite it with an empty result.
        report = run.poll();
        juce::Thread::sleep (2);
    }

    return report.has_value();
}
} // namespace

TEST (DeferredAdvisorLaunch, FiresOnceOnTheFirstUnblockedTickAtZero)
{
    struct Case
    {
        int armedWith;
        // Counted from one: armed with 180, the offer fires on the 180th call. Zero and negative
        // counts fire on the first call, just as 1 does.
        int firesOnCall; // of unblocked calls
    };

    for (const auto& c : { Case { 180, 180 }, Case { 1, 1 }, Case { 0, 1 }, Case { -5, 1 } })
    {
        DeferredAdvisorLaunch launch;
        armDeferredAdvisorLaunch (launch, c.armedWith);
        int firedOn = 0;

        // Keeps calling long after the expected moment, so that a second firing would be noticed.
        for (int call = 1; call <= 400; ++call)
            if (advanceDeferredAdvisorLaunch (launch, false))
            {
                EXPECT_EQ (firedOn, 0) << "fired twice, armed with " << c.armedWith;
                firedOn = call;
            }

        EXPECT_EQ (firedOn, c.firesOnCall) << c.armedWith;
        EXPECT_FALSE (launch.armed);
    }

    DeferredAdvisorLaunch launch;
    EXPECT_FALSE (advanceDeferredAdvisorLaunch (launch, false)) << "never armed";

    armDeferredAdvisorLaunch (launch, 2);
    // Blocked ticks still count down but do not fire: 2 becomes 1, then 0, and the third call
    // stays at 0 with the offer armed. The first unblocked call then fires, and the one after it
    // finds nothing armed.
    EXPECT_FALSE (advanceDeferredAdvisorLaunch (launch, true));
    EXPECT_FALSE (advanceDeferredAdvisorLaunch (launch, true));
    EXPECT_FALSE (advanceDeferredAdvisorLaunch (launch, true));
    EXPECT_TRUE (launch.armed);
    EXPECT_EQ (launch.ticksRemaining, 0);
    EXPECT_TRUE (advanceDeferredAdvisorLaunch (launch, false));
    EXPECT_FALSE (advanceDeferredAdvisorLaunch (launch, false));
}

TEST (AppliedAdvisorAdvice, OnlyACompletedRunAppliesAdvice)
{
    vortisane::SetupAdvisorReport completed;
    completed.completed = true;
    completed.fingerprint = "0123456789abcdef";

    const auto applied = makeAppliedAdvisorAdvice (completed, 3);
    EXPECT_TRUE (applied.applied);
    // The tier in use before the advice is kept so that a revert can restore it; the advised tier
    // 0 is the automatic one.
    EXPECT_EQ (applied.previousVisualTier, 3);
    EXPECT_EQ (applied.advisedVisualTier, 0);
    EXPECT_EQ (applied.profileFingerprint, "0123456789abcdef");

    // The copy keeps completed set, so the cancelled flag alone has to be enough to reject the
    // advice.
    auto cancelled = completed;
    cancelled.cancelled = true;
    vortisane::SetupAdvisorReport incomplete;

    for (const auto& report : { cancelled, incomplete })
    {
        const auto none = makeAppliedAdvisorAdvice (report, 3);
        EXPECT_FALSE (none.applied);
        EXPECT_EQ (none.previousVisualTier, 0);
        EXPECT_TRUE (none.profileFingerprint.isEmpty());
    }
}

TEST (AdvisorRequest, EditorFiguresMapOntoTheRequest)
{
    AdvisorRequestFigures f;
    f.standalone = true;
    f.sampleRate = 44100.0;
    f.blockSize = 256;
    f.memoryMegabytes = 16000;
    // More than an int can hold; the request has to stop at 2147483647 instead of wrapping round.
    f.lateFrames = 5000000000LL;
    f.sourceValid = true;
    f.sourceSeconds = 3.0;
    f.sourceSampleRate = 48000.0;
    f.sourceChannels = 2;
    f.sourceFrames = 144000;
    f.social = { 2, 1, 2 };
    f.destinationDirectory = juce::File ("/tmp/exports");

    auto r = makeAdvisorRequest (f);
    EXPECT_EQ (r.version, "2.13.3");
    EXPECT_EQ (r.instanceCount, 1);
    EXPECT_EQ (r.certifiedInstanceCeiling, 8);
    // The request counts one megabyte more than the figure it is given: 16000 becomes 16001, times
    // 1048576 bytes.
    EXPECT_EQ (r.physicalMemoryBytes, 16001LL * 1048576);
    EXPECT_EQ (r.lateFrameCount, 2147483647);
    EXPECT_TRUE (r.hasSource);
    // Channels times frames times four bytes a sample: 2 * 144000 * 4 = 1152000 bytes.
    EXPECT_EQ (r.sourceDecodedBytes, 2LL * 144000 * 4);
    // The editor does not look for the encoder or measure free space itself; -1 marks both as not
    // yet known.
    EXPECT_EQ (r.encoderAvailable, -1);
    EXPECT_EQ (r.destinationFreeBytes, -1);
    EXPECT_TRUE (r.runOptionalChecks);
    EXPECT_EQ (r.socialAspect, 2);
    EXPECT_EQ (r.socialDuration, 1);
    EXPECT_EQ (r.socialBackground, 2);
    EXPECT_EQ (r.destinationDirectory, juce::File ("/tmp/exports"));

    f.standalone = false;
    // Only the flag is cleared while channels and frames stay filled in, so the zeros below show
    // that the flag decides whether they are passed on.
    f.sourceValid = false;
    r = makeAdvisorRequest (f);
    EXPECT_EQ (r.instanceCount, -1);
    EXPECT_FALSE (r.hasSource);
    EXPECT_EQ (r.sourceDecodedBytes, 0);
    EXPECT_EQ (r.sourceChannels, 0);

    // Ids 1 to 5 double from 1 to 16 bars. Id 0, with nothing selected, gives the same 4 bars as
    // id 3.
    const std::pair<int, int> bars[] = { { 0, 4 }, { 1, 1 }, { 2, 2 }, { 3, 4 }, { 4, 8 }, { 5, 16 } };

    for (const auto& [id, expected] : bars)
    {
        f.captureLengthId = id;
        EXPECT_EQ (makeAdvisorRequest (f).captureBars, expected) << "capture id " << id;
    }

    // A tier is its id less one, held between 0 and 3: id 4 gives 3, the missing selection 0 stays
    // at 0, and 9 is cut back to 3.
    const std::pair<int, int> tiers[] = { { 0, 0 }, { 1, 0 }, { 2, 1 }, { 3, 2 }, { 4, 3 }, { 9, 3 } };

    for (const auto& [id, expected] : tiers)
    {
        f.visualQualityId = id;
        EXPECT_EQ (makeAdvisorRequest (f).selectedVisualTier, expected) << "visual id " << id;
    }
}

TEST (SupportBundleChooser, SuggestsTheBundleNameInTheRememberedFolder)
{
    const juce::File folder ("/tmp/support");
    const auto texts = supportBundleChooserTexts (folder);
    EXPECT_EQ (texts.title, "Export redacted Vortisane support bundle");
    EXPECT_EQ (texts.initialFile, folder.getChildFile ("Vortisane-Support.json"));
    EXPECT_EQ (texts.patterns, "*.json");
    const auto flags = supportBundleChooserFlags();
    EXPECT_NE (flags & juce::FileBrowserComponent::saveMode, 0);
    EXPECT_NE (flags & juce::FileBrowserComponent::warnAboutOverwriting, 0);
    // FileBrowserComponent takes either the open or the save mode, so the open bit must be absent.
    EXPECT_EQ (flags & juce::FileBrowserComponent::openMode, 0);
}

TEST (AdvisorRun, StartCancelAndPickUpTellTheirOutcome)
{
    RecordedFeedback feedback;
    AdvisorRun run (feedback);
    // The half second keeps the first run busy while the second press arrives; a script that ended
    // at once could finish before it was cancelled.
    FakeEncoder encoder ("sleep 0.5; exit 0");
    auto probing = quickRequest();
    probing.encoderAvailable = -1;

    // True asks for confirmation first. With no run in progress that only reports the need to ask
    // and starts nothing; the next call, with false, is what follows a confirmed offer.
    EXPECT_EQ (run.launch (true, [&] { return probing; }), AdvisorRun::Launch::needsConfirmation);
    EXPECT_FALSE (run.hasWorker());

    ASSERT_EQ (run.launch (false, [&] { return probing; }), AdvisorRun::Launch::started);
    EXPECT_EQ (feedback.status, "LOCAL ADVISOR RUNNING OFF THE AUDIO AND MESSAGE CALLBACKS");
    EXPECT_EQ (feedback.lifetime, 300);
    EXPECT_EQ (run.lastRequest().encoderAvailable, -1);

    // A press during the run, even one that asks first, cancels it.
    EXPECT_EQ (run.launch (true, [&] { return probing; }), AdvisorRun::Launch::cancelRequested);
    EXPECT_EQ (feedback.status, "ADVISOR CANCELLATION REQUESTED / NO SETTINGS CHANGED");

    std::optional<vortisane::SetupAdvisorReport> report;
    ASSERT_TRUE (pollUntilReport (run, report));
    EXPECT_TRUE (report->cancelled);
    EXPECT_FALSE (run.hasWorker());
    EXPECT_EQ (feedback.status, "ADVISOR CANCELLED; NO SETTINGS WERE CHANGED.");
    EXPECT_EQ (feedback.lifetime, 105);

    // A finished run's report pairs with its own request in the bundle; a cancelled one exports nothing.
    const auto bundle = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("b/Vortisane-Support.json");
    // The cancelled run did leave a report behind, but not a completed one, so the export refuses
    // and creates no file.
    EXPECT_FALSE (run.exportBundle (bundle));
    EXPECT_EQ (feedback.status, "Run the advisor successfully before exporting support evidence.");
    EXPECT_FALSE (bundle.exists());

    ASSERT_EQ (run.launch (false, quickRequest), AdvisorRun::Launch::started);
    // Needed because the cancelled run's report is still in the optional and would end the polling
    // immediately.
    report.reset();
    ASSERT_TRUE (pollUntilReport (run, report));
    EXPECT_TRUE (report->completed);
    // It was -1 for the first run, so the kept request has been replaced along with the report.
    EXPECT_EQ (run.lastRequest().encoderAvailable, 0);
    EXPECT_TRUE (run.exportBundle (bundle));
    EXPECT_EQ (feedback.status, "REDACTED SUPPORT BUNDLE EXPORTED / NO AUDIO, PATHS, PRESETS, PROJECT OR DNA");
    EXPECT_TRUE (bundle.existsAsFile());
}

TEST (AdvisorRun, AWorkerThatCannotStartLeavesNoWorker)
{
    RecordedFeedback feedback;
    AdvisorRun run (feedback);
    // Replaces the factory through which the run creates its workers, so the launch takes its
    // normal path up to the creation of the thread.
    run.makeWorker = [] (vortisane::SetupAdvisorRequest r) { return std::make_unique<ThreadlessWorker> (std::move (r)); };

    EXPECT_EQ (run.launch (false, quickRequest), AdvisorRun::Launch::failedToStart);
    EXPECT_FALSE (run.hasWorker());
    EXPECT_EQ (feedback.status, "THE LOCAL ADVISOR WORKER COULD NOT START");
    // Polling stays allowed after the failed start and simply has nothing to deliver.
    EXPECT_FALSE (run.poll().has_value());
}

TEST (AdvisorRun, AnswersAcknowledgeAndShowAFailedAcknowledgement)
{
    RecordedFeedback feedback;
    AdvisorRun run (feedback);
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    run.acknowledgementFile = home.getChildFile ("ack/SetupAdvisorAcknowledged.xml");

    run.skipOffer();
    EXPECT_EQ (feedback.status, "SETUP ADVISOR SKIPPED / AVAILABLE ON DEMAND");
    EXPECT_TRUE (vortisane::isAdvisorAcknowledged (run.acknowledgementFile, "2.13.3"));

    // An empty string means the acknowledgement was saved. The result is handed on to
    // closeResult(), which shows the error if there is one and the ordinary closing text if not.
    EXPECT_TRUE (run.acknowledgeResult().isEmpty());
    run.closeResult ({});
    EXPECT_EQ (feedback.status, "ADVISOR CLOSED / NO SETTINGS CHANGED");

    // A file where the folder should be: the acknowledgement fails and says so.
    home.getChildFile ("blocked").replaceWithText ("x");
    run.acknowledgementFile = home.getChildFile ("blocked/SetupAdvisorAcknowledged.xml");
    // The failure takes the place of the usual "skipped" text, so the user learns that the answer
    // was not stored.
    run.skipOffer();
    EXPECT_EQ (feedback.status, "The advisor acknowledgement folder could not be prepared.");
    const auto error = run.acknowledgeResult();
    EXPECT_EQ (error, "The advisor acknowledgement folder could not be prepared.");
    run.closeResult (error);
    EXPECT_EQ (feedback.status, error);
}

TEST (AdvisorRun, ResultMessageListsSummaryObservationsAndRecommendations)
{
    vortisane::SetupAdvisorReport report;
    report.summary = "Local checks completed with measured recommendations.";
    report.observations = { "Audio configuration: 48000 Hz / 512 samples.", "Local hardware: 8 logical CPU(s) / 100 MB memory." };
    report.recommendations = { "A.", "B." };

    // Blank lines separate the three parts, each entry has its own line, only the recommendations
    // carry a heading, and no line break follows the last entry.
    EXPECT_EQ (AdvisorRun::resultMessage (report),
               "Local checks completed with measured recommendations.\n\nAudio configuration: 48000 Hz / 512 samples.\nLocal hardware: 8 "
               "logical CPU(s) / 100 MB memory.\n\nRecommendations:\nA.\nB.");
}
