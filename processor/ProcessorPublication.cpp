#include "processor/VortisaneAudioProcessor.h"

#include "processor/source/ProjectPublication.h"
#include "processor/source/SourceLoadJob.h"

#include <algorithm>

// How a decoded sample reaches the audio thread without a lock: the publisher swaps the published
// pointer, and a replaced sample is only freed once the audio thread names it in neither of its two
// slots (sampleInUse for the block it is processing, sampleFadingOut for the sample its playback
// still sounds). Both sides store and then load, so every access to the three pointers is
// sequentially consistent: with anything weaker the publisher could miss a slot the audio thread
// had just filled.

void VortisaneAudioProcessor::publishLoadedSample (std::shared_ptr<LoadedSample> sample)
{
    endCaptureAndKeepThatWork();

    const std::lock_guard<std::mutex> lock (sampleMutex);
    auto* const previous = publishedSample.exchange (sample.get());

    if (loadedSample != nullptr && loadedSample.get() == previous)
        retiredSamples.push_back (std::move (loadedSample));

    loadedSample = std::move (sample);
    releaseRetiredSamples();
}

int VortisaneAudioProcessor::releaseRetiredSamples()
{
    auto* const inUse = sampleInUse.load();
    auto* const fadingOut = sampleFadingOut.load();
    const auto before = retiredSamples.size();

    retiredSamples.erase (std::remove_if (retiredSamples.begin(), retiredSamples.end(),
                                          [inUse, fadingOut] (const auto& retired)
                                          { return retired.get() != inUse && retired.get() != fadingOut; }),
                          retiredSamples.end());

    return (int) (before - retiredSamples.size());
}

void VortisaneAudioProcessor::stopSourcePlaybackForNewSource()
{
    playing.store (false);
    playbackPosition.store (0.0);
}

void VortisaneAudioProcessor::resetSourceRangeFields() noexcept
{
    rangeStart.store (0.0);
    rangeEnd.store (1.0);
    rangeLoop.store (true);
    rangeSnap.store (false);
}

//==============================================================================
void VortisaneAudioProcessor::queueProjectPublication (ProjectPublication&& publication)
{
    std::unique_ptr<ProjectPublication> superseded;
    {
        const std::lock_guard<std::mutex> lock (publicationMutex);

        if (pendingPublication != nullptr && pendingPublication->job != nullptr)
            pendingPublication->job->markCancelled();

        superseded = std::move (pendingPublication);
        pendingPublication = std::make_unique<ProjectPublication> (std::move (publication));
    }

    publicationUpdater->triggerAsyncUpdate();
}

void VortisaneAudioProcessor::drainPendingPublication()
{
    std::unique_ptr<ProjectPublication> publication;
    {
        const std::lock_guard<std::mutex> lock (publicationMutex);
        publication = std::move (pendingPublication);
    }

    if (publication == nullptr)
        return;

    // Checked and applied as one step with respect to new requests, like a source job's publication.
    const std::lock_guard<std::mutex> requestLock (sourceRequestMutex);

    if (publication->generation == requestGeneration.load())
        publishPreparedProject (std::move (*publication));
    else if (publication->job != nullptr)
        publication->job->markCancelled();
}

void VortisaneAudioProcessor::publishPreparedProject (ProjectPublication&& publication)
{
    suppressDirtyMarking.store (true);

    // The project's sound, locks, range, settings, session and history.
    applyPreparedProjectRecord (publication);

    stopSourcePlaybackForNewSource();
    publishLoadedSample (std::move (publication.sample));

    // A project opened from its own file is clean (a restored autosave will stay unsaved work once
    // the record tells which it is).
    suppressDirtyMarking.store (false);
    stateDirty.store (false);

    if (auto* job = publication.job)
        job->markDone ("Project source and creator state prepared and published as one unit.");
}

void VortisaneAudioProcessor::applyPreparedProjectRecord (ProjectPublication&)
{
    // A publication carries no project record until projects can be read; the record's steps
    // (state snapshot, locks, seed, capture, range, social and video settings, fade, tempo, session,
    // history, seek and recent projects) join here with it.
}

//==============================================================================
void VortisaneAudioProcessor::cancelSourcePreparation()
{
    cancelSourceJobs();
    publicationUpdater->cancelPendingUpdate();

    std::unique_ptr<ProjectPublication> dropped;
    const std::lock_guard<std::mutex> lock (publicationMutex);

    if (pendingPublication != nullptr && pendingPublication->job != nullptr)
        pendingPublication->job->markCancelled();

    dropped = std::move (pendingPublication);
}

void VortisaneAudioProcessor::clearSource()
{
    cancelSourcePreparation();

    parameters.state.removeProperty ("samplePath", nullptr);
    parameters.state.removeProperty ("sampleName", nullptr);

    stopSourcePlaybackForNewSource();
    resetSourceRangeFields();
    publishLoadedSample (nullptr);
    markStateDirty();
}
