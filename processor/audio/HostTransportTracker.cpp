/*
 * Tells a continuing run from a new one by predicting where the next block should begin and
 * comparing that with the position the host reports. Each decide call consumes the pending request
 * and replaces the prediction, so it belongs once to each block, in order.
 */
#include "processor/audio/HostTransportTracker.h"

#include <cmath>
#include <limits>

void HostTransportTracker::clear() noexcept
{
    expectedPosition = 0;
    hasExpectedPosition = false;
    wasPlaying = false;
    lastNonRealtime = false;
    resetRequested.store (false);
}

bool HostTransportTracker::decide (const juce::Optional<juce::AudioPlayHead::PositionInfo>& position, int numSamples, bool offline) noexcept
{
    // Reading and lowering the flag in one step means a request that lands just afterwards stays
    // up for the next block.
    const auto requested = resetRequested.exchange (false);
    auto reset = requested;

    if (position.hasValue())
    {
        const auto hostIsPlaying = position->getIsPlaying();
        const auto time = position->getTimeInSamples();
        const auto hasTime = time.hasValue();
        // A playing block at 1000 with 512 samples predicts 1512: a next block at 1512 continues
        // the run, one at 1600 does not.
        const auto continuous = hostIsPlaying && wasPlaying && hasTime && hasExpectedPosition && *time == expectedPosition;

        if (continuous)
        {
            // A reset that only accompanies a switch between real-time and offline rendering of a
            // continuous run is dropped.
            reset = requested && offline == lastNonRealtime;
        }
        else
        {
            reset = requested || (hostIsPlaying && (! wasPlaying || (hasTime && hasExpectedPosition)));
        }

        hasExpectedPosition = false;

        // Subtracting on the limit's side keeps the test itself from overflowing.
        if (hostIsPlaying && hasTime && *time <= std::numeric_limits<int64_t>::max() - numSamples)
        {
            expectedPosition = *time + numSamples;
            hasExpectedPosition = true;
        }

        wasPlaying = hostIsPlaying;
    }
    else
    {
        hasExpectedPosition = false;
    }

    lastNonRealtime = offline;
    return reset;
}

double HostTransportTracker::publishTempo (double tempo) noexcept
{
    const auto valid = std::isfinite (tempo) && tempo >= lowestTempo && tempo <= highestTempo;
    // Finiteness is tested first because NaN fails both comparisons and would pass through the
    // clamp.
    const auto resolved = ! std::isfinite (tempo) ? defaultTempo : (tempo < lowestTempo ? lowestTempo : juce::jmin (tempo, highestTempo));
    tempoIsValid.store (valid, std::memory_order_relaxed);
    currentTempo.store (resolved, std::memory_order_relaxed);
    return resolved;
}

bool HostTransportTracker::isAudioThread() const noexcept
{
    const auto thread = audioThread.load (std::memory_order_relaxed);
    return thread != nullptr && thread == juce::Thread::getCurrentThreadId();
}
