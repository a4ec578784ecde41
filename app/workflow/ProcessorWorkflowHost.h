#pragma once

#include "app/workflow/ReleaseWorkflowHost.h"

class VortisaneAudioProcessor;

namespace vortisane
{
// The release self-check's steps driving the real processor, and owning the run's export job.
//
// Message thread only; the export job runs on its own thread and is released (bounded wait) when
// replaced, deleted or when this object goes.
class ProcessorWorkflowHost final : public ReleaseWorkflowHost
{
public:
    explicit ProcessorWorkflowHost (VortisaneAudioProcessor& processorToDrive);
    ~ProcessorWorkflowHost() override;

    SourcePreparationStatus getSourcePreparationStatus() override;
    bool hasLoadedSample() override;
    juce::String getLoadedSampleName() override;
    bool startProjectPreparation (const juce::File& projectFile, const juce::File& sourceOverride, juce::String& error) override;
    void cancelSourcePreparation() override;
    bool saveCreatorProject (const juce::File& destination, juce::String& error) override;

    bool setSourceRange (double start, double end, bool loop, bool snap, juce::String& error) override;
    void play() override;
    void stop() override;
    bool isPlaying() override;
    bool isSourceRangeLooping() override;
    bool startCapture (int bars, bool includeTail, juce::String& error) override;
    void cancelCapture() override;
    bool isCapturing() override;
    bool isCaptureComplete() override;
    juce::AudioBuffer<float> buildMatchedCapture() override;
    double getCaptureSampleRate() override;
    CaptureRange getCaptureRange() override;

    bool startExportJob (JobPtr<CreatorExportJob> job) override;
    bool hasExportJob() override;
    CreatorExportProgress getExportProgress() override;
    void cancelExportJob() override;
    bool waitForExportJob (int timeoutMilliseconds) override;
    void deleteExportJob() override;

private:
    VortisaneAudioProcessor& processor;
    JobPtr<CreatorExportJob> exportJob;
};
} // namespace vortisane
