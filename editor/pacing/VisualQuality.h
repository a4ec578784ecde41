#pragma once

#include <cstdint>

// The editor's adaptive visual quality: how fast its timer runs and how densely the activity monitor
// is drawn. Late timer ticks lower the tier, a long on-time run raises it again, and a manual choice
// freezes it. Plain values, read and written on the message thread only.
struct VisualQualityState
{
    int mode = 0; // 0 AUTO, 1 HIGH, 2 MED, 3 LOW
    int tier = 0; // 0 high, 1 medium, 2 low
    int64_t frames = 0;
    int64_t lateFrames = 0;
    int onTimeStreak = 0;
    int framesPerSecond = 60;
    int frameStep = 1;
    int lateStreak = 0;
};

// Ticks that arrive later than this many periods count as late.
inline constexpr double lateTickFactor = 1.12;
inline constexpr int lateTicksPerStepDown = 3;
inline constexpr int onTimeTicksPerStepUp = 180;

// The record with framesPerSecond and frameStep following its tier: 60/1, 40/2 or 24/4.
VisualQualityState withTierRates (VisualQualityState state) noexcept;

// One shown timer tick at nowMilliseconds; the previous shown tick was at lastTickMilliseconds (0 for
// none, which measures nothing) and the timer runs at currentTimerHz. The caller restarts its timer
// when the result's framesPerSecond differs from currentTimerHz.
VisualQualityState advanceVisualQuality (VisualQualityState state, double lastTickMilliseconds, double nowMilliseconds,
                                         int currentTimerHz) noexcept;

// A choice of the visual quality box: item id 1 AUTO, 2 HIGH, 3 MED, 4 LOW, 0 or less for no selection
// (AUTO). Ids above 4 count as LOW. AUTO keeps the tier the pacing last chose; both streaks restart and
// the frame counters are kept.
VisualQualityState chooseVisualQuality (VisualQualityState state, int selectedId) noexcept;
