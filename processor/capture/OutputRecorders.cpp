/*
 * Pairs each processed block with a copy of its input and gives that pair to both recorders.
 * holdDry must run before the engine changes the block in place and record after it, since record
 * passes on whatever dryBuffer holds at that moment.
 */
#include "processor/capture/OutputRecorders.h"

void OutputRecorders::prepare (double sampleRate, int channels, int maximumBlock)
{
    if (dryBuffer.getNumChannels() != channels || dryBuffer.getNumSamples() != maximumBlock)
        dryBuffer.setSize (channels, maximumBlock);

    dryBuffer.clear();
    keepThat.prepare (sampleRate, channels);

    // The audio thread is not running while the host prepares, so the cancel does not wait.
    if (capture.isCapturing())
    {
        capture.cancel();
        ++interruptedCaptures;
    }
}

void OutputRecorders::holdDry (const juce::AudioBuffer<float>& input) noexcept
{
    const auto channels = juce::jmin (dryBuffer.getNumChannels(), input.getNumChannels());
    // A block shorter than the prepared size leaves older samples behind its own: 480 held of 512
    // keeps 32 from before.
    const auto samples = juce::jmin (dryBuffer.getNumSamples(), input.getNumSamples());

    for (int channel = 0; channel < channels; ++channel)
    {
        if (input.hasBeenCleared())
            dryBuffer.clear (channel, 0, samples);
        else
            dryBuffer.copyFrom (channel, 0, input, channel, 0, samples);
    }
}

void OutputRecorders::record (const juce::AudioBuffer<float>& processed) noexcept
{
    keepThat.record (dryBuffer, processed);
    capture.record (dryBuffer, processed);
}

void OutputRecorders::endSourceWork()
{
    capture.cancel();
    keepThat.discard();
}
