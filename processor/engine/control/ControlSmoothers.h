/*
 * Keeps one ControlSmoother per Smoothed value in a fixed array, with the enumerator itself as the
 * index. The constructor settles each entry's ramp kind through rampOf, reset gives them all one
 * ramp length, and callers then set targets and draw samples through operator[]. Until reset has
 * been given a positive length, a new target takes effect at once, with no glide.
 */
#pragma once

#include "processor/engine/control/ControlSmoother.h"

#include <array>
#include <cstddef>

namespace vortisane::engine
{
// Every smoothed control value of the engine, by name; the one list of them.
enum class Smoothed
{
    inputGain,
    outputGain,
    mix,
    delayMix,
    resonance,
    ring,
    dimension,
    fold,
    spark,
    drive,
    crush,
    ringFreq,
    resFreq,
    resDecay,
    glitch,
    reverse,
    feedback,
    tone,
    spectralWave,
    spectralRate,
    chaos,
    quality,
    resultGain,
    // Stays last: its value is the number of names above it and so the array's size.
    count
};

// The smoothers of all control values, one per Smoothed; frequencies glide in equal ratios.
class ControlSmoothers
{
public:
    static constexpr auto count = static_cast<size_t> (Smoothed::count);

    ControlSmoothers() noexcept
    {
        for (size_t i = 0; i < count; ++i)
            smoothers[i] = ControlSmoother (rampOf (static_cast<Smoothed> (i)));
    }

    ControlSmoother& operator[] (Smoothed which) noexcept { return smoothers[static_cast<size_t> (which)]; }

    void reset (int numSteps) noexcept
    {
        for (auto& smoother : smoothers)
            smoother.reset (numSteps);
    }

    bool anyRamping() const noexcept
    {
        bool ramping = false;

        for (const auto& smoother : smoothers)
            ramping = ramping || smoother.isSmoothing();

        return ramping;
    }

    static constexpr ControlSmoother::Ramp rampOf (Smoothed which) noexcept
    {
        // An equal-ratio ramp takes logarithms of its current and target values, so these four
        // need targets other than zero.
        const bool frequency = which == Smoothed::ringFreq || which == Smoothed::resFreq || which == Smoothed::tone
                || which == Smoothed::spectralRate;
        return frequency ? ControlSmoother::Ramp::multiplicative : ControlSmoother::Ramp::linear;
    }

private:
    std::array<ControlSmoother, count> smoothers;
};
} // namespace vortisane::engine
