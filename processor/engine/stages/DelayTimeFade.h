#pragma once

namespace vortisane::engine
{
// The echo time in milliseconds: the one in use, the one the taps crossfade to and the one asked for,
// and the crossfade's length (set for the rate) and remaining samples.
struct DelayTimeFade
{
    static constexpr float initialTime = 180.0f;

    float current = initialTime, next = initialTime, target = initialTime;
    int fadeLength = 1;
    int fadeCountdown = 0;

    void reset() noexcept
    {
        current = next = target = initialTime;
        fadeCountdown = 0;
    }
};
} // namespace vortisane::engine
