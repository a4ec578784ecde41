/*
 * Computes tanh, sine and interpolated line reads over whole rows in AVX2 or AVX-512 registers,
 * and tells at run time whether the CPU can run them. Callers need a true answer from available()
 * before they use the matching class; its methods then hand their rows unchanged to the functions
 * in detail. Those functions load and store full vectors, so they touch elements past the count,
 * up to the next multiple of their lane number. No state is kept between calls. Where the target
 * or compiler does not fit, the same methods forward to FastMaths and available() answers false.
 */
#pragma once

#include "processor/engine/EngineMaths.h"

// The AVX2 rows of WideFastMaths and the AVX-512 rows of WidestFastMaths. Only the functions marked
// for these use them, so code including this builds for any x86-64 CPU; each function repeats the
// FastMaths lane arithmetic operation for operation. They are defined here so that they can be built
// into callers marked the same way too.
#if VORTISANE_ENGINE_SSE2 && defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
// Despite its name this switch also turns on the AVX-512 functions further down.
#define VORTISANE_ENGINE_AVX2 1
#else
// The target attribute and the __builtin_cpu calls are GCC and Clang extensions, so other
// compilers take the FastMaths branch. The macro is defined either way, which lets later code test
// its value with #if.
#define VORTISANE_ENGINE_AVX2 0
#endif

namespace vortisane::engine
{
#if VORTISANE_ENGINE_AVX2
namespace detail
{
// Works out two forms in all lanes and picks one per lane by magnitude: an odd rational function p
// / q below tanhSmallLimit, and (1 - e) / (1 + e) with e = exp (-2|x|) from there on. Numerators
// and denominators are blended before dividing, so a single division serves both forms.
__attribute__ ((target ("avx2"))) inline void tanhRow8 (float* v, int n) noexcept
{
    // Negative zero has just the sign bit set: an AND with it extracts the sign, an AND-NOT leaves
    // the magnitude.
    const __m256 signMask = _mm256_set1_ps (-0.0f);
    const __m256 one = _mm256_set1_ps (1.0f);

    for (int i = 0; i < n; i += 8)
    {
        const __m256 x = _mm256_loadu_ps (v + i);
        const __m256 sign = _mm256_and_ps (x, signMask);
        // Capping the magnitude bounds how negative ni can become, which the exponent arithmetic
        // on e relies on. The rational form goes on using the uncapped x.
        const __m256 a = _mm256_min_ps (_mm256_andnot_ps (signMask, x), _mm256_set1_ps (tanhLargeLimit));

        // For very large x these powers may overflow to infinity; the blend takes the exponential
        // form in such lanes, so the overflow does not reach the result.
        const __m256 x2 = _mm256_mul_ps (x, x);
        const __m256 p = _mm256_mul_ps (
                x,
                _mm256_add_ps (_mm256_set1_ps (135135.0f),
                               _mm256_mul_ps (x2,
                                              _mm256_add_ps (_mm256_set1_ps (17325.0f),
                                                             _mm256_mul_ps (x2, _mm256_add_ps (_mm256_set1_ps (378.0f), x2))))));
        // q is even in x and p is odd, so the small form carries its sign through p. At x = 1 they
        // give 152839 / 200683 = 0.761594, which is tanh (1) to six places.
        const __m256 q = _mm256_add_ps (
                _mm256_set1_ps (135135.0f),
                _mm256_mul_ps (
                        x2,
                        _mm256_add_ps (
                                _mm256_set1_ps (62370.0f),
                                _mm256_mul_ps (x2, _mm256_add_ps (_mm256_set1_ps (3150.0f), _mm256_mul_ps (x2, _mm256_set1_ps (28.0f)))))));

        // Splits exp (y) into 2^ni * exp (r) with r small. For a = 2: y = -4, y * log2 (e) =
        // -5.77, ni = -6 and r = -4 + 6 * 0.693147 = 0.1589; exp (r) = 1.1722, and divided by 64
        // that is 0.018316 = exp (-4).
        const __m256 y = _mm256_mul_ps (_mm256_set1_ps (-2.0f), a);
        const __m256i ni = _mm256_cvtps_epi32 (_mm256_mul_ps (y, _mm256_set1_ps (log2e)));
        const __m256 nf = _mm256_cvtepi32_ps (ni);
        // ln 2 is taken off in two parts, the larger first. A single rounded constant multiplied
        // by nf would lose low digits that r needs after the cancellation.
        const __m256 r = _mm256_sub_ps (_mm256_sub_ps (y, _mm256_mul_ps (nf, _mm256_set1_ps (ln2High))),
                                        _mm256_mul_ps (nf, _mm256_set1_ps (ln2Low)));
        const __m256 z = _mm256_mul_ps (r, r);
        __m256 e = _mm256_set1_ps (expC7);
        e = _mm256_add_ps (_mm256_mul_ps (e, r), _mm256_set1_ps (expC6));
        e = _mm256_add_ps (_mm256_mul_ps (e, r), _mm256_set1_ps (expC5));
        e = _mm256_add_ps (_mm256_mul_ps (e, r), _mm256_set1_ps (expC4));
        e = _mm256_add_ps (_mm256_mul_ps (e, r), _mm256_set1_ps (expC3));
        e = _mm256_add_ps (_mm256_mul_ps (e, r), _mm256_set1_ps (expC2));
        // The two leading terms of the series, 1 + r, are added last, so the small higher terms
        // are summed before they meet the large one.
        e = _mm256_add_ps (_mm256_add_ps (_mm256_mul_ps (e, z), r), one);
        // Adding ni to the exponent field of the float multiplies by 2^ni without another
        // rounding. A negative ni works as well, since the shifted two's complement number lowers
        // the field; this holds while the result stays a normal float.
        e = _mm256_castsi256_ps (_mm256_add_epi32 (_mm256_castps_si256 (e), _mm256_slli_epi32 (ni, 23)));
        // 1 - e is not negative here, so OR-ing in the sign bit of x is enough to make the large
        // form odd.
        const __m256 pLarge = _mm256_or_ps (_mm256_sub_ps (one, e), sign);
        const __m256 qLarge = _mm256_add_ps (one, e);

        // The comparison uses the capped magnitude, and a lane exactly at the limit takes the
        // exponential form.
        const __m256 small = _mm256_cmp_ps (a, _mm256_set1_ps (tanhSmallLimit), _CMP_LT_OQ);
        const __m256 result = _mm256_div_ps (_mm256_blendv_ps (pLarge, p, small), _mm256_blendv_ps (qLarge, q, small));

        // NaN lanes stay NaN (the minimum above would have replaced them by the limit).
        _mm256_storeu_ps (v + i, _mm256_blendv_ps (result, x, _mm256_cmp_ps (x, x, _CMP_UNORD_Q)));
    }
}

// Reduces x to the nearest multiple of pi / 2 and evaluates a sine or cosine polynomial on the
// remainder. For x = 4: 4 * 2 / pi = 2.546, so ni = 3 and r = 4 - 4.7124 = -0.7124; ni is odd, so
// cos (r) = 0.7568 is taken, and its bit 1 is set, so the result is -0.7568.
__attribute__ ((target ("avx2"))) inline void sinRow8 (float* v, int n) noexcept
{
    for (int i = 0; i < n; i += 8)
    {
        const __m256 x = _mm256_loadu_ps (v + i);
        const __m256 absX = _mm256_andnot_ps (_mm256_set1_ps (-0.0f), x);

        // Where a lane needs the library, each half goes the way FastMaths takes it.
        if (_mm256_movemask_ps (_mm256_cmp_ps (absX, _mm256_set1_ps (sinReductionLimit), _CMP_LE_OQ)) != 0xFF)
        {
            // The ordered comparison is false for NaN, so NaN and infinite lanes come this way
            // too. All eight lanes are handed over before any is changed, and the rest of the loop
            // body is skipped.
            FastMaths::sin4 (v + i);
            FastMaths::sin4 (v + i + 4);
            continue;
        }

        const __m256i ni = _mm256_cvtps_epi32 (_mm256_mul_ps (x, _mm256_set1_ps (twoOverPi)));
        const __m256 nf = _mm256_cvtepi32_ps (ni);
        // pi / 2 is subtracted in three parts, one after the other. Merging them into one constant
        // would leave too few correct digits in r when nf is large.
        const __m256 r = _mm256_sub_ps (_mm256_sub_ps (_mm256_sub_ps (x, _mm256_mul_ps (nf, _mm256_set1_ps (halfPi1))),
                                                       _mm256_mul_ps (nf, _mm256_set1_ps (halfPi2))),
                                        _mm256_mul_ps (nf, _mm256_set1_ps (halfPi3)));
        const __m256 z = _mm256_mul_ps (r, r);

        // The slow sines have all lanes in quadrants of one kind; only then is one polynomial enough.
        const __m256i one = _mm256_set1_epi32 (1);
        // Odd multiples of pi / 2 turn the sine into a cosine. The low bit also tells odd from
        // even for negative ni, because of two's complement.
        const __m256 useCos = _mm256_castsi256_ps (_mm256_cmpeq_epi32 (_mm256_and_si256 (ni, one), one));
        const int cosLanes = _mm256_movemask_ps (useCos);
        // These starting values only give s and c a defined content. When a polynomial is skipped,
        // no lane of the blend selects it.
        __m256 s = z, c = z;

        if (cosLanes != 0xFF)
        {
            s = _mm256_add_ps (_mm256_mul_ps (_mm256_set1_ps (sinS3), z), _mm256_set1_ps (sinS2));
            s = _mm256_add_ps (_mm256_mul_ps (s, z), _mm256_set1_ps (sinS1));
            s = _mm256_add_ps (_mm256_mul_ps (_mm256_mul_ps (s, z), r), r);
        }

        if (cosLanes != 0)
        {
            c = _mm256_add_ps (_mm256_mul_ps (_mm256_set1_ps (cosC3), z), _mm256_set1_ps (cosC2));
            c = _mm256_add_ps (_mm256_mul_ps (c, z), _mm256_set1_ps (cosC1));
            c = _mm256_add_ps (_mm256_sub_ps (_mm256_mul_ps (_mm256_mul_ps (c, z), z), _mm256_mul_ps (_mm256_set1_ps (0.5f), z)),
                               _mm256_set1_ps (1.0f));
        }

        __m256 result = _mm256_blendv_ps (s, c, useCos);
        // Moves bit 1 of ni into the sign position, which negates the lanes with ni mod 4 equal to
        // 2 or 3.
        const __m256 negate = _mm256_castsi256_ps (_mm256_slli_epi32 (_mm256_and_si256 (ni, _mm256_set1_epi32 (2)), 30));
        result = _mm256_xor_ps (result, negate);
        _mm256_storeu_ps (v + i, result);
    }
}

__attribute__ ((target ("avx2"))) inline void sinCyclesRow4 (const double* cycles, double* out, int n) noexcept
{
    // This is 1.5 * 2^52. Doubles of that size are spaced exactly 1 apart, so adding it rounds to
    // a whole number, which then sits in the low mantissa bits. It holds while |quarters| stays
    // below 2^51, and there is no library fallback here.
    const __m256d shift = _mm256_set1_pd (6755399441055744.0);
    const __m256i one = _mm256_set1_epi64x (1);
    const __m256i two = _mm256_set1_epi64x (2);

    for (int i = 0; i < n; i += 4)
    {
        const __m256d quarters = _mm256_mul_pd (_mm256_loadu_pd (cycles + i), _mm256_set1_pd (4.0));
        const __m256d shifted = _mm256_add_pd (quarters, shift);
        // Taking the constant off again gives the rounded quadrant as a double. The addition and
        // subtraction must not be simplified away, since the rounding happens between them.
        const __m256d quadrant = _mm256_sub_pd (shifted, shift);
        // The difference of quarters and its nearest whole number is exact and at most 0.5 in
        // size, so |r| is at most pi / 4.
        const __m256d r = _mm256_mul_pd (_mm256_sub_pd (quarters, quadrant), _mm256_set1_pd (1.5707963267948966192));
        const __m256d z = _mm256_mul_pd (r, r);

        // The raw bits of the shifted sum serve as the integer quadrant: bit 0 chooses the cosine,
        // bit 1 the sign. No conversion to integers is needed.
        const __m256i bits = _mm256_castpd_si256 (shifted);
        const __m256d useCos = _mm256_castsi256_pd (_mm256_cmpeq_epi64 (_mm256_and_si256 (bits, one), one));
        const int cosLanes = _mm256_movemask_pd (useCos);
        __m256d s = z, c = z;

        if (cosLanes != 0xF)
        {
            // Taylor series of the sine up to r^15 / 15!, highest term first. At |r| = pi / 4 the
            // first term left out is about 5e-17.
            s = _mm256_add_pd (_mm256_set1_pd (1.0 / 6227020800.0), _mm256_mul_pd (z, _mm256_set1_pd (-1.0 / 1307674368000.0)));
            s = _mm256_add_pd (_mm256_set1_pd (-1.0 / 39916800.0), _mm256_mul_pd (z, s));
            s = _mm256_add_pd (_mm256_set1_pd (1.0 / 362880.0), _mm256_mul_pd (z, s));
            s = _mm256_add_pd (_mm256_set1_pd (-1.0 / 5040.0), _mm256_mul_pd (z, s));
            s = _mm256_add_pd (_mm256_set1_pd (1.0 / 120.0), _mm256_mul_pd (z, s));
            s = _mm256_add_pd (_mm256_set1_pd (-1.0 / 6.0), _mm256_mul_pd (z, s));
            s = _mm256_add_pd (r, _mm256_mul_pd (_mm256_mul_pd (r, z), s));
        }

        if (cosLanes != 0)
        {
            // Taylor series of the cosine up to r^14 / 14!. At |r| = pi / 4 the first term left
            // out is about 1e-15.
            c = _mm256_add_pd (_mm256_set1_pd (1.0 / 479001600.0), _mm256_mul_pd (z, _mm256_set1_pd (-1.0 / 87178291200.0)));
            c = _mm256_add_pd (_mm256_set1_pd (-1.0 / 3628800.0), _mm256_mul_pd (z, c));
            c = _mm256_add_pd (_mm256_set1_pd (1.0 / 40320.0), _mm256_mul_pd (z, c));
            c = _mm256_add_pd (_mm256_set1_pd (-1.0 / 720.0), _mm256_mul_pd (z, c));
            c = _mm256_add_pd (_mm256_set1_pd (1.0 / 24.0), _mm256_mul_pd (z, c));
            c = _mm256_add_pd (_mm256_set1_pd (-0.5), _mm256_mul_pd (z, c));
            c = _mm256_add_pd (_mm256_set1_pd (1.0), _mm256_mul_pd (z, c));
        }

        __m256d result = _mm256_blendv_pd (s, c, useCos);
        result = _mm256_xor_pd (result, _mm256_castsi256_pd (_mm256_slli_epi64 (_mm256_and_si256 (bits, two), 62)));
        _mm256_storeu_pd (out + i, result);
    }
}
// readLineRow of EngineRows.h, eight positions at a time, the line samples gathered.
__attribute__ ((target ("avx2"))) inline void readLineRow8 (const float* line, int length, const float* position, const int* written,
                                                            float* out, int count) noexcept
{
    // Positions are wrapped as floats, so length must be exactly representable as one, which holds
    // up to 2^24.
    const __m256 span = _mm256_set1_ps (static_cast<float> (length));
    const __m256 zero = _mm256_setzero_ps();
    const __m256i lengthV = _mm256_set1_epi32 (length);
    const __m256i oneI = _mm256_set1_epi32 (1);

    for (int n = 0; n < count; n += 8)
    {
        __m256 p = _mm256_loadu_ps (position + n);
        // Wraps at most once in each direction, in this order. A tiny negative position such as
        // -1e-9 plus a span of 48000 rounds to 48000 itself, and the next step brings that back to
        // 0.
        p = _mm256_blendv_ps (p, _mm256_add_ps (p, span), _mm256_cmp_ps (p, zero, _CMP_LT_OQ));
        p = _mm256_blendv_ps (p, _mm256_sub_ps (p, span), _mm256_cmp_ps (p, span, _CMP_GE_OQ));
        // False for NaN and for positions still outside the line after one wrap; such lanes give
        // 0.
        const __m256 inside = _mm256_and_ps (_mm256_cmp_ps (p, zero, _CMP_GE_OQ), _mm256_cmp_ps (p, span, _CMP_LT_OQ));
        // Lanes that are not inside get position 0, so the index computed from them is valid for
        // the loads below.
        const __m256 q = _mm256_and_ps (inside, p);

        const __m256i i = _mm256_cvttps_epi32 (q);
        __m256i j = _mm256_add_epi32 (i, oneI);
        // The neighbour of the last sample is sample 0: the mask clears j where i + 1 has reached
        // length.
        j = _mm256_and_si256 (_mm256_cmpgt_epi32 (lengthV, j), j);
        const __m256 fraction = _mm256_sub_ps (q, _mm256_cvtepi32_ps (i));

        // The positions of a run move on by about one sample per sample, so the eight first samples
        // usually lie within eight consecutive line samples from the first lane's on; they are then
        // picked from two loads instead of being gathered one by one.
        __m256 a, b;
        const int base = _mm256_cvtsi256_si32 (i);
        // The permutation looks at just the low three bits of an index, so offsets outside 0 to 7
        // have to be caught here; they would otherwise pick a wrong sample silently.
        const __m256i offset = _mm256_sub_epi32 (i, _mm256_set1_epi32 (base));
        const __m256i outside = _mm256_or_si256 (_mm256_cmpgt_epi32 (offset, _mm256_set1_epi32 (7)),
                                                 _mm256_cmpgt_epi32 (_mm256_setzero_si256(), offset));

        // The two loads reach up to line[base + 8], hence base + 9. With length 100, base 91 reads
        // up to index 99 and passes, while base 92 gathers. Passing also means i + 1 never wraps,
        // so loading from base + 1 agrees with j.
        if (base + 9 <= length && _mm256_movemask_epi8 (outside) == 0)
        {
            a = _mm256_permutevar8x32_ps (_mm256_loadu_ps (line + base), offset);
            b = _mm256_permutevar8x32_ps (_mm256_loadu_ps (line + base + 1), offset);
        }
        else
        {
            a = _mm256_i32gather_ps (line, i, 4);
            b = _mm256_i32gather_ps (line, j, 4);
        }

        // A line sample counts only if its index is below the lane's written value; otherwise it
        // is taken as 0. At position 10.25 with written = 11 and line[10] = 0.8, sample 11 is
        // silent and the result is 0.8 + 0.25 * (0 - 0.8) = 0.6.
        const __m256i w = _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (written + n));
        const __m256 si = _mm256_and_ps (_mm256_castsi256_ps (_mm256_cmpgt_epi32 (w, i)), a);
        const __m256 sj = _mm256_and_ps (_mm256_castsi256_ps (_mm256_cmpgt_epi32 (w, j)), b);
        const __m256 value = _mm256_add_ps (si, _mm256_mul_ps (fraction, _mm256_sub_ps (sj, si)));
        // Without this mask, lanes outside the line would return sample 0 of the line, since their
        // position was set to 0.
        _mm256_storeu_ps (out + n, _mm256_and_ps (inside, value));
    }
}

//==================================================================================================
// The AVX-512 rows of WidestFastMaths, in the same way.
#define VORTISANE_ENGINE_AVX512 "avx512f,avx512vl,avx512bw,avx512dq"

// The steps and constants match tanhRow8, and a change to one has to be made in the other to keep
// their results equal. Sign handling goes through integer registers, and comparisons yield bit
// masks instead of lane masks.
__attribute__ ((target (VORTISANE_ENGINE_AVX512))) inline void tanhRow16 (float* v, int n) noexcept
{
    const __m512i signMask = _mm512_set1_epi32 (static_cast<int> (0x80000000u));
    const __m512 one = _mm512_set1_ps (1.0f);

    for (int i = 0; i < n; i += 16)
    {
        const __m512 x = _mm512_loadu_ps (v + i);
        const __m512i sign = _mm512_and_si512 (_mm512_castps_si512 (x), signMask);
        const __m512 a = _mm512_min_ps (_mm512_castsi512_ps (_mm512_andnot_si512 (signMask, _mm512_castps_si512 (x))),
                                        _mm512_set1_ps (tanhLargeLimit));

        const __m512 x2 = _mm512_mul_ps (x, x);
        const __m512 p = _mm512_mul_ps (
                x,
                _mm512_add_ps (_mm512_set1_ps (135135.0f),
                               _mm512_mul_ps (x2,
                                              _mm512_add_ps (_mm512_set1_ps (17325.0f),
                                                             _mm512_mul_ps (x2, _mm512_add_ps (_mm512_set1_ps (378.0f), x2))))));
        const __m512 q = _mm512_add_ps (
                _mm512_set1_ps (135135.0f),
                _mm512_mul_ps (
                        x2,
                        _mm512_add_ps (
                                _mm512_set1_ps (62370.0f),
                                _mm512_mul_ps (x2, _mm512_add_ps (_mm512_set1_ps (3150.0f), _mm512_mul_ps (x2, _mm512_set1_ps (28.0f)))))));

        const __m512 y = _mm512_mul_ps (_mm512_set1_ps (-2.0f), a);
        const __m512i ni = _mm512_cvtps_epi32 (_mm512_mul_ps (y, _mm512_set1_ps (log2e)));
        const __m512 nf = _mm512_cvtepi32_ps (ni);
        const __m512 r = _mm512_sub_ps (_mm512_sub_ps (y, _mm512_mul_ps (nf, _mm512_set1_ps (ln2High))),
                                        _mm512_mul_ps (nf, _mm512_set1_ps (ln2Low)));
        const __m512 z = _mm512_mul_ps (r, r);
        __m512 e = _mm512_set1_ps (expC7);
        e = _mm512_add_ps (_mm512_mul_ps (e, r), _mm512_set1_ps (expC6));
        e = _mm512_add_ps (_mm512_mul_ps (e, r), _mm512_set1_ps (expC5));
        e = _mm512_add_ps (_mm512_mul_ps (e, r), _mm512_set1_ps (expC4));
        e = _mm512_add_ps (_mm512_mul_ps (e, r), _mm512_set1_ps (expC3));
        e = _mm512_add_ps (_mm512_mul_ps (e, r), _mm512_set1_ps (expC2));
        e = _mm512_add_ps (_mm512_add_ps (_mm512_mul_ps (e, z), r), one);
        e = _mm512_castsi512_ps (_mm512_add_epi32 (_mm512_castps_si512 (e), _mm512_slli_epi32 (ni, 23)));
        const __m512 pLarge = _mm512_castsi512_ps (_mm512_or_si512 (_mm512_castps_si512 (_mm512_sub_ps (one, e)), sign));
        const __m512 qLarge = _mm512_add_ps (one, e);

        const __mmask16 small = _mm512_cmp_ps_mask (a, _mm512_set1_ps (tanhSmallLimit), _CMP_LT_OQ);
        // The mask blend takes its last argument where the bit is set, so the rational form goes
        // to the lanes marked small.
        const __m512 result = _mm512_div_ps (_mm512_mask_blend_ps (small, pLarge, p), _mm512_mask_blend_ps (small, qLarge, q));

        // NaN lanes stay NaN (the minimum above would have replaced them by the limit).
        _mm512_storeu_ps (v + i, _mm512_mask_blend_ps (_mm512_cmp_ps_mask (x, x, _CMP_UNORD_Q), result, x));
    }
}

// Follows sinRow8 on sixteen lanes; the same quadrant bits choose polynomial and sign.
__attribute__ ((target (VORTISANE_ENGINE_AVX512))) inline void sinRow16 (float* v, int n) noexcept
{
    const __m512i signMask = _mm512_set1_epi32 (static_cast<int> (0x80000000u));

    for (int i = 0; i < n; i += 16)
    {
        const __m512 x = _mm512_loadu_ps (v + i);
        const __m512 absX = _mm512_castsi512_ps (_mm512_andnot_si512 (signMask, _mm512_castps_si512 (x)));

        // Where a lane needs the library, each half goes the way the eight-lane rows take it.
        if (_mm512_cmp_ps_mask (absX, _mm512_set1_ps (sinReductionLimit), _CMP_LE_OQ) != 0xFFFF)
        {
            // sinRow8 tests its two groups of eight again. If just lane 3 is beyond the limit,
            // lanes 0 to 7 go through FastMaths::sin4 and lanes 8 to 15 still use the AVX2
            // polynomial.
            sinRow8 (v + i, 16);
            continue;
        }

        const __m512i ni = _mm512_cvtps_epi32 (_mm512_mul_ps (x, _mm512_set1_ps (twoOverPi)));
        const __m512 nf = _mm512_cvtepi32_ps (ni);
        const __m512 r = _mm512_sub_ps (_mm512_sub_ps (_mm512_sub_ps (x, _mm512_mul_ps (nf, _mm512_set1_ps (halfPi1))),
                                                       _mm512_mul_ps (nf, _mm512_set1_ps (halfPi2))),
                                        _mm512_mul_ps (nf, _mm512_set1_ps (halfPi3)));
        const __m512 z = _mm512_mul_ps (r, r);

        // Sets a mask bit where ni AND 1 is not zero, that is, for the odd quadrants.
        const __mmask16 useCos = _mm512_test_epi32_mask (ni, _mm512_set1_epi32 (1));
        __m512 s = z, c = z;

        if (useCos != 0xFFFF)
        {
            s = _mm512_add_ps (_mm512_mul_ps (_mm512_set1_ps (sinS3), z), _mm512_set1_ps (sinS2));
            s = _mm512_add_ps (_mm512_mul_ps (s, z), _mm512_set1_ps (sinS1));
            s = _mm512_add_ps (_mm512_mul_ps (_mm512_mul_ps (s, z), r), r);
        }

        if (useCos != 0)
        {
            c = _mm512_add_ps (_mm512_mul_ps (_mm512_set1_ps (cosC3), z), _mm512_set1_ps (cosC2));
            c = _mm512_add_ps (_mm512_mul_ps (c, z), _mm512_set1_ps (cosC1));
            c = _mm512_add_ps (_mm512_sub_ps (_mm512_mul_ps (_mm512_mul_ps (c, z), z), _mm512_mul_ps (_mm512_set1_ps (0.5f), z)),
                               _mm512_set1_ps (1.0f));
        }

        const __m512i negate = _mm512_slli_epi32 (_mm512_and_si512 (ni, _mm512_set1_epi32 (2)), 30);
        const __m512 result = _mm512_mask_blend_ps (useCos, s, c);
        _mm512_storeu_ps (v + i, _mm512_castsi512_ps (_mm512_xor_si512 (_mm512_castps_si512 (result), negate)));
    }
}

// The eight-lane counterpart of sinCyclesRow4, with the same rounding constant, series and limit
// on the size of cycles.
__attribute__ ((target (VORTISANE_ENGINE_AVX512))) inline void sinCyclesRow8 (const double* cycles, double* out, int n) noexcept
{
    const __m512d shift = _mm512_set1_pd (6755399441055744.0);

    for (int i = 0; i < n; i += 8)
    {
        const __m512d quarters = _mm512_mul_pd (_mm512_loadu_pd (cycles + i), _mm512_set1_pd (4.0));
        const __m512d shifted = _mm512_add_pd (quarters, shift);
        const __m512d quadrant = _mm512_sub_pd (shifted, shift);
        const __m512d r = _mm512_mul_pd (_mm512_sub_pd (quarters, quadrant), _mm512_set1_pd (1.5707963267948966192));
        const __m512d z = _mm512_mul_pd (r, r);

        const __m512i bits = _mm512_castpd_si512 (shifted);
        const __mmask8 useCos = _mm512_test_epi64_mask (bits, _mm512_set1_epi64 (1));
        __m512d s = z, c = z;

        if (useCos != 0xFF)
        {
            s = _mm512_add_pd (_mm512_set1_pd (1.0 / 6227020800.0), _mm512_mul_pd (z, _mm512_set1_pd (-1.0 / 1307674368000.0)));
            s = _mm512_add_pd (_mm512_set1_pd (-1.0 / 39916800.0), _mm512_mul_pd (z, s));
            s = _mm512_add_pd (_mm512_set1_pd (1.0 / 362880.0), _mm512_mul_pd (z, s));
            s = _mm512_add_pd (_mm512_set1_pd (-1.0 / 5040.0), _mm512_mul_pd (z, s));
            s = _mm512_add_pd (_mm512_set1_pd (1.0 / 120.0), _mm512_mul_pd (z, s));
            s = _mm512_add_pd (_mm512_set1_pd (-1.0 / 6.0), _mm512_mul_pd (z, s));
            s = _mm512_add_pd (r, _mm512_mul_pd (_mm512_mul_pd (r, z), s));
        }

        if (useCos != 0)
        {
            c = _mm512_add_pd (_mm512_set1_pd (1.0 / 479001600.0), _mm512_mul_pd (z, _mm512_set1_pd (-1.0 / 87178291200.0)));
            c = _mm512_add_pd (_mm512_set1_pd (-1.0 / 3628800.0), _mm512_mul_pd (z, c));
            c = _mm512_add_pd (_mm512_set1_pd (1.0 / 40320.0), _mm512_mul_pd (z, c));
            c = _mm512_add_pd (_mm512_set1_pd (-1.0 / 720.0), _mm512_mul_pd (z, c));
            c = _mm512_add_pd (_mm512_set1_pd (1.0 / 24.0), _mm512_mul_pd (z, c));
            c = _mm512_add_pd (_mm512_set1_pd (-0.5), _mm512_mul_pd (z, c));
            c = _mm512_add_pd (_mm512_set1_pd (1.0), _mm512_mul_pd (z, c));
        }

        const __m512i negate = _mm512_slli_epi64 (_mm512_and_si512 (bits, _mm512_set1_epi64 (2)), 62);
        const __m512d result = _mm512_mask_blend_pd (useCos, s, c);
        _mm512_storeu_pd (out + i, _mm512_castsi512_pd (_mm512_xor_si512 (_mm512_castpd_si512 (result), negate)));
    }
}

// readLineRow8, sixteen positions at a time.
__attribute__ ((target (VORTISANE_ENGINE_AVX512))) inline void readLineRow16 (const float* line, int length, const float* position,
                                                                              const int* written, float* out, int count) noexcept
{
    const __m512 span = _mm512_set1_ps (static_cast<float> (length));
    const __m512 zero = _mm512_setzero_ps();
    const __m512i lengthV = _mm512_set1_epi32 (length);

    for (int n = 0; n < count; n += 16)
    {
        __m512 p = _mm512_loadu_ps (position + n);
        // The blend returns p where the mask bit is clear, so just the lanes below zero are moved
        // up by one span; the next line does the reverse at the upper end.
        p = _mm512_mask_blend_ps (_mm512_cmp_ps_mask (p, zero, _CMP_LT_OQ), p, _mm512_add_ps (p, span));
        p = _mm512_mask_blend_ps (_mm512_cmp_ps_mask (p, span, _CMP_GE_OQ), p, _mm512_sub_ps (p, span));
        const __mmask16 inside = _mm512_cmp_ps_mask (p, zero, _CMP_GE_OQ) & _mm512_cmp_ps_mask (p, span, _CMP_LT_OQ);
        const __m512 q = _mm512_maskz_mov_ps (inside, p);

        const __m512i i = _mm512_cvttps_epi32 (q);
        __m512i j = _mm512_add_epi32 (i, _mm512_set1_epi32 (1));
        j = _mm512_maskz_mov_epi32 (_mm512_cmpgt_epi32_mask (lengthV, j), j);
        const __m512 fraction = _mm512_sub_ps (q, _mm512_cvtepi32_ps (i));

        __m512 a, b;
        // Lane 0 serves as the base. If that lane was outside the line its index is 0, so base is
        // never negative.
        const int base = _mm_cvtsi128_si32 (_mm512_castsi512_si128 (i));
        const __m512i offset = _mm512_sub_epi32 (i, _mm512_set1_epi32 (base));
        const __mmask16 outside = _mm512_cmpgt_epi32_mask (offset, _mm512_set1_epi32 (15))
                | _mm512_cmpgt_epi32_mask (_mm512_setzero_si512(), offset);

        // Sixteen lanes and their right-hand neighbours span 17 samples. With length 100, base 83
        // is the last that passes, reading up to index 99.
        if (base + 17 <= length && outside == 0)
        {
            a = _mm512_permutexvar_ps (offset, _mm512_loadu_ps (line + base));
            b = _mm512_permutexvar_ps (offset, _mm512_loadu_ps (line + base + 1));
        }
        else
        {
            // The AVX-512 gathers take the index first and the pointer second, the reverse of the
            // AVX2 ones. The 4 is the size of a float in bytes.
            a = _mm512_i32gather_ps (i, line, 4);
            b = _mm512_i32gather_ps (j, line, 4);
        }

        const __m512i w = _mm512_loadu_si512 (written + n);
        // Clears samples whose index is not below written, as in readLineRow8, before they enter
        // the interpolation.
        const __m512 si = _mm512_maskz_mov_ps (_mm512_cmpgt_epi32_mask (w, i), a);
        const __m512 sj = _mm512_maskz_mov_ps (_mm512_cmpgt_epi32_mask (w, j), b);
        const __m512 value = _mm512_add_ps (si, _mm512_mul_ps (fraction, _mm512_sub_ps (sj, si)));
        _mm512_storeu_ps (out + n, _mm512_maskz_mov_ps (inside, value));
    }
}
} // namespace detail

inline bool WideFastMaths::available() noexcept
{
    // Also false where the operating system does not keep the wide registers. The detection may not
    // have run yet when this is asked during static initialisation; running it again costs little.
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2");
}

// Does not test the CPU itself: without AVX2 the call would end in an illegal instruction. As
// elsewhere in the class, n is rounded up to whole vectors, so n = 5 changes eight values.
inline void WideFastMaths::tanhRow (float* v, int n) noexcept
{
    detail::tanhRow8 (v, n);
}

inline void WideFastMaths::sinRow (float* v, int n) noexcept
{
    detail::sinRow8 (v, n);
}

// Works in steps of four doubles, half the lanes of the float rows. There is no overlap problem
// when out equals cycles, as a vector is loaded before it is stored.
inline void WideFastMaths::sinCyclesRow (const double* cycles, double* out, int n) noexcept
{
    detail::sinCyclesRow4 (cycles, out, n);
}

inline bool WidestFastMaths::available() noexcept
{
    // The build of the block for these marks all four parts, so the compiler may take any of them.
    __builtin_cpu_init();
    // These four names have to match the list in VORTISANE_ENGINE_AVX512. A CPU with the
    // foundation part alone is refused.
    return __builtin_cpu_supports ("avx512f") && __builtin_cpu_supports ("avx512vl") && __builtin_cpu_supports ("avx512bw")
            && __builtin_cpu_supports ("avx512dq");
}

// Needs a true WidestFastMaths::available(); a CPU that merely has AVX2 cannot run it. The row
// must have room up to the next multiple of sixteen.
inline void WidestFastMaths::tanhRow (float* v, int n) noexcept
{
    detail::tanhRow16 (v, n);
}

inline void WidestFastMaths::sinRow (float* v, int n) noexcept
{
    detail::sinRow16 (v, n);
}

inline void WidestFastMaths::sinCyclesRow (const double* cycles, double* out, int n) noexcept
{
    detail::sinCyclesRow8 (cycles, out, n);
}
#else
// Callers that choose a flavour by this answer never pick the wide class in this build.
inline bool WideFastMaths::available() noexcept
{
    return false;
}

// Callable on any CPU in this branch, so code naming the wide classes still compiles and gets the
// FastMaths results.
inline void WideFastMaths::tanhRow (float* v, int n) noexcept
{
    FastMaths::tanhRow (v, n);
}

inline void WideFastMaths::sinRow (float* v, int n) noexcept
{
    FastMaths::sinRow (v, n);
}

inline void WideFastMaths::sinCyclesRow (const double* cycles, double* out, int n) noexcept
{
    FastMaths::sinCyclesRow (cycles, out, n);
}

// False for the same reason as above, as both wide classes hang on the one switch.
inline bool WidestFastMaths::available() noexcept
{
    return false;
}

inline void WidestFastMaths::tanhRow (float* v, int n) noexcept
{
    FastMaths::tanhRow (v, n);
}

inline void WidestFastMaths::sinRow (float* v, int n) noexcept
{
    FastMaths::sinRow (v, n);
}

inline void WidestFastMaths::sinCyclesRow (const double* cycles, double* out, int n) noexcept
{
    FastMaths::sinCyclesRow (cycles, out, n);
}
#endif
} // namespace vortisane::engine
