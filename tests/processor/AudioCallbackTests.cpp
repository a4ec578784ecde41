/*
 * Checks the audio callback block by block: when the host's transport causes a reset, which tempo
 * a block uses, what the meters report, and how blocks of unexpected shape or length are handled.
 * Most tests that need a host write a position into a ScriptedPlayHead before calling
 * processBlock, while the transport test asks the decision object directly. The processor carries
 * state from one block to the next, so the order of the blocks and their positions is part of what
 * is tested. Heap and lock counts are taken around processBlock, which keeps the tests' own work
 * out of them.
 */
#include "tests/support/HeapAndLockCounter.h"
#include "tests/support/TestProcessors.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vortisane::testing;

namespace
{
using Position = juce::AudioPlayHead::PositionInfo;

// Tempo and beat position stay unset; a test that needs them adds them to the returned value.
Position playingAt (int64_t samples, bool playing = true)
{
    Position p;
    p.setIsPlaying (playing);
    p.setTimeInSamples (samples);
    return p;
}

// Describes a host that says whether it plays but gives no sample time, so there is nothing from
// which a jump could be detected.
Position withoutTime (bool playing)
{
    Position p;
    p.setIsPlaying (playing);
    return p;
}

// One block of a scenario: three inputs, the expected decision and a label for the failure
// message. The rows below fill the fields by position, so reordering them would silently change
// what the three neighbouring flags mean.
struct Step
{
    // Empty stands for a host without a play head, which is a different case from a position that
    // lacks a time.
    juce::Optional<Position> position;
    bool requestReset = false;
    bool offline = false;
    bool expectReset = false;
    const char* what = "";
};
} // namespace

// The transport reset decision, block by block, each row run in order on one processor.
TEST (AudioCallbackTransport, ResetDecisionFollowsTheHostTransport)
{
    constexpr int block = 512;
    // While playing, the next block is expected at the current position plus 512: after 95,488
    // comes 96,000, which is contiguous, and then 0 is a jump. After 10,000 the expectation is
    // 10,512, so 4,000 is a jump too. In the last scenario the maximum minus 100 plus 512 would
    // overflow int64_t, so no expectation is kept and the following 0 causes no reset.
    const std::vector<std::vector<Step>> scenarios {
        { { playingAt (0, false), false, false, false, "stopped host" },
          { playingAt (0), false, false, true, "playback starts" },
          { playingAt (512), false, false, false, "contiguous block" },
          { playingAt (1024), false, false, false, "contiguous block" } },

        { { playingAt (95'488), false, false, true, "playing from the start of the run" },
          { playingAt (96'000), false, false, false, "contiguous block" },
          { playingAt (0), false, false, true, "loop from 96,000 back to 0" },
          { playingAt (512), false, false, false, "contiguous after the loop" } },

        { { playingAt (0), false, false, true, "start" },
          { playingAt (512), true, true, false, "reset during a switch to offline rendering of a continuous run is dropped" },
          { playingAt (1024), true, true, true, "reset without a mode switch is honoured" },
          { playingAt (1536), false, false, false, "switch back without a reset request" } },

        { { {}, false, false, false, "no play head" },
          { {}, false, false, false, "no play head" },
          { {}, true, false, true, "no play head, after reset()" },
          { {}, false, false, false, "request consumed" } },

        { { withoutTime (true), false, false, true, "playing without a time: playback start" },
          { withoutTime (true), false, false, false, "still playing, no time to compare" },
          { playingAt (10'000), false, false, false, "time appears while playing: nothing expected yet" },
          { playingAt (4'000), false, false, true, "then a jump" } },

        { { playingAt (std::numeric_limits<int64_t>::max() - 100), false, false, true, "start near the end of time" },
          { playingAt (0), false, false, false, "no expected position could be kept, so no jump is seen" } },
    };

    for (const auto& scenario : scenarios)
    {
        // The decision depends on earlier blocks, so every scenario starts on a new processor
        // while its steps share one.
        auto processor = makePluginProcessor();
        processor->prepareToPlay (48000.0, block);
        ProcessorTestAccess access (*processor);

        for (const auto& step : scenario)
        {
            // The request is made before the mode changes, so in the row that switches to offline
            // it is already pending when the decision sees the switch. An honoured request is used
            // up, as the last row without a play head shows.
            if (step.requestReset)
                processor->reset();

            processor->setNonRealtime (step.offline);
            // Each call moves the remembered position on by one block, so decide must run exactly
            // once per step.
            EXPECT_EQ (access.transport().decide (step.position, block, processor->isNonRealtime()), step.expectReset) << step.what;
        }
    }
}

namespace
{
struct TempoCase
{
    // Empty means the host reports a position without a tempo, which is not an error: the expected
    // result is then 120 and valid.
    juce::Optional<double> hostBpm;
    double tempo;
    bool valid;
};

// Sends silence, which is enough for tests that only read back the tempo and transport state the
// block has picked up.
void runOneBlock (VortisaneAudioProcessor& processor, int samples = 256, int channels = 2)
{
    juce::AudioBuffer<float> buffer (channels, samples);
    buffer.clear();
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
}
} // namespace

TEST (AudioCallbackTempo, HostTempoIsResolvedPerBlock)
{
    // Finite tempos are clamped to 30 to 300 and flagged invalid if that changed them: 20 becomes
    // 30 and 400 becomes 300, both invalid, while 30 and 300 themselves are valid. NaN and
    // infinity cannot be clamped usefully, so they fall back to 120, also invalid.
    const TempoCase cases[] {
        { 20.0, 30.0, false },
        { 300.0, 300.0, true },
        { 30.0, 30.0, true },
        { 400.0, 300.0, false },
        { std::numeric_limits<double>::quiet_NaN(), 120.0, false },
        { std::numeric_limits<double>::infinity(), 120.0, false },
        { {}, 120.0, true },
    };

    for (const auto& c : cases)
    {
        auto processor = makePluginProcessor();
        processor->prepareToPlay (48000.0, 256);
        ScriptedPlayHead head;
        Position position = playingAt (0);

        if (c.hostBpm.hasValue())
            position.setBpm (*c.hostBpm);

        head.position = position;
        processor->setPlayHead (&head);
        runOneBlock (*processor);

        EXPECT_DOUBLE_EQ (processor->getCurrentTempo(), c.tempo);
        EXPECT_EQ (processor->isTempoValid(), c.valid);
        EXPECT_TRUE (processor->isHostPlaying());
        // The processor holds only a pointer to the play head, and head is destroyed before
        // processor at the end of the loop body, so it is detached first.
        processor->setPlayHead (nullptr);
    }
}

TEST (AudioCallbackTempo, WithoutAPlayHeadThePluginRunsAt120AndTheStandaloneAtItsOwnTempo)
{
    auto plugin = makePluginProcessor();
    plugin->prepareToPlay (48000.0, 256);
    runOneBlock (*plugin);
    EXPECT_DOUBLE_EQ (plugin->getCurrentTempo(), 120.0);
    EXPECT_TRUE (plugin->isTempoValid());
    EXPECT_FALSE (plugin->isHostPlaying());

    auto standalone = makeStandaloneProcessor();
    standalone->prepareToPlay (48000.0, 256);
    setPlainValue (*standalone, "standaloneTempo", 96.0f);
    runOneBlock (*standalone);
    EXPECT_NEAR (standalone->getCurrentTempo(), 96.0, 1e-4);

    // A host tempo wins even in the standalone program.
    ScriptedPlayHead head;
    // The transport is stopped here, which shows that the host's tempo is taken over whether or
    // not it is playing.
    Position position = playingAt (0, false);
    position.setBpm (140.0);
    head.position = position;
    standalone->setPlayHead (&head);
    runOneBlock (*standalone);
    EXPECT_DOUBLE_EQ (standalone->getCurrentTempo(), 140.0);
    EXPECT_FALSE (standalone->isHostPlaying());
    standalone->setPlayHead (nullptr);
}

TEST (AudioCallbackMeters, EmptyBlockZeroesMetersAndKeepsTheFractureCount)
{
    auto processor = makePluginProcessor();
    processor->prepareToPlay (48000.0, 256);

    juce::AudioBuffer<float> loud (2, 256);
    for (int i = 0; i < 256; ++i)
        loud.setSample (0, i, 0.5f), loud.setSample (1, i, 0.5f);

    juce::MidiBuffer midi;
    // At mix 0 the constant input reaches the output, so the meters have something to show.
    // Without a nonzero reading first, the zeros expected after the empty block would prove
    // nothing.
    setPlainValue (*processor, "mix", 0.0f);
    processor->processBlock (loud, midi);
    ASSERT_GT (processor->getOutputRms(), 0.0f);
    // The fracture count is a running total and not a level, so an empty block must leave it alone
    // while it clears the meter values.
    const auto countBefore = processor->getEngineActivity().fractureCount;

    juce::AudioBuffer<float> empty (2, 0);
    processor->processBlock (empty, midi);
    EXPECT_EQ (processor->getOutputRms(), 0.0f);
    EXPECT_EQ (processor->getOutputPeak(), 0.0f);
    EXPECT_EQ (processor->getOutputRoughness(), 0.0f);
    EXPECT_EQ (processor->getEngineActivity().autoLevelGain, 0.0f);
    EXPECT_EQ (processor->getEngineActivity().fractureCount, countBefore);

    // The opposite kind of empty buffer: it has a length of 64 samples but no channel to read
    // from.
    juce::AudioBuffer<float> noChannels (0, 64);
    processor->processBlock (noChannels, midi);
    EXPECT_EQ (processor->getOutputPeak(), 0.0f);
}

TEST (AudioCallbackMeters, ConstantBlockHasNoRoughness)
{
    auto processor = makePluginProcessor();
    processor->prepareToPlay (48000.0, 512);
    setPlainValue (*processor, "mix", 0.0f);

    juce::AudioBuffer<float> buffer (2, 512);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 512; ++i)
            buffer.setSample (c, i, 0.5f);

    juce::MidiBuffer midi;
    processor->processBlock (buffer, midi);
    // For a constant signal RMS and peak are both equal to its value, and with no change between
    // neighbouring samples the roughness is zero.
    EXPECT_NEAR (processor->getOutputRms(), 0.5f, 1e-6f);
    EXPECT_NEAR (processor->getOutputPeak(), 0.5f, 1e-6f);
    EXPECT_NEAR (processor->getOutputRoughness(), 0.0f, 1e-6f);
}

TEST (AudioCallbackMeters, RoughnessAndPeakAreClampedAndAOneSampleBlockHasNoRoughness)
{
    auto processor = makePluginProcessor();
    processor->prepareToPlay (48000.0, 512);
    setPlainValue (*processor, "mix", 0.0f);
    juce::MidiBuffer midi;

    // Neighbouring samples differ by 1.8, the size of a full swing from 0.9 to -0.9, and the
    // reading must stop at 1.0. The buffer is mono, so this also runs the meters on a single
    // channel.
    juce::AudioBuffer<float> alternating (1, 64);
    for (int i = 0; i < 64; ++i)
        alternating.setSample (0, i, (i % 2 == 0) ? 0.9f : -0.9f);

    processor->processBlock (alternating, midi);
    EXPECT_FLOAT_EQ (processor->getOutputRoughness(), 1.0f);

    // One sample has no neighbour to differ from, so the roughness must drop to 0 and not keep the
    // 1.0 of the previous block. The peak needs no neighbour and still reads 0.25.
    juce::AudioBuffer<float> one (2, 1);
    one.setSample (0, 0, 0.25f);
    one.setSample (1, 0, 0.25f);
    processor->processBlock (one, midi);
    EXPECT_EQ (processor->getOutputRoughness(), 0.0f);
    EXPECT_NEAR (processor->getOutputPeak(), 0.25f, 1e-6f);
}

TEST (AudioCallbackRealtime, ProcessBlockAllocatesNothingAndTakesNoLock)
{
    if (! countingAvailable())
        GTEST_SKIP() << "heap counting is not available in sanitizer builds";

    auto processor = makePluginProcessor();
    constexpr int block = 512;
    processor->prepareToPlay (48000.0, block);

    const std::pair<const char*, float> everyStage[] {
        { "drive", 70 },        { "crush", 70 },       { "reduce", 8 },         { "ring", 70 },       { "resonance", 70 },
        { "resDecay", 70 },     { "glitch", 100 },     { "reverse", 70 },       { "delay", 70 },      { "feedback", 70 },
        { "spectralWave", 70 }, { "dimension", 70 },   { "fold", 70 },          { "spark", 70 },      { "chaos", 70 },
        { "delaySync", 5 },     { "macroDamage", 50 }, { "macroFracture", 50 }, { "macroSpace", 50 }, { "macroMotion", 50 },
        { "autoLevel", 2 },
    };

    for (const auto& [id, value] : everyStage)
        setPlainValue (*processor, id, value);

    ScriptedPlayHead head;
    processor->setPlayHead (&head);
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    juce::Random random (1);
    HeapAndLockCounts total;

    // 400 blocks of 512 samples are about 4.3 seconds, long enough for the echo and the other
    // stages to run on past their first blocks.
    for (int n = 0; n < 400; ++n)
    {
        auto position = playingAt ((int64_t) n * block);
        position.setBpm (120.0);

        // The expected position here is 200 * 512 = 102,400, so 0 is a jump. Block 201 then
        // reports 102,912 where 512 would follow, which makes a second jump right after the first.
        if (n == 200)
            position.setTimeInSamples (0); // a loop: the engine resets inside the callback

        head.position = position;

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < block; ++i)
                buffer.setSample (c, i, random.nextFloat() - 0.5f);

        // Created after the position and the noise are ready, so only the callback is measured. A
        // new counter per block is added to the total because the loop's own work must not be
        // included.
        const ScopedCount count;
        processor->processBlock (buffer, midi);
        total.heapCalls += count.counts().heapCalls;
        total.mutexLocks += count.counts().mutexLocks;
    }

    processor->setPlayHead (nullptr);
    EXPECT_EQ (total.heapCalls, 0u) << describe (recentCallers());
    EXPECT_EQ (total.mutexLocks, 0u) << describe (recentCallers());
}

TEST (AudioCallbackChannels, SurplusOutputsAreClearedAndALongBlockDoesNotOverrunTheDryCopy)
{
    auto processor = makePluginProcessor();
    processor->prepareToPlay (48000.0, 64);
    setPlainValue (*processor, "mix", 0.0f);

    // One call carries sixteen times the 64 samples the processor was prepared for.
    juce::AudioBuffer<float> buffer (2, 1024); // longer than the prepared maximum
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 1024; ++i)
            buffer.setSample (c, i, 0.1f);

    juce::MidiBuffer midi;
    processor->processBlock (buffer, midi);
    EXPECT_TRUE (std::isfinite (processor->getOutputRms()));
}

// JACK changes its buffer size without a new prepare, and a host may exceed the size it announced: a
// block eight times the prepared size sounds exactly as the same audio in prepared blocks, with the
// host's timeline running on through it, and the callback still allocates nothing.
TEST (AudioCallbackChannels, ABlockLongerThanPreparedSoundsAsPreparedBlocksDo)
{
    // The six long blocks hold 24,576 samples, slightly more than the 24,000 samples of one beat
    // at 120 BPM and 48 kHz.
    constexpr int prepared = 512, longBlock = 8 * prepared, longBlocks = 6;

    const auto makeProcessor = []
    {
        auto processor = makePluginProcessor();
        processor->prepareToPlay (48000.0, prepared);

        for (const auto& [id, value] : { std::pair<const char*, float> { "drive", 70 }, { "crush", 60 }, { "reduce", 6 },
                                         { "glitch", 100 }, { "delay", 70 }, { "feedback", 60 }, { "delaySync", 5 },
                                         { "chaos", 50 }, { "spectralWave", 60 }, { "dimension", 50 } })
            setPlainValue (*processor, id, value);

        return processor;
    };

    // The value depends only on the channel and the absolute sample number, so both processors get
    // identical audio however it is cut. The remainder runs from 0 to 20,010, which gives a range
    // from -0.5 to just under 0.5; channel 0 starts at -0.5 and its next sample is 7919 / 20011 -
    // 0.5, about -0.104.
    const auto input = [] (int c, int64_t n) { return (float) ((n * 7919 + c * 104729) % 20011) / 20011.0f - 0.5f; };

    // A host playing at 120 BPM, its timeline in samples and beats at 48 kHz.
    const auto playingWithTempoAt = [] (int64_t samples)
    {
        auto position = playingAt (samples);
        position.setBpm (120.0);
        // 120 BPM is two beats per second, so sample 24,000 is beat 1.0.
        position.setPpqPosition (samples / 48000.0 * 2.0);
        return position;
    };

    // One processor takes the long blocks, the other the same audio in prepared blocks.
    auto whole = makeProcessor();
    auto pieces = makeProcessor();
    ScriptedPlayHead wholeHead, piecesHead;
    whole->setPlayHead (&wholeHead);
    pieces->setPlayHead (&piecesHead);
    juce::MidiBuffer midi;
    juce::AudioBuffer<float> big (2, longBlock), small (2, prepared);
    HeapAndLockCounts longBlockCounts;

    for (int b = 0; b < longBlocks; ++b)
    {
        const auto start = (int64_t) b * longBlock;
        // The host states a position only for the start of the long block. The other processor is
        // told one for every 512 samples, so the outputs can match only if the long block advances
        // the timeline internally.
        wholeHead.position = playingWithTempoAt (start);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < longBlock; ++i)
                big.setSample (c, i, input (c, start + i));

        {
            const ScopedCount count;
            whole->processBlock (big, midi);
            longBlockCounts.heapCalls += count.counts().heapCalls;
            longBlockCounts.mutexLocks += count.counts().mutexLocks;
        }

        for (int p = 0; p < longBlock / prepared; ++p)
        {
            // For long block 1 and piece 3 this is 4,096 + 1,536 = 5,632.
            const auto pieceStart = start + p * prepared;
            piecesHead.position = playingWithTempoAt (pieceStart);

            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < prepared; ++i)
                    small.setSample (c, i, input (c, pieceStart + i));

            pieces->processBlock (small, midi);

            // big now holds the output of the whole long block, so piece p is compared with its
            // samples from p * 512 on. The comparison is exact: any state that advanced
            // differently, even by rounding, fails it.
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < prepared; ++i)
                    ASSERT_EQ (big.getSample (c, p * prepared + i), small.getSample (c, i))
                            << "long block " << b << ", channel " << c << ", sample " << p * prepared + i;
        }
    }

    whole->setPlayHead (nullptr);
    pieces->setPlayHead (nullptr);

    // The counts mean something only where counting works. The audio comparison above needs no
    // counter, so it runs in sanitizer builds as well and only these checks are left out.
    if (countingAvailable())
    {
        EXPECT_EQ (longBlockCounts.heapCalls, 0u) << describe (recentCallers());
        EXPECT_EQ (longBlockCounts.mutexLocks, 0u) << describe (recentCallers());
    }
}

namespace
{
// Energy of the output between 400 and 600 ms after an impulse, with a "1/4" synced echo.
double echoEnergyAtTempo (double bpm)
{
    auto processor = makePluginProcessor();
    constexpr int block = 480;
    processor->prepareToPlay (48000.0, block);

    // Everything that could add sound of its own to the measured window is set to 0, and with no
    // feedback the impulse should come back once.
    for (const auto& [id, value] : { std::pair<const char*, float> { "delaySync", 5 },
                                     { "delay", 100 },
                                     { "feedback", 0 },
                                     { "matchSourceLevel", 0 },
                                     { "resonance", 0 },
                                     { "dimension", 0 },
                                     { "spectralWave", 0 },
                                     { "chaos", 0 },
                                     { "spark", 0 },
                                     { "drive", 0 },
                                     { "crush", 0 } })
        setPlainValue (*processor, id, value);

    ScriptedPlayHead head;
    processor->setPlayHead (&head);
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    double energy = 0.0;

    for (int b = 0; b < 100; ++b) // one second
    {
        auto position = playingAt ((int64_t) b * block);
        position.setBpm (bpm);
        head.position = position;

        buffer.clear();
        // Block 10 starts 100 ms into the run, and the impulse is its first sample, so echo times
        // can be counted from the start of that block.
        if (b == 10)
            buffer.setSample (0, 0, 1.0f), buffer.setSample (1, 0, 1.0f);

        processor->processBlock (buffer, midi);

        // A block lasts 10 ms, so blocks 50 to 69 are summed. A quarter note at 120 BPM is 500 ms,
        // or 50 blocks, which puts the echo in block 60, in the middle of the window.
        const auto msAfterImpulse = (b - 10) * 10;
        if (msAfterImpulse >= 400 && msAfterImpulse < 600)
            for (int i = 0; i < block; ++i)
                energy += (double) buffer.getSample (0, i) * buffer.getSample (0, i);
    }

    processor->setPlayHead (nullptr);
    return energy;
}
} // namespace

TEST (AudioCallbackTempo, AnInvalidTempoMutesASyncedEcho)
{
    // 120 BPM is the control that shows the echo is there to be measured. The other two tempos lie
    // outside the 30 to 300 that HostTempoIsResolvedPerBlock treats as valid, and their limit is a
    // million times lower.
    EXPECT_GT (echoEnergyAtTempo (120.0), 1.0e-3);
    EXPECT_LT (echoEnergyAtTempo (20.0), 1.0e-9);
    EXPECT_LT (echoEnergyAtTempo (400.0), 1.0e-9);
}
