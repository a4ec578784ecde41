/*
 * Drives a standalone processor's audio callback by hand and compares the samples it returns with
 * values worked out in the test. Transport, range and sample changes are made between blocks, and
 * further blocks are then run, because fades, seeks and swaps are carried out as audio is
 * rendered. The read position, seek count and publication slots are read through the test access
 * to confirm what the output alone cannot show. The SourceRange tests at the end render nothing:
 * they check how a range, given as fractions of the source, is validated, turned into frames and
 * tied to the position.
 */
#include "tests/support/HeapAndLockCounter.h"
#include "tests/support/SyntheticSamples.h"
#include "tests/support/TestProcessors.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vortisane::testing;

namespace
{
constexpr double halfPi = juce::MathConstants<double>::halfPi;
constexpr auto rangeError = "The source range must be ordered, finite, and contain at least one millionth of the source.";

// A standalone processor whose audio callback is driven block by block. "mix" is 0, so the output
// is the played source itself.
struct Player
{
    explicit Player (double deviceRate = 48000.0) : processor (makeStandaloneProcessor()), access (*processor)
    {
        setPlainValue (*processor, "mix", 0.0f);
        processor->prepareToPlay (deviceRate, 4096);
    }

    // Renders one block. JUCE leaves the contents of a newly sized buffer undefined, so it is
    // cleared first; stray values would otherwise enter the callback as input.
    juce::AudioBuffer<float> run (int samples, int channels = 2)
    {
        juce::AudioBuffer<float> block (channels, samples);
        block.clear();
        processor->processBlock (block, midi);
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

    // Has to stay above access, which refers to the object owned here: members are initialised in
    // the order of their declaration.
    std::unique_ptr<VortisaneAudioProcessor> processor;
    ProcessorTestAccess access;
    juce::MidiBuffer midi;
};

// Gain of the quarter-sine fade-in at zero-based sample k. Because of the k + 1 the first sample
// is already above zero and the last is at full level: over 240 samples, k = 0 gives sin (pi /
// 480), about 0.0065, and k = 239 gives sin (pi / 2) = 1.
float fadeInGain (int k, int fadeSamples)
{
    return (float) std::sin ((double) (k + 1) / fadeSamples * halfPi);
}
} // namespace

TEST (SourcePlayback, TheFadeTimeIsKeptBetweenFiveAndThirtyMilliseconds)
{
    Player player;
    ProcessorTestAccess& access = player.access;

    struct Row
    {
        float asked, stored;
        bool marksDirty;
    };

    // The rows depend on their order, since the state is marked only when the stored value
    // changes: 2 is raised to 5, the next 5 changes nothing, 40 is lowered to 30, and NaN leaves
    // that 30 in place.
    for (const auto& row : { Row { 2.0f, 5.0f, true }, Row { 5.0f, 5.0f, false }, Row { 40.0f, 30.0f, true }, Row { 30.0f, 30.0f, false },
                             Row { std::nanf (""), 30.0f, false }, Row { 12.5f, 12.5f, true } })
    {
        access.unsavedChanges().clear();
        player.processor->setPlaybackFadeMs (row.asked);
        EXPECT_EQ (player.processor->getPlaybackFadeMs(), row.stored) << row.asked;
        EXPECT_EQ (player.processor->isStateDirty(), row.marksDirty) << row.asked;
    }

    // 5 ms at 48 kHz: the fade-in takes 240 samples.
    player.processor->setPlaybackFadeMs (5.0f);
    player.processor->publishLoadedSample (makeConstantSample (48000, 0.5f));
    player.processor->play();
    const auto block = player.run (512);
    EXPECT_NEAR (block.getSample (0, 100), 0.5f * fadeInGain (100, 240), 1.0e-5f);
    // Sample 239 is the last of the fade and has a gain of exactly 1; the one before it has about
    // 0.99998, which still shows as less than 0.5.
    EXPECT_EQ (block.getSample (0, 239), 0.5f);
    EXPECT_LT (block.getSample (0, 238), 0.5f);
}

TEST (SourcePlayback, PlayStartsInsideTheRangeAndStopReturnsToItsStart)
{
    Player player;
    const auto n = 48000;
    player.processor->publishLoadedSample (makeConstantSample (n, 0.5f));
    juce::String error;
    // The two flags are loop and snap, in that order.
    ASSERT_TRUE (player.processor->setSourceRange (0.5, 1.0, true, false, error));

    player.processor->play(); // the position (0) lies before the range
    EXPECT_EQ (player.access.sourcePlayer().getSeekTarget(), 0.5);
    player.run (2048);
    // The fraction 0.5 maps to 0.5 * (n - 1) = 23999.5, half a frame before the range's first
    // frame. Playback starts at frame 24000 instead, so 2048 samples later the position is 26048.
    EXPECT_DOUBLE_EQ (player.access.sourcePlayer().getReadPosition(), 0.5 * n + 2048); // the seek lands on the range's first frame

    player.processor->pause();
    // Pausing fades out first, and the position moves on meanwhile. Four blocks are 2048 samples,
    // more than the 576 of the default fade, so the pause is complete afterwards.
    player.record (4);
    EXPECT_FALSE (player.processor->isSourcePlaying());
    EXPECT_TRUE (player.processor->isSourcePaused());
    const auto paused = player.access.sourcePlayer().getReadPosition();
    EXPECT_GT (paused, 0.5 * n + 2048);

    for (const auto sample : player.record (2))
        ASSERT_EQ (sample, 0.0f);

    EXPECT_DOUBLE_EQ (player.access.sourcePlayer().getReadPosition(), paused);

    player.processor->play(); // inside the range: no seek, it resumes where it paused
    player.record (2);
    EXPECT_GT (player.access.sourcePlayer().getReadPosition(), paused);

    player.processor->stop();
    player.record (4);
    // At rest the position is the plain fraction, 23999.5; the move up to frame 24000 seen above
    // happens only once it plays.
    EXPECT_DOUBLE_EQ (player.access.sourcePlayer().getReadPosition(), 0.5 * (n - 1));
    EXPECT_FALSE (player.processor->isSourcePlaying());
}

TEST (SourcePlayback, ANewSampleFadesTheOldOneOutThenStartsAtItsRangeStart)
{
    Player player;
    const auto n = 48000;
    juce::String error;
    ASSERT_TRUE (player.processor->setSourceRange (0.25, 1.0, true, false, error));

    auto oldSample = makeConstantSample (n, 0.5f);
    // Tells when the old sample is freed without keeping it alive. That works only because the
    // test gives up its own reference in the move below.
    std::weak_ptr<LoadedSample> oldWatch = oldSample;
    player.processor->publishLoadedSample (std::move (oldSample));
    player.processor->play();
    player.run (2048);

    // A ramp from -0.25 towards -0.5, so each output value reveals the frame it was read from, and
    // its sign tells it apart from the old sample.
    auto newSample = makeSample (n, 1, 48000.0, [=] (int, int i) { return -0.25f - 0.25f * (float) i / (float) n; });
    auto* newPointer = newSample.get();
    player.processor->publishLoadedSample (std::move (newSample));
    EXPECT_FALSE (oldWatch.expired()); // the audio thread still sounds it

    const auto fadingOut = player.run (2048);

    for (int k = 0; k < 576; ++k)
        ASSERT_NEAR (fadingOut.getSample (0, k), 0.5f * (float) std::sin ((1.0 - (k + 1) / 576.0) * halfPi), 1.0e-5f) << k;

    // The rest of the block stays silent: the new sample does not start in the block that finishes
    // the fade-out.
    for (int k = 576; k < 2048; ++k)
        ASSERT_EQ (fadingOut.getSample (0, k), 0.0f) << k;

    // Once the old sample has faded, this slot holds the new one, so a sample found here need not
    // be on its way out.
    EXPECT_EQ (player.access.samplePublication().getFadingOut(), newPointer);
    EXPECT_DOUBLE_EQ (player.access.sourcePlayer().getReadPosition(), 0.25 * (n - 1));

    const auto fadingIn = player.run (2048);
    const auto expected = [=] (double pos) { return -0.25f - 0.25f * (float) (pos / n); };

    // Dividing by the gain undoes the fade-in, so every k can be compared with the bare ramp. The
    // ramp falls by 0.25 / 48000, about 5.2e-6, per frame, so the tolerance of 2.0e-5 allows an
    // error of less than four frames in the position.
    for (const auto k : { 0, 300, 575, 1000, 2047 })
        EXPECT_NEAR (fadingIn.getSample (0, k) / (k < 576 ? fadeInGain (k, 576) : 1.0f), expected (0.25 * (n - 1) + k), 2.0e-5f) << k;

    player.access.samplePublication().releaseRetired();
    EXPECT_TRUE (oldWatch.expired());
    EXPECT_TRUE (player.processor->isSourcePlaying());
}

// With the transport stopped nothing sounds, so nothing moves: a new sample waits at its range start
// and a seek where it was put (a block rendered over the silence once moved both on, and the
// window showed the new sample paused a block in, from where PLAY then started).
TEST (SourcePlayback, WhileStoppedANewSampleOrASeekStaysWhereItWasPut)
{
    Player player;
    const auto n = 48000;
    juce::String error;
    ASSERT_TRUE (player.processor->setSourceRange (0.25, 1.0, true, false, error));

    player.processor->publishLoadedSample (makeConstantSample (n, 0.5f));
    player.run (512);
    player.processor->publishLoadedSample (makeConstantSample (n, -0.5f));

    for (int block = 0; block < 4; ++block)
        EXPECT_EQ (player.run (512).getMagnitude (0, 512), 0.0f);

    EXPECT_DOUBLE_EQ (player.access.sourcePlayer().getReadPosition(), 0.25 * (n - 1));
    EXPECT_FALSE (player.processor->isSourcePlaying());

    player.processor->seekSource (0.5);

    for (int block = 0; block < 4; ++block)
        EXPECT_EQ (player.run (512).getMagnitude (0, 512), 0.0f);

    EXPECT_DOUBLE_EQ (player.access.sourcePlayer().getReadPosition(), 0.5 * (n - 1));

    // PLAY starts from there: the first sample played is the one at the seek, faded in.
    player.processor->play();
    const auto first = player.run (512);
    // The sample is constant, so this value proves only the fade's first gain, about 0.0027. The
    // position checked next proves where playback began: 23999.5 + 512 = 24511.5, with no move to
    // a whole frame because 0.5 lies well inside this range.
    EXPECT_NEAR (first.getSample (0, 0), -0.5f * fadeInGain (0, 576), 1.0e-6f);
    EXPECT_DOUBLE_EQ (player.access.sourcePlayer().getReadPosition(), 0.5 * (n - 1) + 512);
}

TEST (SourcePlayback, AOneFrameSamplePlaysWithoutHarm)
{
    for (const bool loop : { true, false })
    {
        SCOPED_TRACE (loop ? "loop" : "one-shot");
        Player player;
        player.processor->publishLoadedSample (makeConstantSample (1, 0.5f));
        juce::String error;
        ASSERT_TRUE (player.processor->setSourceRange (0.0, 1.0, loop, true, error));
        player.processor->play();

        const auto out = player.record (4);

        // With one frame, n - 1 is zero, so a position divided by the length would turn up here as
        // NaN or infinity.
        for (const auto sample : out)
            ASSERT_TRUE (std::isfinite (sample) && std::abs (sample) <= 0.5f);

        EXPECT_EQ (player.processor->isSourcePlaying(), loop);
        EXPECT_NEAR (out.back(), loop ? 0.5f : 0.0f, 1.0e-6f);
        EXPECT_EQ (player.processor->getPlaybackPosition(), 0.0);
    }
}

TEST (SourcePlayback, PrepareToPlayStopsAndEmptiesThePlayback)
{
    Player player;
    player.processor->publishLoadedSample (makeConstantSample (48000, 0.5f));
    player.processor->play();
    player.run (2048);
    // Makes sure there is something to empty; without it the null checks below could pass on a
    // player that never started.
    ASSERT_NE (player.access.samplePublication().getFadingOut(), nullptr);

    player.processor->prepareToPlay (48000.0, 4096);
    EXPECT_FALSE (player.processor->isSourcePlaying());
    EXPECT_EQ (player.processor->getPlaybackPosition(), 0.0);
    EXPECT_EQ (player.access.samplePublication().getFadingOut(), nullptr);
    EXPECT_EQ (player.access.sourcePlayer().getPlaySample(), nullptr);

    for (const auto sample : player.record (2))
        ASSERT_EQ (sample, 0.0f);
}

TEST (SourcePlayback, ThePlugInNeverPlaysASource)
{
    auto processor = makePluginProcessor();
    setPlainValue (*processor, "mix", 0.0f);
    processor->prepareToPlay (48000.0, 512);
    ProcessorTestAccess access (*processor);
    processor->publishLoadedSample (makeConstantSample (48000, 0.5f));

    processor->play();
    EXPECT_FALSE (processor->isSourcePlaying());
    processor->seekSource (0.5);
    EXPECT_EQ (access.sourcePlayer().getSeekCount(), 0);

    juce::AudioBuffer<float> block (2, 512);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 512; ++i)
            block.setSample (c, i, 0.25f);

    juce::MidiBuffer midi;
    processor->processBlock (block, midi);
    // With mix at 0 the plug-in's output is its input. The loaded source has the value 0.5, so any
    // trace of it would change this 0.25.
    EXPECT_EQ (block.getSample (0, 100), 0.25f);
    EXPECT_EQ (access.samplePublication().getInUse(), nullptr);
    EXPECT_EQ (access.samplePublication().getFadingOut(), nullptr);
}

TEST (SourcePlayback, TheAudioCallbackPlaysWithoutAllocatingOrLockingAcrossASampleSwap)
{
    if (! countingAvailable())
        GTEST_SKIP() << "heap counting is not available in sanitizer builds";

    Player player;
    // The first sample is stereo at 44.1 kHz on a 48 kHz device and the second mono at the device
    // rate, so the callback is counted both with and without rate conversion.
    auto first = makeSample (48000, 2, 44100.0, [] (int c, int i) { return 0.3f * std::sin (0.01f * (float) (i + c)); });
    auto second = makeSample (30000, 1, 48000.0, [] (int, int i) { return 0.2f * std::sin (0.02f * (float) i); });
    player.processor->publishLoadedSample (first);
    juce::String error;
    ASSERT_TRUE (player.processor->setSourceRange (0.1, 0.3, true, false, error));
    player.processor->play();

    juce::AudioBuffer<float> block (2, 512);
    HeapAndLockCounts total;

    // After the swap the range 0.1 to 0.3 covers 6000 of the second sample's 30000 frames, or 11.7
    // blocks, so the loop comes round before block 35. The one-shot range is 3000 frames long,
    // under six blocks, and can run out before the stop at block 45.
    for (int b = 0; b < 60; ++b)
    {
        // Message-thread work between blocks: a seek, a swap, a stop, a one-shot range, a clear.
        if (b == 10)
            player.processor->seekSource (0.2);
        else if (b == 20)
            player.processor->publishLoadedSample (second);
        else if (b == 35)
            EXPECT_TRUE (player.processor->setSourceRange (0.5, 0.6, false, false, error));
        else if (b == 45)
            player.processor->stop();
        else if (b == 50)
            player.processor->publishLoadedSample (nullptr);

        block.clear();
        // Created after the message-thread work and the clearing of the block, which may allocate
        // or lock, so that only the callback is counted.
        const ScopedCount count;
        player.processor->processBlock (block, player.midi);
        total.heapCalls += count.counts().heapCalls;
        total.mutexLocks += count.counts().mutexLocks;
    }

    EXPECT_EQ (total.heapCalls, 0u) << describe (recentCallers());
    EXPECT_EQ (total.mutexLocks, 0u) << describe (recentCallers());
    // The clear at block 50 leaves ten blocks, 5120 samples, for the last sample to fade out and
    // be let go.
    EXPECT_EQ (player.access.samplePublication().getFadingOut(), nullptr);
}

//==============================================================================
TEST (SourceRange, InvalidRangesAreRefusedAndChangeNothing)
{
    auto processor = makeStandaloneProcessor();
    ProcessorTestAccess access (*processor);
    juce::String error;
    ASSERT_TRUE (processor->setSourceRange (0.2, 0.4, false, false, error));
    EXPECT_TRUE (error.isEmpty());
    EXPECT_TRUE (processor->isStateDirty());

    // The first pair is ordered and finite but spans only a tenth of the least width; the last
    // line of the test accepts exactly one millionth.
    const std::pair<double, double> refused[] {
        { 0.5, 0.5 + 1.0e-7 },
        { 0.5, 0.5 },
        { 0.6, 0.5 },
        { -0.1, 0.5 },
        { 0.5, 1.1 },
        { std::nan (""), 0.5 },
        { 0.0, std::numeric_limits<double>::infinity() },
    };

    for (const auto& [start, end] : refused)
    {
        access.unsavedChanges().clear();
        error.clear();
        // Asks for loop although the stored range has it off, so the check of range.loop below
        // also catches a refusal that still takes over the flag.
        EXPECT_FALSE (processor->setSourceRange (start, end, true, true, error)) << start << " " << end;
        EXPECT_EQ (error, rangeError);
        EXPECT_FALSE (processor->isStateDirty());

        const auto range = processor->getSourceRange();
        EXPECT_EQ (range.start, 0.2);
        EXPECT_EQ (range.end, 0.4);
        EXPECT_FALSE (range.loop);
    }

    EXPECT_TRUE (processor->setSourceRange (0.5, 0.5 + 1.0e-6, true, false, error));
}

TEST (SourceRange, RangeFramesRoundHalvesAwayFromZeroAndKeepAtLeastOneFrame)
{
    struct Row
    {
        int n;
        double start, end;
        std::pair<int, int> frames;
    };

    // The pairs hold the first frame and the frame after the last. Ten frames from 0.05 to 0.15
    // give 0.5 and 1.5, which round to 1 and 2; rounding to even would give 0 for the first. For
    // 0.9995 of 1000 frames, 999.5 would round to 1000, past the last frame, so the start is held
    // at 999.
    for (const auto& row :
         { Row { 1000, 0.25, 0.5, { 250, 500 } }, Row { 1000, 0.9995, 1.0, { 999, 1000 } }, Row { 1000, 0.5, 0.5, { 500, 501 } },
           Row { 3, 0.5, 1.0, { 2, 3 } }, Row { 10, 0.05, 0.15, { 1, 2 } }, Row { 1, 0.0, 1.0, { 0, 1 } } })
        EXPECT_EQ (VortisaneAudioProcessor::sourceRangeSamples (row.n, row.start, row.end), row.frames)
                << row.n << " " << row.start << " " << row.end;

    Player player;
    EXPECT_EQ (player.processor->getSelectedSourceSeconds(), 0.0); // no sample, no Keep That window

    player.processor->publishLoadedSample (makeConstantSample (48000, 0.5f));
    juce::String error;
    ASSERT_TRUE (player.processor->setSourceRange (0.25, 0.5, true, false, error));
    EXPECT_DOUBLE_EQ (player.processor->getSelectedSourceSeconds(), 0.25);

    const auto range = player.processor->getSourceRange();
    EXPECT_EQ (range.startSample, 12000);
    EXPECT_EQ (range.endSample, 24000);
}

TEST (SourceRange, AChangedRangeMovesAPositionOutsideItToItsStart)
{
    Player player;
    player.processor->publishLoadedSample (makeConstantSample (48000, 0.5f));
    juce::String error;

    // Publishing may already have counted a seek, so the checks compare with this count and not
    // with zero.
    const auto count = player.access.sourcePlayer().getSeekCount();
    ASSERT_TRUE (player.processor->setSourceRange (0.0, 0.5, true, false, error)); // position 0 is inside
    EXPECT_EQ (player.access.sourcePlayer().getSeekCount(), count);

    ASSERT_TRUE (player.processor->setSourceRange (0.3, 0.5, true, false, error));
    EXPECT_EQ (player.access.sourcePlayer().getSeekCount(), count + 1);
    EXPECT_EQ (player.access.sourcePlayer().getSeekTarget(), 0.3);

    player.processor->resetSourceRange();
    const auto range = player.processor->getSourceRange();
    EXPECT_EQ (range.start, 0.0);
    EXPECT_EQ (range.end, 1.0);
    EXPECT_TRUE (range.loop);
    EXPECT_FALSE (range.snap);
}
