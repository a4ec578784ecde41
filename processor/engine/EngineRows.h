#pragma once

#include "processor/engine/EngineLimits.h"
#include "processor/engine/kernel/KernelRows.h"

#include <cmath>
#include <cstdint>
#include <cstring>

// Row operations of the engine outside the maths flavours (see KernelRows.h for what the rows must
// hold): the control's on the baseline instruction set, the motion meters' on the block's own; and
// the pair of channel slots the filter recursions run in. Each gives exactly the result of the
// plain loop over the row.
namespace vortisane::engine
{
using BaselineRows = KernelRows<baselineInstructionSet>;

inline float largestOf (float largest, const float* v, int n) noexcept
{
    return BaselineRows::largestOf (largest, v, n);
}

// The largest of `largest` and |sin (2 pi phase[n])| * scale[n] (each product rounded to a float),
// exactly as taking every value of the row would give it, for a row of at most runLength oscillator
// phases in [0, 1) that move forwards by far less than a quarter turn in all (Maths gives the sines
// and the rows). Within a quarter turn |sin| only rises or only falls, so where the scale is the same
// throughout and the row neither wraps nor crosses into another quarter, the largest value is at
// one of its ends and only those two sines are taken.
template <typename Maths>
float largestSineLevel (float largest, const double* phase, const float* scale, int count) noexcept
{
    if (count <= 0)
        return largest;

    const double first = phase[0], last = phase[count - 1];

    // To the last bit, so that a zero of the other sign counts as another scale; every value is
    // looked at, so that the compiler may take whole vectors of them at a time.
    uint32_t firstScale, differences = 0;
    std::memcpy (&firstScale, scale, sizeof (float));

    for (int n = 1; n < count; ++n)
    {
        uint32_t bits;
        std::memcpy (&bits, scale + n, sizeof (float));
        differences |= bits ^ firstScale;
    }

    const bool sameScale = differences == 0;

    if (sameScale && last >= first && std::floor (4.0 * first) == std::floor (4.0 * last))
    {
        alignas (64) double ends[16] { first, last }, sines[16];
        Maths::sinCyclesRow (ends, sines, 2);
        const float level[] { static_cast<float> (std::abs (sines[0]) * static_cast<double> (scale[0])),
                              static_cast<float> (std::abs (sines[1]) * static_cast<double> (scale[0])) };
        return Maths::Rows::largestOf (largest, level, 2);
    }

    alignas (64) double sines[runLength];
    alignas (64) float level[runLength];
    Maths::sinCyclesRow (phase, sines, count);

    for (int n = 0; n < count; ++n)
        level[n] = static_cast<float> (std::abs (sines[n]) * static_cast<double> (scale[n]));

    return Maths::Rows::largestOf (largest, level, count);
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
