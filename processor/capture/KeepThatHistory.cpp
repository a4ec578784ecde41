#include "processor/capture/KeepThatHistory.h"

#include <cmath>
#include <new>

namespace
{
// Four beats to the bar: a bar lasts 240 / tempo seconds.
constexpr double secondsPerBarAtOneBpm = 240.0;

// Copies count samples of channels channels from ring, starting at ring position start and wrapping
// at the ring's end, into destination from its start on.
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

bool KeepThatHistory::sizeRings (double sampleRate, int channels)
{
    const auto samples = juce::jmax (1, static_cast<int> (std::nearbyint (historySeconds * sampleRate)));

    // 64 seconds of two rings are some 50 MB at 48 kHz and 200 MB at 192 kHz, asked for when an
    // editor opens or the device restarts (in a host, on its thread). A resize lets the old block go
    // before it asks for the new one, so a refused request leaves no history at all: both rings are
    // emptied and the history stays unallocated (Keep That then has nothing played to keep) rather
    // than the exception ending the program or the host, or a ring left pointing at freed memory.
    try
    {
        dryRing.setSize (juce::jmax (1, channels), samples);
        wetRing.setSize (juce::jmax (1, channels), samples);
    }
    catch (const std::bad_alloc&)
    {
        allocated.store (false, std::memory_order_release);
        length.store (0, std::memory_order_release);
        dryRing = juce::AudioBuffer<float>();
        wetRing = juce::AudioBuffer<float>();
        ringRate = sampleRate;
        writePosition = 0;
        filled.store (0);
        return false;
    }

    dryRing.clear();
    wetRing.clear();
    ringRate = sampleRate;
    writePosition = 0;
    filled.store (0);
    length.store (samples, std::memory_order_release);
    return true;
}

void KeepThatHistory::allocate (double sampleRate, int channels)
{
    const std::lock_guard<std::mutex> lock (mutex);

    if (allocated.load() && length.load() > 0)
        return;

    if (sizeRings (sampleRate, channels))
        allocated.store (true, std::memory_order_release);
}

void KeepThatHistory::prepare (double sampleRate, int channels)
{
    // Held so that a running finish never copies out of rings that change size under it.
    const std::lock_guard<std::mutex> lock (mutex);

    if (allocated.load())
    {
        sizeRings (sampleRate, channels);
        return;
    }

    length.store (0, std::memory_order_release);
    dryRing.setSize (0, 0);
    wetRing.setSize (0, 0);
    ringRate = sampleRate;
    writePosition = 0;
    filled.store (0);
}

//==============================================================================
void KeepThatHistory::record (const juce::AudioBuffer<float>& dry, const juce::AudioBuffer<float>& processed) noexcept
{
    if (! allocated.load (std::memory_order_acquire))
        return;

    const auto ringLength = length.load (std::memory_order_acquire);

    if (ringLength <= 0)
        return;

    if (requested.load (std::memory_order_acquire))
    {
        frozen.store (true, std::memory_order_release);
        return;
    }

    const auto count = juce::jmin (dry.getNumSamples(), processed.getNumSamples());
    const auto channels = juce::jmin (dry.getNumChannels(), processed.getNumChannels(), dryRing.getNumChannels());

    if (count <= 0)
        return;

    // Only the newest ring length of a block longer than the ring can survive.
    const auto skipped = juce::jmax (0, count - ringLength);
    auto position = (writePosition + skipped) % ringLength;

    for (int offset = skipped; offset < count;)
    {
        const auto piece = juce::jmin (count - offset, ringLength - position);

        for (int channel = 0; channel < channels; ++channel)
        {
            dryRing.copyFrom (channel, position, dry, channel, offset, piece);
            wetRing.copyFrom (channel, position, processed, channel, offset, piece);
        }

        offset += piece;
        position = (position + piece) % ringLength;
    }

    writePosition = position;

    // A discard from another thread may land between the load and the store; the exchange then starts
    // again from the emptied count instead of undoing it.
    auto before = filled.load (std::memory_order_relaxed);

    while (! filled.compare_exchange_weak (before, juce::jmin (ringLength, before + juce::jmin (count, ringLength)),
                                           std::memory_order_relaxed))
    {
    }
}

bool KeepThatHistory::request (const Request& details, juce::String& message)
{
    message.clear();
    const std::lock_guard<std::mutex> lock (mutex);

    if (length.load() < 1 || filled.load() < 1)
    {
        message = "Play audio before using Keep That.";
        return false;
    }

    if (requested.load())
    {
        message = "A Keep That snapshot is already being prepared.";
        return false;
    }

    pending = details;
    pending.bars = details.bars <= shortBars ? shortBars : longBars;

    // The audio thread acknowledges this request at its next block.
    frozen.store (false);
    requested.store (true, std::memory_order_release);
    return true;
}

bool KeepThatHistory::finish()
{
    // Held throughout, so that neither a discard (which would let the audio thread write again) nor a
    // resize can change the rings while they are read.
    const std::lock_guard<std::mutex> lock (mutex);

    if (! requested.load (std::memory_order_acquire) || ! frozen.load (std::memory_order_acquire))
        return false;

    const auto ringLength = length.load();
    const auto barsLength = juce::jmax (
            1, static_cast<int> (std::nearbyint (secondsPerBarAtOneBpm / pending.tempo * pending.bars * ringRate)));
    const auto count = juce::jmin (filled.load(), ringLength, barsLength);
    const auto channels = dryRing.getNumChannels();

    // The history was emptied under the request (a device restart resets it): there is nothing to cut,
    // and an empty window must not replace the one the user kept last.
    if (count < 1 || channels < 1)
    {
        requested.store (false, std::memory_order_release);
        frozen.store (false);
        return false;
    }

    BeforeAfterWindow cut;

    // Eight bars at a slow tempo are most of both rings again. A cut the system cannot give is dropped
    // as an emptied history is: the window kept last stays, and recording resumes.
    try
    {
        cut.before.setSize (channels, count);
        cut.after.setSize (channels, count);
    }
    catch (const std::bad_alloc&)
    {
        requested.store (false, std::memory_order_release);
        frozen.store (false);
        return false;
    }

    // The newest sample is the one just before the write position.
    const auto start = ((writePosition - count) % ringLength + ringLength) % ringLength;
    copyOutOfRing (cut.before, dryRing, channels, start, count);
    copyOutOfRing (cut.after, wetRing, channels, start, count);

    cut.sampleRate = ringRate;
    cut.tempo = pending.tempo;
    cut.bars = pending.bars;
    cut.rangeStart = pending.rangeStart;
    cut.rangeEnd = pending.rangeEnd;
    cut.loopEnabled = pending.loopEnabled;
    cut.state = pending.state;

    window = std::move (cut);

    // Recording resumes with the next block.
    requested.store (false, std::memory_order_release);
    frozen.store (false);
    return true;
}

void KeepThatHistory::discard()
{
    const std::lock_guard<std::mutex> lock (mutex);
    filled.store (0);
    requested.store (false);
    frozen.store (false);
    window = BeforeAfterWindow();
}

bool KeepThatHistory::hasWindow()
{
    const std::lock_guard<std::mutex> lock (mutex);
    return window.isComplete();
}

BeforeAfterWindow KeepThatHistory::getWindow()
{
    const std::lock_guard<std::mutex> lock (mutex);

    if (! window.isComplete())
        return {};

    // The caller gets a sound of its own: changing it must not reach the stored window. Eight bars at
    // a slow tempo make two copies of most of a ring; when the system cannot give them the caller
    // finds no window, as it does before the first Keep That, and the stored one stays.
    try
    {
        auto copy = window;
        copy.state = window.state.createCopy();
        return copy;
    }
    catch (const std::bad_alloc&)
    {
        return {};
    }
}

double KeepThatHistory::windowSeconds()
{
    const std::lock_guard<std::mutex> lock (mutex);

    if (! window.isComplete() || window.sampleRate <= 0.0)
        return 0.0;

    return window.before.getNumSamples() / window.sampleRate;
}
