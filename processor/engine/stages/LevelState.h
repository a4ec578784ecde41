#pragma once

#include <cmath>

namespace vortisane::engine
{
// The level stage's detectors of the reference and output power and the gain it steers.
struct LevelState
{
    float inputPower = 0.0f, outputPower = 0.0f;
    float autoGain = 1.0f;

    void reset() noexcept { *this = LevelState {}; }

    void restartIfNotFinite() noexcept
    {
        if (! (std::isfinite (inputPower) && std::isfinite (outputPower) && std::isfinite (autoGain)))
            reset();
    }
};
} // namespace vortisane::engine
