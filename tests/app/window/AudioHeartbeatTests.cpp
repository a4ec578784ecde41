#include "app/window/AudioHeartbeat.h"

#include <gtest/gtest.h>

using radoviri::AudioHeartbeat;

namespace
{
// A device that says it plays whether or not it calls back, as JUCE's JACK device does while its
// server is stopped.
class StillDevice : public juce::AudioIODevice
{
public:
    StillDevice (double sampleRate, int samplesPerBuffer) : juce::AudioIODevice ("still", "test"), rate (sampleRate), bufferSize (samplesPerBuffer) {}

    juce::StringArray getOutputChannelNames() override { return { "out 1", "out 2" }; }
    juce::StringArray getInputChannelNames() override { return {}; }
    juce::Array<double> getAvailableSampleRates() override { return { rate }; }
    juce::Array<int> getAvailableBufferSizes() override { return { bufferSize }; }
    int getDefaultBufferSize() override { return bufferSize; }
    juce::String open (const juce::BigInteger&, const juce::BigInteger&, double, int) override { return {}; }
    void close() override {}
    bool isOpen() override { return true; }
    void start (juce::AudioIODeviceCallback*) override {}
    void stop() override {}
    bool isPlaying() override { return playing; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return bufferSize; }
    double getCurrentSampleRate() override { return rate; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return 3; }
    juce::BigInteger getActiveInputChannels() const override { return 0; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

    bool playing = true;

private:
    double rate;
    int bufferSize;
};

// One call of the device, its output full of noise beforehand; whether the heartbeat left silence.
bool beatLeavesSilence (AudioHeartbeat& heartbeat)
{
    juce::AudioBuffer<float> output (2, 64);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 64; ++i)
            output.setSample (c, i, 0.5f);

    heartbeat.audioDeviceIOCallbackWithContext (nullptr, 0, output.getArrayOfWritePointers(), 2, 64, {});
    return output.getMagnitude (0, 64) == 0.0f;
}
} // namespace

TEST (AudioHeartbeat, ADeviceThatStopsCallingIsNotRunningUntilItCallsAgain)
{
    struct Row
    {
        const char* what;
        double rate;
        int bufferSize;
        juce::uint32 allowedSilence;
    };

    // The allowance is two seconds, or eight buffers where those last longer.
    const Row rows[] { { "512 at 48 kHz", 48000.0, 512, 2000 }, { "16384 at 22050 Hz", 22050.0, 16384, 5944 } };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        AudioHeartbeat heartbeat;
        StillDevice device (row.rate, row.bufferSize);
        juce::uint32 now = 0xfffff000u; // the millisecond counter wraps while this runs

        EXPECT_TRUE (heartbeat.isBeating (&device, now)) << "a new device has its allowance first";
        EXPECT_TRUE (beatLeavesSilence (heartbeat));
        now += 100;
        EXPECT_TRUE (heartbeat.isBeating (&device, now));

        // The server stops answering: no more calls.
        now += row.allowedSilence;
        EXPECT_TRUE (heartbeat.isBeating (&device, now)) << "still within the allowance";
        now += 1;
        EXPECT_FALSE (heartbeat.isBeating (&device, now));
        now += 60000;
        EXPECT_FALSE (heartbeat.isBeating (&device, now));

        // It answers again.
        EXPECT_TRUE (beatLeavesSilence (heartbeat));
        EXPECT_TRUE (heartbeat.isBeating (&device, now + 100));
    }
}

TEST (AudioHeartbeat, NoDeviceOrAStoppedOneIsNotRunningAndAnotherDeviceStartsAfresh)
{
    AudioHeartbeat heartbeat;
    StillDevice first (48000.0, 512), second (48000.0, 512);

    EXPECT_FALSE (heartbeat.isBeating (nullptr, 0));

    first.playing = false;
    EXPECT_FALSE (heartbeat.isBeating (&first, 0));

    first.playing = true;
    EXPECT_TRUE (heartbeat.isBeating (&first, 10));
    EXPECT_FALSE (heartbeat.isBeating (&first, 5000));

    // The user chooses another device in the options: it gets its own allowance.
    EXPECT_TRUE (heartbeat.isBeating (&second, 5100));
    EXPECT_TRUE (heartbeat.isBeating (&second, 7000));
    EXPECT_FALSE (heartbeat.isBeating (&second, 7200));

    // A device that stops and plays again starts afresh too.
    second.playing = false;
    EXPECT_FALSE (heartbeat.isBeating (&second, 7300));
    second.playing = true;
    EXPECT_TRUE (heartbeat.isBeating (&second, 7400));
}
