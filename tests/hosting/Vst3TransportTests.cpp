// The built plug-in following a host's transport: where the host's timeline stands decides when the
// effect starts afresh, as a host reports it through its play head.

#include "tests/hosting/HostedPlugin.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vortisane::testing;

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

// A host playing on from a start position, at a steady tempo.
struct PlayingTransport final : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setIsPlaying (true);
        info.setBpm (120.0);
        info.setTimeSignature (TimeSignature { 4, 4 });
        info.setTimeInSamples (position);
        info.setTimeInSeconds (static_cast<double> (position) / sampleRate);
        info.setPpqPosition (static_cast<double> (position) / sampleRate * 2.0);
        return info;
    }

    juce::int64 position = 0;
};

// One second of a short tone burst followed by silence, played from the host position `start`, with
// an echo and a ringing resonator that carry the burst on through the silence.
juce::AudioBuffer<float> playFrom (juce::int64 start)
{
    juce::AudioBuffer<float> played (2, (int) sampleRate);
    played.clear();
    auto hosted = loadBuiltPlugin (sampleRate, blockSize);

    if (! hosted.isLoaded())
    {
        ADD_FAILURE() << hosted.error;
        return played;
    }

    auto& plugin = *hosted.instance;
    plugin.setPlayConfigDetails (2, 2, sampleRate, blockSize);

    for (const auto& [name, text] : { std::pair { "Delay mix", "50" }, { "Feedback", "70" }, { "Delay time", "250" },
                                      { "Resonator mix", "40" }, { "Resonator decay", "90" } })
        setHostedParameterText (plugin, name, text);

    plugin.prepareToPlay (sampleRate, blockSize);

    // The host hands the new values on from its message thread.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    PlayingTransport transport;
    transport.position = start;
    plugin.setPlayHead (&transport);

    const auto burstLength = (int) (0.2 * sampleRate);

    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < burstLength; ++i)
            played.setSample (channel, i, 0.4f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 330.0 * i / sampleRate));

    juce::MidiBuffer midi;

    for (int blockStart = 0; blockStart < played.getNumSamples(); blockStart += blockSize)
    {
        const auto length = juce::jmin (blockSize, played.getNumSamples() - blockStart);
        juce::AudioBuffer<float> block (played.getArrayOfWritePointers(), 2, blockStart, length);
        plugin.processBlock (block, midi);
        transport.position += length;
    }

    plugin.releaseResources();
    return played;
}
} // namespace

// A host with a pre-roll or count-in, or a project that starts before 0, plays through negative
// positions: the plug-in used to see all of them as 0, took every block of them for a jump of the
// transport and started afresh each time, cutting its echoes and resonances block by block. Played
// from before 0, the sound is the one it is when the same run starts anywhere else.
TEST (Vst3Transport, APlayRunFromBeforeTheTimelineStartSoundsAsItDoesElsewhere)
{
    const auto elsewhere = playFrom (10 * (juce::int64) sampleRate);
    ASSERT_FALSE (HasFailure());

    // The echo carries the burst on into the silence after it.
    EXPECT_GT (elsewhere.getRMSLevel (0, (int) (0.25 * sampleRate), (int) (0.5 * sampleRate)), 0.01f);

    // A second of pre-roll; a run that crosses 0 inside its first block; one that crosses it
    // inside a later block.
    for (const juce::int64 start : { -(juce::int64) sampleRate, (juce::int64) -100, (juce::int64) (-3 * blockSize + 7) })
    {
        const auto fromBefore = playFrom (start);

        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < fromBefore.getNumSamples(); ++i)
                ASSERT_EQ (fromBefore.getSample (channel, i), elsewhere.getSample (channel, i))
                    << "start " << start << ", channel " << channel << ", sample " << i;
    }
}
