/*
 * Works on copies of the state: each tick is counted as late or on time, the streaks move the tier
 * in AUTO, and withTierRates then derives the rates, so a tier change has to pass through it.
 */
#include "editor/pacing/VisualQuality.h"

#include <algorithm>

VisualQualityState withTierRates (VisualQualityState state) noexcept
{
    switch (state.tier)
    {
        case 0:
            state.framesPerSecond = 60;
            state.frameStep = 1;
            break;
        case 1:
            state.framesPerSecond = 40;
            state.frameStep = 2;
            break;
        default:
            state.framesPerSecond = 24;
            state.frameStep = 4;
            break;
    }

    return state;
}

VisualQualityState advanceVisualQuality (VisualQualityState s, double lastTickMilliseconds, double nowMilliseconds,
                                         int currentTimerHz) noexcept
{
    if (lastTickMilliseconds <= 0.0 || currentTimerHz <= 0)
        return s;

    const auto expected = 1000.0 / static_cast<double> (currentTimerHz);
    ++s.frames;

    // At 60 Hz a period is 16.67 ms, so a tick is late after more than about 18.67 ms.
    if (nowMilliseconds - lastTickMilliseconds > expected * lateTickFactor)
    {
        ++s.lateFrames;
        ++s.lateStreak;
        s.onTimeStreak = 0;
    }
    else
    {
        s.lateStreak = 0;
        ++s.onTimeStreak;
    }

    // A manual mode still counts frames and streaks but leaves the tier alone.
    if (s.mode != 0)
        return s;

    // Three late ticks in a row are needed to step down and 180 on-time ones to step up, so a single
    // stall never changes the rate and the rate does not oscillate.
    if (s.lateStreak >= lateTicksPerStepDown)
    {
        s.tier = s.tier == 0 ? 1 : 2;
        s.lateStreak = 0;
        return withTierRates (s);
    }

    if (s.onTimeStreak >= onTimeTicksPerStepUp)
    {
        s.onTimeStreak = 0;
        // Goes up one tier at a time, 2 to 1 to 0, and stays at 0.
        s.tier = std::max (0, std::min (s.tier, 2) - 1);
        return withTierRates (s);
    }

    return s;
}

VisualQualityState chooseVisualQuality (VisualQualityState s, int selectedId) noexcept
{
    // Id 3 gives mode 2 and tier 1, which is 40 frames per second.
    const auto m = selectedId - 1;

    if (m < 0)
    {
        s.mode = 0;
    }
    else
    {
        s.mode = std::min (m, 3);

        if (s.mode > 0)
            s.tier = s.mode - 1;
    }

    s.onTimeStreak = 0;
    s.lateStreak = 0;
    return withTierRates (s);
}
