/*
 * Checks how HostTransportTracker turns successive host positions into reset decisions and limits
 * the tempo, and how OutputMeters hands out block levels and engine activity. Each test builds its
 * own object, so nothing carries over between tests. Within a test the order of calls matters,
 * because a decision or reading depends on what was passed in before.
 */
#include "processor/audio/HostTransportTracker.h"
#include "processor/audio/OutputMeters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>

namespace
{
juce::Optional<juce::AudioPlayHead::PositionInfo> playingAt (int64_t time, bool playing = true)
{
    juce::AudioPlayHead::PositionInfo info;
    info.setIsPlaying (playing);
    info.setTimeInSamples (time);
    return info;
}
} // namespace

TEST (HostTransportTracker, ResetsOnStartAndJumpButNotOnAContinuousRun)
{
    HostTransportTracker tracker;
    EXPECT_TRUE (tracker.decide (playingAt (0), 512, false));    // playback starts
    // Continuous means the previous time plus the previous block length: 0 + 512 = 512.
    EXPECT_FALSE (tracker.decide (playingAt (512), 512, false)); // continues
    EXPECT_TRUE (tracker.decide (playingAt (9000), 512, false)); // jumps
    EXPECT_FALSE (tracker.decide (playingAt (9512), 512, true)); // offline switch alone
    tracker.requestReset();
    EXPECT_FALSE (tracker.decide (playingAt (10024), 512, false)); // a reset that only joins the switch back
    // The offline flag now stays false and 10024 + 512 = 10536 is continuous, so the reset below
    // can only come from a request.
    tracker.requestReset();
    EXPECT_TRUE (tracker.decide (playingAt (10536), 512, false));
}

TEST (HostTransportTracker, TempoIsClampedAndNonFiniteFallsBack)
{
    HostTransportTracker tracker;
    EXPECT_DOUBLE_EQ (tracker.publishTempo (10.0), HostTransportTracker::lowestTempo);
    EXPECT_FALSE (tracker.isTempoValid());
    // NaN compares false against both limits, so clamping alone would let it through.
    EXPECT_DOUBLE_EQ (tracker.publishTempo (std::numeric_limits<double>::quiet_NaN()), HostTransportTracker::defaultTempo);
    EXPECT_DOUBLE_EQ (tracker.publishTempo (999.0), HostTransportTracker::highestTempo);
    EXPECT_DOUBLE_EQ (tracker.publishTempo (140.0), 140.0);
    EXPECT_TRUE (tracker.isTempoValid());
}

TEST (HostTransportTracker, KnowsTheThreadThatRunsTheCallback)
{
    HostTransportTracker tracker;
    EXPECT_FALSE (tracker.isAudioThread());

    std::thread audio ([&] { tracker.markAudioThread(); });
    // Joining first guarantees the other thread's mark is in place before this thread checks
    // itself.
    audio.join();
    EXPECT_FALSE (tracker.isAudioThread());

    tracker.markAudioThread();
    EXPECT_TRUE (tracker.isAudioThread());
}

TEST (OutputMeters, ReadChannelZeroAndZeroOnClearedBlocks)
{
    OutputMeters meters;
    juce::AudioBuffer<float> block (2, 4);
    // The buffer's constructor leaves its samples uninitialised; the sums below need the unset
    // ones to be zero.
    block.clear();
    block.setSample (0, 1, 0.1f);
    block.setSample (0, 2, -0.1f);
    block.setSample (1, 0, 0.9f); // channel 1 is not metered

    meters.publish (block);
    EXPECT_NEAR (meters.getRms(), std::sqrt (0.02 / 4.0), 1.0e-6);
    EXPECT_FLOAT_EQ (meters.getPeak(), 0.1f);
    // Neighbouring samples 0, 0.1, -0.1, 0 differ by 0.1, 0.2 and 0.1: a sum of 0.4 over three
    // steps, scaled by 4.
    EXPECT_NEAR (meters.getRoughness(), 4.0 * 0.4 / 3.0, 1.0e-6);

    block.clear();
    meters.publish (block);
    EXPECT_FLOAT_EQ (meters.getPeak(), 0.0f);
    EXPECT_FLOAT_EQ (meters.getRms(), 0.0f);
}

TEST (OutputMeters, ActivityRoundTripsFieldByField)
{
    OutputMeters meters;
    EngineActivity activity;
    // Every field gets a different value, so a mix-up between the fields read back would show.
    activity.spectralLevel = 0.1f;
    activity.resonatorLevel = 0.2f;
    activity.fractureFlash = 0.3f;
    activity.reverseActivity = 0.4f;
    activity.delayMotion = 0.5f;
    activity.dimensionMotion = 0.6f;
    activity.outputPeak = 0.7f;
    activity.sparkActivity = 0.8f;
    activity.instability = 0.9f;
    activity.autoLevelGain = 1.1f;
    activity.fractureCount = 12;

    meters.publishActivity (activity);
    const auto read = meters.getActivity();
    EXPECT_FLOAT_EQ (read.spectralLevel, 0.1f);
    EXPECT_FLOAT_EQ (read.dimensionMotion, 0.6f);
    EXPECT_FLOAT_EQ (read.autoLevelGain, 1.1f);
    EXPECT_EQ (read.fractureCount, 12u);

    meters.zero();
    EXPECT_FLOAT_EQ (meters.getActivity().outputPeak, 0.0f);
    // Zeroing drops the levels but keeps the running count.
    EXPECT_EQ (meters.getActivity().fractureCount, 12u);
}
