#include "editor/advisor/AppliedAdvisorAdvice.h"
#include "editor/pacing/VisualQuality.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
struct Run
{
    VisualQualityState state;
    std::vector<int> timerHzSeen; // the rate the timer ran at for each tick
};

VisualQualityState atTier (int tier, int mode = 0)
{
    VisualQualityState s;
    s.mode = mode;
    s.tier = tier;
    return withTierRates (s);
}

// Ticks arrive after the given intervals in milliseconds; like the editor, the timer runs at the rate
// the previous tick chose.
Run runTicks (VisualQualityState s, const std::vector<double>& intervals)
{
    Run run;
    double last = 5000.0;
    auto hz = s.framesPerSecond;

    for (const auto interval : intervals)
    {
        run.timerHzSeen.push_back (hz);
        s = advanceVisualQuality (s, last, last + interval, hz);
        last += interval;
        hz = s.framesPerSecond;
    }

    run.state = s;
    return run;
}

std::vector<double> repeat (double interval, int n)
{
    return std::vector<double> ((size_t) n, interval);
}

std::vector<double> concat (std::initializer_list<std::vector<double>> parts)
{
    std::vector<double> all;

    for (const auto& p : parts)
        all.insert (all.end(), p.begin(), p.end());

    return all;
}

constexpr double at60 = 1000.0 / 60.0, at40 = 1000.0 / 40.0, at24 = 1000.0 / 24.0;
} // namespace

TEST (VisualQuality, PacingStepsDownPerThreeLateTicksAndUpPerHundredEightyOnTime)
{
    struct Case
    {
        const char* name;
        VisualQualityState start;
        std::vector<double> intervals;
        int tier, fps, step;
        int64_t lateFrames;
    };

    const Case cases[] = {
        { "two late ticks change nothing", atTier (0), repeat (20.0, 2), 0, 60, 1, 2 },
        { "three late ticks: medium", atTier (0), repeat (20.0, 3), 1, 40, 2, 3 },
        { "three more: low", atTier (0), concat ({ repeat (20.0, 3), repeat (30.0, 3) }), 2, 24, 4, 6 },
        { "further late ticks stay low", atTier (0), concat ({ repeat (20.0, 3), repeat (50.0, 9) }), 2, 24, 4, 12 },
        { "late, on time, late: no streak", atTier (0), { 20.0, 20.0, at60, 20.0, 20.0 }, 0, 60, 1, 4 },
        { "179 on-time ticks at low stay low", atTier (2), repeat (at24, 179), 2, 24, 4, 0 },
        { "180 on-time ticks at low: medium", atTier (2), repeat (at24, 180), 1, 40, 2, 0 },
        { "180 more: high", atTier (2), concat ({ repeat (at24, 180), repeat (at40, 180) }), 0, 60, 1, 0 },
        { "a late tick restarts the on-time count", atTier (2), concat ({ repeat (at24, 100), { 50.0 }, repeat (at24, 100) }), 2, 24, 4,
          1 },
        { "just over 1.12 periods is late", atTier (0), repeat (at60 * lateTickFactor + 1.0e-6, 3), 1, 40, 2, 3 },
        { "a manual choice counts but never moves the tier", atTier (2, 3), repeat (at24, 400), 2, 24, 4, 0 },
        { "a manual high choice survives late ticks", atTier (0, 1), repeat (80.0, 10), 0, 60, 1, 10 },
        { "the tick after a hidden spell counts as one late tick", atTier (0), { at60, at60, 4000.0, at60 }, 0, 60, 1, 1 },
    };

    for (const auto& c : cases)
    {
        const auto run = runTicks (c.start, c.intervals);
        EXPECT_EQ (run.state.tier, c.tier) << c.name;
        EXPECT_EQ (run.state.framesPerSecond, c.fps) << c.name;
        EXPECT_EQ (run.state.frameStep, c.step) << c.name;
        EXPECT_EQ (run.state.lateFrames, c.lateFrames) << c.name;
        EXPECT_EQ (run.state.frames, (int64_t) c.intervals.size()) << c.name;
    }
}

TEST (VisualQuality, FirstTickMeasuresNothingAndTheTimerFollowsTheTierAtTheEndOfTheTick)
{
    const auto first = advanceVisualQuality ({}, 0.0, 1234.0, 60);
    EXPECT_EQ (first.frames, 0);
    EXPECT_EQ (first.lateFrames, 0);

    // An interval of exactly 1.12 periods (2x - x is exact in floating point) is on time.
    for (const auto hz : { 60, 40, 24 })
    {
        const auto limit = 1000.0 / hz * lateTickFactor;
        EXPECT_EQ (advanceVisualQuality (withTierRates ({}), limit, 2.0 * limit, hz).lateFrames, 0) << hz;
        EXPECT_EQ (advanceVisualQuality (withTierRates ({}), limit, 2.0 * limit + 1.0e-6, hz).lateFrames, 1) << hz;
    }

    // The tick that steps down was measured at 60 Hz; the next one is measured against 40 Hz, so 30 ms
    // is late there while 27 ms is not.
    const auto run = runTicks (atTier (0), { 20.0, 20.0, 20.0, 27.0, 30.0 });
    EXPECT_EQ (run.timerHzSeen, (std::vector<int> { 60, 60, 60, 40, 40 }));
    EXPECT_EQ (run.state.lateFrames, 4);
    EXPECT_EQ (run.state.lateStreak, 1);
}

TEST (VisualQuality, ManualChoiceSetsModeAndTierResetsStreaksAndKeepsCounters)
{
    VisualQualityState paced = atTier (2);
    paced.frames = 500;
    paced.lateFrames = 37;
    paced.onTimeStreak = 90;
    paced.lateStreak = 2;

    struct Case
    {
        int selectedId;
        int mode, tier, fps, step;
    };

    const Case cases[] = {
        { 0, 0, 2, 24, 4 }, // no selection: AUTO keeps the paced tier
        { 1, 0, 2, 24, 4 }, { 2, 1, 0, 60, 1 }, { 3, 2, 1, 40, 2 }, { 4, 3, 2, 24, 4 }, { 7, 3, 2, 24, 4 }, // out of range counts as LOW
    };

    for (const auto& c : cases)
    {
        const auto s = chooseVisualQuality (paced, c.selectedId);
        EXPECT_EQ (s.mode, c.mode) << c.selectedId;
        EXPECT_EQ (s.tier, c.tier) << c.selectedId;
        EXPECT_EQ (s.framesPerSecond, c.fps) << c.selectedId;
        EXPECT_EQ (s.frameStep, c.step) << c.selectedId;
        EXPECT_EQ (s.onTimeStreak, 0) << c.selectedId;
        EXPECT_EQ (s.lateStreak, 0) << c.selectedId;
        EXPECT_EQ (s.frames, 500) << c.selectedId;
        EXPECT_EQ (s.lateFrames, 37) << c.selectedId;
    }

    // AUTO after MED holds 40 until the pacing moves it; 179 on-time ticks do not.
    const auto autoAfterMed = chooseVisualQuality (chooseVisualQuality ({}, 3), 1);
    EXPECT_EQ (runTicks (autoAfterMed, repeat (at40, 179)).state.framesPerSecond, 40);
    EXPECT_EQ (runTicks (autoAfterMed, repeat (at40, 180)).state.framesPerSecond, 60);
}

TEST (AppliedAdvisorAdvice, TierToRestoreTakesBackOnlyAnUnchangedAdvisedChoice)
{
    struct Case
    {
        bool applied;
        int previous, advised, current, expected;
    };

    const Case cases[] = {
        { true, 3, 0, 0, 3 }, // LOW was advised to AUTO and AUTO is still chosen: back to LOW
        { true, 3, 0, 2, 2 }, // the user chose MED since: MED stays
        { true, 2, 0, 0, 2 },
        { false, 3, 0, 0, 0 }, // nothing applied: nothing to take back
    };

    for (const auto& c : cases)
    {
        AppliedAdvisorAdvice advice;
        advice.applied = c.applied;
        advice.previousVisualTier = c.previous;
        advice.advisedVisualTier = c.advised;
        EXPECT_EQ (advice.tierToRestore (c.current), c.expected) << c.applied << c.previous << c.advised << c.current;
    }
}
