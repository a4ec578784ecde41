/*
 * Polls background work through the host, one look per timer tick, and turns what it finds into a
 * report. Each step handler returns while its work is pending; once the work has ended it judges
 * the outcome, launches the work of the next step and only then calls startStep. The audio taken
 * after the capture stays in captureBuffer and feeds the three later exports. PATH is altered just
 * for the social export, and the ways out of the run pass through restorePath. Both fail and
 * finish set finished, which turns later ticks into no-ops.
 */
#include "app/workflow/ReleaseWorkflowRun.h"

#include "app/reports/JsonReport.h"
#include "app/workflow/PartialOutputScan.h"
#include "creator/export/ProcessedWavWriter.h"
#include "creator/social/SocialExporter.h"

namespace
{
// A job that ignores its cancel is not waited for longer than its owner would wait when deleting it.
constexpr int jobStopWaitMilliseconds = 10000;

constexpr const char* exportComment = "Vortisane installed standalone workflow";

double highResolutionMilliseconds()
{
    return juce::Time::getMillisecondCounterHiRes();
}
} // namespace

namespace vortisane
{
ReleaseWorkflowRun::ReleaseWorkflowRun (ReleaseWorkflowHost& hostToDrive, const juce::File& reportFile, Clock clockToUse)
    : host (hostToDrive), clock (clockToUse ? std::move (clockToUse) : Clock (highResolutionMilliseconds)),
      artifacts (WorkflowArtifacts::forReport (reportFile))
{
}

ReleaseWorkflowRun::~ReleaseWorkflowRun()
{
    // The cancel comes before restorePath, which waits for the job's thread, and the deletion
    // comes last so that the job is still there to be waited for.
    host.cancelExportJob();
    host.cancelSourcePreparation();
    host.cancelCapture();
    host.stop();
    restorePath();
    host.deleteExportJob();
}

void ReleaseWorkflowRun::beginSteps()
{
    step = 0;
    stepStartMilliseconds = now();
}

bool ReleaseWorkflowRun::requestSource (const std::function<bool (juce::String& error)>& request)
{
    juce::String error;
    // Only the request itself is timed; the report that fail may write below stays out of the
    // figure.
    const auto requestStart = now();
    const bool requested = request (error);
    const auto requestMilliseconds = now() - requestStart;

    if (! requested)
    {
        fail ("Source-load request failed: " + error);
        return false;
    }

    // Stored before the limit is checked, so that a request that was too slow still shows its time
    // in the report that fail writes.
    results.sourceRequestMilliseconds = requestMilliseconds;
    results.foldMessageTask (requestMilliseconds);

    // Written as a negated less-than, so exactly 50.0 ms fails, and so would a clock result that
    // is not a number; 49.9 ms passes.
    if (! (requestMilliseconds < sourceRequestLimit))
    {
        fail ("Source-load input response exceeded 50 ms.");
        return false;
    }

    beginSteps();
    return true;
}

// Each step gets its full time from here: the deadline counts from this moment, not from the start
// of the run.
void ReleaseWorkflowRun::startStep (int next)
{
    step = next;
    stepStartMilliseconds = now();
}

// Called only while the work is pending. With a limit of 12000 and a step begun at 1000, a tick at
// 13000 lets the step go on and one at 13001 fails the run. The handlers ignore the result, since
// they return either way.
bool ReleaseWorkflowRun::checkStepDeadline (double limitMilliseconds, const char* stepName)
{
    // At exactly the limit the step may still finish on this tick.
    if (now() - stepStartMilliseconds <= limitMilliseconds)
        return true;

    fail (juce::String (stepName) + " exceeded its bounded deadline.");
    return false;
}

void ReleaseWorkflowRun::advance()
{
    if (finished)
        return;

    // The flag is cleared on every tick because fail can also be called from outside advance, and
    // a leftover true would keep this tick from being measured.
    const auto callStart = now();
    failedDuringCall = false;

    switch (step)
    {
        case 0: advanceSourcePreparation(); break;
        case 1: advanceCapture(); break;
        case 2: advanceWaveExport(); break;
        case 3: advanceProjectReopen(); break;
        case 4: advanceFallbackExport(); break;
        case 5: advanceDragExport(); break;
        default: break;
    }

    // A tick that failed the run is not measured; the tick that finished it is measured after its
    // report was written, so that figure never reaches the report.
    if (! failedDuringCall)
        results.foldMessageTask (now() - callStart);
}

void ReleaseWorkflowRun::advanceSourcePreparation()
{
    const auto status = host.getSourcePreparationStatus();

    // The state is looked at before the deadline, so work that is already final when polled is
    // accepted even if more than 15 seconds have passed. The later steps follow the same order.
    if (! isFinalPreparationState (status.state))
    {
        checkStepDeadline (sourcePreparationDeadline, "source preparation");
        return;
    }

    // A preparation that reports done is not enough: the host must also hold a loaded sample, or
    // the range and capture below would have nothing to work on.
    if (status.state != (int) SourcePreparationState::done || ! host.hasLoadedSample())
    {
        fail ("Owned source preparation failed: " + status.message);
        return;
    }

    juce::String error;

    if (! host.setSourceRange (0.1, 0.9, true, false, error))
    {
        fail ("Source range/transport setup failed: " + error);
        return;
    }

    host.play();

    if (! host.startCapture (1, false, error))
    {
        fail ("Capture did not start: " + error);
        return;
    }

    // The first capture is cancelled in the tick that started it, and the second start shows that
    // a cancelled capture can be repeated. A cancel that did not take effect is only recorded
    // here; advanceCapture turns it into a failure.
    host.cancelCapture();
    results.captureCancelAndRetry = ! host.isCapturing();

    if (! host.startCapture (1, false, error))
    {
        fail ("Capture retry did not start: " + error);
        return;
    }

    // Read after the cancel and retry, so playback and the loop must have survived both. The value
    // is judged in the next step.
    results.sourceRangeAndTransport = host.isPlaying() && host.isSourceRangeLooping();
    startStep (1);
}

void ReleaseWorkflowRun::advanceCapture()
{
    if (host.isCapturing())
    {
        checkStepDeadline (captureDeadline, "processed capture");
        return;
    }

    // Kept as a member because the WAV export, the social export and the drag export all take
    // their audio from this one capture.
    captureBuffer = host.buildMatchedCapture();

    // The two flags recorded by the previous step are judged together with the audio. A complete
    // capture with samples in it still fails the run if the earlier cancel had left the host
    // capturing.
    if (host.isCaptureComplete() && captureBuffer.getNumChannels() > 0 && captureBuffer.getNumSamples() > 0 && results.captureCancelAndRetry
        && results.sourceRangeAndTransport)
    {
        // A launch that returns false has already failed the run, so the step number stays where
        // the failure happened.
        if (launchWaveExport (artifacts.waveExportFile, CreatorExportKind::wavExport))
            startStep (2);

        return;
    }

    fail ("Capture/cancel/retry produced no owned audio.");
}

void ReleaseWorkflowRun::advanceWaveExport()
{
    const auto progress = host.getExportProgress();

    if (! CreatorExportJob::isFinalState (progress.state))
    {
        checkStepDeadline (waveExportDeadline, "WAV export");
        return;
    }

    // The completed state alone does not count; the file must also be on disk. launchWaveExport
    // deleted any older one, so the file found here comes from this job.
    if (progress.state != CreatorExportJob::stateCompleted || ! artifacts.waveExportFile.existsAsFile())
    {
        fail ("Owned WAV export failed: " + progress.message);
        return;
    }

    host.deleteExportJob();

    juce::String error;

    if (! host.saveCreatorProject (artifacts.projectFile, error))
    {
        fail ("Project save failed: " + error);
        return;
    }

    // Leftover text from the save must not turn up in the message of a failed reopen.
    error.clear();

    // The project now names a source that is no longer where it was saved from: the reopen has to
    // take the override instead of the stored path.
    const bool moved = (! artifacts.relinkedSourceFile.exists() || artifacts.relinkedSourceFile.deleteRecursively())
            && artifacts.sourceFile.moveFileTo (artifacts.relinkedSourceFile);

    // When the move failed, the short circuit skips the preparation, so error holds nothing about
    // it and the message ends after the colon.
    if (! moved || ! host.startProjectPreparation (artifacts.projectFile, artifacts.relinkedSourceFile, error))
    {
        fail ("Project reopen/relink request failed: " + (moved ? error : juce::String()));
        return;
    }

    startStep (3);
}

void ReleaseWorkflowRun::advanceProjectReopen()
{
    const auto status = host.getSourcePreparationStatus();

    if (! isFinalPreparationState (status.state))
    {
        checkStepDeadline (projectReopenDeadline, "project reopen/relink");
        return;
    }

    // Four things must hold at once: the preparation is done, it ran in project mode, a sample is
    // loaded, and its name is the file name of the moved source. A plain source load that ended
    // well would still give false.
    results.projectSaveReopenRelink = status.state == (int) SourcePreparationState::done && status.projectMode && host.hasLoadedSample()
            && host.getLoadedSampleName() == artifacts.relinkedSourceFile.getFileName();

    if (! results.projectSaveReopenRelink)
    {
        fail ("Project reopen/relink did not atomically restore the moved source: " + status.message);
        return;
    }

    if (startDependencyFallbackExport())
        startStep (4);
}

void ReleaseWorkflowRun::advanceFallbackExport()
{
    const auto progress = host.getExportProgress();

    if (! CreatorExportJob::isFinalState (progress.state))
    {
        checkStepDeadline (fallbackExportDeadline, "dependency fallback export");
        return;
    }

    // PATH goes back as soon as the job is final, before the result is judged, so it is normal
    // again for the drag export whatever the checks below say. It also has to precede
    // deleteExportJob, since it waits for that job.
    restorePath();
    results.fallbackMessage = progress.message;

    const auto& folder = artifacts.socialExportFolder;
    // The expected outcome is a completed job whose message mentions ffmpeg, with the WAV, cover,
    // preview and result files present and no MP4. An export that did manage to produce the video
    // therefore fails this check.
    results.dependencyFailureFallback = progress.state == CreatorExportJob::stateCompleted && progress.message.containsIgnoreCase ("ffmpeg")
            && folder.getChildFile ("vortisane-teaser.wav").existsAsFile() && folder.getChildFile ("vortisane-cover.png").existsAsFile()
            && folder.getChildFile ("preview.html").existsAsFile() && folder.getChildFile ("vortisane-result.json").existsAsFile()
            && ! folder.getChildFile ("vortisane-teaser.mp4").existsAsFile();

    host.deleteExportJob();

    if (! results.dependencyFailureFallback)
    {
        fail ("Dependency failure did not retain the documented fallback package.");
        return;
    }

    // The same captured audio is exported again, which shows that exporting still works after the
    // run without ffmpeg.
    if (launchWaveExport (artifacts.dragExportFile, CreatorExportKind::dragOutWav))
        startStep (5);
}

void ReleaseWorkflowRun::advanceDragExport()
{
    const auto progress = host.getExportProgress();

    if (! CreatorExportJob::isFinalState (progress.state))
    {
        checkStepDeadline (dragExportDeadline, "drag/retry export");
        return;
    }

    // This last step has no successor to launch, so it ends the run itself, in the same tick that
    // saw the final state.
    results.waveDragRetry = progress.state == CreatorExportJob::stateCompleted && artifacts.dragExportFile.existsAsFile();
    host.deleteExportJob();

    if (results.waveDragRetry)
        finish();
    else
        fail ("Fallback retry/drag WAV did not publish atomically.");
}

bool ReleaseWorkflowRun::launchWaveExport (const juce::File& target, CreatorExportKind kind)
{
    // A file left from earlier would satisfy the existsAsFile check after the job, so it is
    // removed first.
    target.deleteFile();

    CreatorExportRequest request;
    request.kind = kind;
    request.destination = target;
    request.destinationIsFolder = false;
    // The lambda carries its own buffer object and rate, because it runs on the job's thread and
    // must not read members of this run.
    request.work = [audio = captureBuffer, rate = host.getCaptureSampleRate()] (const juce::File& file, std::atomic<float>& progress,
                                                                                const std::atomic<bool>& cancel, juce::String& message)
    { return writeProcessedWav24 (file, audio, rate, &progress, &cancel, message, exportComment); };

    if (! host.startExportJob (makeCreatorExportJob (std::move (request))))
    {
        fail ("Owned WAV/drag export job could not launch.");
        return false;
    }

    return true;
}

bool ReleaseWorkflowRun::startDependencyFallbackExport()
{
    const auto& folder = artifacts.socialExportFolder;

    // The fallback check looks for files by name, so leftovers could make it pass, and an old MP4
    // could make it fail.
    if (folder.exists() && ! folder.deleteRecursively())
    {
        fail ("Could not reset the social fallback destination.");
        return false;
    }

    // PATH is changed while no export job is running, the WAV job having been deleted two steps
    // ago. From here on every way out has to go through restorePath.
    if (! pathGuard.replaceWithMissingFolder())
    {
        fail ("Could not create the deterministic dependency-failure environment.");
        return false;
    }

    // The range is the one belonging to the capture, so that the exported settings describe the
    // audio in captureBuffer.
    const auto range = host.getCaptureRange();

    SocialExportOptions options;
    options.title = "Vortisane installed workflow";
    options.creator = "@release-fixture";
    options.personality = "broken";
    options.dna = {};
    options.aspect = 1;
    options.duration = 2;
    options.background = 0;
    options.sourceRangeStart = range.start;
    options.sourceRangeEnd = range.end;
    options.sourceRangeLoopEnabled = range.loop;
    options.effectedOnly = false;

    auto job = SocialExporter::createJob (folder, artifacts.waveExportFile, captureBuffer, host.getCaptureSampleRate(),
                                          ScopeVisualInputs {}, options);

    if (! host.startExportJob (std::move (job)))
    {
        restorePath();
        fail ("Social dependency-fallback job could not launch.");
        return false;
    }

    return true;
}

void ReleaseWorkflowRun::restorePath()
{
    if (! pathGuard.isChanged())
        return;

    // Normally the job has ended already (its final state was seen, or it was just cancelled and
    // stops within a poll interval). One that ignores its cancel does not keep PATH broken for the
    // rest of the program, so PATH goes back after the bounded wait in any case.
    host.waitForExportJob (jobStopWaitMilliseconds);
    pathGuard.restore();
}

void ReleaseWorkflowRun::fail (const juce::String& text)
{
    // Keeps the first failure: a later call changes neither the text nor the report already
    // written.
    if (finished)
        return;

    results.failure = text;
    failedDuringCall = true;

    // The cancel goes first, so that restoring PATH waits for a job that is already stopping.
    host.cancelExportJob();
    restorePath();

    // The outcome is settled before the report is written. The result of writeReport is not needed
    // here, as the run has failed in any case.
    finished = true;
    results.pass = false;
    writeReport();
}

void ReleaseWorkflowRun::finish()
{
    if (finished)
        return;

    restorePath();

    // The scan comes after the last job has ended and before allChecksPassed, so that its result
    // is stored when the outcome is worked out.
    results.noPartialOutput = holdsNoPartialOutput (artifacts.artifactDirectory);
    // Good checks are not enough: the longest measured stretch on the message thread must be under
    // 100 ms. A single tick of 120 ms fails an otherwise perfect run, which then gets the general
    // failure text below.
    results.pass = results.allChecksPassed() && results.maximumMessageTaskMilliseconds < messageTaskLimit;

    if (! results.pass && results.failure.isEmpty())
        results.failure = "One or more installed workflow assertions failed.";

    // 6 lies outside the steps 0 to 5 that advance handles, so getStep tells a run that reached
    // its end from one that failed on the way and kept its step number.
    step = 6;
    finished = true;

    // A run without a written report does not count as passed, even if all its checks did.
    if (! writeReport())
        results.pass = false;
}

bool ReleaseWorkflowRun::writeReport()
{
    return writeJsonReport (*makeWorkflowReport (results, artifacts.artifactDirectory), artifacts.reportFile);
}
} // namespace vortisane
