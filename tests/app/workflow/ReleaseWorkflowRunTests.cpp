/*
 * Drives ReleaseWorkflowRun through its six steps, numbered 0 to 5, with a scripted host and a
 * clock that moves only when a test moves it. The harness method endCurrentStep sets the host
 * state and writes the files that the current step looks for, then ticks the run once. A test
 * bends one script value, the clock or the way out, and then reads the results, the JSON report
 * and PATH. PATH belongs to the whole process, so it is saved before a run exists and put back
 * after the run is gone.
 */
#include "app/workflow/ReleaseWorkflowRun.h"
#include "tests/app/workflow/ScriptedWorkflowHost.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace vortisane;
using vortisane::testing::ScriptedWorkflowHost;

namespace
{
// The default answer of the social step. The run accepts it and copies it into the report, while a
// message that does not mention ffmpeg is refused.
const juce::String socialFallbackMessage =
        "Created the 1080 x 1080 interactive preview, cover, DNA metadata, and level-preserving WAV. Install ffmpeg and export again to "
        "also create MP4.";

// PATH as the test process has it, put back after each test whatever the run did.
class SavedPath
{
public:
    SavedPath()
    {
        const char* value = std::getenv ("PATH");
        wasSet = value != nullptr;
        // Copied, because a later setenv may invalidate the pointer from getenv. The wasSet flag
        // keeps an unset PATH apart from an empty one, so the destructor can remove the variable
        // again.
        saved = wasSet ? value : "";
    }
    ~SavedPath()
    {
        if (wasSet)
            ::setenv ("PATH", saved.c_str(), 1);
        else
            ::unsetenv ("PATH");
    }
    juce::String value() const { return juce::String (saved); }

private:
    bool wasSet = false;
    std::string saved;
};

// One run against a scripted host with a clock the test moves, its report in a folder with a space.
struct WorkflowHarness
{
    // Declared first and so destroyed last, after the run, which may itself still change PATH
    // while it goes away.
    SavedPath savedPath;
    juce::TemporaryFile folderHandle;
    // The member order matters: the folder is taken from the handle above, and the report path
    // from the folder.
    juce::File folder = folderHandle.getFile();
    juce::File reportFile = folder.getChildFile ("report folder").getChildFile ("report.json");
    ScriptedWorkflowHost host;
    // In milliseconds. Code under test sees no time pass unless a test or a host callback adds to
    // this value.
    double clock = 1000.0;
    std::unique_ptr<ReleaseWorkflowRun> run;

    // How the test lets each step end; the defaults make every step succeed.
    bool createSource = true;
    int waveState = CreatorExportJob::stateCompleted;
    int socialState = CreatorExportJob::stateCompleted;
    juce::String socialMessage = socialFallbackMessage;
    bool socialVideo = false;
    int dragState = CreatorExportJob::stateCompleted;

    WorkflowHarness()
    {
        // The lambda reads the clock through this, so the harness must stay at its address as long
        // as the run exists.
        run = std::make_unique<ReleaseWorkflowRun> (host, reportFile, [this] { return clock; });
        artifacts().artifactDirectory.createDirectory();
        // Step 0 keeps waiting while the state is 2; endCurrentStep replaces it.
        host.status.state = 2;

        // What the interface certification establishes before the timed steps.
        auto& results = run->getResults();
        results.presetSearchAndFavourite = results.macroLockUndo = results.audioAndVisualQuality = true;
        results.keyboardOnlyPath = results.namedScreenshotRetained = true;
        // The deadline of step 0 counts from here, at clock 1000: the run still waits at 16000 and
        // fails at 16001.
        run->beginSteps();
    }

    ~WorkflowHarness()
    {
        // The run goes first, while the host and the clock it uses still exist. Destroying an
        // unfinished run calls the host to cancel its work.
        run = nullptr;
        folder.deleteRecursively();
    }

    const WorkflowArtifacts& artifacts() const { return run->getArtifacts(); }
    const WorkflowResults& results() const { return run->getResults(); }

    // Lets the background work of the current step end as scripted, then ticks once.
    void endCurrentStep()
    {
        const auto& paths = artifacts();

        switch (run->getStep())
        {
            case 0:
                host.status.state = host.preparationEndState;
                host.status.message = host.preparationMessage;
                // Only end state 4 counts as loaded. The refusal table uses 6, which fails the run
                // with the host's message after the colon.
                host.sampleLoaded = host.preparationEndState == 4;
                break;
            case 1:
                host.capturing = false;
                // A capture that has stopped without being complete is the failing case, set
                // through captureCompletes.
                host.captureComplete = host.captureCompletes;
                break;
            case 2:
                // The reopen request that follows needs this file on disk in order to move it.
                // With createSource false the run fails with nothing after the colon.
                if (createSource)
                    paths.sourceFile.replaceWithText ("fixture");
                host.exportState = waveState;
                host.exportMessage = "wave export message";
                // A failed export leaves no WAV behind, so state and file agree as the run reads
                // them.
                if (waveState == CreatorExportJob::stateCompleted)
                    paths.waveExportFile.replaceWithText ("wave");
                break;
            case 3:
                // A loaded state is not enough to pass this step: the row with another
                // reopenedSampleName sets the same values and still fails.
                host.status.state = 4;
                host.status.message = "reopened";
                host.sampleLoaded = true;
                break;
            case 4:
                host.exportState = socialState;
                host.exportMessage = socialMessage;
                paths.socialExportFolder.createDirectory();
                for (auto name : { "vortisane-teaser.wav", "vortisane-cover.png", "preview.html", "vortisane-result.json" })
                    paths.socialExportFolder.getChildFile (name).replaceWithText ("x");
                // The step is meant to show the result without ffmpeg, so an MP4 in the package
                // makes the run fail.
                if (socialVideo)
                    paths.socialExportFolder.getChildFile ("vortisane-teaser.mp4").replaceWithText ("x");
                break;
            case 5:
                host.exportState = dragState;
                if (dragState == CreatorExportJob::stateCompleted)
                    paths.dragExportFile.replaceWithText ("drag");
                break;
            default: break;
        }

        // Comes after all the changes above, so that a single tick sees them together and moves
        // the run on by one step.
        run->advance();
    }

    void runToEnd()
    {
        // Six ticks end a successful run. The limit of ten keeps a stuck run from looping forever,
        // so callers must still check isFinished.
        for (int ticks = 0; ticks < 10 && ! run->isFinished(); ++ticks)
            endCurrentStep();
    }

    // A missing or unreadable file gives a void value whose entries all read as false or empty.
    // Expecting false flags alone would not prove that a report was written, so the tests also
    // compare the failure text.
    juce::var report() const { return juce::JSON::parse (reportFile.loadFileAsString()); }
};

// Indexed by step number, like stepLimits below, and used word for word in the deadline message.
// Both arrays must keep the order of the steps.
const char* const stepNames[] = { "source preparation",    "processed capture",          "WAV export",
                                  "project reopen/relink", "dependency fallback export", "drag/retry export" };
// In milliseconds; the fallback export at index 4 has twice the time of the longest other step.
const double stepLimits[] = { 15000.0, 12000.0, 15000.0, 15000.0, 30000.0, 15000.0 };
} // namespace

TEST (ReleaseWorkflowRun, EachStepWaitsAtItsDeadlineAndFailsOneMillisecondLater)
{
    for (int step = 0; step < 6; ++step)
    {
        SCOPED_TRACE (stepNames[step]);
        WorkflowHarness h;

        // These ticks leave the clock alone, so the step under test also begins at 1000.
        for (int s = 0; s < step; ++s)
            h.endCurrentStep();

        ASSERT_EQ (h.run->getStep(), step);
        ASSERT_FALSE (h.run->isFinished());

        // For step 1 this gives 1000 + 12000 = 13000, where the run still waits. One more
        // millisecond makes 13001, and it fails.
        h.clock += stepLimits[step];
        h.run->advance();
        EXPECT_FALSE (h.run->isFinished());

        h.clock += 1.0;
        h.run->advance();
        ASSERT_TRUE (h.run->isFinished());
        EXPECT_FALSE (h.run->hasPassed());
        EXPECT_EQ (h.results().failure, juce::String (stepNames[step]) + " exceeded its bounded deadline.");

        const auto report = h.report();
        EXPECT_EQ (report["failure"].toString(), h.results().failure);
        EXPECT_FALSE ((bool) report["noPartialOutput"]);
        EXPECT_FALSE ((bool) report["pass"]);
        EXPECT_FALSE ((bool) report["waveDragRetry"]);

        // The social step replaced PATH; a failure puts it back.
        EXPECT_FALSE (h.run->isPathChanged());
        EXPECT_EQ (juce::String (std::getenv ("PATH")), h.savedPath.value());
    }
}

TEST (ReleaseWorkflowRun, EveryRefusalFailsWithItsOwnSentence)
{
    struct Case
    {
        const char* what;
        std::function<void (WorkflowHarness&)> script;
        const char* failure;
    };

    // Each script changes the harness before the first tick, and the steps before the refusal
    // succeed, so a row reaches just its own sentence. Text such as "range refused" after a colon
    // comes from the host. Start and retry share "capture refused", so the words before the colon
    // tell them apart.
    const Case cases[] = {
        { "preparation failed",
          [] (WorkflowHarness& h)
          {
              h.host.preparationEndState = 6;
              h.host.preparationMessage = "Unreadable.";
          },
          "Owned source preparation failed: Unreadable." },
        { "range refused", [] (WorkflowHarness& h) { h.host.rangeAccepted = false; },
          "Source range/transport setup failed: range refused" },
        { "capture refused", [] (WorkflowHarness& h) { h.host.captureAccepted = false; }, "Capture did not start: capture refused" },
        { "retry refused", [] (WorkflowHarness& h) { h.host.retryAccepted = false; }, "Capture retry did not start: capture refused" },
        { "capture incomplete", [] (WorkflowHarness& h) { h.host.captureCompletes = false; },
          "Capture/cancel/retry produced no owned audio." },
        { "export does not start", [] (WorkflowHarness& h) { h.host.exportStarts = false; },
          "Owned WAV/drag export job could not launch." },
        { "WAV export failed", [] (WorkflowHarness& h) { h.waveState = CreatorExportJob::stateFailed; },
          "Owned WAV export failed: wave export message" },
        { "project save refused", [] (WorkflowHarness& h) { h.host.saveAccepted = false; }, "Project save failed: disk full" },
        { "source cannot move", [] (WorkflowHarness& h) { h.createSource = false; }, "Project reopen/relink request failed: " },
        { "reopen refused", [] (WorkflowHarness& h) { h.host.projectRequestAccepted = false; },
          "Project reopen/relink request failed: project refused" },
        { "other sample reopened", [] (WorkflowHarness& h) { h.host.reopenedSampleName = "WORKFLOW-SOURCE-RELINKED.wav"; },
          "Project reopen/relink did not atomically restore the moved source: reopened" },
        { "no ffmpeg in the message", [] (WorkflowHarness& h) { h.socialMessage = "Created the package."; },
          "Dependency failure did not retain the documented fallback package." },
        { "a video was made", [] (WorkflowHarness& h) { h.socialVideo = true; },
          "Dependency failure did not retain the documented fallback package." },
        { "drag export cancelled", [] (WorkflowHarness& h) { h.dragState = CreatorExportJob::stateCancelled; },
          "Fallback retry/drag WAV did not publish atomically." },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        WorkflowHarness h;
        c.script (h);
        h.runToEnd();

        // Needed before the results are read, because runToEnd may also stop at its tick limit.
        ASSERT_TRUE (h.run->isFinished());
        EXPECT_FALSE (h.run->hasPassed());
        EXPECT_EQ (h.results().failure, c.failure);
        EXPECT_FALSE (h.results().noPartialOutput);
        EXPECT_EQ (h.report()["failure"].toString(), c.failure);
        EXPECT_EQ (juce::String (std::getenv ("PATH")), h.savedPath.value());
    }
}

TEST (ReleaseWorkflowRun, APassedRunReportsEveryCheckInOrderAndLeavesPathAsItWas)
{
    WorkflowHarness h;

    for (int step = 0; step < 4; ++step)
        h.endCurrentStep();

    // The social step runs with PATH pointing at a folder that does not exist: no external program can start.
    ASSERT_EQ (h.run->getStep(), 4);
    ASSERT_TRUE (h.run->isPathChanged());
    // Taken as a copy now, since the next tick puts the old PATH back and the value is compared
    // after that.
    const juce::String replaced (std::getenv ("PATH"));
    EXPECT_TRUE (juce::File::isAbsolutePath (replaced));
    EXPECT_FALSE (juce::File (replaced).exists());

    h.endCurrentStep();
    EXPECT_EQ (juce::String (std::getenv ("PATH")), h.savedPath.value());
    // PATH came back only after the job's thread was waited for, while that thread could still read it.
    EXPECT_TRUE (h.host.pathWasSetAtLastWait);
    EXPECT_EQ (h.host.pathSeenByLastWait, replaced);

    h.endCurrentStep();
    ASSERT_TRUE (h.run->isFinished());
    EXPECT_TRUE (h.run->hasPassed());
    // One past the last step index, which is where a passed run stops.
    EXPECT_EQ (h.run->getStep(), 6);

    const auto reportText = h.reportFile.loadFileAsString();
    // The report is a single line, without even a closing line break.
    EXPECT_FALSE (reportText.containsAnyOf ("\r\n"));

    const auto report = h.report();
    auto* object = report.getDynamicObject();
    ASSERT_NE (object, nullptr);

    // The comparison below covers the order as well as the names, so a new, renamed or moved key
    // must be changed here too.
    const juce::StringArray expectedKeys { "schemaVersion",
                                           "product",
                                           "version",
                                           "presetSearchAndFavourite",
                                           "macroLockUndo",
                                           "audioAndVisualQuality",
                                           "sourceRangeAndTransport",
                                           "captureCancelAndRetry",
                                           "projectSaveReopenRelink",
                                           "dependencyFailureFallback",
                                           "waveDragRetry",
                                           "keyboardOnlyPath",
                                           "namedScreenshotRetained",
                                           "noPartialOutput",
                                           "sourceRequestMilliseconds",
                                           "maximumMessageTaskMilliseconds",
                                           "fallbackMessage",
                                           "artifactDirectory",
                                           "failure",
                                           "normalQuitRequested",
                                           "pass" };
    juce::StringArray keys;
    for (const auto& property : object->getProperties())
        keys.add (property.name.toString());
    EXPECT_EQ (keys, expectedKeys);

    // Indexes 3 to 13 are the eleven checks from presetSearchAndFavourite to noPartialOutput. A
    // key inserted before or among them shifts this range.
    for (int i = 3; i <= 13; ++i)
        EXPECT_TRUE ((bool) report[expectedKeys[i].toRawUTF8()]) << expectedKeys[i];

    EXPECT_EQ (report["fallbackMessage"].toString(), socialFallbackMessage);
    EXPECT_EQ (report["artifactDirectory"].toString(), h.artifacts().artifactDirectory.getFullPathName());
    EXPECT_EQ (report["failure"].toString(), "");
    EXPECT_TRUE ((bool) report["pass"]);
}

TEST (ReleaseWorkflowRun, OnlyAClearlyFastRunWithoutLeftoversPasses)
{
    struct Case
    {
        double slowTickMilliseconds;
        const char* leftover;
        bool pass;
    };

    // The limit for one tick is exclusive: 99 ms passes and 100 ms fails. The leftover rows use a
    // fast run, so that only the file can fail them.
    const Case cases[] = {
        { 99.0, nullptr, true },
        { 100.0, nullptr, false },
        { 0.0, "X.PARTIAL.wav", false },
        { 0.0, "VortisaneWorkflow-Social/.cover.tmp", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.slowTickMilliseconds) + " " + (c.leftover != nullptr ? c.leftover : ""));
        WorkflowHarness h;

        for (int step = 0; step < 4; ++step)
            h.endCurrentStep();

        // The tick that sees the social job end takes this long.
        h.host.onPoll = [&h, ms = c.slowTickMilliseconds] { h.clock += ms; };
        h.endCurrentStep();
        // Removed again, so that the last tick takes no time and only one slow tick is measured.
        h.host.onPoll = nullptr;

        // The file must be there before the last tick, because that tick ends the run and writes
        // the scan's answer to the report.
        if (c.leftover != nullptr)
            h.artifacts().artifactDirectory.getChildFile (c.leftover).replaceWithText ("left behind");

        h.endCurrentStep();
        ASSERT_TRUE (h.run->isFinished());
        EXPECT_EQ (h.run->hasPassed(), c.pass);
        EXPECT_EQ (h.results().failure, c.pass ? "" : "One or more installed workflow assertions failed.");
        // Speed and leftovers are judged apart: the 100 ms row fails the run but still reports
        // noPartialOutput as true.
        EXPECT_EQ ((bool) h.report()["noPartialOutput"], c.leftover == nullptr);
    }
}

TEST (ReleaseWorkflowRun, ATickThatFailsIsNotMeasuredAndTheFinishingTickNeverReachesTheReport)
{
    WorkflowHarness h;
    h.endCurrentStep();
    ASSERT_EQ (h.run->getStep(), 1);

    double spent = 30.0;
    // Captures spent by reference, so the later change to 80 applies without setting a new
    // callback.
    h.host.onPoll = [&] { h.clock += spent; };
    h.run->advance();
    EXPECT_DOUBLE_EQ (h.results().maximumMessageTaskMilliseconds, 30.0);

    spent = 80.0;
    // Step 1 began at 1000 and the first tick moved the clock to 1030. This makes it 13030, past
    // the limit of 13000, so the next tick fails and the maximum stays at 30.
    h.clock += 12000.0;
    h.run->advance();
    ASSERT_TRUE (h.run->isFinished());
    EXPECT_DOUBLE_EQ (h.results().maximumMessageTaskMilliseconds, 30.0);

    // Destroyed before the first harness, so the two saved PATH values go back in reverse order.
    WorkflowHarness finishing;
    for (int step = 0; step < 5; ++step)
        finishing.endCurrentStep();

    // The report is written inside this tick, before its length is known. The file therefore keeps
    // a value below 100, the results afterwards show at least 500, and the pass stands.
    finishing.host.onPoll = [&] { finishing.clock += 500.0; };
    finishing.endCurrentStep();
    EXPECT_TRUE (finishing.run->hasPassed());
    EXPECT_LT ((double) finishing.report()["maximumMessageTaskMilliseconds"], 100.0);
    EXPECT_GE (finishing.results().maximumMessageTaskMilliseconds, 500.0);
}

TEST (ReleaseWorkflowRun, TheFirstFailureWinsAndAFinishedRunIgnoresEverythingAfter)
{
    WorkflowHarness h;
    h.run->fail ("first");
    h.run->fail ("second");
    h.run->finish();
    // Far beyond the longest limit of 30000 ms, so a run that still ticked would replace "first"
    // with a deadline sentence.
    h.clock += 1.0e6;
    h.run->advance();

    EXPECT_EQ (h.results().failure, "first");
    EXPECT_FALSE (h.run->hasPassed());
    EXPECT_EQ (h.report()["failure"].toString(), "first");
    EXPECT_FALSE ((bool) h.report()["noPartialOutput"]);
}

TEST (ReleaseWorkflowRun, PathComesBackOnEveryWayOutOfTheSocialStep)
{
    enum class Exit
    {
        failure,
        finish,
        destruction
    };

    for (auto exit : { Exit::failure, Exit::finish, Exit::destruction })
    {
        SCOPED_TRACE ((int) exit);
        WorkflowHarness h;

        for (int step = 0; step < 4; ++step)
            h.endCurrentStep();

        ASSERT_TRUE (h.run->isPathChanged());
        ASSERT_NE (juce::String (std::getenv ("PATH")), h.savedPath.value());

        switch (exit)
        {
            case Exit::failure: h.run->fail ("stopped"); break;
            case Exit::finish: h.run->finish(); break;
            // The harness destructor sets the pointer to null a second time, which does nothing.
            // From here on h.run must not be used, so the checks below read the host, PATH and the
            // report file.
            case Exit::destruction: h.run = nullptr; break;
        }

        // Checked while the harness still lives, so it is the run that put PATH back and not
        // SavedPath.
        EXPECT_EQ (juce::String (std::getenv ("PATH")), h.savedPath.value());
        // Cancelling the export is required after a failure or a destruction; a plain finish may
        // go without it.
        EXPECT_TRUE (h.host.calls.contains ("cancelExportJob") || exit == Exit::finish);

        // The job's thread was waited for before PATH changed back.
        EXPECT_EQ (h.host.pathSeenByLastWait, juce::String (WorkflowPathGuard::defaultMissingFolder));

        if (exit == Exit::destruction)
        {
            // Quitting mid-run cancels the background work and writes no report for the unfinished run.
            for (auto call : { "cancelExportJob", "cancelSourcePreparation", "cancelCapture", "stop", "deleteExportJob" })
                EXPECT_TRUE (h.host.calls.contains (call)) << call;
            EXPECT_FALSE (h.reportFile.exists());
        }
    }
}

TEST (ReleaseWorkflowRun, AReportThatCannotBeWrittenTurnsAPassIntoAFailure)
{
    WorkflowHarness h;
    // A folder with content where the report file should go: it cannot be replaced by a file.
    ASSERT_TRUE (h.reportFile.createDirectory().wasOk());
    ASSERT_TRUE (h.reportFile.getChildFile ("kept").replaceWithText ("x"));

    h.runToEnd();
    ASSERT_TRUE (h.run->isFinished());
    // The two answers differ on purpose: every check held, but hasPassed also depends on the
    // report reaching the disk.
    EXPECT_TRUE (h.results().allChecksPassed());
    EXPECT_FALSE (h.run->hasPassed());
}

TEST (ReleaseWorkflowRun, TheSourceRequestMustBeAcceptedAndAnswerInUnderFiftyMilliseconds)
{
    struct Case
    {
        double requestMilliseconds;
        bool accepted;
        const char* failure; // empty: the run goes on
    };

    // The limit is exclusive: 49.9 ms goes on and 50.0 ms fails even though the request was
    // accepted. The refused row answers in 1 ms, so its failure can only come from the refusal,
    // with the error text after the colon.
    const Case cases[] = {
        { 49.9, true, "" },
        { 50.0, true, "Source-load input response exceeded 50 ms." },
        { 1.0, false, "Source-load request failed: Unsupported file." },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.requestMilliseconds);
        SavedPath savedPath;
        juce::TemporaryFile folder;
        ScriptedWorkflowHost host;
        double clock = 500.0;
        // Built by hand, because the harness constructor has already called beginSteps, while here
        // the source request has to lead into step 0.
        ReleaseWorkflowRun run (host, folder.getFile().getChildFile ("report.json"), [&] { return clock; });

        const bool started = run.requestSource (
                [&] (juce::String& error)
                {
                    // Moving the clock inside the callback makes the request itself seem to take
                    // this long.
                    clock += c.requestMilliseconds;
                    if (! c.accepted)
                        error = "Unsupported file.";
                    return c.accepted;
                });

        EXPECT_EQ (started, juce::String (c.failure).isEmpty());
        EXPECT_EQ (run.isFinished(), ! started);
        EXPECT_EQ (run.getResults().failure, c.failure);

        if (c.accepted)
        {
            EXPECT_DOUBLE_EQ (run.getResults().sourceRequestMilliseconds, c.requestMilliseconds);
        }

        if (started)
        {
            // Step 0 starts when the request returned: its deadline counts from there.
            clock += 15000.0;
            // With 49.9 ms the clock is now at 500 + 49.9 + 15000 = 15549.9. Counted from before
            // the request, the limit would have been 15500 and this tick would have failed.
            run.advance();
            EXPECT_FALSE (run.isFinished());
        }
        else
        {
            EXPECT_EQ (juce::JSON::parse (run.getArtifacts().reportFile.loadFileAsString())["failure"].toString(), c.failure);
        }

        folder.getFile().deleteRecursively();
    }
}
