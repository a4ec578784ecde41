#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>
#include <cstdint>

namespace radoviri
{
// Whether the audio device really calls back. A device counts as playing for as long as a callback
// is attached to it, also while its server has stopped answering (a suspended or frozen JACK server):
// nothing is then heard, played or recorded, and a window that trusted the device would go on saying
// PLAYING. The heartbeat is one more callback of the device: it counts the device's calls (and adds
// silence to the output). A device that has not called for the longer of two seconds and eight of
// its buffers is taken as not running until it calls again.
//
// Threads: the device calls the callback on its audio thread, which only counts (no lock, no
// allocation); isBeating runs on the message thread.
class AudioHeartbeat : public juce::AudioIODeviceCallback
{
public:
    void audioDeviceIOCallbackWithContext (const float* const* inputChannelData, int numInputChannels, float* const* outputChannelData,
                                           int numOutputChannels, int numSamples,
                                           const juce::AudioIODeviceCallbackContext& context) override;
    void audioDeviceAboutToStart (juce::AudioIODevice*) override {}
    void audioDeviceStopped() override {}

    // Whether the device plays and has called within the silence it is allowed; nowMilliseconds is a
    // steady clock's reading (juce::Time::getMillisecondCounter). A device seen for the first time,
    // or playing again, gets the whole allowance before it must have called.
    bool isBeating (juce::AudioIODevice* device, juce::uint32 nowMilliseconds);

    static constexpr juce::uint32 shortestAllowedSilenceMilliseconds = 2000;
    static constexpr int allowedSilentBuffers = 8;

private:
    std::atomic<uint64_t> calls { 0 };
    juce::AudioIODevice* watchedDevice = nullptr;
    uint64_t callsSeen = 0;
    juce::uint32 lastCallSeenAt = 0;
};
} // namespace radoviri
