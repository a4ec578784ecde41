/*
 * Drives the engine with tones, noise and silence and checks the gain its level stage settles on
 * and the figures it publishes in engine.activity. LevelRun keeps one prepared engine across
 * successive run calls, so a test builds up a gain in one call and watches it hold, glide or
 * release in the next. The two parameter helpers start from quietParameters and change only the
 * level settings, which leaves the level stage as the thing under test. The later tests render
 * whole buffers and compare the activity fields with the output or with known values.
 */
#include "tests/processor/engine/EngineTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace engine_test;

namespace
{
constexpr int rate = 48000;
// Source match may raise the signal by at most 24 dB, and 10^(24/20) = 10^1.2 is about 15.85.
const float highestGain = std::pow (10.0f, 1.2f);

// The gain moves in single precision: once a step towards the target is smaller than half a unit in
// the last place of the gain, it stays where it is. Near unity that is 0.0069 below a rising target
// (2.4 s) and 0.0026 above a falling one (0.9 s); near 15.85, 0.055 below.
constexpr float riseStall = 0.0069f;
constexpr float fallStall = 0.0026f;

// A steady -20 dBFS tone through the engine, with the gain the level stage reached after each block.
struct LevelRun
{
    EffectEngine engine;
    std::vector<float> gains; // autoLevelGain after every 480-sample block
    Channels lastOutput;

    // Prepared once here and not in run, so that the gain carries over from one run to the next.
    LevelRun() { engine.prepare (rate, 2); }

    // The duration must come to a whole number of 480-sample blocks, because each pass copies 480
    // samples in and out whatever is left: 2.4 s is 115200 samples, or 240 blocks. An amplitude of
    // zero selects silence.
    void run (const EngineParameters& params, double seconds, float amplitude = 0.1f)
    {
        const auto numSamples = static_cast<int> (seconds * rate);
        const auto input = amplitude > 0.0f ? sine (2, numSamples, 1000.0, amplitude) : silence (2, numSamples);
        // Copying the input only gives lastOutput its size; the loop overwrites every block of it.
        lastOutput = input;
        juce::AudioBuffer<float> block (2, 480);

        for (int start = 0; start < numSamples; start += 480)
        {
            // The engine writes its result into the same buffer, so the block is refilled from the
            // input each time.
            for (int c = 0; c < 2; ++c)
                block.copyFrom (c, 0, input[static_cast<size_t> (c)].data() + start, 480);

            engine.process (block, params, 120.0);
            // Recorded per block so that a test can also catch a gain that passes its limit on the
            // way and comes back.
            gains.push_back (engine.activity.autoLevelGain);

            for (int c = 0; c < 2; ++c)
                std::copy (block.getReadPointer (c), block.getReadPointer (c) + 480, lastOutput[static_cast<size_t> (c)].begin() + start);
        }
    }

    float gain() const { return engine.activity.autoLevelGain; }
};

EngineParameters matching (float inputDb)
{
    auto p = quietParameters();
    p.input = inputDb;
    p.matchSourceLevel = true;
    return p;
}

EngineParameters autoLevel (int mode, float outputDb)
{
    auto p = quietParameters();
    p.output = outputDb;
    p.autoLevel = mode;
    return p;
}

TEST (EffectEngineLevel, SourceMatchRisesTowardsTheLostSixDecibels)
{
    // The input trim loses 6 dB; the reference is the untouched source, so the match wins it back.
    LevelRun r;
    // 2.4 s is taken as one time constant of the rise. The target is about 1.995, so the gain
    // should have covered all but 1/e of the way from 1: 1.995 - 0.995 * 0.368 = 1.629.
    r.run (matching (-6.0f), 2.4);
    const float target = 1.0f / std::pow (10.0f, -0.3f);
    EXPECT_NEAR (r.gain(), target - (target - 1.0f) * std::exp (-1.0f), 0.03f);

    // Together with the first run this makes 20 s, over eight time constants. What is left of the
    // exponential is then about 0.0002, and the stall decides the tolerance.
    r.run (matching (-6.0f), 17.6);
    EXPECT_NEAR (r.gain(), target, riseStall + 0.003f);

    // Only the last second is measured, after the gain has settled. It holds 1000 whole cycles, so
    // its RMS does not depend on where in a cycle it starts.
    const auto& out = r.lastOutput[0];
    const auto source = sine (1, rate, 1000.0, 0.1f)[0];
    const float levelDifference = 20.0f * std::log10 (rms (out, out.size() - rate, out.size()) / rms (source, 0, source.size()));
    EXPECT_NEAR (levelDifference, 0.0f, 0.5f);
}

TEST (EffectEngineLevel, SourceMatchStopsAtTwentyFourDecibels)
{
    LevelRun r;
    // Winning back 30 dB would take a gain of 31.6, so the limit of 15.85 is what stops the rise.
    // The tolerance just covers the stall of 0.055 near that value.
    r.run (matching (-30.0f), 40.0, 0.5f);
    EXPECT_NEAR (r.gain(), highestGain, 0.056f);

    for (const float g : r.gains)
        ASSERT_LE (g, highestGain);
}

// The exponent scales the limit in decibels: 6 dB * 0.65 = 3.9 dB, a gain of about 1.567, and 3 dB
// * 0.35 = 1.05 dB, about 1.128.
struct AutoLevelCase
{
    int mode;
    double limitDb, exponent;
};

class AutoLevelLimits : public ::testing::TestWithParam<AutoLevelCase>
{
};

TEST_P (AutoLevelLimits, CorrectOnlyPartOfASixDecibelLoss)
{
    // Auto level compares with the signal after the input trim, so the loss is made at the output.
    const auto& c = GetParam();
    LevelRun r;
    r.run (autoLevel (c.mode, -6.0f), 30.0);

    const auto ceiling = static_cast<float> (std::pow (10.0, c.limitDb * c.exponent / 20.0));
    EXPECT_NEAR (r.gain(), ceiling, riseStall + 0.001f);

    // The small factor leaves room for single-precision rounding only; an overshoot after any
    // block fails.
    for (const float g : r.gains)
        ASSERT_LE (g, ceiling * 1.0001f);
}

INSTANTIATE_TEST_SUITE_P (Modes, AutoLevelLimits,
                          ::testing::Values (AutoLevelCase { 2, 6.0, 0.65 },   // Strong: about +3.9 dB
                                             AutoLevelCase { 1, 3.0, 0.35 })); // Light: about +1.05 dB

TEST (EffectEngineLevel, OffGlidesBackToUnityAfterABoost)
{
    LevelRun r;
    r.run (matching (-6.0f), 20.0);
    const float boosted = r.gain();
    ASSERT_GT (boosted, 1.9f);

    // The fall has a time constant of 0.9 s, shorter than the rise. From about 1.99 the gain
    // should be near 1 + 0.99 * 0.368 = 1.36 here.
    r.run (quietParameters(), 0.9);
    EXPECT_NEAR (r.gain(), 1.0f + (boosted - 1.0f) * std::exp (-1.0f), 0.01f);

    r.run (quietParameters(), 10.0);
    EXPECT_NEAR (r.gain(), 1.0f, fallStall + 1.0e-4f);
    // The glide comes from above and must not dip below unity.
    EXPECT_GE (r.gain(), 1.0f);
}

TEST (EffectEngineLevel, SilenceHoldsASourceMatchButReleasesAutoLevel)
{
    LevelRun matched;
    matched.run (matching (-6.0f), 20.0);
    matched.run (matching (-6.0f), 8.0, 0.0f);
    // Taken after eight silent seconds, so that the change from tone to silence is over. Four more
    // must then leave the gain exactly as it was.
    const float held = matched.gain();
    matched.run (matching (-6.0f), 4.0, 0.0f);
    EXPECT_EQ (matched.gain(), held);
    EXPECT_GT (held, 1.2f);

    LevelRun automatic;
    automatic.run (autoLevel (2, -6.0f), 20.0);
    ASSERT_GT (automatic.gain(), 1.5f);
    automatic.run (autoLevel (2, -6.0f), 12.0, 0.0f);
    EXPECT_NEAR (automatic.gain(), 1.0f, 5.0e-3f);
}

struct ResultLevelMode
{
    bool matchSource;
    int autoLevel;
};

class ResultLevel : public ::testing::TestWithParam<ResultLevelMode>
{
};

TEST_P (ResultLevel, TrimsTheOutputInEveryMode)
{
    auto params = everyStageParameters();
    params.matchSourceLevel = GetParam().matchSource;
    params.autoLevel = GetParam().autoLevel;
    const auto input = noise (2, 2 * rate, 0.5f);

    // The three parameter sets differ in resultLevel alone. If the trim acted ahead of the level
    // stage or a feedback path, the outputs would no longer be plain multiples of each other.
    auto silent = params;
    silent.resultLevel = -100.0f;
    auto lowered = params;
    lowered.resultLevel = -24.0f;

    EffectEngine a, b, c;
    a.prepare (rate, 2);
    b.prepare (rate, 2);
    c.prepare (rate, 2);
    const auto full = render (a, input, params, 120.0);
    const auto quiet = render (b, input, silent, 120.0);
    const auto trimmed = render (c, input, lowered, 120.0);

    const float factor = std::pow (10.0f, -1.2f);

    for (size_t ch = 0; ch < 2; ++ch)
        for (size_t n = 0; n < full[ch].size(); ++n)
        {
            ASSERT_EQ (quiet[ch][n], 0.0f) << "sample " << n;
            ASSERT_NEAR (trimmed[ch][n], full[ch][n] * factor, 1.0e-6f + std::abs (full[ch][n]) * 1.0e-5f) << "sample " << n;
        }

    // Guards against a silent render, which would satisfy the comparisons above without testing
    // anything.
    EXPECT_GT (rms (full[0], 0, full[0].size()), 0.01f);
    EXPECT_EQ (b.activity.outputPeak, 0.0f);
}

INSTANTIATE_TEST_SUITE_P (Modes, ResultLevel,
                          ::testing::Values (ResultLevelMode { true, 0 }, ResultLevelMode { false, 0 }, ResultLevelMode { false, 1 },
                                             ResultLevelMode { false, 2 }));

//==================================================================================================
TEST (EffectEngineActivity, EmptyBlockClearsTheBlockMetersAndDecaysTheFlash)
{
    EffectEngine engine;
    engine.prepare (rate, 2);
    auto params = everyStageParameters();
    params.glitch = 1.0f;
    params.reverse = 1.0f;
    params.chaos = 1.0f;

    // Slices start in the first block; the second may or may not start another.
    render (engine, noise (2, 24000, 0.8f), params, 120.0, 24000);
    ASSERT_GT (engine.activity.fractureCount, 0u);
    EXPECT_EQ (engine.activity.fractureFlash, 1.0f);

    render (engine, noise (2, 480, 0.8f), params, 120.0, 480);
    ASSERT_TRUE (engine.activity.fractureFlash == 1.0f || engine.activity.fractureFlash == 0.72f);
    // A copy, because after refers to the live struct that the empty block changes. The checks
    // below make sure each of these meters has something to lose.
    const auto before = engine.activity;
    ASSERT_GT (before.outputPeak, 0.0f);
    ASSERT_GT (before.sparkActivity, 0.0f);
    ASSERT_GT (before.delayMotion, 0.0f);
    ASSERT_GT (before.dimensionMotion, 0.0f);
    ASSERT_GT (before.instability, 0.0f);

    juce::AudioBuffer<float> empty (2, 0);
    engine.process (empty, params, 120.0);
    const auto& after = engine.activity;

    EXPECT_EQ (after.outputPeak, 0.0f);
    EXPECT_EQ (after.sparkActivity, 0.0f);
    EXPECT_EQ (after.delayMotion, 0.0f);
    EXPECT_EQ (after.dimensionMotion, 0.0f);
    EXPECT_EQ (after.instability, 0.0f);
    EXPECT_EQ (after.reverseActivity, 0.0f);
    EXPECT_EQ (after.spectralLevel, 0.0f);
    EXPECT_EQ (after.resonatorLevel, 0.0f);
    // An empty block still counts as one step of the decay: 1 becomes 0.72, and 0.72 becomes
    // 0.5184.
    EXPECT_EQ (after.fractureFlash, before.fractureFlash * 0.72f);
    EXPECT_EQ (after.autoLevelGain, before.autoLevelGain);
    EXPECT_EQ (after.fractureCount, before.fractureCount);
}

TEST (EffectEngineActivity, OutputPeakIsTheLoudestSampleAtMostOne)
{
    EffectEngine loud;
    loud.prepare (rate, 2);
    auto params = quietParameters();
    // +12 dB is a gain of about 4, which takes noise of amplitude 0.5 past full scale, so the
    // meter has to stop at 1.
    params.resultLevel = 12.0f;
    render (loud, noise (2, 480, 0.5f), params, 120.0, 480);
    EXPECT_EQ (loud.activity.outputPeak, 1.0f);

    EffectEngine engine;
    engine.prepare (rate, 2);
    params.resultLevel = -12.0f;
    const auto quieter = render (engine, noise (2, 480, 0.5f), params, 120.0, 480);
    float loudest = 0.0f;

    for (const auto& channel : quieter)
        for (const float v : channel)
            loudest = std::max (loudest, std::abs (v));

    // Exact equality holds because the render is a single block, so the meter covers the same 480
    // samples as the loop.
    EXPECT_EQ (engine.activity.outputPeak, loudest);
    EXPECT_LT (loudest, 1.0f);
}

// The expected resonator level is logarithmic between 30 and 4000 Hz: 346.41 Hz is their geometric
// mean and gives 0.5. The spectral level fits ln(1 + rate) / ln(13), so a rate of 1 gives 0.6931 /
// 2.5649 = 0.2702. Inputs outside the ranges stay at 0 or 1.
struct MeterCase
{
    float resFreq, spectralRate;
    float resonatorLevel, spectralLevel;
};

class FrequencyMeters : public ::testing::TestWithParam<MeterCase>
{
};

TEST_P (FrequencyMeters, MapFrequenciesOntoZeroToOne)
{
    const auto& c = GetParam();
    auto params = quietParameters();
    params.resFreq = c.resFreq;
    params.spectralRate = c.spectralRate;

    EffectEngine engine;
    engine.prepare (rate, 2);
    // Silence is enough, since the expected levels follow from the parameters and not from the
    // signal.
    render (engine, silence (2, 64), params, 120.0);
    EXPECT_NEAR (engine.activity.resonatorLevel, c.resonatorLevel, 1.0e-5f);
    EXPECT_NEAR (engine.activity.spectralLevel, c.spectralLevel, 1.0e-5f);
}

INSTANTIATE_TEST_SUITE_P (Frequencies, FrequencyMeters,
                          ::testing::Values (MeterCase { 20.0f, 0.03f, 0.0f, 0.011524f }, MeterCase { 30.0f, 12.0f, 0.0f, 1.0f },
                                             MeterCase { 346.41016f, 20.0f, 0.5f, 1.0f }, MeterCase { 4000.0f, 1.0f, 1.0f, 0.270238f },
                                             MeterCase { 8000.0f, 0.4f, 1.0f, 0.131181f }));
} // namespace
