#pragma once

#include "processor/engine/kernel/KernelRows.h"

#include <cstdint>

// Row operations of the engine outside the maths flavours, on the baseline instruction set (see
// KernelRows.h for what the rows must hold), and the pair of channel slots the filter recursions run
// in. Each gives exactly the result of the plain loop over the row.
namespace vortisane::engine
{
using BaselineRows = KernelRows<baselineInstructionSet>;

inline float largestOf (float largest, const float* v, int n) noexcept
{
    return BaselineRows::largestOf (largest, v, n);
}

inline float smallestOf (float smallest, const float* v, int n) noexcept
{
    return BaselineRows::smallestOf (smallest, v, n);
}

inline void quantiseRow (const float* levels, const float* x, float* out, int count) noexcept
{
    BaselineRows::quantiseRow (levels, x, out, count);
}

inline void crossfadeWhere (const bool* flags, float* value, const float* other, const float* amount, int count) noexcept
{
    BaselineRows::crossfadeWhere (flags, value, other, amount, count);
}

inline void selectBelowHalf (const float* choice, const float* ifBelow, const float* otherwise, float* out, int count) noexcept
{
    BaselineRows::selectBelowHalf (choice, ifBelow, otherwise, out, count);
}

//==================================================================================================
// The two channel slots' values of one sample side by side, so that the recursions of the two
// channels' filters run in one register; each lane does exactly the arithmetic of its channel. Rows
// of pairs hold the two channels' values of each sample one after the other. Written once over a
// lane type (one that offers loadTwo and storeTwo): the slots take its first two lanes and the
// others carry zeros along.
template <typename Floats>
struct ChannelPairOf
{
    static_assert (Floats::size >= 2);

    typename Floats::Vector lanes;

    static ChannelPairOf load (const float* pair) noexcept { return { Floats::loadTwo (pair) }; }
    static ChannelPairOf of (float first, float second) noexcept
    {
        const float pair[2] { first, second };
        return load (pair);
    }
    static ChannelPairOf both (float value) noexcept { return { Floats::broadcast (value) }; }

    void store (float* pair) const noexcept { Floats::storeTwo (pair, lanes); }
    float first() const noexcept
    {
        float pair[2];
        store (pair);
        return pair[0];
    }
    float second() const noexcept
    {
        float pair[2];
        store (pair);
        return pair[1];
    }

    friend ChannelPairOf operator+ (ChannelPairOf a, ChannelPairOf b) noexcept { return { Floats::add (a.lanes, b.lanes) }; }
    friend ChannelPairOf operator- (ChannelPairOf a, ChannelPairOf b) noexcept { return { Floats::sub (a.lanes, b.lanes) }; }
    friend ChannelPairOf operator* (ChannelPairOf a, ChannelPairOf b) noexcept { return { Floats::mul (a.lanes, b.lanes) }; }
};

using ChannelPair = ChannelPairOf<BaselineRows::FloatLanes>;

// Interleaves two rows into a row of pairs, and back.
inline void interleaveRows (const float* first, const float* second, float* pairs, int count) noexcept
{
    for (int n = 0; n < count; ++n)
    {
        pairs[2 * n] = first[n];
        pairs[2 * n + 1] = second[n];
    }
}

inline void separateRows (const float* pairs, float* first, float* second, int count) noexcept
{
    for (int n = 0; n < count; ++n)
    {
        first[n] = pairs[2 * n];
        second[n] = pairs[2 * n + 1];
    }
}
} // namespace vortisane::engine
