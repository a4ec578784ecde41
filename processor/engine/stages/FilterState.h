#pragma once

#include <cmath>
#include <cstddef>

namespace vortisane::engine
{
// The recursion state of a filter of both channel slots, with `order` values per slot.
template <std::size_t order>
struct FilterState
{
    float state[order][2] {};

    void reset() noexcept { *this = FilterState {}; }

    void restartIfNotFinite() noexcept
    {
        for (auto& values : state)
            for (const float v : values)
                if (! std::isfinite (v))
                {
                    reset();
                    return;
                }
    }
};
} // namespace vortisane::engine
