#include "processor/source/SourceLoadJob.h"

#include "creator/projects/SourceFingerprint.h"
#include "processor/source/ProjectPublication.h"
#include "processor/source/SourceFileReader.h"

#include <new>

namespace
{
double now()
{
    return juce::Time::getMillisecondCounterHiRes();
}

const char* const cancelledText = "Source preparation cancelled; the previous source was preserved.";
} // namespace

VortisaneAudioProcessor::SourceLoadJob::SourceLoadJob (VortisaneAudioProcessor& owner, const juce::String& projectFilePath,
                                                       const juce::String& sourceOverride, int64_t requestGeneration)
    : juce::Thread ("Vortisane project preparation"), processor (owner), projectPath (projectFilePath), sourceOverridePath (sourceOverride),
      generation (requestGeneration), projectMode (true), keepSourceRange (false)
{
}

VortisaneAudioProcessor::SourceLoadJob::SourceLoadJob (VortisaneAudioProcessor& owner, const juce::String& sourceFilePath,
                                                       int64_t requestGeneration, bool keepCurrentSourceRange)
    : juce::Thread ("Vortisane source preparation"), processor (owner), sourcePath (sourceFilePath), generation (requestGeneration),
      projectMode (false), keepSourceRange (keepCurrentSourceRange)
{
}

VortisaneAudioProcessor::SourceLoadJob::~SourceLoadJob()
{
    requestCancel();
    stopThread (3000);
}

//==============================================================================
void VortisaneAudioProcessor::SourceLoadJob::requestCancel()
{
    // Only the first request counts for the cancel latency.
    auto unset = 0.0;
    cancelRequestedAtMilliseconds.compare_exchange_strong (unset, now());
    cancelRequested.store (true);
    signalThreadShouldExit();
}

bool VortisaneAudioProcessor::SourceLoadJob::shouldStop() const
{
    return cancelRequested.load() || threadShouldExit();
}

void VortisaneAudioProcessor::SourceLoadJob::observe (PreparationPoint point, int64_t detail) const
{
    if (processor.preparationObserver)
        processor.preparationObserver (point, detail);
}

void VortisaneAudioProcessor::SourceLoadJob::setStatusMessage (const juce::String& text)
{
    auto copy = text;
    const juce::ScopedLock lock (statusLock);
    statusMessage.swapWith (copy);
}

void VortisaneAudioProcessor::SourceLoadJob::updateTimings()
{
    const auto t = now();
    elapsedMilliseconds.store (juce::jmax (t - startedAtMilliseconds.load(), 0.0));

    const auto cancelledAt = cancelRequestedAtMilliseconds.load();

    if (cancelledAt > 0.0)
        cancelLatencyMilliseconds.store (juce::jmax (t - cancelledAt, 0.0));
}

void VortisaneAudioProcessor::SourceLoadJob::markCancelled()
{
    setStatusMessage (cancelledText);
    updateTimings();
    state.store ((int) SourcePreparationState::cancelled);
}

void VortisaneAudioProcessor::SourceLoadJob::markFailed (const juce::String& text)
{
    setStatusMessage (text);
    updateTimings();
    state.store ((int) SourcePreparationState::failed);
}

void VortisaneAudioProcessor::SourceLoadJob::markDone (const juce::String& text)
{
    progress.store (1.0f);
    setStatusMessage (text);
    updateTimings();
    state.store ((int) SourcePreparationState::done);
}

SourcePreparationStatus VortisaneAudioProcessor::SourceLoadJob::getStatus() const
{
    SourcePreparationStatus status;
    status.state = state.load();
    status.generation = generation;
    status.progress = progress.load();

    const juce::ScopedLock lock (statusLock);
    status.sourcePath = sourcePath;
    status.projectPath = projectPath;
    status.sourceMissing = sourceMissing;
    status.projectMode = projectMode;
    status.decodedBytes = decodedBytes.load();
    status.peakJobBytes = peakJobBytes.load();
    status.allocatedBytes = allocatedBytes.load();
    status.elapsedMilliseconds = elapsedMilliseconds.load();
    status.cancelLatencyMilliseconds = cancelLatencyMilliseconds.load();
    status.message = statusMessage;
    return status;
}

//==============================================================================
bool VortisaneAudioProcessor::SourceLoadJob::beginPreparation()
{
    startedAtMilliseconds.store (now());
    state.store ((int) SourcePreparationState::reading);
    setStatusMessage (projectMode ? "Reading the bounded project and resolving its source outside UI/audio callbacks."
                                  : "Checking source header and bounded decoded-memory estimate.");
    return startThread();
}

void VortisaneAudioProcessor::SourceLoadJob::run()
{
    if (projectMode)
    {
        runProject();
        return;
    }

    if (auto sample = decodeSource ({}))
        publishPreparedSource (std::move (sample));
}

void VortisaneAudioProcessor::SourceLoadJob::runProject()
{
    juce::String error;

    if (! readProject (error))
    {
        markFailed (error);
        return;
    }

    // Reading projects arrives with the project file; readProject refuses every file until then, so
    // the product check, the source resolution and the queued publication follow it here.
}

bool VortisaneAudioProcessor::SourceLoadJob::readProject (juce::String& error)
{
    error = "The selected file is not a valid Vortisane project.";
    return false;
}

std::shared_ptr<VortisaneAudioProcessor::LoadedSample> VortisaneAudioProcessor::SourceLoadJob::decodeSource (
        const juce::String& storedFingerprint)
{
    juce::AudioFormatManager formats;
    processor.registerAudioFormats (formats);

    juce::String path;
    {
        const juce::ScopedLock lock (statusLock);
        path = sourcePath;
    }

    // A path stored on another system (C:\\...) names nothing here.
    const auto file = juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
    SourceFileReader source;
    const auto opened = file != juce::File() && file.existsAsFile() ? source.open (formats, file) : SourceFileReader::OpenResult::noReader;
    const auto* reader = source.getReader();

    if (opened == SourceFileReader::OpenResult::noReader || reader->lengthInSamples <= 0 || reader->numChannels <= 0)
    {
        markFailed ("Vortisane could not read this audio file.");
        return {};
    }

    if (opened == SourceFileReader::OpenResult::unreadableHeader)
    {
        markFailed (SourceFileReader::unreadableHeaderText);
        return {};
    }

    auto estimate = estimateDecodedSource (source.getClaimedFrames(), reader->sampleRate, (int64_t) reader->numChannels);

    if (estimate.verdict != DecodeEstimate::refuse)
    {
        if (source.getFramesPresent() <= 0)
        {
            markFailed (SourceFileReader::unreadableHeaderText);
            return {};
        }

        estimate = estimateDecodedSource (source.getFramesPresent(), reader->sampleRate, (int64_t) reader->numChannels);
    }

    decodedBytes.store (estimate.decodedBytes);
    peakJobBytes.store (estimate.peakJobBytes);

    if (estimate.verdict == DecodeEstimate::refuse)
    {
        markFailed (estimate.message);
        return {};
    }

    if (shouldStop())
    {
        markCancelled();
        return {};
    }

    const auto frames = source.getFramesPresent();
    std::shared_ptr<LoadedSample> sample;

    try
    {
        sample = std::make_shared<LoadedSample>();
        sample->sampleRate = reader->sampleRate;
        sample->fileName = file.getFileName();
        sample->filePath = path;
        sample->sourceFingerprint = storedFingerprint.isNotEmpty() ? storedFingerprint : fingerprintSourceFile (file);
        // The decode overwrites every frame, so the new buffer is neither kept nor cleared.
        sample->samples.setSize (estimate.channels, (int) frames, false, false, false);
    }
    catch (const std::bad_alloc&)
    {
        markFailed ("Not enough memory to decode this source; the current source was preserved.");
        return {};
    }

    allocatedBytes.store (peakJobBytes.load());
    state.store ((int) SourcePreparationState::decoding);
    setStatusMessage ("Decoding source outside the audio and message callbacks.");

    const auto decoded = source.decode (
            sample->samples, [this] { return shouldStop(); },
            [this] (int64_t offset) { observe (PreparationPoint::decodingBlock, offset); },
            [this] (float fraction) { progress.store (0.8f * fraction); });

    switch (decoded)
    {
        case SourceFileReader::DecodeResult::decoded: break;
        case SourceFileReader::DecodeResult::cancelled: markCancelled(); return {};
        case SourceFileReader::DecodeResult::failed: markFailed (SourceFileReader::undecodableText); return {};
        case SourceFileReader::DecodeResult::unreadableHeader: markFailed (SourceFileReader::unreadableHeaderText); return {};
    }

    observe (PreparationPoint::decoded);

    setStatusMessage ("Analysing bounded source traits and honest moment suggestions outside callbacks.");
    sample->analysis = analyseSource (sample->samples, sample->sampleRate, &cancelRequested);

    if (shouldStop())
    {
        markCancelled();
        return {};
    }

    progress.store (0.9f);
    sample->moments = rankSourceMoments (sample->samples, sample->sampleRate, &cancelRequested);

    observe (PreparationPoint::analysed);
    return sample;
}

void VortisaneAudioProcessor::SourceLoadJob::publishPreparedSource (std::shared_ptr<LoadedSample> sample)
{
    {
        // The generation check and the publication are one step with respect to new requests: a
        // request counted before this lock makes the job stand down, one counted after it comes
        // after the publication and wins over it.
        const std::lock_guard<std::mutex> requestLock (processor.sourceRequestMutex);

        if (shouldStop() || processor.requestGeneration.load() != generation)
        {
            markCancelled();
            return;
        }

        observe (PreparationPoint::publishing);

        processor.stopSourcePlaybackForNewSource();

        if (! keepSourceRange)
            processor.resetSourceRangeFields();

        processor.publishLoadedSample (std::move (sample));
        processor.markStateDirty();
    }

    markDone ("Source prepared and atomically published.");
}
