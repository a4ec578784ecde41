#pragma once

#include "processor/engine/kernel/InstructionSet.h"

#if VORTISANE_KERNEL_X86
#include <cstdint>
#include <cstring>

namespace vortisane::engine
{
// Four float lanes (and two double lanes) in SSE2 registers. The operations are the vocabulary
// MathsKernel.h writes its routines in; the other lane types offer the same ones with the same
// arithmetic per lane. Masks hold all bits of a lane set where the lane's condition holds.
struct Sse2Floats
{
    using Vector = __m128;
    using Ints = __m128i;
    using Mask = __m128;
    static constexpr int size = 4;
    static constexpr int allLanes = 0xF;
    static constexpr bool permutes = false;

    static Vector load (const float* p) noexcept { return _mm_loadu_ps (p); }
    static void store (float* p, Vector v) noexcept { _mm_storeu_ps (p, v); }
    // The first two lanes alone (the others load as zero), for the pair of channel slots.
    static Vector loadTwo (const float* p) noexcept
    {
        // Through __m64, which may stand for any type, so the floats are not read as a double.
        return _mm_loadl_pi (_mm_setzero_ps(), reinterpret_cast<const __m64*> (p));
    }
    static void storeTwo (float* p, Vector v) noexcept { _mm_storel_pi (reinterpret_cast<__m64*> (p), v); }
    static Vector broadcast (float v) noexcept { return _mm_set1_ps (v); }
    static Vector zero() noexcept { return _mm_setzero_ps(); }

    static Vector add (Vector a, Vector b) noexcept { return _mm_add_ps (a, b); }
    static Vector sub (Vector a, Vector b) noexcept { return _mm_sub_ps (a, b); }
    static Vector mul (Vector a, Vector b) noexcept { return _mm_mul_ps (a, b); }
    static Vector div (Vector a, Vector b) noexcept { return _mm_div_ps (a, b); }
    // a < b ? a : b and a > b ? a : b per lane: where either is NaN, b.
    static Vector min (Vector a, Vector b) noexcept { return _mm_min_ps (a, b); }
    static Vector max (Vector a, Vector b) noexcept { return _mm_max_ps (a, b); }

    static Vector magnitude (Vector x) noexcept { return _mm_andnot_ps (_mm_set1_ps (-0.0f), x); }
    static Vector signOf (Vector x) noexcept { return _mm_and_ps (_mm_set1_ps (-0.0f), x); }
    static Vector orBits (Vector a, Vector b) noexcept { return _mm_or_ps (a, b); }
    static Vector xorBits (Vector a, Vector b) noexcept { return _mm_xor_ps (a, b); }

    static Mask less (Vector a, Vector b) noexcept { return _mm_cmplt_ps (a, b); }
    static Mask lessEqual (Vector a, Vector b) noexcept { return _mm_cmple_ps (a, b); }
    static Mask greaterEqual (Vector a, Vector b) noexcept { return _mm_cmpge_ps (a, b); }
    static Mask unordered (Vector a, Vector b) noexcept { return _mm_cmpunord_ps (a, b); }
    static Mask both (Mask a, Mask b) noexcept { return _mm_and_ps (a, b); }
    static Mask either (Mask a, Mask b) noexcept { return _mm_or_ps (a, b); }
    static int bitsOf (Mask m) noexcept { return _mm_movemask_ps (m); }

    static Vector select (Mask m, Vector ifSet, Vector otherwise) noexcept
    {
        return _mm_or_ps (_mm_and_ps (m, ifSet), _mm_andnot_ps (m, otherwise));
    }
    static Vector keep (Mask m, Vector v) noexcept { return _mm_and_ps (m, v); }

    // All bits of a lane set where the flag of its sample is set.
    static Mask ofFlags (const bool* flags) noexcept
    {
        static_assert (sizeof (bool) == 1);
        int32_t bytes = 0;
        std::memcpy (&bytes, flags, sizeof bytes);
        const __m128i zeroes = _mm_setzero_si128();
        const __m128i lanes = _mm_unpacklo_epi16 (_mm_unpacklo_epi8 (_mm_cvtsi32_si128 (bytes), zeroes), zeroes);
        return _mm_castsi128_ps (_mm_cmpgt_epi32 (lanes, zeroes));
    }

    // To the nearest integer (ties to even), and towards zero.
    static Ints roundToInts (Vector v) noexcept { return _mm_cvtps_epi32 (v); }
    static Ints truncateToInts (Vector v) noexcept { return _mm_cvttps_epi32 (v); }
    static Vector toFloats (Ints i) noexcept { return _mm_cvtepi32_ps (i); }
    static Ints bitsAsInts (Vector v) noexcept { return _mm_castps_si128 (v); }
    static Vector intsAsBits (Ints i) noexcept { return _mm_castsi128_ps (i); }

    static Ints loadInts (const int* p) noexcept { return _mm_loadu_si128 (reinterpret_cast<const __m128i*> (p)); }
    static Ints broadcastInt (int v) noexcept { return _mm_set1_epi32 (v); }
    static Ints addInts (Ints a, Ints b) noexcept { return _mm_add_epi32 (a, b); }
    static Ints subInts (Ints a, Ints b) noexcept { return _mm_sub_epi32 (a, b); }
    static Ints andInts (Ints a, Ints b) noexcept { return _mm_and_si128 (a, b); }
    template <int bits>
    static Ints shiftLeft (Ints a) noexcept
    {
        return _mm_slli_epi32 (a, bits);
    }
    static Mask greaterInts (Ints a, Ints b) noexcept { return _mm_castsi128_ps (_mm_cmpgt_epi32 (a, b)); }
    static Mask equalInts (Ints a, Ints b) noexcept { return _mm_castsi128_ps (_mm_cmpeq_epi32 (a, b)); }
    static Ints keepInts (Mask m, Ints i) noexcept { return _mm_and_si128 (_mm_castps_si128 (m), i); }
    static int firstInt (Ints i) noexcept { return _mm_cvtsi128_si32 (i); }

    static Vector gather (const float* base, Ints index) noexcept
    {
        alignas (16) int at[4];
        _mm_store_si128 (reinterpret_cast<__m128i*> (at), index);
        return _mm_setr_ps (base[at[0]], base[at[1]], base[at[2]], base[at[3]]);
    }
    static Vector permute (Vector v, Ints) noexcept { return v; } // never called: permutes is false
};

struct Sse2Doubles
{
    using Vector = __m128d;
    using Mask = __m128d;
    using Words = __m128i;
    using Longs = __m128i;
    static constexpr int size = 2;
    static constexpr int allLanes = 0x3;

    static Vector load (const double* p) noexcept { return _mm_loadu_pd (p); }
    static void store (double* p, Vector v) noexcept { _mm_storeu_pd (p, v); }
    static Vector broadcast (double v) noexcept { return _mm_set1_pd (v); }
    static Vector add (Vector a, Vector b) noexcept { return _mm_add_pd (a, b); }
    static Vector sub (Vector a, Vector b) noexcept { return _mm_sub_pd (a, b); }
    static Vector mul (Vector a, Vector b) noexcept { return _mm_mul_pd (a, b); }
    static Vector xorBits (Vector a, Vector b) noexcept { return _mm_xor_pd (a, b); }
    static int bitsOf (Mask m) noexcept { return _mm_movemask_pd (m); }
    static Vector select (Mask m, Vector ifSet, Vector otherwise) noexcept
    {
        return _mm_or_pd (_mm_and_pd (m, ifSet), _mm_andnot_pd (m, otherwise));
    }

    // Where the given bit of a lane's bits is set (bits below 32 only: SSE2 compares 32-bit halves).
    template <int bit>
    static Mask bitSet (Vector v) noexcept
    {
        static_assert (bit < 32);
        const __m128i b = _mm_set_epi32 (0, 1 << bit, 0, 1 << bit);
        const __m128i low = _mm_cmpeq_epi32 (_mm_and_si128 (_mm_castpd_si128 (v), b), b);
        return _mm_castsi128_pd (_mm_shuffle_epi32 (low, _MM_SHUFFLE (2, 2, 0, 0)));
    }
    // The given bit of each lane's bits moved to the sign position, all others clear.
    template <int bit>
    static Vector bitAsSign (Vector v) noexcept
    {
        const __m128i b = _mm_set_epi32 (0, 1 << bit, 0, 1 << bit);
        return _mm_castsi128_pd (_mm_slli_epi64 (_mm_and_si128 (_mm_castpd_si128 (v), b), 63 - bit));
    }

    static Vector magnitude (Vector v) noexcept { return _mm_andnot_pd (_mm_set1_pd (-0.0), v); }
    static Mask lessEqual (Vector a, Vector b) noexcept { return _mm_cmple_pd (a, b); }
    static Mask both (Mask a, Mask b) noexcept { return _mm_and_pd (a, b); }

    // The 32-bit words of as many floats as there are lanes (in the low half of the register).
    static Words loadWords (const float* p) noexcept { return _mm_loadl_epi64 (reinterpret_cast<const __m128i*> (p)); }
    static Words broadcastWord (int32_t v) noexcept { return _mm_set1_epi32 (v); }
    static Words subWords (Words a, Words b) noexcept { return _mm_sub_epi32 (a, b); }
    static Words andWords (Words a, Words b) noexcept { return _mm_and_si128 (a, b); }
    // Shifts in copies of the sign bit.
    template <int bits>
    static Words shiftWordsRight (Words a) noexcept
    {
        return _mm_srai_epi32 (a, bits);
    }
    // The floats with these bits, widened.
    static Vector ofFloatBits (Words w) noexcept { return _mm_cvtps_pd (_mm_castsi128_ps (w)); }
    static Vector ofWords (Words w) noexcept { return _mm_cvtepi32_pd (w); }
    static Vector lookup16 (const double* table, Words index) noexcept
    {
        return _mm_set_pd (table[_mm_cvtsi128_si32 (_mm_srli_si128 (index, 4))], table[_mm_cvtsi128_si32 (index)]);
    }
    // The lanes rounded to float.
    static void storeFloats (float* p, Vector v) noexcept { _mm_storel_pi (reinterpret_cast<__m64*> (p), _mm_cvtpd_ps (v)); }

    // The 64 bits of each lane.
    static Longs bitsAsLongs (Vector v) noexcept { return _mm_castpd_si128 (v); }
    static Vector longsAsBits (Longs l) noexcept { return _mm_castsi128_pd (l); }
    static Longs broadcastLong (uint64_t v) noexcept { return _mm_set1_epi64x (static_cast<int64_t> (v)); }
    static Longs addLongs (Longs a, Longs b) noexcept { return _mm_add_epi64 (a, b); }
    static Longs andLongs (Longs a, Longs b) noexcept { return _mm_and_si128 (a, b); }
    template <int bits>
    static Longs shiftLongsLeft (Longs a) noexcept
    {
        return _mm_slli_epi64 (a, bits);
    }
    static Longs lookup32 (const uint64_t* table, Longs index) noexcept
    {
        const auto first = static_cast<size_t> (_mm_cvtsi128_si64 (index));
        const auto second = static_cast<size_t> (_mm_cvtsi128_si64 (_mm_unpackhi_epi64 (index, index)));
        return _mm_set_epi64x (static_cast<int64_t> (table[second]), static_cast<int64_t> (table[first]));
    }
};
} // namespace vortisane::engine
#endif
