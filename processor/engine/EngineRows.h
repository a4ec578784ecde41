#pragma once

#include "processor/engine/EngineMaths.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

// Row operations of the engine that the compiler does not vectorise by itself: choices between two
// values per sample (it may not compute the value of the branch not taken, as that could raise a
// floating-point flag) and the largest or smallest value of a row (which it would have to look for
// in the written order). With SSE2 they are written out four samples at a time; each lane does
// exactly the arithmetic of the plain loop, so both give the same result to the last bit. Rows must
// be 16-byte aligned and their storage must extend to the next multiple of four (the lanes beyond
// the count are computed from whatever the rows hold there, and ignored).
namespace vortisane::engine
{
// The largest and the smallest of a start value and a row of values, exactly as std::max and
// std::min give them taking one value at a time (a NaN value is passed over), provided that equal
// values beyond the start value are equal to the last bit, which holds as long as none is zero. The
// engine only looks for such values: meter readings (which start at zero and only grow) and line
// distances.
inline float largestOf (float largest, const float* v, int n) noexcept
{
    int i = 0;
#if VORTISANE_ENGINE_SSE2
    if (n >= 4)
    {
        __m128 lanes = _mm_set1_ps (largest);

        for (; i + 4 <= n; i += 4)
            lanes = _mm_max_ps (_mm_loadu_ps (v + i), lanes); // keeps the lane where the value is NaN

        alignas (16) float lane[4];
        _mm_store_ps (lane, lanes);

        for (const float l : lane)
            largest = std::max (largest, l);
    }
#endif
    for (; i < n; ++i)
        largest = std::max (largest, v[i]);

    return largest;
}

inline float smallestOf (float smallest, const float* v, int n) noexcept
{
    int i = 0;
#if VORTISANE_ENGINE_SSE2
    if (n >= 4)
    {
        __m128 lanes = _mm_set1_ps (smallest);

        for (; i + 4 <= n; i += 4)
            lanes = _mm_min_ps (_mm_loadu_ps (v + i), lanes);

        alignas (16) float lane[4];
        _mm_store_ps (lane, lanes);

        for (const float l : lane)
            smallest = std::min (smallest, l);
    }
#endif
    for (; i < n; ++i)
        smallest = std::min (smallest, v[i]);

    return smallest;
}

// std::round (levels * x) / levels for each sample.
inline void quantiseRow (const float* levels, const float* x, float* out, int count) noexcept
{
#if VORTISANE_ENGINE_SSE2
    // Below 2^23 the whole part of a magnitude and its remainder are exact; from there on every
    // float (and infinity and NaN) rounds to itself.
    const __m128 signMask = _mm_set1_ps (-0.0f);
    const __m128 limit = _mm_set1_ps (8388608.0f);
    const __m128 half = _mm_set1_ps (0.5f);
    const __m128 one = _mm_set1_ps (1.0f);

    for (int n = 0; n < count; n += 4)
    {
        const __m128 l = _mm_load_ps (levels + n);
        const __m128 v = _mm_mul_ps (l, _mm_load_ps (x + n));
        const __m128 magnitude = _mm_andnot_ps (signMask, v);
        const __m128 fractional = _mm_cmplt_ps (magnitude, limit);
        const __m128 whole = _mm_cvtepi32_ps (_mm_cvttps_epi32 (_mm_and_ps (fractional, magnitude)));
        const __m128 up = _mm_and_ps (_mm_cmpge_ps (_mm_sub_ps (magnitude, whole), half), one);
        const __m128 rounded = _mm_or_ps (_mm_add_ps (whole, up), _mm_and_ps (signMask, v));
        const __m128 result = _mm_or_ps (_mm_and_ps (fractional, rounded), _mm_andnot_ps (fractional, v));
        _mm_store_ps (out + n, _mm_div_ps (result, l));
    }
#else
    for (int n = 0; n < count; ++n)
        out[n] = std::round (levels[n] * x[n]) / levels[n];
#endif
}

#if VORTISANE_ENGINE_SSE2
// All bits of a lane set where the flag of its sample is set.
inline __m128 maskOfFlags (const bool* flags) noexcept
{
    static_assert (sizeof (bool) == 1);
    int32_t bytes = 0;
    std::memcpy (&bytes, flags, sizeof bytes);
    const __m128i zero = _mm_setzero_si128();
    const __m128i lanes = _mm_unpacklo_epi16 (_mm_unpacklo_epi8 (_mm_cvtsi32_si128 (bytes), zero), zero);
    return _mm_castsi128_ps (_mm_cmpgt_epi32 (lanes, zero));
}
#endif

// For each sample: value moves by amount towards other where the flag is set, and stays elsewhere.
inline void crossfadeWhere (const bool* flags, float* value, const float* other, const float* amount, int count) noexcept
{
#if VORTISANE_ENGINE_SSE2
    for (int n = 0; n < count; n += 4)
    {
        const __m128 mask = maskOfFlags (flags + n);
        const __m128 v = _mm_load_ps (value + n);
        const __m128 moved = _mm_add_ps (v, _mm_mul_ps (_mm_sub_ps (_mm_load_ps (other + n), v), _mm_load_ps (amount + n)));
        _mm_store_ps (value + n, _mm_or_ps (_mm_and_ps (mask, moved), _mm_andnot_ps (mask, v)));
    }
#else
    for (int n = 0; n < count; ++n)
        if (flags[n])
            value[n] = value[n] + (other[n] - value[n]) * amount[n];
#endif
}

// For each sample: ifBelow where choice is below one half, otherwise (NaN included) otherwise.
inline void selectBelowHalf (const float* choice, const float* ifBelow, const float* otherwise, float* out, int count) noexcept
{
#if VORTISANE_ENGINE_SSE2
    const __m128 half = _mm_set1_ps (0.5f);

    for (int n = 0; n < count; n += 4)
    {
        const __m128 below = _mm_cmplt_ps (_mm_load_ps (choice + n), half);
        _mm_store_ps (out + n,
                      _mm_or_ps (_mm_and_ps (below, _mm_load_ps (ifBelow + n)), _mm_andnot_ps (below, _mm_load_ps (otherwise + n))));
    }
#else
    for (int n = 0; n < count; ++n)
        out[n] = choice[n] < 0.5f ? ifBelow[n] : otherwise[n];
#endif
}

// Reads a line of the given length at each position, interpolating linearly between the two
// samples around it. A position below 0 or from the length on is first moved by one length; one
// still outside the line reads 0, and so does every line sample at or beyond written[n].
inline void readLineRow (const float* line, int length, const float* position, const int* written, float* out, int count) noexcept
{
#if VORTISANE_ENGINE_SSE2
    const auto span = static_cast<float> (length);
    const __m128 spanV = _mm_set1_ps (span);
    const __m128 zero = _mm_setzero_ps();
    const __m128i lengthV = _mm_set1_epi32 (length);
    const __m128i oneI = _mm_set1_epi32 (1);

    for (int n = 0; n < count; n += 4)
    {
        __m128 p = _mm_load_ps (position + n);
        const __m128 below = _mm_cmplt_ps (p, zero);
        p = _mm_or_ps (_mm_and_ps (below, _mm_add_ps (p, spanV)), _mm_andnot_ps (below, p));
        const __m128 beyond = _mm_cmpge_ps (p, spanV);
        p = _mm_or_ps (_mm_and_ps (beyond, _mm_sub_ps (p, spanV)), _mm_andnot_ps (beyond, p));
        const __m128 inside = _mm_and_ps (_mm_cmpge_ps (p, zero), _mm_cmplt_ps (p, spanV));
        const __m128 q = _mm_and_ps (inside, p);

        const __m128i i = _mm_cvttps_epi32 (q);
        __m128i j = _mm_add_epi32 (i, oneI);
        j = _mm_and_si128 (_mm_cmplt_epi32 (j, lengthV), j);
        const __m128 fraction = _mm_sub_ps (q, _mm_cvtepi32_ps (i));

        alignas (16) int first[4], second[4];
        _mm_store_si128 (reinterpret_cast<__m128i*> (first), i);
        _mm_store_si128 (reinterpret_cast<__m128i*> (second), j);
        const __m128 a = _mm_setr_ps (line[first[0]], line[first[1]], line[first[2]], line[first[3]]);
        const __m128 b = _mm_setr_ps (line[second[0]], line[second[1]], line[second[2]], line[second[3]]);

        const __m128i w = _mm_load_si128 (reinterpret_cast<const __m128i*> (written + n));
        const __m128 si = _mm_and_ps (_mm_castsi128_ps (_mm_cmplt_epi32 (i, w)), a);
        const __m128 sj = _mm_and_ps (_mm_castsi128_ps (_mm_cmplt_epi32 (j, w)), b);
        const __m128 value = _mm_add_ps (si, _mm_mul_ps (fraction, _mm_sub_ps (sj, si)));
        _mm_store_ps (out + n, _mm_and_ps (inside, value));
    }
#else
    const auto span = static_cast<float> (length);

    for (int n = 0; n < count; ++n)
    {
        float p = position[n];

        if (p < 0.0f)
            p += span;

        if (p >= span)
            p -= span;

        if (! (p >= 0.0f && p < span))
        {
            out[n] = 0.0f;
            continue;
        }

        const auto i = static_cast<int> (p);
        const int j = i + 1 < length ? i + 1 : 0;
        const float si = i < written[n] ? line[i] : 0.0f;
        const float sj = j < written[n] ? line[j] : 0.0f;
        out[n] = si + (p - static_cast<float> (i)) * (sj - si);
    }
#endif
}
//==================================================================================================
// The two channel slots' values of one sample side by side, so that the recursions of the two
// channels' filters run in one register; each lane does exactly the arithmetic of its channel. Rows
// of pairs hold the two channels' values of each sample one after the other.
struct ChannelPair
{
#if VORTISANE_ENGINE_SSE2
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
