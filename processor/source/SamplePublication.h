#pragma once

#include "processor/source/LoadedSample.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

// How a decoded sample reaches the audio thread without a lock: the publisher swaps the published
// pointer, and a replaced sample is only freed once the audio thread names it in neither of its two
// slots (in use for the block it is processing, fading out for the sample its playback still
// sounds). Both sides store and then load, so every access to the three pointers is sequentially
// consistent: with anything weaker the publisher could miss a slot the audio thread had just filled.
//
// Threads: publish, the locked reads and releaseRetired run on the message thread or a preparation
// job's thread; acquireForAudio, releaseAudio and the fading-out slot belong to the audio thread;
// the published pointer may be read anywhere.
class SamplePublication
{
public:
    // Called by publish before anything changes (a new source ends work cut from the old one). It
    // runs without the sample mutex held.
    void setChangeCallback (std::function<void()> callback) { onChange = std::move (callback); }

    // Makes sample (or no sample) the published one; the one it replaces is retired.
    void publish (std::shared_ptr<LoadedSample> sample);

    // Frees the retired samples the audio thread names in neither slot; returns how many.
    int releaseRetired();

    // Calls read with the current sample (null when none) under the sample mutex.
    template <typename Read>
    auto withLoaded (Read&& read)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return read (static_cast<const LoadedSample*> (loaded.get()));
    }

    std::shared_ptr<LoadedSample> getLoaded();
    size_t getRetiredCount();

    LoadedSample* getPublished() const noexcept { return published.load(); }
    LoadedSample* getInUse() const noexcept { return inUse.load(); }
    LoadedSample* getFadingOut() const noexcept { return fadingOut.load(); }

    // Audio thread: names the published sample in the in-use slot and returns it (null when none).
    LoadedSample* acquireForAudio() noexcept;
    void releaseAudio() noexcept { inUse.store (nullptr); }
    void setFadingOut (LoadedSample* sample) noexcept { fadingOut.store (sample); }

    // Stands for the audio thread filling its slots (tests).
    void announceInUse (LoadedSample* sample) noexcept { inUse.store (sample); }

private:
    int releaseRetiredLocked();

    std::function<void()> onChange;
    std::shared_ptr<LoadedSample> loaded;
    std::vector<std::shared_ptr<LoadedSample>> retired;
    std::mutex mutex;
    std::atomic<LoadedSample*> published { nullptr };
    std::atomic<LoadedSample*> inUse { nullptr };
    std::atomic<LoadedSample*> fadingOut { nullptr };
};
