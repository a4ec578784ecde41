/*
 * Wraps AVX2 intrinsics in two stateless vocabularies, one for eight floats and one for four
 * doubles, whose values pass from load through arithmetic to store in registers. Comparisons give
 * masks of all-ones or all-zero lanes, which can be combined, used to choose between vectors, or
 * packed by bitsOf into an int to hold against allLanes. Integer views of the same registers serve
 * work on a number's bits and table indexes. The lane macro is undefined at the end, so another
 * header can define it for its own instruction set.
 */
#pragma once

#include "processor/engine/kernel/InstructionSet.h"

#if VORTISANE_KERNEL_X86
#include <cstdint>
#include <cstring>

// Every operation is marked for AVX2, so it is built into AVX2 functions only (see InstructionSet.h).
#define VORTISANE_LANE VORTISANE_TARGET_AVX2 static

namespace vortisane::engine
{
// Eight float lanes (and four double lanes) in AVX2 registers: Sse2Floats' vocabulary, lane for lane
// the same arithmetic, and reads of neighbouring line samples through a permutation.
struct Avx2Floats
{
    using Vector = __m256;
    using Ints = __m256i;
    using Mask = __m256;
    static constexpr int size = 8;
    static constexpr int allLanes = 0xFF;
    static constexpr bool permutes = true;

    // The unaligned forms of load and store are used, so p needs no 32-byte alignment, but eight
    // floats must be there to read or write.
    VORTISANE_LANE Vector load (const float* p) noexcept { return _mm256_loadu_ps (p); }
    VORTISANE_LANE void store (float* p, Vector v) noexcept { _mm256_storeu_ps (p, v); }
    VORTISANE_LANE Vector broadcast (float v) noexcept { return _mm256_set1_ps (v); }
    VORTISANE_LANE Vector zero() noexcept { return _mm256_setzero_ps(); }

    VORTISANE_LANE Vector add (Vector a, Vector b) noexcept { return _mm256_add_ps (a, b); }
    VORTISANE_LANE Vector sub (Vector a, Vector b) noexcept { return _mm256_sub_ps (a, b); }
    VORTISANE_LANE Vector mul (Vector a, Vector b) noexcept { return _mm256_mul_ps (a, b); }
    VORTISANE_LANE Vector div (Vector a, Vector b) noexcept { return _mm256_div_ps (a, b); }
    // Operand order matters in min and max: where either lane is NaN, the instruction returns b.
    // So min (x, limit) turns a NaN in x into limit, while min (limit, x) lets it through.
    VORTISANE_LANE Vector min (Vector a, Vector b) noexcept { return _mm256_min_ps (a, b); }
    VORTISANE_LANE Vector max (Vector a, Vector b) noexcept { return _mm256_max_ps (a, b); }

    // -0.0f has the sign bit alone set, so and-not clears just that bit (-2.5 becomes 2.5) and
    // signOf keeps just that bit. Joining a magnitude with a signOf through orBits puts a sign
    // back.
    VORTISANE_LANE Vector magnitude (Vector x) noexcept { return _mm256_andnot_ps (_mm256_set1_ps (-0.0f), x); }
    VORTISANE_LANE Vector signOf (Vector x) noexcept { return _mm256_and_ps (_mm256_set1_ps (-0.0f), x); }
    VORTISANE_LANE Vector orBits (Vector a, Vector b) noexcept { return _mm256_or_ps (a, b); }
    VORTISANE_LANE Vector xorBits (Vector a, Vector b) noexcept { return _mm256_xor_ps (a, b); }

    // The ordered comparisons are false in a lane where either operand is NaN, so the negation of
    // less is not greaterEqual there. Only unordered is true for NaN.
    VORTISANE_LANE Mask less (Vector a, Vector b) noexcept { return _mm256_cmp_ps (a, b, _CMP_LT_OQ); }
    VORTISANE_LANE Mask lessEqual (Vector a, Vector b) noexcept { return _mm256_cmp_ps (a, b, _CMP_LE_OQ); }
    VORTISANE_LANE Mask greaterEqual (Vector a, Vector b) noexcept { return _mm256_cmp_ps (a, b, _CMP_GE_OQ); }
    VORTISANE_LANE Mask unordered (Vector a, Vector b) noexcept { return _mm256_cmp_ps (a, b, _CMP_UNORD_Q); }
    VORTISANE_LANE Mask both (Mask a, Mask b) noexcept { return _mm256_and_ps (a, b); }
    VORTISANE_LANE Mask either (Mask a, Mask b) noexcept { return _mm256_or_ps (a, b); }
    // Lane 0 lands in bit 0 and lane 7 in bit 7, so a mask set in lanes 0 and 2 gives 5, and one
    // set throughout gives allLanes.
    VORTISANE_LANE int bitsOf (Mask m) noexcept { return _mm256_movemask_ps (m); }

    // The blend takes its second source where the mask is set, hence otherwise comes first. It
    // looks only at the top bit of each mask lane, whereas keep ands the whole lane and so needs
    // true all-ones or all-zero lanes.
    VORTISANE_LANE Vector select (Mask m, Vector ifSet, Vector otherwise) noexcept { return _mm256_blendv_ps (otherwise, ifSet, m); }
    VORTISANE_LANE Vector keep (Mask m, Vector v) noexcept { return _mm256_and_ps (m, v); }

    VORTISANE_LANE Mask ofFlags (const bool* flags) noexcept
    {
        // The eight flags are read as one 64-bit value, which holds only if a bool fills exactly
        // one byte.
        static_assert (sizeof (bool) == 1);
        int64_t bytes = 0;
        // Copying the bytes avoids a cast to int64_t*, which would break the aliasing and
        // alignment rules for an array of bool. All eight flags must be readable.
        std::memcpy (&bytes, flags, sizeof bytes);
        // Each byte widens to a 32-bit lane of its own, 0 or 1; the comparison with zero then
        // turns a 1 into the all-ones lane that select and keep expect.
        const __m256i lanes = _mm256_cvtepu8_epi32 (_mm_cvtsi64_si128 (bytes));
        return _mm256_castsi256_ps (_mm256_cmpgt_epi32 (lanes, _mm256_setzero_si256()));
    }

    // Rounds by the current rounding mode, by default to the nearest with ties to even: 2.5 gives
    // 2 and 3.5 gives 4. Truncation drops the fraction, so -2.7 gives -2. In both, NaN or a value
    // outside the int range gives 0x80000000.
    VORTISANE_LANE Ints roundToInts (Vector v) noexcept { return _mm256_cvtps_epi32 (v); }
    VORTISANE_LANE Ints truncateToInts (Vector v) noexcept { return _mm256_cvttps_epi32 (v); }
    VORTISANE_LANE Vector toFloats (Ints i) noexcept { return _mm256_cvtepi32_ps (i); }
    // Reinterprets the bits and converts nothing: 1.0f becomes 0x3F800000, where truncateToInts
    // would give 1.
    VORTISANE_LANE Ints bitsAsInts (Vector v) noexcept { return _mm256_castps_si256 (v); }
    VORTISANE_LANE Vector intsAsBits (Ints i) noexcept { return _mm256_castsi256_ps (i); }

    VORTISANE_LANE Ints loadInts (const int* p) noexcept { return _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (p)); }
    VORTISANE_LANE Ints broadcastInt (int v) noexcept { return _mm256_set1_epi32 (v); }
    VORTISANE_LANE Ints addInts (Ints a, Ints b) noexcept { return _mm256_add_epi32 (a, b); }
    VORTISANE_LANE Ints subInts (Ints a, Ints b) noexcept { return _mm256_sub_epi32 (a, b); }
    VORTISANE_LANE Ints andInts (Ints a, Ints b) noexcept { return _mm256_and_si256 (a, b); }
    template <int bits>
    VORTISANE_LANE Ints shiftLeft (Ints a) noexcept
    {
        return _mm256_slli_epi32 (a, bits);
    }
    // Compares as signed ints and returns the result as a float mask, so it can go straight into
    // select, keep or both.
    VORTISANE_LANE Mask greaterInts (Ints a, Ints b) noexcept { return _mm256_castsi256_ps (_mm256_cmpgt_epi32 (a, b)); }
    VORTISANE_LANE Mask equalInts (Ints a, Ints b) noexcept { return _mm256_castsi256_ps (_mm256_cmpeq_epi32 (a, b)); }
    VORTISANE_LANE Ints keepInts (Mask m, Ints i) noexcept { return _mm256_and_si256 (_mm256_castps_si256 (m), i); }
    VORTISANE_LANE int firstInt (Ints i) noexcept { return _mm256_cvtsi256_si32 (i); }

    // The 4 is the size of a float in bytes, so the indexes count floats from base. They are
    // signed and not checked, and each must name a readable element.
    VORTISANE_LANE Vector gather (const float* base, Ints index) noexcept { return _mm256_i32gather_ps (base, index, 4); }
    // Lane i takes v's lane offset[i] (each offset 0..7).
    VORTISANE_LANE Vector permute (Vector v, Ints offset) noexcept { return _mm256_permutevar8x32_ps (v, offset); }
};

// Four double lanes, with two integer companions: Words, four 32-bit ints in a 128-bit register,
// one per double, and Longs, four 64-bit ints as wide as the doubles themselves.
struct Avx2Doubles
{
    using Vector = __m256d;
    using Mask = __m256d;
    using Words = __m128i;
    using Longs = __m256i;
    static constexpr int size = 4;
    static constexpr int allLanes = 0xF;

    VORTISANE_LANE Vector load (const double* p) noexcept { return _mm256_loadu_pd (p); }
    VORTISANE_LANE void store (double* p, Vector v) noexcept { _mm256_storeu_pd (p, v); }
    VORTISANE_LANE Vector broadcast (double v) noexcept { return _mm256_set1_pd (v); }
    VORTISANE_LANE Vector add (Vector a, Vector b) noexcept { return _mm256_add_pd (a, b); }
    VORTISANE_LANE Vector sub (Vector a, Vector b) noexcept { return _mm256_sub_pd (a, b); }
    VORTISANE_LANE Vector mul (Vector a, Vector b) noexcept { return _mm256_mul_pd (a, b); }
    VORTISANE_LANE Vector xorBits (Vector a, Vector b) noexcept { return _mm256_xor_pd (a, b); }
    VORTISANE_LANE int bitsOf (Mask m) noexcept { return _mm256_movemask_pd (m); }
    VORTISANE_LANE Vector select (Mask m, Vector ifSet, Vector otherwise) noexcept { return _mm256_blendv_pd (otherwise, ifSet, m); }

    // True in the lanes whose stored pattern has the given bit set. After the and, a lane equals b
    // or is zero, so comparing with b gives a full mask.
    template <int bit>
    VORTISANE_LANE Mask bitSet (Vector v) noexcept
    {
        const __m256i b = _mm256_set1_epi64x (int64_t { 1 } << bit);
        return _mm256_castsi256_pd (_mm256_cmpeq_epi64 (_mm256_and_si256 (_mm256_castpd_si256 (v), b), b));
    }
    // Isolates one bit and moves it up to bit 63, the sign: with bit = 1 the shift is 62, so a
    // lane whose bits end in 10 yields -0.0 and one ending in 01 yields 0.0. Passing the result to
    // xorBits flips the sign of the chosen lanes.
    template <int bit>
    VORTISANE_LANE Vector bitAsSign (Vector v) noexcept
    {
        const __m256i b = _mm256_set1_epi64x (int64_t { 1 } << bit);
        return _mm256_castsi256_pd (_mm256_slli_epi64 (_mm256_and_si256 (_mm256_castpd_si256 (v), b), 63 - bit));
    }

    VORTISANE_LANE Vector magnitude (Vector v) noexcept { return _mm256_andnot_pd (_mm256_set1_pd (-0.0), v); }
    VORTISANE_LANE Mask lessEqual (Vector a, Vector b) noexcept { return _mm256_cmp_pd (a, b, _CMP_LE_OQ); }
    VORTISANE_LANE Mask both (Mask a, Mask b) noexcept { return _mm256_and_pd (a, b); }

    VORTISANE_LANE Words loadWords (const float* p) noexcept { return _mm_loadu_si128 (reinterpret_cast<const __m128i*> (p)); }
    VORTISANE_LANE Words broadcastWord (int32_t v) noexcept { return _mm_set1_epi32 (v); }
    VORTISANE_LANE Words subWords (Words a, Words b) noexcept { return _mm_sub_epi32 (a, b); }
    VORTISANE_LANE Words andWords (Words a, Words b) noexcept { return _mm_and_si128 (a, b); }
    template <int bits>
    VORTISANE_LANE Words shiftWordsRight (Words a) noexcept
    {
        // The arithmetic shift copies the sign bit in from the left, so -8 shifted by 2 gives -2.
        return _mm_srai_epi32 (a, bits);
    }
    // Widens the floats whose bits the words hold, whereas ofWords converts the words as integers:
    // the word 0x40000000 gives 2.0 here and 1073741824.0 there.
    VORTISANE_LANE Vector ofFloatBits (Words w) noexcept { return _mm256_cvtps_pd (_mm_castsi128_ps (w)); }
    VORTISANE_LANE Vector ofWords (Words w) noexcept { return _mm256_cvtepi32_pd (w); }
    // The gather's masked form, with every lane taken and the lanes' former values given, which the
    // compiler cannot mistake for a read of an uninitialised register.
    VORTISANE_LANE Vector lookup16 (const double* table, Words index) noexcept
    {
        return _mm256_mask_i32gather_pd (_mm256_setzero_pd(), table, index, _mm256_castsi256_pd (_mm256_set1_epi64x (-1)), 8);
    }
    // Narrows the four doubles to float, rounding each, and writes four floats, not eight.
    VORTISANE_LANE void storeFloats (float* p, Vector v) noexcept { _mm_storeu_ps (p, _mm256_cvtpd_ps (v)); }

    VORTISANE_LANE Longs bitsAsLongs (Vector v) noexcept { return _mm256_castpd_si256 (v); }
    VORTISANE_LANE Vector longsAsBits (Longs l) noexcept { return _mm256_castsi256_pd (l); }
    VORTISANE_LANE Longs broadcastLong (uint64_t v) noexcept { return _mm256_set1_epi64x (static_cast<int64_t> (v)); }
    VORTISANE_LANE Longs addLongs (Longs a, Longs b) noexcept { return _mm256_add_epi64 (a, b); }
    VORTISANE_LANE Longs andLongs (Longs a, Longs b) noexcept { return _mm256_and_si256 (a, b); }
    template <int bits>
    VORTISANE_LANE Longs shiftLongsLeft (Longs a) noexcept
    {
        return _mm256_slli_epi64 (a, bits);
    }
    // Here too the scale of 8 makes the indexes count table entries. They are not masked, so the
    // caller has to bring them into 0..31 for a table of 32.
    VORTISANE_LANE Longs lookup32 (const uint64_t* table, Longs index) noexcept
    {
        return _mm256_i64gather_epi64 (reinterpret_cast<const long long*> (table), index, 8);
    }
};
} // namespace vortisane::engine

#undef VORTISANE_LANE
#endif
