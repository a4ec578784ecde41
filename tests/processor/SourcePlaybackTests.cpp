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

    std::unique_ptr<VortisaneAudioProcessor> processor;
    ProcessorTestAccess access;
    juce::MidiBuffer midi;
};

float fadeInGain (int k, int fadeSamples)
{
    return (float) std::sin ((double) (k + 1) / fadeSamples * halfPi);
}
} // namespace

TEST (SourcePlayback, PlayFadesInWithAnEqualPowerCurveOverTwelveMilliseconds)
{
    Player player;
    player.processor->publishLoadedSample (makeConstantSample (48000, 0.5f));
    player.processor->play();
    EXPECT_TRUE (player.processor->isSourcePlaying());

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

TEST (SourcePlayback, TheFadeTimeIsKeptBetweenFiveAndThirtyMilliseconds)
{
    Player player;
    ProcessorTestAccess& access = player.access;

    struct Row
    {
        float asked, stored;
        bool marksDirty;
    };

    for (const auto& row : { Row { 2.0f, 5.0f, true }, Row { 5.0f, 5.0f, false }, Row { 40.0f, 30.0f, true }, Row { 30.0f, 30.0f, false },
                             Row { std::nanf (""), 30.0f, false }, Row { 12.5f, 12.5f, true } })
    {
        access.clearDirty();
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
    EXPECT_EQ (block.getSample (0, 239), 0.5f);
    EXPECT_LT (block.getSample (0, 238), 0.5f);
}

TEST (SourcePlayback, ASampleIsResampledToTheDeviceRate)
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
        player.processor->publishLoadedSample (makeSample (441000, 1, 44100.0, [] (int, int i) { return (float) i / 441000.0f; }));
        player.processor->play();

        const auto block = player.run (1000);
        EXPECT_NEAR (player.access.readPosition(), 1000 * row.step, 1.0e-6);

        // Past the fade, the output is the linearly interpolated ramp at k x step.
        for (const auto k : { 700, 801, 999 })
            EXPECT_NEAR (block.getSample (0, k), (float) (k * row.step / 441000.0), 1.0e-6f) << k;
    }
}

TEST (SourcePlayback, AShortLoopCrossfadesAQuarterOfItsLength)
{
    // 100 frames at 44.1 kHz with a 12 ms fade: the crossfade is 25 frames, not 529, so after one
    // pass the loop continues 25 frames into its range.
    Player player (44100.0);
    player.processor->publishLoadedSample (makeConstantSample (100, 0.5f, 44100.0));
    player.processor->play();
    player.run (150);
    EXPECT_DOUBLE_EQ (player.access.readPosition(), 75.0);
}

TEST (SourcePlayback, ALoopJoinsWithoutAStep)
{
    Player player;
    const auto amplitude = 0.8;
    const auto frequency = 440.0;
    player.processor->publishLoadedSample (makeSample (
            48000, 1, 48000.0,
            [=] (int, int i) { return (float) (amplitude * std::sin (2.0 * juce::MathConstants<double>::pi * frequency * i / 48000.0)); }));

    // The range ends a quarter period after a whole number of periods: cut hard, the loop would jump
    // by the whole amplitude.
    const auto end = (132.0 + 0.25) / frequency;
    juce::String error;
    ASSERT_TRUE (player.processor->setSourceRange (0.0, end, true, false, error)) << error;

    const auto endIdx = (int) std::ceil (end * 48000);
    const auto sine = [&] (int i) { return amplitude * std::sin (2.0 * juce::MathConstants<double>::pi * frequency * i / 48000.0); };
    ASSERT_GT (std::abs (sine (endIdx - 1) - sine (0)), 0.7);

    player.processor->play();
    const auto out = player.record (90); // about three passes of the loop

    const auto largestNaturalStep = amplitude * 2.0 * juce::MathConstants<double>::pi * frequency / 48000.0;
    auto largestStep = 0.0;

    for (size_t i = 1; i < out.size(); ++i)
        largestStep = juce::jmax (largestStep, (double) std::abs (out[i] - out[i - 1]));

    EXPECT_LT (largestStep, largestNaturalStep * 1.7);
    EXPECT_TRUE (player.processor->isSourcePlaying());
}

TEST (SourcePlayback, AOneShotFadesOutStopsByItselfAndStaysSilent)
{
    Player player;
    player.processor->publishLoadedSample (makeConstantSample (4800, 0.5f));
    juce::String error;
    ASSERT_TRUE (player.processor->setSourceRange (0.0, 1.0, false, false, error));
    player.processor->play();

    const auto out = player.record (10); // 5120 samples: the range ends at 4800
    EXPECT_FALSE (player.processor->isSourcePlaying());

    // The last 576 frames fade out with a cosine; the rest of the block after the end is silent.
    for (const auto pos : { 4224, 4400, 4600, 4799 })
        EXPECT_NEAR (out[(size_t) pos], 0.5f * std::cos ((pos - 4224) / 576.0 * halfPi), 1.0e-5f) << pos;

    for (size_t i = 4800; i < out.size(); ++i)
        ASSERT_EQ (out[i], 0.0f) << i;

    // The stop fade that follows reads nothing: no part of the range sounds again.
    for (const auto sample : player.record (10))
        ASSERT_EQ (sample, 0.0f);

    EXPECT_FALSE (player.processor->isSourcePlaying());
}

// After a one-shot has ended, play starts it again at its first frame, as after a stop.
TEST (SourcePlayback, AOneShotReplayedAfterItsEndStartsAtTheRangeStart)
{
    for (const auto rangeStart : { 0.0, 0.25 })
    {
        SCOPED_TRACE (rangeStart);
        Player player;
        const auto n = 4800;
        player.processor->publishLoadedSample (makeSample (n, 1, 48000.0, [=] (int, int i) { return (float) i / (float) n; }));
        juce::String error;
        ASSERT_TRUE (player.processor->setSourceRange (rangeStart, 1.0, false, false, error));
        player.processor->play();
        player.record (12);
        ASSERT_FALSE (player.processor->isSourcePlaying());

        const auto startFrame = (double) std::floor (rangeStart * n);
        player.record (3); // blocks after the end move nothing
        EXPECT_DOUBLE_EQ (player.access.readPosition(), startFrame);
        EXPECT_DOUBLE_EQ (player.processor->getPlaybackPosition(), startFrame / n);
        EXPECT_EQ (player.processor->canResumePlayback(), rangeStart > 0.0);

        player.processor->play();
        const auto block = player.run (512);
        EXPECT_DOUBLE_EQ (player.access.readPosition(), startFrame + 512.0);
        EXPECT_NEAR (block.getSample (0, 0), (float) (startFrame / n) * fadeInGain (0, 576), 1.0e-5f);
    }
}

TEST (SourcePlayback, SeeksAreClampedIntoTheRange)
{
    Player player;
    player.processor->publishLoadedSample (makeConstantSample (1001, 0.5f));
    juce::String error;
    ASSERT_TRUE (player.processor->setSourceRange (0.25, 0.75, true, false, error));

    const std::pair<double, double> rows[] { { 0.9, 0.75 - 1.0e-9 }, { 0.1, 0.25 }, { 0.5, 0.5 }, { 0.75, 0.75 - 1.0e-9 } };

    for (const auto& [asked, landed] : rows)
    {
        const auto count = player.access.seekCount();
        player.processor->seekSource (asked);
        EXPECT_EQ (player.access.seekTarget(), landed) << asked;
        EXPECT_EQ (player.access.seekCount(), count + 1);
    }

    const auto count = player.access.seekCount();
    player.processor->seekSource (std::nan (""));
    EXPECT_EQ (player.access.seekCount(), count);
}

TEST (SourcePlayback, ASeekWhilePlayingFadesOutJumpsAndFadesBackIn)
{
    Player player;
    const auto n = 48000;
    player.processor->publishLoadedSample (makeSample (n, 1, 48000.0, [=] (int, int i) { return (float) i / (float) n; }));
    player.processor->play();
    player.run (2048);

    player.processor->seekSource (0.5);
    const auto fadingOut = player.run (1024);
    EXPECT_EQ (fadingOut.getSample (0, 575), 0.0f);
    EXPECT_EQ (fadingOut.getSample (0, 1023), 0.0f);
    EXPECT_DOUBLE_EQ (player.access.readPosition(), 0.5 * (n - 1));
    EXPECT_DOUBLE_EQ (player.processor->getPlaybackPosition(), 0.5 * (n - 1) / n);

    const auto fadingIn = player.run (1024);

    for (const auto k : { 0, 100, 575, 800 })
        EXPECT_NEAR (fadingIn.getSample (0, k) / (k < 576 ? fadeInGain (k, 576) : 1.0f), (float) ((0.5 * (n - 1) + k) / n), 2.0e-5f) << k;
}

TEST (SourcePlayback, PlayStartsInsideTheRangeAndStopReturnsToItsStart)
{
    Player player;
    const auto n = 48000;
    player.processor->publishLoadedSample (makeConstantSample (n, 0.5f));
    juce::String error;
    ASSERT_TRUE (player.processor->setSourceRange (0.5, 1.0, true, false, error));

    player.processor->play(); // the position (0) lies before the range
    EXPECT_EQ (player.access.seekTarget(), 0.5);
    player.run (2048);
    EXPECT_DOUBLE_EQ (player.access.readPosition(), 0.5 * n + 2048); // the seek lands on the range's first frame

    player.processor->pause();
    player.record (4);
    EXPECT_FALSE (player.processor->isSourcePlaying());
    EXPECT_TRUE (player.processor->isSourcePaused());
    const auto paused = player.access.readPosition();
    EXPECT_GT (paused, 0.5 * n + 2048);

    for (const auto sample : player.record (2))
        ASSERT_EQ (sample, 0.0f);

    EXPECT_DOUBLE_EQ (player.access.readPosition(), paused);

    player.processor->play(); // inside the range: no seek, it resumes where it paused
    player.record (2);
    EXPECT_GT (player.access.readPosition(), paused);

    player.processor->stop();
    player.record (4);
    EXPECT_DOUBLE_EQ (player.access.readPosition(), 0.5 * (n - 1));
    EXPECT_FALSE (player.processor->isSourcePlaying());
}

TEST (SourcePlayback, ANewSampleFadesTheOldOneOutThenStartsAtItsRangeStart)
{
    Player player;
    const auto n = 48000;
    juce::String error;
    ASSERT_TRUE (player.processor->setSourceRange (0.25, 1.0, true, false, error));

    auto oldSample = makeConstantSample (n, 0.5f);
    std::weak_ptr<LoadedSample> oldWatch = oldSample;
    player.processor->publishLoadedSample (std::move (oldSample));
    player.processor->play();
    player.run (2048);

    auto newSample = makeSample (n, 1, 48000.0, [=] (int, int i) { return -0.25f - 0.25f * (float) i / (float) n; });
    auto* newPointer = newSample.get();
    player.processor->publishLoadedSample (std::move (newSample));
    EXPECT_FALSE (oldWatch.expired()); // the audio thread still sounds it

    const auto fadingOut = player.run (2048);

    for (int k = 0; k < 576; ++k)
        ASSERT_NEAR (fadingOut.getSample (0, k), 0.5f * (float) std::sin ((1.0 - (k + 1) / 576.0) * halfPi), 1.0e-5f) << k;

    for (int k = 576; k < 2048; ++k)
        ASSERT_EQ (fadingOut.getSample (0, k), 0.0f) << k;

    EXPECT_EQ (player.access.sampleFadingOut(), newPointer);
    EXPECT_DOUBLE_EQ (player.access.readPosition(), 0.25 * (n - 1));

    const auto fadingIn = player.run (2048);
    const auto expected = [=] (double pos) { return -0.25f - 0.25f * (float) (pos / n); };

    for (const auto k : { 0, 300, 575, 1000, 2047 })
        EXPECT_NEAR (fadingIn.getSample (0, k) / (k < 576 ? fadeInGain (k, 576) : 1.0f), expected (0.25 * (n - 1) + k), 2.0e-5f) << k;

    player.access.releaseRetiredSamples();
    EXPECT_TRUE (oldWatch.expired());
    EXPECT_TRUE (player.processor->isSourcePlaying());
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
    ASSERT_NE (player.access.sampleFadingOut(), nullptr);

    player.processor->prepareToPlay (48000.0, 4096);
    EXPECT_FALSE (player.processor->isSourcePlaying());
    EXPECT_EQ (player.processor->getPlaybackPosition(), 0.0);
    EXPECT_EQ (player.access.sampleFadingOut(), nullptr);
    EXPECT_EQ (player.access.playSample(), nullptr);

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
    EXPECT_EQ (access.seekCount(), 0);

    juce::AudioBuffer<float> block (2, 512);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 512; ++i)
            block.setSample (c, i, 0.25f);

    juce::MidiBuffer midi;
    processor->processBlock (block, midi);
    EXPECT_EQ (block.getSample (0, 100), 0.25f);
    EXPECT_EQ (access.sampleInUse(), nullptr);
    EXPECT_EQ (access.sampleFadingOut(), nullptr);
}

TEST (SourcePlayback, TheAudioCallbackPlaysWithoutAllocatingOrLockingAcrossASampleSwap)
{
    if (! countingAvailable())
        GTEST_SKIP() << "heap counting is not available in sanitizer builds";

    Player player;
    auto first = makeSample (48000, 2, 44100.0, [] (int c, int i) { return 0.3f * std::sin (0.01f * (float) (i + c)); });
    auto second = makeSample (30000, 1, 48000.0, [] (int, int i) { return 0.2f * std::sin (0.02f * (float) i); });
    player.processor->publishLoadedSample (first);
    juce::String error;
    ASSERT_TRUE (player.processor->setSourceRange (0.1, 0.3, true, false, error));
    player.processor->play();

    juce::AudioBuffer<float> block (2, 512);
    HeapAndLockCounts total;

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
        const ScopedCount count;
        player.processor->processBlock (block, player.midi);
        total.heapCalls += count.counts().heapCalls;
        total.mutexLocks += count.counts().mutexLocks;
    }

    EXPECT_EQ (total.heapCalls, 0u) << describe (recentCallers());
    EXPECT_EQ (total.mutexLocks, 0u) << describe (recentCallers());
    EXPECT_EQ (player.access.sampleFadingOut(), nullptr);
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
        access.clearDirty();
        error.clear();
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

TEST (SourceRange, ZeroCrossingsAreFoundNearestFirstWithinTwoThousandFrames)
{
    // Positive everywhere except frames 4997..5002: crossings at 4997 and 5003, three frames either
    // side of 5000.
    juce::AudioBuffer<float> x (1, 10000);

    for (int i = 0; i < 10000; ++i)
        x.setSample (0, i, i >= 4997 && i <= 5002 ? -0.5f : 0.5f);

    EXPECT_EQ (VortisaneAudioProcessor::nearestZeroCrossing (x, 5000, 0, 9998), 4997);
    EXPECT_EQ (VortisaneAudioProcessor::nearestZeroCrossing (x, 5001, 0, 9998), 5003);
    EXPECT_EQ (VortisaneAudioProcessor::nearestZeroCrossing (x, 7045, 0, 9998), 5003);               // 2042 away, 4997 is 2048 away
    EXPECT_EQ (VortisaneAudioProcessor::nearestZeroCrossing (x, 5003 + 2048, 0, 9998), 5003);        // exactly 2048 away
    EXPECT_EQ (VortisaneAudioProcessor::nearestZeroCrossing (x, 5003 + 2049, 0, 9998), 5003 + 2049); // out of reach
    EXPECT_EQ (VortisaneAudioProcessor::nearestZeroCrossing (x, 20000, 0, 9998), 9998);              // clamped, none near
    EXPECT_EQ (VortisaneAudioProcessor::nearestZeroCrossing (x, 5000, 4998, 9998), 5003);            // below low is not searched
}

TEST (SourceRange, SnappingMovesTheRangeToCrossingsAndNeverEndsAtTheLastFrame)
{
    Player player;
    const auto n = 48000;
    // A 100 Hz sine crosses zero every 240 frames (at multiples of 240).
    player.processor->publishLoadedSample (makeSample (
            n, 1, 48000.0,
            [] (int, int i) { return (float) std::sin (2.0 * juce::MathConstants<double>::pi * 100.0 * (i + 0.5) / 48000.0); }));

    juce::String error;
    ASSERT_TRUE (player.processor->setSourceRange (0.1003, 0.7, true, true, error));
    auto range = player.processor->getSourceRange();
    EXPECT_EQ (range.startSample, 4800); // 4814 rounds to the crossing at 4800
    EXPECT_EQ (range.endSample, 33600);
    EXPECT_TRUE (range.snap);

    ASSERT_TRUE (player.processor->setSourceRange (0.0, 1.0, true, true, error));
    EXPECT_LT (player.processor->getSourceRange().end, 1.0);

    // Without a sign change nearby, rounding decides.
    player.processor->publishLoadedSample (makeConstantSample (1000, 0.5f));
    ASSERT_TRUE (player.processor->setSourceRange (0.2504, 1.0, true, true, error));
    range = player.processor->getSourceRange();
    EXPECT_EQ (range.start, 0.25);
    EXPECT_EQ (range.end, 0.999);
}

TEST (SourceRange, AChangedRangeMovesAPositionOutsideItToItsStart)
{
    Player player;
    player.processor->publishLoadedSample (makeConstantSample (48000, 0.5f));
    juce::String error;

    const auto count = player.access.seekCount();
    ASSERT_TRUE (player.processor->setSourceRange (0.0, 0.5, true, false, error)); // position 0 is inside
    EXPECT_EQ (player.access.seekCount(), count);

    ASSERT_TRUE (player.processor->setSourceRange (0.3, 0.5, true, false, error));
    EXPECT_EQ (player.access.seekCount(), count + 1);
    EXPECT_EQ (player.access.seekTarget(), 0.3);

    player.processor->resetSourceRange();
    const auto range = player.processor->getSourceRange();
    EXPECT_EQ (range.start, 0.0);
    EXPECT_EQ (range.end, 1.0);
    EXPECT_TRUE (range.loop);
    EXPECT_FALSE (range.snap);
}
