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
// of pairs hold the two channels' values of each sample one after the other.
struct ChannelPair
{
#if VORTISANE_KERNEL_X86
    __m128 lanes;

    static ChannelPair load (const float* pair) noexcept
    {
        // Through __m64, which may stand for any type, so the floats are not read as a double.
        return { _mm_loadl_pi (_mm_setzero_ps(), reinterpret_cast<const __m64*> (pair)) };
    }

    static ChannelPair of (float first, float second) noexcept
    {
        return { _mm_setr_ps (first, second, 0.0f, 0.0f) };
    }
    static ChannelPair both (float value) noexcept
    {
        return { _mm_set1_ps (value) };
    }

    void store (float* pair) const noexcept
    {
        _mm_storel_pi (reinterpret_cast<__m64*> (pair), lanes);
    }
    float first() const noexcept
    {
        return _mm_cvtss_f32 (lanes);
    }
    float second() const noexcept
    {
        return _mm_cvtss_f32 (_mm_shuffle_ps (lanes, lanes, _MM_SHUFFLE (1, 1, 1, 1)));
    }

    friend ChannelPair operator+ (ChannelPair a, ChannelPair b) noexcept
    {
        return { _mm_add_ps (a.lanes, b.lanes) };
    }
    friend ChannelPair operator- (ChannelPair a, ChannelPair b) noexcept
    {
        return { _mm_sub_ps (a.lanes, b.lanes) };
    }
    friend ChannelPair operator* (ChannelPair a, ChannelPair b) noexcept
    {
        return { _mm_mul_ps (a.lanes, b.lanes) };
    }
#else
    float lanes[2];

    static ChannelPair load (const float* pair) noexcept
    {
        return { { pair[0], pair[1] } };
    }
    static ChannelPair of (float first, float second) noexcept
    {
        return { { first, second } };
    }
    static ChannelPair both (float value) noexcept
    {
        return { { value, value } };
    }

    void store (float* pair) const noexcept
    {
        pair[0] = lanes[0];
        pair[1] = lanes[1];
    }

    float first() const noexcept
    {
        return lanes[0];
    }
    float second() const noexcept
    {
        return lanes[1];
    }

    friend ChannelPair operator+ (ChannelPair a, ChannelPair b) noexcept
    {
        return { { a.lanes[0] + b.lanes[0], a.lanes[1] + b.lanes[1] } };
    }

    friend ChannelPair operator- (ChannelPair a, ChannelPair b) noexcept
    {
        return { { a.lanes[0] - b.lanes[0], a.lanes[1] - b.lanes[1] } };
    }

    friend ChannelPair operator* (ChannelPair a, ChannelPair b) noexcept
    {
        return { { a.lanes[0] * b.lanes[0], a.lanes[1] * b.lanes[1] } };
    }
#endif
};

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
