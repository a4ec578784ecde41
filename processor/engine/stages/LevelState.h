#pragma once

#include <algorithm>
#include <cmath>

namespace vortisane::engine
{
// One sample far louder than both of its neighbours and than what a power detector has settled on
// (a click, a broken sample) would otherwise lift the detector for seconds, and the gain it steers
// with it. Such a sample is heard once, but one sample later its excess is taken back out of the
// detector: it counts as at most loneSampleRatio times the louder of its neighbours and the
// detector's level before it, and never less than loneSampleFloor (a full-scale sample always counts
// whole). Anything longer than one sample, and any sample within full scale, counts as it is.
struct LoneSampleGuard
{
    static constexpr float loneSampleRatio = 1000.0f;
    static constexpr float loneSampleFloor = 1.0f;

    float earlierPower = 0.0f;    // the power two samples back, as it was counted
    float previousPower = 0.0f;   // the power one sample back, as it came
    float detectorEarlier = 0.0f; // the detector two samples back

    // Called with each sample's power before the detector takes it in: detector holds the level
    // after the previous sample and is taken again with the bound when that sample was a lone one.
    void takeBackLoneSample (float power, float& detector, float coefficient) noexcept
    {
        const float bound = std::max (loneSampleFloor, loneSampleRatio * std::max (std::max (earlierPower, power), detectorEarlier));
        const float counted = std::min (previousPower, bound);

        // Taken again from the level before, as the detector would have taken the bound; subtracting
        // the excess would leave the rounding error of a huge sum behind.
        if (previousPower > bound)
            detector = detectorEarlier + (counted - detectorEarlier) * coefficient;

        earlierPower = counted;
        previousPower = power;
        detectorEarlier = detector;
    }
};

// The level stage's detectors of the reference and output power and the gain it steers.
struct LevelState
{
    float inputPower = 0.0f, outputPower = 0.0f;
    float autoGain = 1.0f;
    LoneSampleGuard inputGuard, outputGuard;

    void reset() noexcept { *this = LevelState {}; }

    void restartIfNotFinite() noexcept
    {
        if (! (std::isfinite (inputPower) && std::isfinite (outputPower) && std::isfinite (autoGain)
               && std::isfinite (inputGuard.previousPower) && std::isfinite (outputGuard.previousPower)))
            reset();
    }
};
} // namespace vortisane::engine
