#include "tests/support/SyntheticSamples.h"

#include "processor/source/SourceRange.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace vortisane::testing;

TEST (SourceRange, ARangeIsStoredOnlyWhenTheRuleAcceptsItAndThenSignalsTheChange)
{
    SamplePublication samples;
    SourceRange sourceRange (samples);
    int changes = 0;
    sourceRange.setChangeCallback ([&] { ++changes; });

    juce::String error = "stale";
    ASSERT_TRUE (sourceRange.set (0.2, 0.4, false, false, error));
    EXPECT_TRUE (error.isEmpty());
    EXPECT_EQ (changes, 1);

    EXPECT_FALSE (sourceRange.set (0.6, 0.5, true, true, error));
    EXPECT_EQ (error, "The source range must be ordered, finite, and contain at least one millionth of the source.");
    EXPECT_FALSE (sourceRange.set (0.0, std::numeric_limits<double>::infinity(), true, true, error));
    EXPECT_EQ (changes, 1);
    EXPECT_EQ (sourceRange.getStart(), 0.2);
    EXPECT_EQ (sourceRange.getEnd(), 0.4);
    EXPECT_FALSE (sourceRange.getLoop());

    // Without a source the range has no frames and selects no seconds.
    const auto state = sourceRange.getState (0.5);
    EXPECT_EQ (state.startSample, 0);
    EXPECT_EQ (state.endSample, 0);
    EXPECT_EQ (state.playbackPosition, 0.5);
    EXPECT_FALSE (sourceRange.getSelectedSeconds().has_value());

    samples.publish (makeConstantSample (48000, 0.5f));
    EXPECT_DOUBLE_EQ (sourceRange.getSelectedSeconds().value(), 0.2);

    // A reset restores the whole source, looped, and is not a change of its own.
    sourceRange.reset();
    EXPECT_EQ (sourceRange.getStart(), 0.0);
    EXPECT_EQ (sourceRange.getEnd(), 1.0);
    EXPECT_TRUE (sourceRange.getLoop());
    EXPECT_FALSE (sourceRange.getSnap());
    EXPECT_EQ (changes, 1);
}

TEST (SourceRange, ZeroCrossingsAreFoundNearestFirstWithinTwoThousandFrames)
{
    // Positive everywhere except frames 4997..5002: crossings at 4997 and 5003, three frames either
    // side of 5000.
    juce::AudioBuffer<float> x (1, 10000);

    for (int i = 0; i < 10000; ++i)
        x.setSample (0, i, i >= 4997 && i <= 5002 ? -0.5f : 0.5f);

    EXPECT_EQ (SourceRange::nearestZeroCrossing (x, 5000, 0, 9998), 4997);
    EXPECT_EQ (SourceRange::nearestZeroCrossing (x, 5001, 0, 9998), 5003);
    EXPECT_EQ (SourceRange::nearestZeroCrossing (x, 7045, 0, 9998), 5003);               // 2042 away, 4997 is 2048 away
    EXPECT_EQ (SourceRange::nearestZeroCrossing (x, 5003 + 2048, 0, 9998), 5003);        // exactly 2048 away
    EXPECT_EQ (SourceRange::nearestZeroCrossing (x, 5003 + 2049, 0, 9998), 5003 + 2049); // out of reach
    EXPECT_EQ (SourceRange::nearestZeroCrossing (x, 20000, 0, 9998), 9998);              // clamped, none near
    EXPECT_EQ (SourceRange::nearestZeroCrossing (x, 5000, 4998, 9998), 5003);            // below low is not searched
}

TEST (SourceRange, SnappingMovesTheRangeToCrossingsAndNeverEndsAtTheLastFrame)
{
    SamplePublication samples;
    SourceRange sourceRange (samples);
    const auto n = 48000;
    // A 100 Hz sine crosses zero every 240 frames (at multiples of 240).
    samples.publish (makeSample (n, 1, 48000.0,
                                 [] (int, int i)
                                 { return (float) std::sin (2.0 * juce::MathConstants<double>::pi * 100.0 * (i + 0.5) / 48000.0); }));

    juce::String error;
    ASSERT_TRUE (sourceRange.set (0.1003, 0.7, true, true, error));
    auto range = sourceRange.getState (0.0);
    EXPECT_EQ (range.startSample, 4800); // 4814 rounds to the crossing at 4800
    EXPECT_EQ (range.endSample, 33600);
    EXPECT_TRUE (range.snap);

    ASSERT_TRUE (sourceRange.set (0.0, 1.0, true, true, error));
    EXPECT_LT (sourceRange.getState (0.0).end, 1.0);

    // Without a sign change nearby, rounding decides.
    samples.publish (makeConstantSample (1000, 0.5f));
    ASSERT_TRUE (sourceRange.set (0.2504, 1.0, true, true, error));
    range = sourceRange.getState (0.0);
    EXPECT_EQ (range.start, 0.25);
    EXPECT_EQ (range.end, 0.999);
}
