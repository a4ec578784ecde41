/*
 * Detects a stalled audio device by counting its callbacks on the audio thread and comparing the
 * count at each poll on the message thread. Silence is timed from the poll that last saw the count
 * change, so the answer is only as fine as the polling interval.
 */
#include "app/window/AudioHeartbeat.h"

namespace radoviri
{
void AudioHeartbeat::audioDeviceIOCallbackWithContext (const float* const*, int, float* const* outputChannelData, int numOutputChannels,
                                                       int numSamples, const juce::AudioIODeviceCallbackContext&)
{
    // The device manager adds what every further callback writes to the output.
    for (int channel = 0; channel < numOutputChannels; ++channel)
        if (auto* output = outputChannelData[channel])
            juce::FloatVectorOperations::clear (output, numSamples);

    // Relaxed order is enough: the count publishes no other data, and the reader only asks whether
    // it changed.
    calls.fetch_add (1, std::memory_order_relaxed);
}

bool AudioHeartbeat::isBeating (juce::AudioIODevice* device, juce::uint32 nowMilliseconds)
{
    if (device == nullptr || ! device->isPlaying())
    {
        // Forgetting the device makes the next poll that finds it playing restart the allowance,
        // even for the same pointer.
        watchedDevice = nullptr;
        return false;
    }

    const auto count = calls.load (std::memory_order_relaxed);

    if (device != watchedDevice || count != callsSeen)
    {
        watchedDevice = device;
        callsSeen = count;
        lastCallSeenAt = nowMilliseconds;
        return true;
    }

    const auto rate = device->getCurrentSampleRate();
    // At 44100 Hz, 16384-sample buffers allow about 2972 ms; 1024-sample ones give about 186 ms,
    // so the 2000 ms floor applies, as it does for a rate of 0, which must not be divided by.
    const auto buffers = rate > 0.0 ? allowedSilentBuffers * 1000.0 * device->getCurrentBufferSizeSamples() / rate : 0.0;
    const auto allowed = juce::jmax ((double) shortestAllowedSilenceMilliseconds, buffers);

    // Unsigned difference: right across the counter's wrap.
    return (double) (juce::uint32) (nowMilliseconds - lastCallSeenAt) <= allowed;
}
} // namespace radoviri
