/*
 * Checks the effect engine from outside: the buffer lengths it derives from the sample rate, its
 * channel limits, the tempo-synced delay times, what reset clears, and that processing neither
 * allocates nor locks. The audio tests prepare an engine, send generated signals through it with
 * render, and mostly compare whole outputs exactly, so one differing sample fails them. An engine
 * carries its state from one render to the next, which is why the tests that need a clean start
 * use a new engine or call reset. Two value tables drive the size and delay checks row by row.
 */
#include "tests/processor/engine/EngineTestSupport.h"
#include "tests/support/HeapAndLockCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace engine_test;

namespace
{
// One row of the size table. The rows below fill it by position, so changing the order of the
// fields would silently move numbers to other checks.
struct PreparedSizes
{
    // The rate handed to prepare; the next field is the rate the engine must then report, which
    // differs when the request is too low.
    double askedRate;
    double rate;
    int resonator, delay, slice, dimension;
    int decimateFade, delayFade, ramp;
};

class EngineSizes : public ::testing::TestWithParam<PreparedSizes>
{
};

// Every length is checked against the rate the engine settled on, not the one asked for: the rows
// for 4000 and 0 expect the same sizes, those of 8000.
TEST_P (EngineSizes, LinesFadesAndRampFollowTheRate)
{
    const auto& expected = GetParam();
    EffectEngine engine;
    engine.prepare (expected.askedRate, 2);

    EXPECT_EQ (engine.getSampleRate(), expected.rate);

    // Both slots must have the same lengths, so a slot left unsized by prepare shows up here with
    // its number.
    for (int slot = 0; slot < 2; ++slot)
    {
        const auto lengths = engine.getLineLengths (slot);
        EXPECT_EQ (lengths.resonator, expected.resonator) << "slot " << slot;
        EXPECT_EQ (lengths.delay, expected.delay) << "slot " << slot;
        EXPECT_EQ (lengths.slice, expected.slice) << "slot " << slot;
        EXPECT_EQ (lengths.dimension, expected.dimension) << "slot " << slot;
    }

    EXPECT_EQ (engine.getDecimateFadeLength(), expected.decimateFade);
    EXPECT_EQ (engine.getDelayFadeLength(), expected.delayFade);
    EXPECT_EQ (engine.getSmoothingRampLength(), expected.ramp);
}

INSTANTIATE_TEST_SUITE_P (Rates, EngineSizes,
                          ::testing::Values (
                                  // 4.1 x 48000 lands just below 196,800.
                                  PreparedSizes { 48000.0, 48000.0, 52804, 100804, 196803, 3604, 576, 1200, 1200 },
                                  // 0.025 x 44100 = 1102.5: the ramp floors, the fade rounds away from zero.
                                  PreparedSizes { 44100.0, 44100.0, 48514, 92614, 180813, 3311, 529, 1103, 1102 },
                                  // Below 8 kHz the engine runs at 8 kHz.
                                  PreparedSizes { 4000.0, 8000.0, 8804, 16804, 32804, 604, 96, 200, 200 },
                                  PreparedSizes { 0.0, 8000.0, 8804, 16804, 32804, 604, 96, 200, 200 }));

// Counts below 1 become 1 and counts above 2 become 2. The lengths are read from slot 1, so the
// second slot must be sized even when the engine runs with one channel.
TEST (EffectEngine, ChannelCountIsClampedAndBothSlotsAreSized)
{
    struct Case
    {
        int asked, expected;
    };

    for (const auto& c : { Case { 0, 1 }, Case { 1, 1 }, Case { 2, 2 }, Case { 6, 2 }, Case { -3, 1 } })
    {
        EffectEngine engine;
        engine.prepare (48000.0, c.asked);
        EXPECT_EQ (engine.getNumChannels(), c.expected) << "asked " << c.asked;
        EXPECT_EQ (engine.getLineLengths (1).slice, 196803) << "asked " << c.asked;
        EXPECT_EQ (engine.getLineLengths (1).dimension, 3604) << "asked " << c.asked;
    }
}

// A host may pass more channels than the engine was prepared for. The extra channel must come back
// sample for sample as it went in.
TEST (EffectEngine, MonoEngineLeavesTheSecondChannelOfAStereoBufferAlone)
{
    EffectEngine engine;
    engine.prepare (48000.0, 1);

    const auto input = noise (2, 4096, 0.5f);
    const auto output = render (engine, input, everyStageParameters(), 120.0);

    EXPECT_EQ (output[1], input[1]);
    // Channel 0 has to change audibly, otherwise an engine that did nothing at all would pass the
    // check above.
    EXPECT_GT (maxAbsDifference ({ output[0] }, { input[0] }), 0.01f);
}

// JUCE buffers remember that they were cleared, and later buffer operations may then take the
// content for zeros and skip it. After process has written audio, that mark must be gone.
TEST (EffectEngine, ProcessedBufferIsNoLongerMarkedClear)
{
    EffectEngine engine;
    engine.prepare (48000.0, 2);

    // The empty buffer is included because an early return for zero samples could otherwise leave
    // the mark set.
    for (const int numSamples : { 64, 0 })
    {
        juce::AudioBuffer<float> buffer (2, numSamples);
        buffer.clear();
        // Confirms the mark is set beforehand, so its absence after process is really the engine's
        // doing.
        ASSERT_TRUE (buffer.hasBeenCleared());
        engine.process (buffer, quietParameters(), 120.0);
        EXPECT_FALSE (buffer.hasBeenCleared()) << numSamples << " samples";
    }
}

// Both engines get the same channel 0, one in a one-channel buffer and the other beside a
// different second channel, and must give equal results.
TEST (EffectEngine, MonoEngineProcessesChannelZeroLikeAStereoEngineDoes)
{
    // Channel 0 never depends on channel 1: the chain is per channel and the level stage is off.
    auto params = everyStageParameters();
    params.matchSourceLevel = false;

    EffectEngine mono, stereo;
    mono.prepare (48000.0, 1);
    stereo.prepare (48000.0, 2);

    const auto input = noise (2, 20000, 0.5f);
    const auto monoOut = render (mono, { input[0] }, params, 120.0);
    const auto stereoOut = render (stereo, input, params, 120.0);

    EXPECT_EQ (monoOut[0], stereoOut[0]);
}

//==================================================================================================
struct SyncCase
{
    // Choice 0 is the manual time. Choices 1 to 6 are straight, 7 to 12 dotted and 13 to 18
    // triplet, in the same order of lengths within each group.
    int delaySync;
    double bpm, delayTimeMs;
    double expectedMs;
    bool expectedValid;
};

class SyncedDelayTable : public ::testing::TestWithParam<SyncCase>
{
};

// The time and the flag are checked separately, because an invalid result still carries a time. A
// NaN time would fail the tolerance check, so bad input must always end in a finite number here.
TEST_P (SyncedDelayTable, GivesTimeAndValidity)
{
    const auto& c = GetParam();
    const auto result = computeSyncedDelay (c.delaySync, c.bpm, c.delayTimeMs);
    EXPECT_NEAR (result.milliseconds, c.expectedMs, 0.005);
    EXPECT_EQ (result.valid, c.expectedValid);
}

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// A beat lasts 60000 / bpm ms, 500 ms at 120 BPM. Choice 1 is a sixteenth of a beat, 31.25 ms, and
// each straight choice doubles the last up to two beats, 1000 ms. Dotted times are 1.5 times as
// long (1000 becomes 1500), triplets two thirds (1000 becomes 666.67). Tempos of exactly 30 and
// 300 are still accepted.
INSTANTIATE_TEST_SUITE_P (Choices, SyncedDelayTable,
                          ::testing::Values (
                                  // "Milliseconds": the manual time, replaced by 180 ms outside 2..1800 or when not finite.
                                  SyncCase { 0, 120.0, 180.0, 180.0, true }, SyncCase { 0, 120.0, 2.0, 2.0, true },
                                  SyncCase { 0, 120.0, 1800.0, 1800.0, true }, SyncCase { 0, 120.0, 5000.0, 180.0, false },
                                  SyncCase { 0, 120.0, 1.99, 180.0, false }, SyncCase { 0, 120.0, nan, 180.0, false },
                                  SyncCase { 0, nan, 250.0, 250.0, true },
                                  // Straight divisions at 120 BPM.
                                  SyncCase { 1, 120.0, 180.0, 31.25, true }, SyncCase { 4, 120.0, 180.0, 250.0, true },
                                  SyncCase { 5, 120.0, 180.0, 500.0, true }, SyncCase { 6, 120.0, 180.0, 1000.0, true },
                                  // Dotted.
                                  SyncCase { 7, 120.0, 180.0, 46.875, true }, SyncCase { 12, 120.0, 180.0, 1500.0, true },
                                  SyncCase { 12, 120.0, 5000.0, 1500.0, true },
                                  // Triplet.
                                  SyncCase { 13, 120.0, 180.0, 20.8333, true }, SyncCase { 18, 120.0, 180.0, 666.6667, true },
                                  // The computed time is returned even when it is out of range.
                                  SyncCase { 6, 30.0, 180.0, 4000.0, false }, SyncCase { 12, 40.0, 180.0, 4500.0, false },
                                  SyncCase { 1, 300.0, 180.0, 12.5, true },
                                  // Tempos the sync cannot use give the manual time (or 180 ms), never valid.
                                  SyncCase { 6, 29.9, 180.0, 180.0, false }, SyncCase { 6, 300.1, 250.0, 250.0, false },
                                  SyncCase { 1, nan, 300.0, 300.0, false }, SyncCase { 5, inf, 300.0, 300.0, false },
                                  SyncCase { 5, -inf, 3000.0, 180.0, false },
                                  // Choices outside the list.
                                  SyncCase { 19, 120.0, 250.0, 250.0, false }, SyncCase { -1, 120.0, 250.0, 250.0, false }));

//==================================================================================================
TEST (EffectEngine, ResetHidesEverythingThatWasHeardBefore)
{
    auto params = everyStageParameters();
    params.resonance = 1.0f;
    params.resDecay = 0.98f;
    params.delay = 1.0f;
    params.feedback = 0.9f;
    params.glitch = 1.0f;
    params.chaos = 1.0f;

    EffectEngine used, fresh;
    used.prepare (48000.0, 2);
    fresh.prepare (48000.0, 2);

    // Five seconds are 240000 samples, more than the longest line at this rate (196803), so there
    // is enough old audio to fill every line before the reset.
    render (used, noise (2, 5 * 48000, 0.9f, 7), params, 120.0);
    used.reset();

    // Silence stays silence: no echo, ringing or slice of the old audio.
    const auto quiet = render (used, silence (2, 3 * 48000), params, 120.0);

    // Exact zero is required rather than a small level, so even a faint leftover of the noise
    // fails.
    for (const auto& channel : quiet)
        EXPECT_TRUE (std::all_of (channel.begin(), channel.end(), [] (float v) { return v == 0.0f; }));

    // And after a reset the engine sounds exactly like a freshly prepared one.
    used.reset();
    const auto input = noise (2, 4 * 48000, 0.5f, 11);
    // The two renders use separate engines, so it does not matter which argument is evaluated
    // first.
    EXPECT_EQ (render (used, input, params, 120.0), render (fresh, input, params, 120.0));
}

TEST (EffectEngine, ResetRestoresActivity)
{
    EffectEngine engine;
    engine.prepare (48000.0, 2);
    auto params = everyStageParameters();
    params.glitch = 1.0f;
    render (engine, noise (2, 2 * 48000, 0.5f), params, 120.0);
    // Something must have been counted before the reset, or finding 0 afterwards would prove
    // nothing.
    ASSERT_GT (engine.activity.fractureCount, 0u);

    engine.reset();
    EXPECT_EQ (engine.activity.fractureCount, 0u);
    // A gain rests at 1, which leaves the level as it is, while the counter and the meters rest at
    // 0.
    EXPECT_EQ (engine.activity.autoLevelGain, 1.0f);
    EXPECT_EQ (engine.activity.outputPeak, 0.0f);
    EXPECT_EQ (engine.activity.fractureFlash, 0.0f);
}

// Two engines with the same history must agree, both from the start and after a reset at the same
// point. Any choice drawn from a source outside the engine's own resettable state would make them
// drift apart.
TEST (EffectEngine, EqualInputAndResetPointsGiveIdenticalOutput)
{
    auto params = everyStageParameters();
    params.glitch = 1.0f; // Fracture at 100 %
    params.reverse = 0.5f;

    EffectEngine a, b;
    a.prepare (48000.0, 2);
    b.prepare (48000.0, 2);

    const auto first = noise (2, 3 * 48000, 0.7f, 3);
    const auto second = sine (2, 2 * 48000, 330.0, 0.5f);

    const auto a1 = render (a, first, params, 128.0);
    const auto b1 = render (b, first, params, 128.0);
    EXPECT_EQ (a1, b1);
    // Makes sure fractures took place, so the comparison covers them too.
    EXPECT_GT (a.activity.fractureCount, 0u);

    a.reset();
    b.reset();
    EXPECT_EQ (render (a, second, params, 128.0), render (b, second, params, 128.0));
    EXPECT_EQ (a.activity.fractureCount, b.activity.fractureCount);
}

TEST (EffectEngine, OutputDoesNotDependOnTheBlockSize)
{
    auto params = everyStageParameters();
    params.glitch = 1.0f;
    // The extra 123 samples make every block size here except 1 end on a shorter block: with 512
    // there are 187 full blocks and then 379 samples.
    const auto input = noise (2, 2 * 48000 + 123, 0.6f, 5);

    EffectEngine reference;
    reference.prepare (48000.0, 2);
    const auto expected = render (reference, input, params, 140.0, 4096);

    // The sizes include single samples, odd lengths that drift against any inner grouping, and
    // 8192, which is longer than the reference's blocks.
    for (const int blockSize : { 1, 7, 16, 17, 64, 480, 512, 1000, 8192 })
    {
        EffectEngine engine;
        engine.prepare (48000.0, 2);
        EXPECT_EQ (render (engine, input, params, 140.0, blockSize), expected) << "block size " << blockSize;
        EXPECT_EQ (engine.activity.fractureCount, reference.activity.fractureCount) << "block size " << blockSize;
    }
}

// At a low rate and a slow tempo a slice is long enough that, played twice, it reaches back almost
// a whole recording: the samples it replays lie just ahead of where the recording goes on. One
// sample per block takes the recording sample by sample; longer blocks must replay the same.
TEST (EffectEngine, LongSlicesReplayTheRecordingAsItWasWhateverTheBlockSize)
{
    EngineParameters params;
    params.glitch = 1.0f;
    params.reverse = 0.5f;
    params.chaos = 1.0f;
    params.division = 0;
    const double rate = 8000.0;
    // 40 seconds at 8 kHz are 320000 samples, nearly ten times the slice line's 32804, so the
    // recording wraps around repeatedly.
    const auto input = noise (2, static_cast<int> (40 * rate), 0.5f, 11);

    EffectEngine reference;
    reference.prepare (rate, 2);
    const auto expected = render (reference, input, params, 30.0, 1);
    // Several slices must have played, or equal outputs would say little about replaying.
    ASSERT_GT (reference.activity.fractureCount, 5);

    for (const int blockSize : { 64, 512 })
    {
        EffectEngine engine;
        engine.prepare (rate, 2);
        EXPECT_EQ (render (engine, input, params, 30.0, blockSize), expected) << "block size " << blockSize;
    }
}

TEST (EffectEngine, ProcessAllocatesNothingAndTakesNoLock)
{
    // Without working counters both totals could read zero whatever the engine does, so the test
    // is skipped rather than passed.
    if (! vortisane::testing::countingAvailable())
        GTEST_SKIP() << "heap and lock counting is not available in this build";

    EffectEngine engine;
    engine.prepare (48000.0, 2);

    auto params = everyStageParameters();
    params.glitch = 1.0f;
    params.reverse = 1.0f;

    // A second parameter set, so that switching between the two during the run exercises changes
    // of delay time, sync and level handling and not just steady processing.
    auto changed = params;
    changed.reduce = 3;
    changed.delayTime = 420.0f;
    changed.delaySync = 5;
    changed.matchSourceLevel = false;
    changed.autoLevel = 2;

    // All buffers are built before counting starts, because their own allocations would otherwise
    // be counted.
    auto input = noise (2, 512, 0.8f);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::AudioBuffer<float> empty (2, 0);

    uint64_t heapCalls = 0, mutexLocks = 0;
    {
        vortisane::testing::ScopedCount count;

        for (int block = 0; block < 400; ++block)
        {
            // process works in place, so the buffer is filled again for each block; otherwise the
            // engine would be fed its own output.
            for (int c = 0; c < 2; ++c)
                buffer.copyFrom (c, 0, input[static_cast<size_t> (c)].data(), 512);

            // The parameters switch every 50 blocks (0 to 49 the first set, 50 to 99 the second)
            // and the tempo runs from 100 to 106 and starts over, so it changes with each block.
            engine.process (buffer, (block / 50) % 2 == 0 ? params : changed, 100.0 + block % 7);

            // Called inside the counted scope, so reset must also manage without the heap and
            // without locks.
            if (block == 200)
                engine.reset();
        }

        engine.process (empty, params, 120.0);
        // The totals are taken before the scope closes and before any expectation runs, since
        // building a failure message allocates.
        heapCalls = count.counts().heapCalls;
        mutexLocks = count.counts().mutexLocks;
    }

    EXPECT_EQ (heapCalls, 0u) << vortisane::testing::describe (vortisane::testing::recentCallers());
    EXPECT_EQ (mutexLocks, 0u) << vortisane::testing::describe (vortisane::testing::recentCallers());
    // The reset after block 200 put the counter back to 0, so these fractures come from the blocks
    // after it, about two seconds of audio.
    EXPECT_GT (engine.activity.fractureCount, 0u);
}
} // namespace
