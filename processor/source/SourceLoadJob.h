#pragma once

#include "core/BackgroundJob.h"
#include "creator/projects/CreatorProject.h"
#include "processor/source/LoadedSample.h"
#include "processor/source/SourceJobLinks.h"
#include "processor/source/SourcePreparationStatus.h"

#include <atomic>
#include <memory>

// One request to prepare a source file (or a creator project with its source) off the audio and
// message threads: read, budget, decode in blocks, analyse, then hand the result to the
// preparation's publication. A newer request supersedes it; a failed or cancelled job changes
// nothing. Its states are the SourcePreparationState values.
//
// Threads: the preparation starts, polls and cancels it on the message thread; the work runs on the
// job's own thread and reaches the preparation only to publish.
class SourceLoadJob : public vortisane::BackgroundJob
{
public:
    // Project mode.
    SourceLoadJob (SourceJobLinks links, const juce::String& projectFilePath, const juce::String& sourceOverride,
                   int64_t requestGeneration);

    // Source mode.
    SourceLoadJob (SourceJobLinks links, const juce::String& sourceFilePath, int64_t requestGeneration, bool keepCurrentSourceRange);

    // How long letting go of a running job waits for its thread.
    static constexpr int stopTimeoutMilliseconds = 3000;

    bool beginPreparation();

    SourcePreparationStatus getStatus() const;
    int64_t getGeneration() const noexcept { return generation; }

    void updateTimings();
    void markCancelled();
    void markFailed (const juce::String& text);
    // Done with text, followed by the shortfall sentence when the source file held less audio than
    // its header claimed.
    void markDone (const juce::String& text);

    // "The file is shorter than its header says: 0.02 s of the 10.00 s it announces were loaded."
    static juce::String shortfallText (int64_t framesLoaded, int64_t framesClaimed, double sampleRate);

private:
    void run() override;
    bool shouldStop() const { return isCancelRequested(); }
    void observe (PreparationPoint point, int64_t detail = 0) const;
    void runProject();
    // The decoded and analysed source, or null when the job failed or stopped (its state says which).
    std::shared_ptr<LoadedSample> decodeSource (const juce::String& storedFingerprint);
    void publishPreparedSource (std::shared_ptr<LoadedSample> sample);
    void queueProject (CreatorProject&& project, std::shared_ptr<LoadedSample> sample, const juce::String& sourceFilePath);

    const SourceJobLinks links; // publishIfCurrent is called only through reachOwner()

    juce::String sourcePath; // guarded by statusLock
    const juce::String projectPath;
    const juce::String sourceOverridePath;
    const int64_t generation;
    const bool projectMode;
    const bool keepSourceRange;

    std::atomic<int64_t> decodedBytes { 0 };
    std::atomic<int64_t> peakJobBytes { 0 };
    std::atomic<int64_t> allocatedBytes { 0 };
    std::atomic<double> elapsedMilliseconds { 0.0 };
    std::atomic<double> cancelLatencyMilliseconds { 0.0 };
    std::atomic<double> startedAtMilliseconds { 0.0 };

    juce::CriticalSection statusLock;
    bool sourceMissing = false; // guarded by statusLock
    juce::String shortfallNote; // guarded by statusLock; empty unless the file ended early
};
