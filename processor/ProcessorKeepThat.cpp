#include "processor/VortisaneAudioProcessor.h"

#include <cmath>

// Keep That: the audio callback keeps the last 64 seconds of dry and processed audio in two rings;
// a request freezes them and the message thread cuts the last 4 or 8 bars into the stored
// before/after window.
//
// The request flag is the hand-over. While it is down the audio thread owns the rings; once it sees
// it up the audio thread stops writing and answers with keepThatFrozen, and from then on the message
// thread may read them, until it lowers the request again. The audio thread only ever writes the rings
// in a block in which it found the request down, so a freeze acknowledgement that arrives late (from
// a block that saw an earlier request) can never let the message thread read while the rings change.

namespace
{
int keepThatRingLength (double sampleRate)
{
    return juce::jmax (1, static_cast<int> (std::nearbyint (64.0 * sampleRate)));
}

// Copies count samples of channels channels from source, starting at ring position start and
// wrapping at the ring's end, into destination from destinationStart on.
void copyOutOfRing (juce::AudioBuffer<float>& destination, const juce::AudioBuffer<float>& ring, int channels, int start, int count)
{
    const auto ringLength = ring.getNumSamples();
    const auto firstPiece = juce::jmin (count, ringLength - start);

    for (int channel = 0; channel < channels; ++channel)
    {
        destination.copyFrom (channel, 0, ring, channel, start, firstPiece);

        if (count > firstPiece)
            destination.copyFrom (channel, firstPiece, ring, channel, 0, count - firstPiece);
    }
}
} // namespace

void VortisaneAudioProcessor::allocateKeepThatHistory()
{
    if (keepThatAllocated.load() && keepThatLength > 0)
        return;

    sizeKeepThatRings();
    keepThatAllocated.store (true, std::memory_order_release);
}

// Both rings at 64 seconds of the current rate, silent and empty.
void VortisaneAudioProcessor::sizeKeepThatRings()
{
    keepThatLength = keepThatRingLength (currentSampleRate.load());
    const auto channels = juce::jmax (1, getTotalNumOutputChannels());
    keepThatDryHistory.setSize (channels, keepThatLength);
    keepThatWetHistory.setSize (channels, keepThatLength);
    keepThatDryHistory.clear();
    keepThatWetHistory.clear();
    keepThatWritePosition = 0;
    keepThatFilled = 0;
}

// Called from prepareToPlay, while the host is not processing. A request that is pending stays
// pending; finishKeepThat then finds the history empty and drops it.
void VortisaneAudioProcessor::resizeKeepThatRings()
{
    if (keepThatAllocated.load())
    {
        sizeKeepThatRings();
        return;
    }

    keepThatLength = 0;
    keepThatDryHistory.setSize (0, 0);
    keepThatWetHistory.setSize (0, 0);
    keepThatWritePosition = 0;
    keepThatFilled = 0;
}

//==============================================================================
void VortisaneAudioProcessor::recordKeepThatHistory (const juce::AudioBuffer<float>& dry,
                                                     const juce::AudioBuffer<float>& processed) noexcept
{
    if (! keepThatAllocated.load (std::memory_order_acquire) || keepThatLength <= 0)
        return;

    if (keepThatRequested.load (std::memory_order_acquire))
    {
        keepThatFrozen.store (true, std::memory_order_release);
        return;
    }

    const auto length = keepThatLength;
    const auto count = juce::jmin (dry.getNumSamples(), processed.getNumSamples(), dryBuffer.getNumSamples());
    const auto channels = juce::jmin (dry.getNumChannels(), processed.getNumChannels(), keepThatDryHistory.getNumChannels());

    if (count <= 0)
        return;

    // Only the newest ring length of a block longer than the ring can survive.
    const auto skipped = juce::jmax (0, count - length);
    auto position = (keepThatWritePosition + skipped) % length;

    for (int offset = skipped; offset < count;)
    {
        const auto piece = juce::jmin (count - offset, length - position);

        for (int channel = 0; channel < channels; ++channel)
        {
            keepThatDryHistory.copyFrom (channel, position, dry, channel, offset, piece);
            keepThatWetHistory.copyFrom (channel, position, processed, channel, offset, piece);
        }

        offset += piece;
        position = (position + piece) % length;
    }

    keepThatWritePosition = position;

    // A reset from the message thread (a new range or source) may land between the load and the
    // store; the exchange then starts again from the reset count instead of undoing it.
    auto filled = keepThatFilled.load (std::memory_order_relaxed);

    while (! keepThatFilled.compare_exchange_weak (filled, juce::jmin (length, filled + juce::jmin (count, length)),
                                                   std::memory_order_relaxed))
    {
    }
}

bool VortisaneAudioProcessor::requestKeepThat (int bars, juce::String& message)
{
    message.clear();

    if (keepThatLength < 1 || keepThatFilled.load() < 1)
    {
        message = "Play audio before using Keep That.";
        return false;
    }

    if (keepThatRequested.exchange (true))
    {
        message = "A Keep That snapshot is already being prepared.";
        return false;
    }

    keepThatBars = bars < 5 ? 4 : 8;
    keepThatTempo = juce::jlimit (HostTransportTracker::lowestTempo, HostTransportTracker::highestTempo, transport.getCurrentTempo());
    keepThatState = captureStateSnapshot();
    keepThatRangeStart = rangeStart.load();
    keepThatRangeEnd = rangeEnd.load();
    keepThatLoopEnabled = rangeLoop.load();

    // The audio thread acknowledges this request at its next block.
    keepThatFrozen.store (false);
    return true;
}

bool VortisaneAudioProcessor::finishKeepThat()
{
    // Held throughout, so that a new source published from a preparation thread cannot withdraw the
    // request (and let the audio thread write again) while the rings are being read.
    const std::lock_guard<std::mutex> lock (keepThatMutex);

    if (! keepThatRequested.load (std::memory_order_acquire) || ! keepThatFrozen.load (std::memory_order_acquire))
        return false;

    const auto barsLength = juce::jmax (
            1, static_cast<int> (std::nearbyint (240.0 / keepThatTempo * keepThatBars * currentSampleRate.load())));
    const auto length = juce::jmin (keepThatFilled.load(), keepThatLength, barsLength);
    const auto channels = keepThatDryHistory.getNumChannels();

    // The history was emptied under the request (a device restart resets it): there is nothing to cut,
    // and an empty window must not replace the one the user kept last.
    if (length < 1 || channels < 1)
    {
        keepThatRequested.store (false, std::memory_order_release);
        keepThatFrozen.store (false);
        return false;
    }

    BeforeAfterWindow window;
    window.before.setSize (channels, length);
    window.after.setSize (channels, length);

    // The newest sample is the one just before the write position.
    const auto start = ((keepThatWritePosition - length) % keepThatLength + keepThatLength) % keepThatLength;
    copyOutOfRing (window.before, keepThatDryHistory, channels, start, length);
    copyOutOfRing (window.after, keepThatWetHistory, channels, start, length);

    window.sampleRate = currentSampleRate.load();
    window.tempo = keepThatTempo;
    window.bars = keepThatBars;
    window.rangeStart = keepThatRangeStart;
    window.rangeEnd = keepThatRangeEnd;
    window.loopEnabled = keepThatLoopEnabled;
    window.state = keepThatState;

    beforeAfterWindow = std::move (window);

    // Recording resumes with the next block.
    keepThatRequested.store (false, std::memory_order_release);
    keepThatFrozen.store (false);
    return true;
}

bool VortisaneAudioProcessor::hasBeforeAfterWindow()
{
    const std::lock_guard<std::mutex> lock (keepThatMutex);
    return beforeAfterWindow.isComplete();
}

BeforeAfterWindow VortisaneAudioProcessor::getBeforeAfterWindow()
{
    const std::lock_guard<std::mutex> lock (keepThatMutex);

    if (! beforeAfterWindow.isComplete())
        return {};

    // The caller gets a sound of its own: changing it must not reach the stored window.
    auto copy = beforeAfterWindow;
    copy.state = beforeAfterWindow.state.createCopy();
    return copy;
}
