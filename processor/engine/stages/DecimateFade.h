#pragma once

namespace vortisane::engine
{
// The bit-crush's sample-rate reduction: the factor in use, the one it crossfades to and the one
// asked for, and the crossfade's length (set for the rate) and remaining samples.
struct DecimateFade
{
    int reduceCurrent = 1, reduceNext = 1, reduceTarget = 1;
    int fadeLength = 1;
    int fadeCountdown = 0;

    void reset() noexcept
    {
        reduceCurrent = reduceNext = reduceTarget = 1;
        fadeCountdown = 0;
    }
};
} // namespace vortisane::engine
