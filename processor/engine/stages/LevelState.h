#pragma once

#include <algorithm>
#include <cmath>

namespace vortisane::engine
{
// A short burst far louder than the samples around it and than what a power detector has settled
// on (a click, a few broken samples, a filter upstream blowing up for a moment) would otherwise lift
// the detector for seconds, and the gain it steers with it. Such a burst is heard once, but on the
// first sample after it its excess is taken back out of the detector: each of its samples counts as
// at most burstRatio times the louder of the samples on either side and the detector's level before
// it, and never less than burstFloor (a full-scale sample always counts whole). Anything longer than
// longestBurst samples, and any sample within full scale, counts as it is.
struct ShortBurstGuard
{
    static constexpr float burstRatio = 1000.0f;
    static constexpr float burstFloor = 1.0f;
    static constexpr int longestBurst = 8;

    float previousPower = 0.0f;  // the power of the sample before, as it came
    float powerBefore = 0.0f;    // while a burst is pending: the power of the sample before it
    float detectorBefore = 0.0f; // while a burst is pending: the detector before it
    float quietestInBurst = 0.0f;
    int pending = 0; // samples of a burst taken in and not judged yet

    // Called with each sample's power before the detector takes it in: detector holds the level
    // after the previous sample and is taken again from before the burst when one has just ended.
    void takeBackShortBurst (float power, float& detector, float coefficient) noexcept
    {
        if (pending == 0)
        {
            // Only a sample above the floor can start a burst; asking that first keeps the common
            // case to one comparison.
            if (power > burstFloor && power > std::max (burstFloor, burstRatio * std::max (previousPower, detector))) [[unlikely]]
            {
                pending = 1;
                powerBefore = previousPower;
                detectorBefore = detector;
                quietestInBurst = power;
            }

            previousPower = power;
            return;
        }

        takeBurstOn (power, detector, coefficient);
    }

private:
    void takeBurstOn (float power, float& detector, float coefficient) noexcept
    {
        const float louderBefore = std::max (powerBefore, detectorBefore);
        previousPower = power;

        if (power > std::max (burstFloor, burstRatio * louderBefore))
        {
            // Still loud: the burst goes on, or is too long to be one and counts as it came.
            quietestInBurst = std::min (quietestInBurst, power);
            pending = pending < longestBurst ? pending + 1 : 0;
            return;
        }

        const float bound = std::max (burstFloor, burstRatio * std::max (louderBefore, power));

        // Taken again from the level before, as the detector would have taken the bound; subtracting
        // the excess would leave the rounding error of a huge sum behind.
        if (quietestInBurst > bound)
        {
            detector = detectorBefore;

            for (int i = 0; i < pending; ++i)
                detector += (bound - detector) * coefficient;
        }

        pending = 0;
    }
};

// The level stage's detectors of the reference and output power and the gain it steers.
struct LevelState
{
    float inputPower = 0.0f, outputPower = 0.0f;
    float autoGain = 1.0f;
    ShortBurstGuard inputGuard, outputGuard;

    void reset() noexcept { *this = LevelState {}; }

    void restartIfNotFinite() noexcept
    {
        if (! (std::isfinite (inputPower) && std::isfinite (outputPower) && std::isfinite (autoGain)
               && std::isfinite (inputGuard.previousPower) && std::isfinite (outputGuard.previousPower)))
            reset();
    }
};
} // namespace vortisane::engine
