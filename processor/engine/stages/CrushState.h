#pragma once

#include <cmath>

namespace vortisane::engine
{
// The bit-crush decimators of both channel slots: the hold in use and, while the rate crossfades,
// the incoming one.
struct CrushState
{
    int holdCountdown[2] {}, holdCountdownNext[2] {};
    float heldSample[2] {}, heldSampleNext[2] {};

    void reset() noexcept { *this = CrushState {}; }

    void restartIfNotFinite() noexcept
    {
        for (int c = 0; c < 2; ++c)
            if (! (std::isfinite (heldSample[c]) && std::isfinite (heldSampleNext[c])))
                heldSample[c] = heldSampleNext[c] = 0.0f;
    }
};
} // namespace vortisane::engine
