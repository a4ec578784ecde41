#include "tests/support/SyntheticSamples.h"

#include "processor/source/SourcePlayer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace vortisane::testing;

namespace
{
constexpr double halfPi = juce::MathConstants<double>::halfPi;

// The player with its publication and range, driven block by block as the audio callback does.
struct Player
{
    explicit Player (double deviceRate = 48000.0) { transport.prepare (deviceRate); }

    juce::AudioBuffer<float> run (int numSamples, int channels = 2)
    {
        juce::AudioBuffer<float> block (channels, numSamples);
        block.clear();
        transport.render (block);
        return block;
    }

    // The concatenated output of count blocks of blockSize samples, channel 0.
    std::vector<float> record (int count, int blockSize = 512)
    {
        std::vector<float> out;

        for (int b = 0; b < count; ++b)
        {
            const auto block = run (blockSize);
            out.insert (out.end(), block.getReadPointer (0), block.getReadPointer (0) + blockSize);
        }

        return out;
    }

    SamplePublication samples;
    SourceRange range { samples };
    SourcePlayer transport { samples, range };
};

float fadeInGain (int k, int fadeSamples)
{
    return (float) std::sin ((double) (k + 1) / fadeSamples * halfPi);
}
} // namespace

TEST (SourcePlayer, PlayFadesInWithAnEqualPowerCurveOverTwelveMilliseconds)
{
    Player player;
    player.samples.publish (makeConstantSample (48000, 0.5f));
    player.transport.play();
    EXPECT_TRUE (player.transport.isPlaying());

    const auto block = player.run (1024);

    for (int c = 0; c < 2; ++c) // the mono sample feeds both outputs
    {
        for (int k = 0; k < 576; ++k)
            ASSERT_NEAR (block.getSample (c, k), 0.5f * fadeInGain (k, 576), 1.0e-5f) << "sample " << k;

        for (int k = 576; k < 1024; ++k)
            ASSERT_EQ (block.getSample (c, k), 0.5f) << "sample " << k;
    }

    EXPECT_LT (block.getSample (0, 574), 0.5f);
}

TEST (SourcePlayer, ASampleIsResampledToTheDeviceRate)
{
    struct Row
    {
        double deviceRate;
        double step;
    };

    for (const auto& row : { Row { 48000.0, 0.91875 }, Row { 4000.0, 5.5125 } }) // a 4 kHz device counts as 8 kHz
    {
        SCOPED_TRACE (row.deviceRate);
        Player player (row.deviceRate);
        player.samples.publish (makeSample (441000, 1, 44100.0, [] (int, int i) { return (float) i / 441000.0f; }));
        player.transport.play();

        const auto block = player.run (1000);
        EXPECT_NEAR (player.transport.getReadPosition(), 1000 * row.step, 1.0e-6);

        // Past the fade, the output is the linearly interpolated ramp at k x step.
        for (const auto k : { 700, 801, 999 })
            EXPECT_NEAR (block.getSample (0, k), (float) (k * row.step / 441000.0), 1.0e-6f) << k;
    }
}

TEST (SourcePlayer, AShortLoopCrossfadesAQuarterOfItsLength)
{
    // 100 frames at 44.1 kHz with a 12 ms fade: the crossfade is 25 frames, not 529, so after one
    // pass the loop continues 25 frames into its range.
    Player player (44100.0);
    player.samples.publish (makeConstantSample (100, 0.5f, 44100.0));
    player.transport.play();
    player.run (150);
    EXPECT_DOUBLE_EQ (player.transport.getReadPosition(), 75.0);
}

TEST (SourcePlayer, ALoopJoinsWithoutAStep)
{
    Player player;
    const auto amplitude = 0.8;
    const auto frequency = 440.0;
    player.samples.publish (makeSample (
            48000, 1, 48000.0,
            [=] (int, int i) { return (float) (amplitude * std::sin (2.0 * juce::MathConstants<double>::pi * frequency * i / 48000.0)); }));

    // The range ends a quarter period after a whole number of periods: cut hard, the loop would jump
    // by the whole amplitude.
    const auto end = (132.0 + 0.25) / frequency;
    juce::String error;
    ASSERT_TRUE (player.range.set (0.0, end, true, false, error)) << error;

    const auto endIdx = (int) std::ceil (end * 48000);
    const auto sine = [&] (int i) { return amplitude * std::sin (2.0 * juce::MathConstants<double>::pi * frequency * i / 48000.0); };
    ASSERT_GT (std::abs (sine (endIdx - 1) - sine (0)), 0.7);

    player.transport.play();
    const auto out = player.record (90); // about three passes of the loop

    const auto largestNaturalStep = amplitude * 2.0 * juce::MathConstants<double>::pi * frequency / 48000.0;
    auto largestStep = 0.0;

    for (size_t i = 1; i < out.size(); ++i)
        largestStep = juce::jmax (largestStep, (double) std::abs (out[i] - out[i - 1]));

    EXPECT_LT (largestStep, largestNaturalStep * 1.7);
    EXPECT_TRUE (player.transport.isPlaying());
}

TEST (SourcePlayer, AOneShotFadesOutStopsByItselfAndStaysSilent)
{
    Player player;
    player.samples.publish (makeConstantSample (4800, 0.5f));
    juce::String error;
    ASSERT_TRUE (player.range.set (0.0, 1.0, false, false, error));
    player.transport.play();

    const auto out = player.record (10); // 5120 samples: the range ends at 4800
    EXPECT_FALSE (player.transport.isPlaying());

    // The last 576 frames fade out with a cosine; the rest of the block after the end is silent.
    for (const auto pos : { 4224, 4400, 4600, 4799 })
        EXPECT_NEAR (out[(size_t) pos], 0.5f * std::cos ((pos - 4224) / 576.0 * halfPi), 1.0e-5f) << pos;

    for (size_t i = 4800; i < out.size(); ++i)
        ASSERT_EQ (out[i], 0.0f) << i;

    // The stop fade that follows reads nothing: no part of the range sounds again.
    for (const auto sample : player.record (10))
        ASSERT_EQ (sample, 0.0f);

    EXPECT_FALSE (player.transport.isPlaying());
}

// After a one-shot has ended, play starts it again at its first frame, as after a stop.
TEST (SourcePlayer, AOneShotReplayedAfterItsEndStartsAtTheRangeStart)
{
    for (const auto rangeStart : { 0.0, 0.25 })
    {
        SCOPED_TRACE (rangeStart);
        Player player;
        const auto n = 4800;
        player.samples.publish (makeSample (n, 1, 48000.0, [=] (int, int i) { return (float) i / (float) n; }));
        juce::String error;
        ASSERT_TRUE (player.range.set (rangeStart, 1.0, false, false, error));
        player.transport.play();
        player.record (12);
        ASSERT_FALSE (player.transport.isPlaying());

        const auto startFrame = (double) std::floor (rangeStart * n);
        player.record (3); // blocks after the end move nothing
        EXPECT_DOUBLE_EQ (player.transport.getReadPosition(), startFrame);
        EXPECT_DOUBLE_EQ (player.transport.getPosition(), startFrame / n);
        EXPECT_EQ (player.transport.isPaused(), rangeStart > 0.0);

        player.transport.play();
        const auto block = player.run (512);
        EXPECT_DOUBLE_EQ (player.transport.getReadPosition(), startFrame + 512.0);
        EXPECT_NEAR (block.getSample (0, 0), (float) (startFrame / n) * fadeInGain (0, 576), 1.0e-5f);
    }
}

TEST (SourcePlayer, SeeksAreClampedIntoTheRange)
{
    Player player;
    player.samples.publish (makeConstantSample (1001, 0.5f));
    juce::String error;
    ASSERT_TRUE (player.range.set (0.25, 0.75, true, false, error));

    const std::pair<double, double> rows[] { { 0.9, 0.75 - 1.0e-9 }, { 0.1, 0.25 }, { 0.5, 0.5 }, { 0.75, 0.75 - 1.0e-9 } };

    for (const auto& [asked, landed] : rows)
    {
        const auto count = player.transport.getSeekCount();
        player.transport.seek (asked);
        EXPECT_EQ (player.transport.getSeekTarget(), landed) << asked;
        EXPECT_EQ (player.transport.getSeekCount(), count + 1);
    }

    const auto count = player.transport.getSeekCount();
    player.transport.seek (std::nan (""));
    EXPECT_EQ (player.transport.getSeekCount(), count);
}

TEST (SourcePlayer, ASeekWhilePlayingFadesOutJumpsAndFadesBackIn)
{
    Player player;
    const auto n = 48000;
    player.samples.publish (makeSample (n, 1, 48000.0, [=] (int, int i) { return (float) i / (float) n; }));
    player.transport.play();
    player.run (2048);

    player.transport.seek (0.5);
    const auto fadingOut = player.run (1024);
    EXPECT_EQ (fadingOut.getSample (0, 575), 0.0f);
    EXPECT_EQ (fadingOut.getSample (0, 1023), 0.0f);
    EXPECT_DOUBLE_EQ (player.transport.getReadPosition(), 0.5 * (n - 1));
    EXPECT_DOUBLE_EQ (player.transport.getPosition(), 0.5 * (n - 1) / n);

    const auto fadingIn = player.run (1024);

    for (const auto k : { 0, 100, 575, 800 })
        EXPECT_NEAR (fadingIn.getSample (0, k) / (k < 576 ? fadeInGain (k, 576) : 1.0f), (float) ((0.5 * (n - 1) + k) / n), 2.0e-5f) << k;
}
