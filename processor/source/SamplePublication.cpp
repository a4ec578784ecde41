/*
 * Hands the current sample to the audio thread and keeps each replaced one until neither slot
 * names it. publish swaps the pointer, retires the old owner and sweeps the retired list;
 * releaseRetired repeats the sweep later, for samples that were still sounding.
 */
#include "processor/source/SamplePublication.h"

#include <algorithm>

void SamplePublication::publish (std::shared_ptr<LoadedSample> sample)
{
    if (onChange)
        onChange();

    const std::lock_guard<std::mutex> lock (mutex);
    auto* const previous = published.exchange (sample.get());

    // Moved out before loaded is overwritten, which could otherwise drop the last reference while
    // the audio thread reads the sample.
    if (loaded != nullptr && loaded.get() == previous)
        retired.push_back (std::move (loaded));

    loaded = std::move (sample);
    releaseRetiredLocked();
}

int SamplePublication::releaseRetired()
{
    const std::lock_guard<std::mutex> lock (mutex);
    return releaseRetiredLocked();
}

int SamplePublication::releaseRetiredLocked()
{
    // Read after publish has swapped the pointer: a late acquireForAudio naming the old sample
    // sees the change and retries.
    auto* const audioInUse = inUse.load();
    auto* const audioFadingOut = fadingOut.load();
    const auto before = retired.size();

    retired.erase (std::remove_if (retired.begin(), retired.end(),
                                   [audioInUse, audioFadingOut] (const auto& old)
                                   { return old.get() != audioInUse && old.get() != audioFadingOut; }),
                   retired.end());

    return (int) (before - retired.size());
}

std::shared_ptr<LoadedSample> SamplePublication::getLoaded()
{
    const std::lock_guard<std::mutex> lock (mutex);
    return loaded;
}

size_t SamplePublication::getRetiredCount()
{
    const std::lock_guard<std::mutex> lock (mutex);
    return retired.size();
}

LoadedSample* SamplePublication::acquireForAudio() noexcept
{
    // Name the sample before reading it, and make sure it was still the published one after it was
    // named: the publisher frees nothing that a slot names.
    auto* p = published.load();

    for (;;)
    {
        inUse.store (p);
        auto* const again = published.load();

        if (again == p)
            return p;

        p = again;
    }
}
