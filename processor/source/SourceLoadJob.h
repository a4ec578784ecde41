#pragma once

#include "processor/VortisaneAudioProcessor.h"

// One request to prepare a source file (or a creator project with its source) off the audio and
// message threads: read, budget, decode in blocks, analyse, then hand the result to the
// publication. A newer request supersedes it; a failed or cancelled job changes nothing.
class VortisaneAudioProcessor::SourceLoadJob : public juce::Thread
{
public:
    // Project mode.
    SourceLoadJob (VortisaneAudioProcessor& owner, const juce::String& projectFilePath, const juce::String& sourceOverride,
                   int64_t requestGeneration);

    // Source mode.
    SourceLoadJob (VortisaneAudioProcessor& owner, const juce::String& sourceFilePath, int64_t requestGeneration,
                   bool keepCurrentSourceRange);

    // Cancels and waits up to 3000 ms for the thread to end.
    ~SourceLoadJob() override;

    bool beginPreparation();
    void run() override;

    SourcePreparationStatus getStatus() const;
    int getState() const noexcept { return state.load(); }
    int64_t getGeneration() const noexcept { return generation; }

    void requestCancel();
    void setStatusMessage (const juce::String& text);
    void updateTimings();
    void markCancelled();
    void markFailed (const juce::String& text);
    void markDone (const juce::String& text);

    static constexpr int decodeBlockFrames = 65'536;

private:
    bool shouldStop() const;
    void observe (PreparationPoint point, int64_t detail = 0) const;
    void runProject();
    // The decoded and analysed source, or null when the job failed or stopped (its state says which).
    std::shared_ptr<LoadedSample> decodeSource (const juce::String& storedFingerprint);
    void publishPreparedSource (std::shared_ptr<LoadedSample> sample);
    bool readProject (juce::String& error);

    VortisaneAudioProcessor& processor;
    juce::String sourcePath; // guarded by statusLock
    const juce::String projectPath;
    const juce::String sourceOverridePath;
    const int64_t generation;
    const bool projectMode;
    const bool keepSourceRange;

    std::atomic<int> state { 0 };
    std::atomic<float> progress { 0.0f };
    std::atomic<bool> cancelRequested { false };
    std::atomic<int64_t> decodedBytes { 0 };
    std::atomic<int64_t> peakJobBytes { 0 };
    std::atomic<int64_t> allocatedBytes { 0 };
    std::atomic<double> elapsedMilliseconds { 0.0 };
    std::atomic<double> cancelRequestedAtMilliseconds { 0.0 };
    std::atomic<double> cancelLatencyMilliseconds { 0.0 };
    std::atomic<double> startedAtMilliseconds { 0.0 };

    juce::CriticalSection statusLock;
    bool sourceMissing = false; // guarded by statusLock
    juce::String statusMessage; // guarded by statusLock

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SourceLoadJob)
};
