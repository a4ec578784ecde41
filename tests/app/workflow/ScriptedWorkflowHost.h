/*
 * Answers a release-workflow run from plain public fields, with no audio engine or encoder behind
 * them. A start request marks its step as under way or stores its job, and nothing here finishes
 * it: the test has to move status, captureComplete or exportState on before the run can see an
 * end. The polling reads call the test's hook first, so a change made there shows in the value
 * that same read returns. Requests to cancel, stop and clean up are logged in order, which lets a
 * test check the sequence after a failure.
 */
#pragma once

#include "app/workflow/ReleaseWorkflowHost.h"

#include <cstdlib>
#include <functional>

namespace vortisane::testing
{
// A release-workflow host whose answers a test scripts. By default every step succeeds when the test
// lets it end (ScriptedWorkflowRun below); a test changes one answer to see how the run fails.
class ScriptedWorkflowHost final : public ReleaseWorkflowHost
{
public:
    // Answers.
    int preparationEndState = 4;
    juce::String preparationMessage = "prepared";
    bool rangeAccepted = true;
    bool captureAccepted = true;
    bool retryAccepted = true;
    bool captureCompletes = true;
    bool saveAccepted = true;
    bool projectRequestAccepted = true;
    juce::String reopenedSampleName = "workflow-source-relinked.wav";
    bool exportStarts = true;

    // Live state.
    SourcePreparationStatus status;
    // No method here changes this, not even an accepted project request, so the test sets it when
    // the sample should appear.
    bool sampleLoaded = false;
    bool capturing = false;
    // Neither startCapture() nor cancelCapture() touches this, so a retry begins with whatever
    // value the test left.
    bool captureComplete = false;
    bool playing = false;
    int captureStarts = 0;
    int exportState = 0;
    juce::String exportMessage;
    JobPtr<CreatorExportJob> job;
    int jobsStarted = 0;

    // What the run asked for.
    juce::StringArray calls;
    juce::String pathSeenByLastWait;
    // Tells an unset PATH from an empty one, which look the same in pathSeenByLastWait.
    bool pathWasSetAtLastWait = false;

    // Called inside every status read, to let a test spend clock time there.
    std::function<void()> onPoll;

    SourcePreparationStatus getSourcePreparationStatus() override
    {
        poll();
        return status;
    }
    bool hasLoadedSample() override { return sampleLoaded; }
    juce::String getLoadedSampleName() override { return sampleLoaded ? reopenedSampleName : juce::String(); }

    bool startProjectPreparation (const juce::File&, const juce::File&, juce::String& error) override
    {
        // Logged before the answer is chosen, so a refused request appears in calls too.
        calls.add ("startProjectPreparation");
        if (! projectRequestAccepted)
        {
            error = "project refused";
            return false;
        }
        // Clears what an earlier preparation left, so its message or end state cannot be taken for
        // this one's. A refusal returns above and keeps the old status.
        status = {};
        status.state = 1;
        status.projectMode = true;
        return true;
    }

    void cancelSourcePreparation() override { calls.add ("cancelSourcePreparation"); }

    bool saveCreatorProject (const juce::File& destination, juce::String& error) override
    {
        if (! saveAccepted)
        {
            error = "disk full";
            return false;
        }
        // Writes a real file, so the result also depends on the destination being writable.
        return destination.replaceWithText ("<VORTISANE_PROJECT/>");
    }

    bool setSourceRange (double, double, bool, bool, juce::String& error) override
    {
        if (! rangeAccepted)
            error = "range refused";
        return rangeAccepted;
    }

    void play() override { playing = true; }
    void stop() override
    {
        calls.add ("stop");
        playing = false;
    }
    bool isPlaying() override { return playing; }
    bool isSourceRangeLooping() override { return true; }

    bool startCapture (int, bool, juce::String& error) override
    {
        // The count rises before the comparison and includes refused starts: call 1 uses
        // captureAccepted, call 2 and later use retryAccepted.
        const bool accepted = ++captureStarts == 1 ? captureAccepted : retryAccepted;
        if (! accepted)
            error = "capture refused";
        capturing = accepted;
        return accepted;
    }

    void cancelCapture() override
    {
        calls.add ("cancelCapture");
        capturing = false;
    }

    bool isCapturing() override
    {
        poll();
        return capturing;
    }

    bool isCaptureComplete() override { return captureComplete; }

    juce::AudioBuffer<float> buildMatchedCapture() override
    {
        if (! captureComplete)
            return {};
        // 4800 samples at 48000 Hz are 0.1 s of stereo. The buffer's memory is uninitialised, so
        // clear() is needed to make it silence.
        juce::AudioBuffer<float> audio (2, 4800);
        audio.clear();
        return audio;
    }

    double getCaptureSampleRate() override { return 48000.0; }
    CaptureRange getCaptureRange() override { return { 0.1, 0.9, true }; }

    bool startExportJob (JobPtr<CreatorExportJob> newJob) override
    {
        // Held, never started: the test decides how it ends.
        job = std::move (newJob);
        exportState = 0;
        exportMessage.clear();
        ++jobsStarted;
        // With exportStarts false the job has still been stored, so hasExportJob() stays true
        // until deleteExportJob() is called.
        return job != nullptr && exportStarts;
    }

    bool hasExportJob() override { return job != nullptr; }

    CreatorExportProgress getExportProgress() override
    {
        poll();
        CreatorExportProgress progress;
        progress.state = exportState;
        progress.message = exportMessage;
        return progress;
    }

    void cancelExportJob() override { calls.add ("cancelExportJob"); }

    bool waitForExportJob (int) override
    {
        calls.add ("waitForExportJob");
        // Read at the moment of the wait and copied at once, so a test can tell whether PATH had
        // already been put back when the run waited for its job.
        const char* path = std::getenv ("PATH");
        pathWasSetAtLastWait = path != nullptr;
        pathSeenByLastWait = path != nullptr ? juce::String (path) : juce::String();
        return true;
    }

    void deleteExportJob() override
    {
        calls.add ("deleteExportJob");
        job = nullptr;
    }

private:
    void poll()
    {
        // Calling an empty std::function would throw, and a test need not set the hook.
        if (onPoll)
            onPoll();
    }
};
} // namespace vortisane::testing
