/*
 * Gives the lane vocabulary on 512-bit registers, sixteen floats or eight doubles at a time,
 * through static operations without state. Unlike the AVX2 types, comparisons yield one bit per
 * lane in a small integer, so masks are combined with plain integer operators and bitsOf has
 * nothing to pack. Sign and bit work goes through integer registers and back by casts that leave
 * the bits alone. Small tables are held whole in registers and read by permutation instead of by
 * gathers from memory.
 */
#pragma once

#include "processor/engine/kernel/InstructionSet.h"

#if VORTISANE_KERNEL_X86
#include <cstdint>
#include <cstring>

// Every operation is marked for AVX-512, so it is built into AVX-512 functions only.
#define VORTISANE_LANE VORTISANE_TARGET_AVX512 static

namespace vortisane::engine
{
// Sixteen float lanes (and eight double lanes) in AVX-512 registers, masks in mask registers:
// Sse2Floats' vocabulary, lane for lane the same arithmetic.
struct Avx512Floats
{
    using Vector = __m512;
    using Ints = __m512i;
    using Mask = __mmask16;
    static constexpr int size = 16;
    // One bit for each of the sixteen lanes, the value of a Mask with all of them set.
    static constexpr int allLanes = 0xFFFF;
    static constexpr bool permutes = true;

    // Needs no alignment, but reads sixteen floats; store likewise writes sixteen.
    VORTISANE_LANE Vector load (const float* p) noexcept { return _mm512_loadu_ps (p); }
    VORTISANE_LANE void store (float* p, Vector v) noexcept { _mm512_storeu_ps (p, v); }
    VORTISANE_LANE Vector broadcast (float v) noexcept { return _mm512_set1_ps (v); }
    VORTISANE_LANE Vector zero() noexcept { return _mm512_setzero_ps(); }

    VORTISANE_LANE Vector add (Vector a, Vector b) noexcept { return _mm512_add_ps (a, b); }
    VORTISANE_LANE Vector sub (Vector a, Vector b) noexcept { return _mm512_sub_ps (a, b); }
    VORTISANE_LANE Vector mul (Vector a, Vector b) noexcept { return _mm512_mul_ps (a, b); }
    VORTISANE_LANE Vector div (Vector a, Vector b) noexcept { return _mm512_div_ps (a, b); }
    // Where a lane of a or b is NaN the result is b's lane, in min and max alike, so swapping the
    // arguments changes what happens to NaN.
    VORTISANE_LANE Vector min (Vector a, Vector b) noexcept { return _mm512_min_ps (a, b); }
    VORTISANE_LANE Vector max (Vector a, Vector b) noexcept { return _mm512_max_ps (a, b); }

    VORTISANE_LANE Vector magnitude (Vector x) noexcept
    {
        // And-not inverts its first operand, so every bit except the sign is kept. The 512-bit
        // float forms of these bit operations belong to the AVX-512DQ extension, while the integer
        // forms used here are part of AVX-512F, which is why the values are cast there and back.
        return _mm512_castsi512_ps (_mm512_andnot_si512 (signBits(), _mm512_castps_si512 (x)));
    }
    VORTISANE_LANE Vector signOf (Vector x) noexcept
    {
        return _mm512_castsi512_ps (_mm512_and_si512 (signBits(), _mm512_castps_si512 (x)));
    }
    VORTISANE_LANE Vector orBits (Vector a, Vector b) noexcept
    {
        return _mm512_castsi512_ps (_mm512_or_si512 (_mm512_castps_si512 (a), _mm512_castps_si512 (b)));
    }
    VORTISANE_LANE Vector xorBits (Vector a, Vector b) noexcept
    {
        return _mm512_castsi512_ps (_mm512_xor_si512 (_mm512_castps_si512 (a), _mm512_castps_si512 (b)));
    }

    // Lanes with a NaN give a 0 bit in less, lessEqual and greaterEqual, and a 1 bit in unordered.
    VORTISANE_LANE Mask less (Vector a, Vector b) noexcept { return _mm512_cmp_ps_mask (a, b, _CMP_LT_OQ); }
    VORTISANE_LANE Mask lessEqual (Vector a, Vector b) noexcept { return _mm512_cmp_ps_mask (a, b, _CMP_LE_OQ); }
    VORTISANE_LANE Mask greaterEqual (Vector a, Vector b) noexcept { return _mm512_cmp_ps_mask (a, b, _CMP_GE_OQ); }
    VORTISANE_LANE Mask unordered (Vector a, Vector b) noexcept { return _mm512_cmp_ps_mask (a, b, _CMP_UNORD_Q); }
    // The & works on ints after promotion, so the result is cast back to the 16-bit mask type.
    VORTISANE_LANE Mask both (Mask a, Mask b) noexcept { return static_cast<Mask> (a & b); }
    VORTISANE_LANE Mask either (Mask a, Mask b) noexcept { return static_cast<Mask> (a | b); }
    // Lane i is already bit i, so this only widens the mask to int.
    VORTISANE_LANE int bitsOf (Mask m) noexcept { return m; }

    // A set bit takes the last argument of the blend, hence ifSet stands last.
    VORTISANE_LANE Vector select (Mask m, Vector ifSet, Vector otherwise) noexcept { return _mm512_mask_blend_ps (m, otherwise, ifSet); }
    // Lanes whose bit is clear become +0.0, the same result as anding with an all-zero lane.
    VORTISANE_LANE Vector keep (Mask m, Vector v) noexcept { return _mm512_maskz_mov_ps (m, v); }

    // Reads sixteen flags at once and tests bit 0 of each byte, which is set in a true bool. The
    // bytes need no widening, because the test gives one mask bit per byte and byte i belongs to
    // lane i.
    VORTISANE_LANE Mask ofFlags (const bool* flags) noexcept
    {
        static_assert (sizeof (bool) == 1);
        return _mm_test_epi8_mask (_mm_loadu_si128 (reinterpret_cast<const __m128i*> (flags)), _mm_set1_epi8 (1));
    }

    // Follows the current rounding mode, ties to even by default (0.5 gives 0, 1.5 gives 2),
    // whereas truncateToInts goes towards zero whatever the mode.
    VORTISANE_LANE Ints roundToInts (Vector v) noexcept { return _mm512_cvtps_epi32 (v); }
    VORTISANE_LANE Ints truncateToInts (Vector v) noexcept { return _mm512_cvttps_epi32 (v); }
    VORTISANE_LANE Vector toFloats (Ints i) noexcept { return _mm512_cvtepi32_ps (i); }
    VORTISANE_LANE Ints bitsAsInts (Vector v) noexcept { return _mm512_castps_si512 (v); }
    VORTISANE_LANE Vector intsAsBits (Ints i) noexcept { return _mm512_castsi512_ps (i); }

    VORTISANE_LANE Ints loadInts (const int* p) noexcept { return _mm512_loadu_si512 (p); }
    VORTISANE_LANE Ints broadcastInt (int v) noexcept { return _mm512_set1_epi32 (v); }
    VORTISANE_LANE Ints addInts (Ints a, Ints b) noexcept { return _mm512_add_epi32 (a, b); }
    VORTISANE_LANE Ints subInts (Ints a, Ints b) noexcept { return _mm512_sub_epi32 (a, b); }
    VORTISANE_LANE Ints andInts (Ints a, Ints b) noexcept { return _mm512_and_si512 (a, b); }
    template <int bits>
    VORTISANE_LANE Ints shiftLeft (Ints a) noexcept
    {
        return _mm512_slli_epi32 (a, bits);
    }
    VORTISANE_LANE Mask greaterInts (Ints a, Ints b) noexcept { return _mm512_cmpgt_epi32_mask (a, b); }
    VORTISANE_LANE Mask equalInts (Ints a, Ints b) noexcept { return _mm512_cmpeq_epi32_mask (a, b); }
    // Clears the ints whose mask bit is 0; the mask is the same kind the float comparisons give,
    // so either sort of test can drive it.
    VORTISANE_LANE Ints keepInts (Mask m, Ints i) noexcept { return _mm512_maskz_mov_epi32 (m, i); }
    VORTISANE_LANE int firstInt (Ints i) noexcept { return _mm_cvtsi128_si32 (_mm512_castsi512_si128 (i)); }

    // This intrinsic takes the index before the base, the reverse of the AVX2 one. The 4 scales
    // indexes from floats to bytes.
    VORTISANE_LANE Vector gather (const float* base, Ints index) noexcept { return _mm512_i32gather_ps (index, base, 4); }
    // Lane i of the result is v's lane offset[i]. Only the low four bits of an offset count, so 17
    // would read lane 1; offsets belong in 0..15.
    VORTISANE_LANE Vector permute (Vector v, Ints offset) noexcept { return _mm512_permutexvar_ps (offset, v); }

    // The top bit of each lane alone, the pattern of -0.0f, shared by magnitude and signOf.
    VORTISANE_LANE Ints signBits() noexcept { return _mm512_set1_epi32 (static_cast<int> (0x80000000u)); }
};

// Eight double lanes with an 8-bit mask. Words are eight 32-bit ints in a 256-bit register, one
// per double, and Longs are eight 64-bit ints in a full register.
struct Avx512Doubles
{
    using Vector = __m512d;
    using Mask = __mmask8;
    using Words = __m256i;
    using Longs = __m512i;
    static constexpr int size = 8;
    static constexpr int allLanes = 0xFF;

    VORTISANE_LANE Vector load (const double* p) noexcept { return _mm512_loadu_pd (p); }
    VORTISANE_LANE void store (double* p, Vector v) noexcept { _mm512_storeu_pd (p, v); }
    VORTISANE_LANE Vector broadcast (double v) noexcept { return _mm512_set1_pd (v); }
    VORTISANE_LANE Vector add (Vector a, Vector b) noexcept { return _mm512_add_pd (a, b); }
    VORTISANE_LANE Vector sub (Vector a, Vector b) noexcept { return _mm512_sub_pd (a, b); }
    VORTISANE_LANE Vector mul (Vector a, Vector b) noexcept { return _mm512_mul_pd (a, b); }
    VORTISANE_LANE Vector xorBits (Vector a, Vector b) noexcept
    {
        return _mm512_castsi512_pd (_mm512_xor_si512 (_mm512_castpd_si512 (a), _mm512_castpd_si512 (b)));
    }
    VORTISANE_LANE int bitsOf (Mask m) noexcept { return m; }
    VORTISANE_LANE Vector select (Mask m, Vector ifSet, Vector otherwise) noexcept { return _mm512_mask_blend_pd (m, otherwise, ifSet); }

    template <int bit>
    VORTISANE_LANE Mask bitSet (Vector v) noexcept
    {
        // The test ands the two operands and sets a lane's mask bit where the result is not zero,
        // so no separate comparison is needed.
        return _mm512_test_epi64_mask (_mm512_castpd_si512 (v), _mm512_set1_epi64 (int64_t { 1 } << bit));
    }
    template <int bit>
    VORTISANE_LANE Vector bitAsSign (Vector v) noexcept
    {
        const __m512i b = _mm512_set1_epi64 (int64_t { 1 } << bit);
        // After the and, only the chosen bit is left, and the shift puts it in the sign: with bit
        // = 0 the pattern 5 becomes 1, then 1 << 63, which is -0.0. Without the and, lower bits
        // would be shifted up beneath the sign and spoil the result whenever bit is above 0.
        return _mm512_castsi512_pd (_mm512_slli_epi64 (_mm512_and_si512 (_mm512_castpd_si512 (v), b), 63 - bit));
    }

    VORTISANE_LANE Vector magnitude (Vector v) noexcept { return _mm512_abs_pd (v); }
    VORTISANE_LANE Mask lessEqual (Vector a, Vector b) noexcept { return _mm512_cmp_pd_mask (a, b, _CMP_LE_OQ); }
    VORTISANE_LANE Mask both (Mask a, Mask b) noexcept { return static_cast<Mask> (a & b); }

    // Loads the raw bits of eight floats as integers; ofFloatBits later reads them as floats
    // again, while ofWords would convert them as whole numbers.
    VORTISANE_LANE Words loadWords (const float* p) noexcept { return _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (p)); }
    VORTISANE_LANE Words broadcastWord (int32_t v) noexcept { return _mm256_set1_epi32 (v); }
    VORTISANE_LANE Words subWords (Words a, Words b) noexcept { return _mm256_sub_epi32 (a, b); }
    VORTISANE_LANE Words andWords (Words a, Words b) noexcept { return _mm256_and_si256 (a, b); }
    template <int bits>
    VORTISANE_LANE Words shiftWordsRight (Words a) noexcept
    {
        return _mm256_srai_epi32 (a, bits);
    }
    VORTISANE_LANE Vector ofFloatBits (Words w) noexcept { return _mm512_cvtps_pd (_mm256_castsi256_ps (w)); }
    VORTISANE_LANE Vector ofWords (Words w) noexcept { return _mm512_cvtepi32_pd (w); }
    VORTISANE_LANE Vector lookup16 (const double* table, Words index) noexcept
    {
        // The two loads hold table[0..7] and table[8..15]. Bits 0 to 2 of an index choose the lane
        // and bit 3 the register, so index 11 = 8 + 3 takes lane 3 of the second, table[11]. The
        // indexes are widened first because the permutation wants one 64-bit index per lane.
        // Higher bits are ignored, and all 16 entries are read whatever the indexes are.
        return _mm512_permutex2var_pd (_mm512_loadu_pd (table), _mm512_cvtepi32_epi64 (index), _mm512_loadu_pd (table + 8));
    }
    VORTISANE_LANE void storeFloats (float* p, Vector v) noexcept { _mm256_storeu_ps (p, _mm512_cvtpd_ps (v)); }

    VORTISANE_LANE Longs bitsAsLongs (Vector v) noexcept { return _mm512_castpd_si512 (v); }
    VORTISANE_LANE Vector longsAsBits (Longs l) noexcept { return _mm512_castsi512_pd (l); }
    VORTISANE_LANE Longs broadcastLong (uint64_t v) noexcept { return _mm512_set1_epi64 (static_cast<int64_t> (v)); }
    VORTISANE_LANE Longs addLongs (Longs a, Longs b) noexcept { return _mm512_add_epi64 (a, b); }
    VORTISANE_LANE Longs andLongs (Longs a, Longs b) noexcept { return _mm512_and_si512 (a, b); }
    template <int bits>
    VORTISANE_LANE Longs shiftLongsLeft (Longs a) noexcept
    {
        return _mm512_slli_epi64 (a, bits);
    }
    VORTISANE_LANE Longs lookup32 (const uint64_t* table, Longs index) noexcept
    {
        // The 32 entries fill four registers, but one permutation reaches only two. Both calls use
        // the low four bits of the index: for 21 = 16 + 5 this one fetches table[5] and the next
        // table[21].
        const __m512i low = _mm512_permutex2var_epi64 (_mm512_loadu_si512 (table), index, _mm512_loadu_si512 (table + 8));
        const __m512i high = _mm512_permutex2var_epi64 (_mm512_loadu_si512 (table + 16), index, _mm512_loadu_si512 (table + 24));
        // Bit 4 decides between the two candidates: it is set in 21, so the lane takes high,
        // table[21]; for index 5 it is clear and low gives table[5]. Bits above it play no part,
        // so an index may carry other bits there.
        return _mm512_mask_blend_epi64 (_mm512_test_epi64_mask (index, _mm512_set1_epi64 (16)), low, high);
    }
};
} // namespace vortisane::engine

#undef VORTISANE_LANE
#endif
