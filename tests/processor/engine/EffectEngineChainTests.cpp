/*
 * Renders known signals through `EffectEngine` and compares the output with small models written
 * out here: a gain, a one-pole filter followed by tanh, echo times, slice draws and crossfade
 * blends. Tests start from fresh engines, so two renders with the same calls share the same random
 * draws and differ only by what the parameters change. Audio tests render whole signals, whereas
 * slice tests step one sample at a time and read the engine's counters. The expected numbers
 * assume 48 kHz, so changing the rate means deriving them again.
 */
#include "tests/processor/engine/EngineTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace engine_test;

namespace
{
constexpr double rate = 48000.0;

// Every call hands out a new engine. An engine keeps filter, delay and random state between
// renders, so reusing one where two runs are compared would shift the second run.
EffectEngine preparedEngine (int channels = 2)
{
    EffectEngine engine;
    engine.prepare (rate, channels);
    return engine;
}

//==================================================================================================
struct DryCase
{
    float outputDb;
    bool matchSource;
    int autoLevel;
    bool exact; // whether the output must equal outGain x dry bit for bit
};

class TotalEffectZero : public ::testing::TestWithParam<DryCase>
{
};

TEST_P (TotalEffectZero, GivesTheOutputGainTimesTheDrySignal)
{
    const auto& c = GetParam();
    auto params = everyStageParameters();
    // Glitch is turned fully up on top of every other stage, so the zero mix below has to hide
    // everything the engine can do.
    params.glitch = 1.0f;
    params.mix = 0.0f;
    params.output = c.outputDb;
    params.matchSourceLevel = c.matchSource;
    params.autoLevel = c.autoLevel;

    auto engine = preparedEngine();
    const auto input = noise (2, 3 * 48000, 0.7f);
    const auto output = render (engine, input, params, 120.0);
    // Decibels become a linear factor through 10^(dB / 20): -6 dB gives about 0.501 and 6 dB about
    // 1.995.
    const float outGain = std::pow (10.0f, c.outputDb * 0.05f);

    for (size_t ch = 0; ch < 2; ++ch)
        for (size_t n = 0; n < input[ch].size(); ++n)
        {
            // Exact equality is demanded only with source match and auto level both off. The cases
            // that switch one of them on allow 1e-6 for a correction gain that lands a rounding
            // error away from 1.
            if (c.exact)
                ASSERT_EQ (output[ch][n], outGain * input[ch][n]) << "sample " << n;
            else
                ASSERT_NEAR (output[ch][n], outGain * input[ch][n], 1.0e-6f) << "sample " << n;
        }
}

INSTANTIATE_TEST_SUITE_P (Modes, TotalEffectZero,
                          ::testing::Values (DryCase { 0.0f, false, 0, true }, DryCase { -6.0f, false, 0, true },
                                             DryCase { 6.0f, false, 0, true }, DryCase { -18.0f, false, 0, true },
                                             // With unity gains no level mode finds anything to correct.
                                             DryCase { 0.0f, true, 0, false }, DryCase { 0.0f, false, 1, false },
                                             DryCase { 0.0f, false, 2, false }));

//==================================================================================================
class QuietChain : public ::testing::TestWithParam<float>
{
};

TEST_P (QuietChain, IsTheSaturatedToneFilteredInput)
{
    const float tone = GetParam();
    auto params = quietParameters();
    params.tone = tone;

    auto engine = preparedEngine();
    const auto input = noise (2, 48000, 0.9f);
    const auto output = render (engine, input, params, 120.0);

    // One-pole low-pass coefficient, 1 - exp(-2 pi f / rate). A tone of 1000 Hz gives about 0.123
    // and 20000 Hz about 0.927, so even the highest setting tested still smooths a little.
    const float coefficient = 1.0f - std::exp (-6.283185307f * tone / 48000.0f);

    for (size_t ch = 0; ch < 2; ++ch)
    {
        // The model starts at rest like a newly prepared engine, once for each channel; a state
        // shared between the channels would fail on the second.
        float state = 0.0f;

        for (size_t n = 0; n < input[ch].size(); ++n)
        {
            state += (input[ch][n] - state) * coefficient;
            ASSERT_NEAR (output[ch][n], std::tanh (state), 2.0e-6f) << "channel " << ch << " sample " << n;
        }
    }
}

INSTANTIATE_TEST_SUITE_P (Tones, QuietChain, ::testing::Values (250.0f, 1000.0f, 14500.0f, 20000.0f));

TEST (EffectEngineChain, QuietSineKeepsItsLevel)
{
    // -20 dBFS at 1 kHz with the tone fully open comes out within 0.1 dB.
    auto engine = preparedEngine();
    const auto input = sine (2, 48000, 1000.0, 0.1f);
    const auto output = render (engine, input, quietParameters(), 120.0);
    // The saturation alone brings a peak of 0.1 down to tanh(0.1) = 0.0997, about 0.03 dB, so the
    // 0.1 dB limit leaves room for that and for the slight loss in the filter.
    const float ratio = rms (output[0], 4800, 48000) / rms (input[0], 4800, 48000);
    EXPECT_NEAR (20.0f * std::log10 (ratio), 0.0f, 0.1f);
}

//==================================================================================================
struct EchoCase
{
    int delaySync;
    double bpm;
    float delayTime;
    // A negative value selects the muted branch of the test; otherwise this is the echo's position
    // in milliseconds after the impulse.
    double expectedMs; // < 0: no echo
};

class EchoTiming : public ::testing::TestWithParam<EchoCase>
{
};

TEST_P (EchoTiming, ImpulseEchoesAtTheDelayTime)
{
    const auto& c = GetParam();
    auto params = quietParameters();
    params.delay = 1.0f;
    params.delaySync = c.delaySync;
    params.delayTime = c.delayTime;

    auto engine = preparedEngine();
    auto input = silence (2, 96000);
    input[0][0] = input[1][0] = 1.0f;
    const auto output = render (engine, input, params, c.bpm);

    for (size_t ch = 0; ch < 2; ++ch)
    {
        // The dry impulse has died away in the tone filter long before any echo.
        size_t peak = 100;

        // Finds the loudest sample after the impulse. The comparison is strict, so the earliest of
        // equal peaks wins, and in silence the index stays at 100.
        for (size_t n = 100; n < output[ch].size(); ++n)
            if (std::abs (output[ch][n]) > std::abs (output[ch][peak]))
                peak = n;

        if (c.expectedMs < 0.0)
        {
            // The echo is muted from the first block, while the dry impulse still passes.
            EXPECT_GT (std::abs (output[ch][0]), 0.5f);
            // Since this is the largest sample of the tail, the bound holds for the whole tail.
            // The render lasts two seconds, so an echo at 4000 ms would fall beyond its end
            // anyway; the dry impulse passing at sample 0 is what tells muting apart from a late
            // echo.
            EXPECT_LT (std::abs (output[ch][peak]), 1.0e-6f) << "at " << peak;
        }
        else
        {
            // The slow motion LFO moves the tap by at most 1.5 ms.
            EXPECT_EQ (output[ch][0], 0.0f);
            // There are 48 samples in a millisecond, so the peak index divided by 48 is the echo
            // time.
            EXPECT_NEAR (static_cast<double> (peak) / 48.0, c.expectedMs, 1.5) << "channel " << ch;
            EXPECT_GT (std::abs (output[ch][peak]), 0.2f);
        }
    }
}

// Synced times come from the beat of 60000 / bpm ms: 500 ms at 120 BPM for a quarter, 500 / 16 *
// 1.5 = 46.875 for a dotted 1/64, and 60000 / 90 * 2 / 3 = 444.444 for a quarter triplet. A sync
// of 0 uses `delayTime` instead, whatever the tempo.
INSTANTIATE_TEST_SUITE_P (Times, EchoTiming,
                          ::testing::Values (EchoCase { 5, 120.0, 180.0f, 500.0 },                                       // "1/4"
                                             EchoCase { 0, 120.0, 180.0f, 180.0 },                                       // "Milliseconds"
                                             EchoCase { 0, 77.0, 900.0f, 900.0 }, EchoCase { 7, 120.0, 180.0f, 46.875 }, // "1/64 dotted"
                                             EchoCase { 17, 90.0, 180.0f, 444.444 },                                     // "1/4 triplet"
                                             EchoCase { 6, 30.0, 180.0f, -1.0 },                                         // 4000 ms: muted
                                             EchoCase { 5, 400.0, 180.0f, -1.0 }));                                      // no usable tempo

//==================================================================================================
// Where slices start and how long they are, watched one sample at a time.
struct SliceStart
{
    long sample;
    int length, remaining;
    bool reverse;
    int gridCountdown;
};

// Blocks of a single sample let a change of the counter name the exact sample a slice began on,
// and let the state be read before it moves further. The engine advances by `numSamples`, so
// callers need a fresh one to get positions counted from the start.
std::vector<SliceStart> watchSlices (EffectEngine& engine, const EngineParameters& params, double bpm, int numSamples)
{
    std::vector<SliceStart> starts;
    juce::AudioBuffer<float> buffer (2, 1);

    for (long n = 0; n < numSamples; ++n)
    {
        // The buffer is processed in place, so without clearing it the last output would become
        // the next input.
        buffer.clear();
        const auto before = engine.activity.fractureCount;
        engine.process (buffer, params, bpm);

        if (engine.activity.fractureCount != before)
        {
            const auto state = engine.getFractureState();
            // The slice already advanced by the sample it started on.
            starts.push_back ({ n, state.sliceLength, state.sliceRemaining + 1, state.sliceReverse, state.gridCountdown });
        }
    }

    return starts;
}

// Full glitch and chaos make slices frequent. `reverse` is a probability compared with a draw
// below 1, so 0 keeps every slice forwards and 1 turns every slice round.
EngineParameters fractureParameters (int division, float reverse = 0.0f)
{
    auto params = quietParameters();
    params.glitch = 1.0f;
    params.chaos = 1.0f;
    params.division = division;
    params.reverse = reverse;
    return params;
}

TEST (EffectEngineFracture, FirstSliceFollowsTheDrawOrder)
{
    // The first sample draws the wander's target and time, then the grid decision of the first tick;
    // every idle tick draws once more, and a slice that starts draws its length, repeat and direction.
    // With a 750-sample grid the next wander draw comes only after the first few ticks.
    std::mt19937 generator (0x564F5254);
    // The top 24 bits scaled by 2^-24 give a value from 0 up to but not including 1, which a float
    // holds exactly. Calls must mirror the engine's order, since each one uses up a number of the
    // shared sequence.
    const auto draw = [&generator] { return static_cast<float> (generator() >> 8) * (1.0f / 16777216.0f); };
    // The wander's target is not needed here, but its draw must still be taken to stay in step.
    draw();
    const float wanderTime = draw();
    // Wander intervals run from 0.035 to 0.255 s. A draw of 0.5 gives 0.145 s, or 6960 samples;
    // the shortest is 1680, which still leaves room for the ticks at 0, 750 and 1500.
    const auto nextWander = static_cast<long> ((0.035 + 0.22 * wanderTime) * 48000.0);

    long tick = 0;

    // At full glitch and chaos a tick starts a slice when its draw is below 0.94. A refused tick
    // costs one draw and moves on by one grid step.
    while (! (0.94f > draw()))
        tick += 750;

    // A second wander draw would take numbers from the same sequence, and the three draws below
    // would then no longer be the slice's own.
    ASSERT_LT (tick, nextWander) << "the seed no longer starts a slice before the second wander draw";
    const float lengthDraw = draw(), repeatDraw = draw(), directionDraw = draw();

    auto engine = preparedEngine();
    // Processing tick + 1 samples makes sample `tick` the last one seen, so the predicted slice
    // must be the only one.
    const auto starts = watchSlices (engine, fractureParameters (5, 0.5f), 120.0, static_cast<int> (tick + 1));
    ASSERT_EQ (starts.size(), 1u);
    EXPECT_EQ (starts[0].sample, tick);

    // The factor lies between 0.72 and 1.27, so a slice on this grid lasts from 540 to about 952
    // samples. The tolerance of one sample covers the rounding to an integer.
    const double expectedLength = (0.72 + 0.55 * lengthDraw) * 750.0;
    EXPECT_NEAR (starts[0].length, expectedLength, 1.0);
    // A repeat draw above 0.65 plays the slice twice, so what remains at the start is double its
    // length.
    EXPECT_EQ (starts[0].remaining, repeatDraw > 0.65f ? 2 * starts[0].length : starts[0].length);
    EXPECT_EQ (starts[0].reverse, 0.5f > directionDraw);
    EXPECT_EQ (starts[0].gridCountdown, 750);
}

struct GridCase
{
    double bpm;
    int division;
    long gridStep;
    int shortest, longest; // bounds of a slice's length
    bool longestIsReached; // the upper bound is a cap that slices actually hit
};

class FractureGrid : public ::testing::TestWithParam<GridCase>
{
};

TEST_P (FractureGrid, SlicesStartOnTheGridWithinTheirLengthBounds)
{
    const auto& c = GetParam();
    auto engine = preparedEngine();
    // The additional sample includes the tick at 24 grid steps, giving 25 chances to start a
    // slice, counting the one at 0.
    const auto starts = watchSlices (engine, fractureParameters (c.division), c.bpm, static_cast<int> (24 * c.gridStep + 1));
    ASSERT_GE (starts.size(), 8u);

    int shortest = std::numeric_limits<int>::max(), longest = 0;

    for (const auto& s : starts)
    {
        EXPECT_EQ (s.sample % c.gridStep, 0) << "slice at " << s.sample;
        EXPECT_EQ (s.gridCountdown, c.gridStep);
        EXPECT_TRUE (s.remaining == s.length || s.remaining == 2 * s.length);
        shortest = std::min (shortest, s.length);
        longest = std::max (longest, s.length);
    }

    EXPECT_GE (shortest, c.shortest);
    EXPECT_LE (longest, c.longest);

    if (c.longestIsReached)
    {
        EXPECT_EQ (longest, c.longest);
    }
    // `watchSlices` notes one entry per change of the counter, so equality also shows that the
    // counter rose by exactly one each time.
    EXPECT_EQ (engine.activity.fractureCount, starts.size());

    // No new slice while one plays.
    for (size_t i = 1; i < starts.size(); ++i)
        EXPECT_GE (starts[i].sample, starts[i - 1].sample + starts[i - 1].remaining);
}

// The bounds are 0.72 and just under 1.27 of the step: 24000 gives 17280 and 30479, and 750 gives
// 540 and 952. The 30 BPM case would reach 121919 but stops at 1.5 * 48000 = 72000. At 1000 BPM
// the beat stays at 60 / 300 * 48000 = 9600 samples, of which this division takes a quarter, 2400.
INSTANTIATE_TEST_SUITE_P (Tempos, FractureGrid,
                          ::testing::Values (GridCase { 120.0, 0, 24000, 17280, 30479, false },
                                             // 1.5 s is the longest slice: a beat at 30 BPM is 2 s.
                                             GridCase { 30.0, 0, 96000, 69120, 72000, true }, GridCase { 120.0, 5, 750, 540, 952, false },
                                             // Beyond 300 BPM the grid keeps the 300 BPM step.
                                             GridCase { 1000.0, 2, 2400, 1728, 3047, false }));

TEST (EffectEngineFracture, GlitchZeroStartsNothingButStillDrawsAtEveryTick)
{
    // An engine that can never start a slice and one that practically never does take the same
    // draws, so their wander, which the ring carrier follows, stays identical.
    auto params = quietParameters();
    params.ring = 1.0f;
    params.chaos = 1.0f;
    params.division = 5;

    auto never = params;
    never.glitch = 0.0f;
    auto almostNever = params;
    // The smallest non-zero draw is 2^-24, about 6e-8, so this value is above zero yet practically
    // never wins. The counters checked at the end confirm that it did not.
    almostNever.glitch = 1.0e-30f;

    auto a = preparedEngine();
    auto b = preparedEngine();
    const auto input = noise (2, 5 * 48000, 0.5f);
    EXPECT_EQ (render (a, input, never, 120.0), render (b, input, almostNever, 120.0));
    EXPECT_EQ (a.activity.fractureCount, 0u);
    EXPECT_EQ (b.activity.fractureCount, 0u);
}

TEST (EffectEngineFracture, SlicesReplayTheLastRecordedSamples)
{
    // Find slices on silence, then record an impulse just before one starts: forwards it sounds
    // at the slice's end, reversed at its start, and a repeated slice plays it twice.
    auto probe = preparedEngine();
    const auto starts = watchSlices (probe, fractureParameters (5), 120.0, 5 * 48000);

    const SliceStart* once = nullptr;
    const SliceStart* twice = nullptr;

    // Starts at 1 because each candidate is judged against the slice before it.
    for (size_t i = 1; i < starts.size(); ++i)
    {
        const auto& s = starts[i];
        // The sample just before the start must lie outside any slice, since the impulse goes
        // there and has to pass in the sliced and the plain render alike.
        const bool idleBefore = starts[i - 1].sample + starts[i - 1].remaining < s.sample;

        // A slice lasts at most 952 samples on this grid, so from sample 3000 on there is more
        // than a full slice of recorded input behind it.
        if (s.sample < 3000 || ! idleBefore)
            continue;

        if (s.remaining == s.length && once == nullptr)
            once = &s;

        if (s.remaining == 2 * s.length && twice == nullptr)
            twice = &s;
    }

    ASSERT_NE (once, nullptr);
    ASSERT_NE (twice, nullptr);

    for (const auto* slice : { once, twice })
    {
        const auto t = static_cast<size_t> (slice->sample);
        const auto length = static_cast<size_t> (slice->length);
        auto input = silence (2, static_cast<int> (t + 3 * length + 100));
        // The impulse is the last sample recorded before the slice begins, hence the last one of
        // the material it replays.
        input[0][t - 1] = input[1][t - 1] = 0.5f;

        auto forwardEngine = preparedEngine();
        auto reversedEngine = preparedEngine();
        auto plainEngine = preparedEngine();
        auto plain = fractureParameters (5);
        plain.glitch = 0.0f;

        const auto forward = render (forwardEngine, input, fractureParameters (5, 0.0f), 120.0, 256);
        const auto reversed = render (reversedEngine, input, fractureParameters (5, 1.0f), 120.0, 256);
        const auto unsliced = render (plainEngine, input, plain, 120.0, 256);

        for (size_t ch = 0; ch < 2; ++ch)
        {
            // With a start at 3000 and a length of 600, the reversed slice sounds the impulse at
            // once, at 3000, and the forward one at 3599. A repeat brings it back at 3600 and
            // 4199.
            EXPECT_EQ (firstDifference (reversed[ch], unsliced[ch]), static_cast<long> (t));
            EXPECT_EQ (firstDifference (forward[ch], unsliced[ch]), static_cast<long> (t + length - 1));

            if (slice == twice)
            {
                // The search resumes 100 samples after the first impulse so that its tail in the
                // tone filter is not taken for the repeat.
                EXPECT_EQ (firstDifference (reversed[ch], unsliced[ch], t + 100), static_cast<long> (t + length));
                EXPECT_EQ (firstDifference (forward[ch], unsliced[ch], t + length + 100), static_cast<long> (t + 2 * length - 1));
            }
            else
            {
                // A single slice is over after its length.
                EXPECT_TRUE (firstDifference (reversed[ch], unsliced[ch], t + 100) == -1
                             || firstDifference (reversed[ch], unsliced[ch], t + 100) >= static_cast<long> (t + length));
            }
        }
    }
}

//==================================================================================================
// During a crossfade the output is the blend of what the old and the new setting give on their own.
// The tone filter is linear and nearly transparent, so the blend shows up behind atanh of the output.
void expectCrossfade (const Channels& before, const Channels& after, const Channels& changed, size_t changeAt, size_t fadeLength)
{
    for (size_t ch = 0; ch < 2; ++ch)
    {
        // At `changeAt` itself the new setting still has weight 0, so the first sample that can
        // differ is the one after it.
        EXPECT_EQ (firstDifference (changed[ch], before[ch]), static_cast<long> (changeAt) + 1);

        for (size_t n = changeAt; n < changeAt + fadeLength + 200; ++n)
        {
            // The weight rises in a straight line and then stays at 1: 288 samples into a fade of
            // 576 it is 0.5. The loop runs 200 samples past the end to cover the handover as well.
            const double w = std::min (1.0, static_cast<double> (n - changeAt) / static_cast<double> (fadeLength));
            const double expected = (1.0 - w) * std::atanh (before[ch][n]) + w * std::atanh (after[ch][n]);
            ASSERT_NEAR (std::atanh (changed[ch][n]), expected, 2.0e-3) << "sample " << n - changeAt << " of the fade";
        }

        // The 64 samples left out give the tone filter time to forget the blend, after which the
        // tight tolerance applies.
        for (size_t n = changeAt + fadeLength + 64; n < changed[ch].size(); ++n)
            ASSERT_NEAR (changed[ch][n], after[ch][n], 1.0e-6f) << "sample " << n;
    }
}

// One engine renders both parts, so its state carries across the change and the second part begins
// with the fade. The pieces are joined again so that indices match those of an uninterrupted
// render.
Channels renderWithChange (const Channels& input, const EngineParameters& first, const EngineParameters& second, size_t changeAt)
{
    auto engine = preparedEngine();
    Channels head, tail;

    for (const auto& channel : input)
    {
        head.emplace_back (channel.begin(), channel.begin() + static_cast<long> (changeAt));
        tail.emplace_back (channel.begin() + static_cast<long> (changeAt), channel.end());
    }

    auto output = render (engine, head, first, 120.0, 480);
    const auto rest = render (engine, tail, second, 120.0, 480);

    for (size_t ch = 0; ch < output.size(); ++ch)
        output[ch].insert (output[ch].end(), rest[ch].begin(), rest[ch].end());

    return output;
}

TEST (EffectEngineCrossfades, DecimationChangeFadesOverTwelveMilliseconds)
{
    // Full-scale Nyquist: every sample differs from the one before, so the decimators disagree.
    auto input = silence (2, 12000);

    for (auto& channel : input)
        for (size_t n = 0; n < channel.size(); ++n)
            channel[n] = n % 2 == 0 ? 0.9f : -0.9f;

    auto coarse = quietParameters();
    coarse.crush = 1.0f;
    coarse.reduce = 1;
    auto decimated = coarse;
    decimated.reduce = 8;

    constexpr size_t changeAt = 4800; // a multiple of 8, so both 1/8 decimators sample alike
    auto e1 = preparedEngine();
    auto e8 = preparedEngine();
    const auto before = render (e1, input, coarse, 120.0, 480);
    const auto after = render (e8, input, decimated, 120.0, 480);
    const auto changed = renderWithChange (input, coarse, decimated, changeAt);

    // 12 ms at 48 kHz is 0.012 * 48000 = 576 samples.
    expectCrossfade (before, after, changed, changeAt, 576);

    // The fade's progress, one sample at a time.
    auto engine = preparedEngine();
    render (engine, silence (2, 100), coarse, 120.0);
    render (engine, silence (2, 1), decimated, 120.0);
    // The first sample with the new setting starts the fade and uses up one of its 576 steps.
    // `getCurrentReduce` keeps reporting the old setting until the countdown reaches 0.
    EXPECT_EQ (engine.getDecimateFadeCountdown(), 575);
    EXPECT_EQ (engine.getCurrentReduce(), 1);
    render (engine, silence (2, 575), decimated, 120.0);
    EXPECT_EQ (engine.getDecimateFadeCountdown(), 0);
    EXPECT_EQ (engine.getCurrentReduce(), 8);
}

TEST (EffectEngineCrossfades, DecimationIsInaudibleWithoutCrush)
{
    const auto input = noise (2, 24000, 0.8f);
    auto plain = quietParameters();
    auto decimated = plain;
    decimated.reduce = 8;

    auto engine = preparedEngine();
    // Equality is exact over the whole render, so neither the new factor nor its fade may touch a
    // single sample while crush is off.
    EXPECT_EQ (renderWithChange (input, plain, decimated, 4800), render (engine, input, plain, 120.0, 480));
}

TEST (EffectEngineCrossfades, DelayTimeChangeCrossfadesTwoTapsOverTwentyFiveMilliseconds)
{
    const auto input = noise (2, 3 * 48000, 0.5f);
    auto shortEcho = quietParameters();
    shortEcho.delay = 1.0f;
    shortEcho.delayTime = 180.0f;
    auto longEcho = shortEcho;
    longEcho.delayTime = 500.0f;

    // One second in, the 500 ms tap reaches back 24000 samples and already finds recorded input
    // there.
    constexpr size_t changeAt = 48000;
    auto e180 = preparedEngine();
    auto e500 = preparedEngine();
    const auto before = render (e180, input, shortEcho, 120.0, 480);
    const auto after = render (e500, input, longEcho, 120.0, 480);
    const auto changed = renderWithChange (input, shortEcho, longEcho, changeAt);

    // 25 ms at 48 kHz is 0.025 * 48000 = 1200 samples.
    expectCrossfade (before, after, changed, changeAt, 1200);

    auto engine = preparedEngine();
    render (engine, silence (2, 100), shortEcho, 120.0);
    render (engine, silence (2, 1), longEcho, 120.0);
    EXPECT_EQ (engine.getDelayFadeCountdown(), 1199);
    // As with decimation, the old time stays current during the fade and the new one takes over
    // when the countdown ends.
    EXPECT_EQ (engine.getCurrentDelayTime(), 180.0f);
    render (engine, silence (2, 1199), longEcho, 120.0);
    EXPECT_EQ (engine.getDelayFadeCountdown(), 0);
    EXPECT_EQ (engine.getCurrentDelayTime(), 500.0f);
}
} // namespace
