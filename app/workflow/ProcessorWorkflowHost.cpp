/*
 * Adapts the processor to the interface the self-check's steps call. Source, transport, capture
 * and project calls are forwarded unchanged, with results and error texts passed straight back.
 * The export job is the one piece of state kept here, and its methods also work when there is
 * none. A job is started, polled for progress, optionally cancelled and waited for, and then
 * deleted.
 */
#include "app/workflow/ProcessorWorkflowHost.h"

#include "processor/VortisaneAudioProcessor.h"

namespace vortisane
{
// Keeps a reference, so the processor must outlive this object.
ProcessorWorkflowHost::ProcessorWorkflowHost (VortisaneAudioProcessor& processorToDrive) : processor (processorToDrive) {}

// Destroying the members releases an export job that is still held.
ProcessorWorkflowHost::~ProcessorWorkflowHost() = default;

SourcePreparationStatus ProcessorWorkflowHost::getSourcePreparationStatus()
{
    return processor.getSourcePreparationStatus();
}

bool ProcessorWorkflowHost::hasLoadedSample()
{
    return processor.hasLoadedSample();
}

juce::String ProcessorWorkflowHost::getLoadedSampleName()
{
    return processor.getLoadedSampleName();
}

// The return value tells whether preparation started; its course is read through
// getSourcePreparationStatus().
bool ProcessorWorkflowHost::startProjectPreparation (const juce::File& projectFile, const juce::File& sourceOverride, juce::String& error)
{
    return processor.startProjectPreparation (projectFile, sourceOverride, error);
}

void ProcessorWorkflowHost::cancelSourcePreparation()
{
    processor.cancelSourcePreparation();
}

bool ProcessorWorkflowHost::saveCreatorProject (const juce::File& destination, juce::String& error)
{
    return processor.saveCreatorProject (destination, error);
}

bool ProcessorWorkflowHost::setSourceRange (double start, double end, bool loop, bool snap, juce::String& error)
{
    return processor.setSourceRange (start, end, loop, snap, error);
}

void ProcessorWorkflowHost::play()
{
    processor.play();
}

void ProcessorWorkflowHost::stop()
{
    processor.stop();
}

bool ProcessorWorkflowHost::isPlaying()
{
    return processor.isPlaying();
}

bool ProcessorWorkflowHost::isSourceRangeLooping()
{
    // Reports the loop flag of the source range, whereas getCaptureRange() reports the one
    // belonging to the capture.
    return processor.getSourceRange().loop;
}

bool ProcessorWorkflowHost::startCapture (int bars, bool includeTail, juce::String& error)
{
    return processor.startCapture (bars, includeTail, error);
}

void ProcessorWorkflowHost::cancelCapture()
{
    processor.cancelCapture();
}

bool ProcessorWorkflowHost::isCapturing()
{
    return processor.isCapturing();
}

bool ProcessorWorkflowHost::isCaptureComplete()
{
    return processor.isCaptureComplete();
}

juce::AudioBuffer<float> ProcessorWorkflowHost::buildMatchedCapture()
{
    return processor.buildMatchedCapture();
}

double ProcessorWorkflowHost::getCaptureSampleRate()
{
    return processor.getCaptureSampleRate();
}

ReleaseWorkflowHost::CaptureRange ProcessorWorkflowHost::getCaptureRange()
{
    // Filled in the struct's member order: start, end, loop.
    return { processor.getCaptureRangeStart(), processor.getCaptureRangeEnd(), processor.getCaptureLoopEnabled() };
}

bool ProcessorWorkflowHost::startExportJob (JobPtr<CreatorExportJob> job)
{
    // The assignment releases the previous job before the new one starts, so two jobs are never
    // held here at once. Passing nullptr therefore also drops the old job, and the call then
    // returns false.
    exportJob = std::move (job);
    return exportJob != nullptr && exportJob->start();
}

bool ProcessorWorkflowHost::hasExportJob()
{
    return exportJob != nullptr;
}

CreatorExportProgress ProcessorWorkflowHost::getExportProgress()
{
    // Without a job the caller gets a default-constructed progress, so hasExportJob() is what
    // tells the two cases apart.
    return exportJob != nullptr ? exportJob->getProgress() : CreatorExportProgress {};
}

void ProcessorWorkflowHost::cancelExportJob()
{
    // The job stays owned after the request, so its progress can still be read and its thread
    // waited for.
    if (exportJob != nullptr)
        exportJob->cancel();
}

bool ProcessorWorkflowHost::waitForExportJob (int timeoutMilliseconds)
{
    // Without a job there is nothing to wait for, which counts as finished. After a timeout the
    // result is false and the job is still held, so the wait can be repeated.
    return exportJob == nullptr || exportJob->waitForThreadToExit (timeoutMilliseconds);
}

void ProcessorWorkflowHost::deleteExportJob()
{
    // Clearing the pointer runs its deleter; hasExportJob() is false from then on, and a second
    // call does nothing.
    exportJob = nullptr;
}
} // namespace vortisane
