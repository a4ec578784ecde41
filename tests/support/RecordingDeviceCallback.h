#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>

// An audio device callback that plays silence and records what the device did with it: how often
// it was called, with how many samples in all and in its longest block, how often it was started and
// stopped, and the rate it last started at. Any thread.
struct RecordingDeviceCallback final : juce::AudioIODeviceCallback
{
    void audioDeviceIOCallbackWithContext (const float* const*, int, float* const* outputs, int numOutputChannels, int numSamples,
                                           const juce::AudioIODeviceCallbackContext&) override
    {
        for (int c = 0; c < numOutputChannels; ++c)
            juce::FloatVectorOperations::clear (outputs[c], numSamples);

        ++calls;
        samples += numSamples;

        if (numSamples > longestBlock)
            longestBlock = numSamples;
    }

    void audioDeviceAboutToStart (juce::AudioIODevice* device) override
    {
        ++starts;
        rateAtLastStart = device->getCurrentSampleRate();
    }

    void audioDeviceStopped() override { ++stops; }

    std::atomic<juce::int64> calls { 0 }, samples { 0 };
    std::atomic<int> longestBlock { 0 };
    std::atomic<int> starts { 0 }, stops { 0 };
    std::atomic<double> rateAtLastStart { 0.0 };
};
