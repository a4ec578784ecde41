#pragma once

#include "processor/engine/EngineLimits.h"
#include "processor/engine/stages/LineTap.h"

#include <array>
#include <cmath>

namespace vortisane::engine
{
// The lines of a stage built around a line per channel slot (resonator, dimension, fracture, echo).
struct LineStageState
{
    std::array<LineTap, 2> lines;

    // Sized for `seconds` of audio at the rate, plus a few samples for the interpolation.
    void prepare (double seconds, double sampleRate)
    {
        for (auto& line : lines)
            line.prepare (4 + static_cast<int> (std::trunc (seconds * sampleRate)));
    }

    void reset() noexcept
    {
        for (auto& line : lines)
            line.reset();
    }

    // The lines are looked at through the values the run read from them (or wrote, for the
    // fracture): finite input and parameters keep them finite, this catches whatever else might not.
    void clearIfNotFinite (const float (&values)[2][runLength], int count) noexcept
    {
        if (allFinite (values[0], count) && allFinite (values[1], count))
            return;

        for (auto& line : lines)
            line.clear();
    }
};
} // namespace vortisane::engine
