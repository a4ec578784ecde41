#pragma once

#include "app/workflow/ReleaseWorkflowHost.h"
#include "app/workflow/WorkflowArtifacts.h"
#include "app/workflow/WorkflowPathGuard.h"
#include "app/workflow/WorkflowReport.h"

#include <functional>

namespace vortisane
{
// The timed part of the release self-check: six steps, each waiting for one piece of background work
// (source preparation, capture, WAV export, project reopen with a moved source, the social export
// without ffmpeg, the drag-out WAV export) within its own deadline, then the report. The first
// failure ends the run and is the one reported; a finished run ignores everything after.
//
// Threads: everything here runs on the message thread (the application's 20 ms timer calls
// advance). The export jobs and preparations run on their own threads and are only polled.
class ReleaseWorkflowRun
{
public:
    // Milliseconds of a monotonic clock; the program uses the high-resolution counter.
    using Clock = std::function<double()>;

    ReleaseWorkflowRun (ReleaseWorkflowHost& host, const juce::File& reportFile, Clock clock = {});

    // Cancels the job, the preparation and the capture, stops playback and puts PATH back once the
    // job's thread has ended. Writes no report for an unfinished run.
    ~ReleaseWorkflowRun();

    // Step 0 begins now.
    void beginSteps();

    // Times the source-load request (which may only start the background preparation); it must be
    // accepted and answer within sourceRequestLimit. Then step 0 begins. False after it failed the run.
    bool requestSource (const std::function<bool (juce::String& error)>& request);

    // One timer tick; does nothing once the run is finished.
    void advance();

    // Records the first failure, ends the run as failed and writes the report.
    void fail (const juce::String& text);

    // Scans for leftovers, decides the outcome and writes the report.
    void finish();

    // True when the report file was replaced.
    bool writeReport();

    double now() const { return clock(); }

    bool isFinished() const noexcept { return finished; }
    bool hasPassed() const noexcept { return results.pass; }
    int getStep() const noexcept { return step; }

    WorkflowResults& getResults() noexcept { return results; }
    const WorkflowResults& getResults() const noexcept { return results; }
    const WorkflowArtifacts& getArtifacts() const noexcept { return artifacts; }
    bool isPathChanged() const noexcept { return pathGuard.isChanged(); }

    // Deadlines of the steps, in milliseconds from the step's start.
    static constexpr double sourcePreparationDeadline = 15000.0;
    static constexpr double captureDeadline = 12000.0;
    static constexpr double waveExportDeadline = 15000.0;
    static constexpr double projectReopenDeadline = 15000.0;
    static constexpr double fallbackExportDeadline = 30000.0;
    static constexpr double dragExportDeadline = 15000.0;

    // Message-thread work must stay below this for the run to pass.
    static constexpr double messageTaskLimit = 100.0;
    static constexpr double sourceRequestLimit = 50.0;

    ReleaseWorkflowRun (const ReleaseWorkflowRun&) = delete;
    ReleaseWorkflowRun& operator= (const ReleaseWorkflowRun&) = delete;

private:
    bool checkStepDeadline (double limitMilliseconds, const char* stepName);
    void startStep (int next);

    void advanceSourcePreparation();
    void advanceCapture();
    void advanceWaveExport();
    void advanceProjectReopen();
    void advanceFallbackExport();
    void advanceDragExport();

    bool launchWaveExport (const juce::File& target, CreatorExportKind kind);
    bool startDependencyFallbackExport();

    // Puts PATH back, but only after the export job's thread (which starts child processes that
    // read it) has ended: setenv is not safe against a concurrent reader.
    void restorePath();

    ReleaseWorkflowHost& host;
    const Clock clock;
    const WorkflowArtifacts artifacts;

    juce::AudioBuffer<float> captureBuffer;
    int step = 0;
    double stepStartMilliseconds = 0.0;
    WorkflowResults results;
    WorkflowPathGuard pathGuard;
    bool finished = false;
    bool failedDuringCall = false;
};
} // namespace vortisane
