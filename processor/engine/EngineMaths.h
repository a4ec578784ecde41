#pragma once

#include <cmath>
#include <cstdint>

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#include <emmintrin.h>
#define VORTISANE_ENGINE_SSE2 1
#else
#define VORTISANE_ENGINE_SSE2 0
#endif

// The transcendental functions of the engine's per-sample chain, in two interchangeable flavours.
// Every function works in place on four lanes (the engine uses lane 0 and 1 for the two channel
// slots, and all four where one stage needs two results per channel).
//
// LibraryMaths calls the C library lane by lane: it is the plain statement of the chain and the
// yardstick for the fast flavour. FastMaths evaluates the four lanes together with polynomial
// approximations (within a few units in the last place of the library results for the argument
// ranges the chain produces) and falls back to the library for arguments it does not cover.
// The two LFO sines that steer the delay and dimension read positions always use the FastMaths
// arithmetic (lfoSinRow, see EffectEngine::takeOscillatorSines), so both flavours read the lines at
// the same positions.
namespace vortisane::engine
{
struct LibraryMaths
{
    static void tanh4 (float* v) noexcept
    {
        for (int i = 0; i < 4; ++i)
            v[i] = std::tanh (v[i]);
    }

    static void sin4 (float* v) noexcept
    {
        for (int i = 0; i < 4; ++i)
            v[i] = std::sin (v[i]);
    }

    // sin (2 pi cycles) in double precision.
    static double sinCycles (double cycles) noexcept { return std::sin (2.0 * 3.141592653589793238 * cycles); }

    // A row of n values in place.
    static void tanhRow (float* v, int n) noexcept
    {
        for (int i = 0; i < n; ++i)
            v[i] = std::tanh (v[i]);
    }

    static void sinRow (float* v, int n) noexcept
    {
        for (int i = 0; i < n; ++i)
            v[i] = std::sin (v[i]);
    }

    static void sinCyclesRow (const double* cycles, double* out, int n) noexcept
    {
        for (int i = 0; i < n; ++i)
            out[i] = sinCycles (cycles[i]);
    }

    // The sines of the LFOs that steer line read positions (see EffectEngine::takeOscillatorSines).
    static void lfoSinRow (float* v, int n) noexcept;
};

struct FastMaths
{
    static void tanh4 (float* v) noexcept;
    static void sin4 (float* v) noexcept;

    // A row of n values in place, four at a time: the row must be 16-byte aligned and its storage
    // must extend to the next multiple of four (the lanes beyond n are computed and ignored).
    static void tanhRow (float* v, int n) noexcept
    {
        for (int i = 0; i < n; i += 4)
            tanh4 (v + i);
    }

    static void sinRow (float* v, int n) noexcept
    {
        for (int i = 0; i < n; i += 4)
            sin4 (v + i);
    }

    // sin (2 pi cycles) for cycles in [0, 1), the oscillator phases. The reduction to a quarter
    // turn is exact on the phase itself, so no multiple of pi has to be subtracted.
    static double sinCycles (double cycles) noexcept
    {
        const double quarters = cycles * 4.0;
        const double quadrant = std::nearbyint (quarters);
        const double r = (quarters - quadrant) * 1.5707963267948966192; // |r| <= pi / 4
        const double z = r * r;

        double result;
        const auto q = static_cast<int> (static_cast<int64_t> (quadrant) & 3);

        if ((q & 1) == 0)
            result = r
                    + r * z
                            * (-1.0 / 6.0
                               + z
                                       * (1.0 / 120.0
                                          + z
                                                  * (-1.0 / 5040.0
                                                     + z
                                                             * (1.0 / 362880.0
                                                                + z
                                                                        * (-1.0 / 39916800.0
                                                                           + z * (1.0 / 6227020800.0 + z * (-1.0 / 1307674368000.0)))))));
        else
            result = 1.0
                    + z
                            * (-0.5
                               + z
                                       * (1.0 / 24.0
                                          + z
                                                  * (-1.0 / 720.0
                                                     + z
                                                             * (1.0 / 40320.0
                                                                + z
                                                                        * (-1.0 / 3628800.0
                                                                           + z * (1.0 / 479001600.0 + z * (-1.0 / 87178291200.0)))))));

        return q >= 2 ? -result : result;
    }

    // sinCycles of a row of n values, two at a time with the same arithmetic: both rows must be
    // 16-byte aligned and their storage must extend to the next multiple of two.
    static void sinCyclesRow (const double* cycles, double* out, int n) noexcept;

    static void lfoSinRow (float* v, int n) noexcept { sinRow (v, n); }
};

inline void LibraryMaths::lfoSinRow (float* v, int n) noexcept
{
    FastMaths::sinRow (v, n);
}

// FastMaths with the rows taken eight lanes at a time (four for sinCyclesRow) where the CPU offers
// AVX2. Every lane does exactly the arithmetic of the FastMaths lane, so the results are the same to
// the last bit; only the rows differ from FastMaths, and they may be called only when available()
// says so (elsewhere they would stop the program on an unknown instruction). Rows must extend to
// the next multiple of eight.
struct WideFastMaths
{
    static bool available() noexcept;

    static void tanh4 (float* v) noexcept { FastMaths::tanh4 (v); }
    static void sin4 (float* v) noexcept { FastMaths::sin4 (v); }
    static double sinCycles (double cycles) noexcept { return FastMaths::sinCycles (cycles); }

    static void tanhRow (float* v, int n) noexcept;
    static void sinRow (float* v, int n) noexcept;
    static void sinCyclesRow (const double* cycles, double* out, int n) noexcept;
    static void lfoSinRow (float* v, int n) noexcept { sinRow (v, n); }
};

// The same again, sixteen lanes at a time (eight for sinCyclesRow) where the CPU offers AVX-512.
// Rows must extend to the next multiple of sixteen.
struct WidestFastMaths
{
    static bool available() noexcept;

    static void tanh4 (float* v) noexcept { FastMaths::tanh4 (v); }
    static void sin4 (float* v) noexcept { FastMaths::sin4 (v); }
    static double sinCycles (double cycles) noexcept { return FastMaths::sinCycles (cycles); }

    static void tanhRow (float* v, int n) noexcept;
    static void sinRow (float* v, int n) noexcept;
    static void sinCyclesRow (const double* cycles, double* out, int n) noexcept;
    static void lfoSinRow (float* v, int n) noexcept { sinRow (v, n); }
};

//==================================================================================================
namespace detail
{
// tanh: a [7/6] continued-fraction approximant near zero (keeps the relative accuracy of tiny
// signals), (1 - e^-2a) / (1 + e^-2a) elsewhere; both are formed as a quotient and divided once.
constexpr float tanhSmallLimit = 0.5f;
constexpr float tanhLargeLimit = 9.0f; // tanh (9) rounds to 1 in single precision

// e^y for y in [-18, 0]: y = n ln 2 + r with |r| <= ln 2 / 2, and a degree-7 polynomial for e^r.
constexpr float log2e = 1.44269504088896341f;
constexpr float ln2High = 0.693359375f;
constexpr float ln2Low = -2.12194440e-4f;
constexpr float expC2 = 5.0000001201e-1f, expC3 = 1.6666665459e-1f, expC4 = 4.1665795894e-2f, expC5 = 8.3334519073e-3f,
                expC6 = 1.3981999507e-3f, expC7 = 1.9875691500e-4f;

// sin: x = n pi/2 + r, |r| <= pi/4, with pi/2 split in three parts so that n times the first is
// exact; valid for |x| up to sinReductionLimit.
constexpr float twoOverPi = 0.636619772367581343f;
constexpr float halfPi1 = 1.5703125f;
constexpr float halfPi2 = 4.837512969970703125e-4f;
constexpr float halfPi3 = 7.54978995489188216e-8f;
constexpr float sinReductionLimit = 8192.0f;
constexpr float sinS1 = -1.6666654611e-1f, sinS2 = 8.3321608736e-3f, sinS3 = -1.9515295891e-4f;
constexpr float cosC1 = 4.166664568298827e-2f, cosC2 = -1.388731625493765e-3f, cosC3 = 2.443315711809948e-5f;

inline float tanhScalar (float x) noexcept
{
    const float a = std::fabs (x);

    if (a < tanhSmallLimit)
    {
        const float x2 = x * x;
        const float p = x * (135135.0f + x2 * (17325.0f + x2 * (378.0f + x2)));
        const float q = 135135.0f + x2 * (62370.0f + x2 * (3150.0f + x2 * 28.0f));
        return p / q;
    }

    if (! (a < tanhLargeLimit))
        return std::isnan (x) ? x : std::copysign (1.0f, x);

    const float y = -2.0f * a;
    const float n = std::nearbyint (y * log2e);
    const float r = (y - n * ln2High) - n * ln2Low;
    const float z = r * r;
    float e = ((((((expC7 * r + expC6) * r + expC5) * r + expC4) * r + expC3) * r + expC2) * z + r) + 1.0f;
    e = std::ldexp (e, static_cast<int> (n));
    return std::copysign ((1.0f - e) / (1.0f + e), x);
}

inline float sinScalar (float x) noexcept
{
    if (! (std::fabs (x) <= sinReductionLimit))
        return std::sin (x);

    const float n = std::nearbyint (x * twoOverPi);
    const float r = ((x - n * halfPi1) - n * halfPi2) - n * halfPi3;
    const float z = r * r;
    const auto quadrant = static_cast<int> (n) & 3;

    float result;

    if ((quadrant & 1) == 0)
        result = ((sinS3 * z + sinS2) * z + sinS1) * z * r + r;
    else
        result = ((cosC3 * z + cosC2) * z + cosC1) * z * z - 0.5f * z + 1.0f;

    return quadrant >= 2 ? -result : result;
}
} // namespace detail

#if VORTISANE_ENGINE_SSE2
inline void FastMaths::sinCyclesRow (const double* cycles, double* out, int n) noexcept
{
    // Adding 1.5 * 2^52 rounds to the nearest integer, ties to even, as nearbyint does, and leaves
    // that integer in the low bits of the sum, from which the quadrant is taken.
    const __m128d shift = _mm_set1_pd (6755399441055744.0);
    const __m128i one = _mm_set_epi32 (0, 1, 0, 1);
    const __m128i two = _mm_set_epi32 (0, 2, 0, 2);

    for (int i = 0; i < n; i += 2)
    {
        const __m128d quarters = _mm_mul_pd (_mm_load_pd (cycles + i), _mm_set1_pd (4.0));
        const __m128d shifted = _mm_add_pd (quarters, shift);
        const __m128d quadrant = _mm_sub_pd (shifted, shift);
        const __m128d r = _mm_mul_pd (_mm_sub_pd (quarters, quadrant), _mm_set1_pd (1.5707963267948966192));
        const __m128d z = _mm_mul_pd (r, r);

        __m128d s = _mm_add_pd (_mm_set1_pd (1.0 / 6227020800.0), _mm_mul_pd (z, _mm_set1_pd (-1.0 / 1307674368000.0)));
        s = _mm_add_pd (_mm_set1_pd (-1.0 / 39916800.0), _mm_mul_pd (z, s));
        s = _mm_add_pd (_mm_set1_pd (1.0 / 362880.0), _mm_mul_pd (z, s));
        s = _mm_add_pd (_mm_set1_pd (-1.0 / 5040.0), _mm_mul_pd (z, s));
        s = _mm_add_pd (_mm_set1_pd (1.0 / 120.0), _mm_mul_pd (z, s));
        s = _mm_add_pd (_mm_set1_pd (-1.0 / 6.0), _mm_mul_pd (z, s));
        s = _mm_add_pd (r, _mm_mul_pd (_mm_mul_pd (r, z), s));

        __m128d c = _mm_add_pd (_mm_set1_pd (1.0 / 479001600.0), _mm_mul_pd (z, _mm_set1_pd (-1.0 / 87178291200.0)));
        c = _mm_add_pd (_mm_set1_pd (-1.0 / 3628800.0), _mm_mul_pd (z, c));
        c = _mm_add_pd (_mm_set1_pd (1.0 / 40320.0), _mm_mul_pd (z, c));
        c = _mm_add_pd (_mm_set1_pd (-1.0 / 720.0), _mm_mul_pd (z, c));
        c = _mm_add_pd (_mm_set1_pd (1.0 / 24.0), _mm_mul_pd (z, c));
        c = _mm_add_pd (_mm_set1_pd (-0.5), _mm_mul_pd (z, c));
        c = _mm_add_pd (_mm_set1_pd (1.0), _mm_mul_pd (z, c));

        const __m128i bits = _mm_castpd_si128 (shifted);
        const __m128i odd = _mm_shuffle_epi32 (_mm_cmpeq_epi32 (_mm_and_si128 (bits, one), one), _MM_SHUFFLE (2, 2, 0, 0));
        const __m128d useCos = _mm_castsi128_pd (odd);
        __m128d result = _mm_or_pd (_mm_and_pd (useCos, c), _mm_andnot_pd (useCos, s));
        result = _mm_xor_pd (result, _mm_castsi128_pd (_mm_slli_epi64 (_mm_and_si128 (bits, two), 62)));
        _mm_store_pd (out + i, result);
    }
}

inline void FastMaths::tanh4 (float* v) noexcept
{
    using namespace detail;
    const __m128 x = _mm_load_ps (v);
    const __m128 signMask = _mm_set1_ps (-0.0f);
    const __m128 sign = _mm_and_ps (x, signMask);
    const __m128 a = _mm_min_ps (_mm_andnot_ps (signMask, x), _mm_set1_ps (tanhLargeLimit));
    const __m128 one = _mm_set1_ps (1.0f);

    // Near zero.
    const __m128 x2 = _mm_mul_ps (x, x);
    const __m128 p = _mm_mul_ps (
            x,
            _mm_add_ps (_mm_set1_ps (135135.0f),
                        _mm_mul_ps (x2, _mm_add_ps (_mm_set1_ps (17325.0f), _mm_mul_ps (x2, _mm_add_ps (_mm_set1_ps (378.0f), x2))))));
    const __m128 q = _mm_add_ps (
            _mm_set1_ps (135135.0f),
            _mm_mul_ps (x2,
                        _mm_add_ps (_mm_set1_ps (62370.0f),
                                    _mm_mul_ps (x2, _mm_add_ps (_mm_set1_ps (3150.0f), _mm_mul_ps (x2, _mm_set1_ps (28.0f)))))));

    // Elsewhere, through e^-2a.
    const __m128 y = _mm_mul_ps (_mm_set1_ps (-2.0f), a);
    const __m128i ni = _mm_cvtps_epi32 (_mm_mul_ps (y, _mm_set1_ps (log2e)));
    const __m128 n = _mm_cvtepi32_ps (ni);
    const __m128 r = _mm_sub_ps (_mm_sub_ps (y, _mm_mul_ps (n, _mm_set1_ps (ln2High))), _mm_mul_ps (n, _mm_set1_ps (ln2Low)));
    const __m128 z = _mm_mul_ps (r, r);
    __m128 e = _mm_set1_ps (expC7);
    e = _mm_add_ps (_mm_mul_ps (e, r), _mm_set1_ps (expC6));
    e = _mm_add_ps (_mm_mul_ps (e, r), _mm_set1_ps (expC5));
    e = _mm_add_ps (_mm_mul_ps (e, r), _mm_set1_ps (expC4));
    e = _mm_add_ps (_mm_mul_ps (e, r), _mm_set1_ps (expC3));
    e = _mm_add_ps (_mm_mul_ps (e, r), _mm_set1_ps (expC2));
    e = _mm_add_ps (_mm_add_ps (_mm_mul_ps (e, z), r), one);
    e = _mm_castsi128_ps (_mm_add_epi32 (_mm_castps_si128 (e), _mm_slli_epi32 (ni, 23)));
    const __m128 pLarge = _mm_or_ps (_mm_sub_ps (one, e), sign);
    const __m128 qLarge = _mm_add_ps (one, e);

    const __m128 small = _mm_cmplt_ps (a, _mm_set1_ps (tanhSmallLimit));
    const __m128 num = _mm_or_ps (_mm_and_ps (small, p), _mm_andnot_ps (small, pLarge));
    const __m128 den = _mm_or_ps (_mm_and_ps (small, q), _mm_andnot_ps (small, qLarge));
    __m128 result = _mm_div_ps (num, den);

    // NaN lanes stay NaN (the minimum above would have replaced them by the limit).
    const __m128 isNan = _mm_cmpunord_ps (x, x);
    result = _mm_or_ps (_mm_and_ps (isNan, x), _mm_andnot_ps (isNan, result));
    _mm_store_ps (v, result);
}

inline void FastMaths::sin4 (float* v) noexcept
{
    using namespace detail;
    const __m128 x = _mm_load_ps (v);
    const __m128 absX = _mm_andnot_ps (_mm_set1_ps (-0.0f), x);

    if (_mm_movemask_ps (_mm_cmple_ps (absX, _mm_set1_ps (sinReductionLimit))) != 0xF)
    {
        for (int i = 0; i < 4; ++i)
            v[i] = sinScalar (v[i]);
        return;
    }

    const __m128i ni = _mm_cvtps_epi32 (_mm_mul_ps (x, _mm_set1_ps (twoOverPi)));
    const __m128 n = _mm_cvtepi32_ps (ni);
    const __m128 r = _mm_sub_ps (_mm_sub_ps (_mm_sub_ps (x, _mm_mul_ps (n, _mm_set1_ps (halfPi1))), _mm_mul_ps (n, _mm_set1_ps (halfPi2))),
                                 _mm_mul_ps (n, _mm_set1_ps (halfPi3)));
    const __m128 z = _mm_mul_ps (r, r);

    __m128 s = _mm_add_ps (_mm_mul_ps (_mm_set1_ps (sinS3), z), _mm_set1_ps (sinS2));
    s = _mm_add_ps (_mm_mul_ps (s, z), _mm_set1_ps (sinS1));
    s = _mm_add_ps (_mm_mul_ps (_mm_mul_ps (s, z), r), r);

    __m128 c = _mm_add_ps (_mm_mul_ps (_mm_set1_ps (cosC3), z), _mm_set1_ps (cosC2));
    c = _mm_add_ps (_mm_mul_ps (c, z), _mm_set1_ps (cosC1));
    c = _mm_add_ps (_mm_sub_ps (_mm_mul_ps (_mm_mul_ps (c, z), z), _mm_mul_ps (_mm_set1_ps (0.5f), z)), _mm_set1_ps (1.0f));

    const __m128i odd = _mm_cmpeq_epi32 (_mm_and_si128 (ni, _mm_set1_epi32 (1)), _mm_set1_epi32 (1));
    const __m128 useCos = _mm_castsi128_ps (odd);
    __m128 result = _mm_or_ps (_mm_and_ps (useCos, c), _mm_andnot_ps (useCos, s));
    const __m128 negate = _mm_castsi128_ps (_mm_slli_epi32 (_mm_and_si128 (ni, _mm_set1_epi32 (2)), 30));
    result = _mm_xor_ps (result, negate);
    _mm_store_ps (v, result);
}
#else
inline void FastMaths::sinCyclesRow (const double* cycles, double* out, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        out[i] = sinCycles (cycles[i]);
}

inline void FastMaths::tanh4 (float* v) noexcept
{
    for (int i = 0; i < 4; ++i)
        v[i] = detail::tanhScalar (v[i]);
}

inline void FastMaths::sin4 (float* v) noexcept
{
    for (int i = 0; i < 4; ++i)
        v[i] = detail::sinScalar (v[i]);
}
#endif
} // namespace vortisane::engine
