#pragma once

#include "core/BackgroundJob.h"
#include "creator/export/CreatorExportJob.h"
#include "processor/source/SourcePreparationStatus.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace vortisane
{
// What the release self-check's timed steps ask of the program: the processor's source, transport,
// capture and project operations, and the one export job the run owns. The installed program answers
// with the real processor (ProcessorWorkflowHost); the steps' own tests script the answers.
//
// Message thread only, like the steps that call it.
class ReleaseWorkflowHost
{
public:
    struct CaptureRange
    {
        double start = 0.0;
        double end = 1.0;
        bool loop = true;
    };

    virtual ~ReleaseWorkflowHost() = default;

    // Source and project preparation.
    virtual SourcePreparationStatus getSourcePreparationStatus() = 0;
    virtual bool hasLoadedSample() = 0;
    virtual juce::String getLoadedSampleName() = 0;
    virtual bool startProjectPreparation (const juce::File& projectFile, const juce::File& sourceOverride, juce::String& error) = 0;
    virtual void cancelSourcePreparation() = 0;
    virtual bool saveCreatorProject (const juce::File& destination, juce::String& error) = 0;

    // Source range, transport and capture.
    virtual bool setSourceRange (double start, double end, bool loop, bool snap, juce::String& error) = 0;
    virtual void play() = 0;
    virtual void stop() = 0;
    virtual bool isPlaying() = 0;
    virtual bool isSourceRangeLooping() = 0;
    virtual bool startCapture (int bars, bool includeTail, juce::String& error) = 0;
    virtual void cancelCapture() = 0;
    virtual bool isCapturing() = 0;
    virtual bool isCaptureComplete() = 0;
    virtual juce::AudioBuffer<float> buildMatchedCapture() = 0;
    virtual double getCaptureSampleRate() = 0;
    virtual CaptureRange getCaptureRange() = 0;

    // The run's one export job. Starting a job replaces (and so deletes) the previous one; false when
    // there is no job or it does not start (it is kept, so its message can still be read).
    virtual bool startExportJob (JobPtr<CreatorExportJob> job) = 0;
    virtual bool hasExportJob() = 0;
    virtual CreatorExportProgress getExportProgress() = 0;
    // Requests the cancel and does not wait.
    virtual void cancelExportJob() = 0;
    // True once the job's thread no longer runs (or there is none); waits at most the time given.
    virtual bool waitForExportJob (int timeoutMilliseconds) = 0;
    // Lets go of the job; its thread is waited for up to 10 s.
    virtual void deleteExportJob() = 0;
};
} // namespace vortisane
