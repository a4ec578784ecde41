/*
 * Feeds chosen values through the sixteen-lane float and eight-lane double wrappers and reads
 * every lane back through plain arrays. Small helpers compiled for AVX2 do the vector work, while
 * the tests around them build the inputs and compare results in ordinary code. Each test asks for
 * AVX2 first and skips without it, because running a helper on a CPU that lacks the instructions
 * would crash the test program. Where a four-lane counterpart exists, its answer is compared as
 * well.
 */
#include "processor/engine/kernel/Avx2WideLanes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

// The AVX2 rows take sixteen lanes in two registers. The row tests hold every set's rows against the
// portable ones; these look at what the rows only show through particular values: which lane a mask
// bit, a flag, a table entry or a widened word belongs to, for every lane and every index.
#if VORTISANE_KERNEL_X86
namespace
{
using vortisane::engine::Avx2Doubles;
using vortisane::engine::Avx2WideDoubles;
using vortisane::engine::Avx2WideFloats;
using vortisane::engine::InstructionSet;

bool avx2Available()
{
    return vortisane::engine::isAvailable (InstructionSet::avx2);
}

// The mask bits of "0 < v" and of the flags, for a row of sixteen values and flags.
VORTISANE_TARGET_AVX2 void maskBitsOf (const float* v, const bool* flags, int& ofValues, int& ofFlags)
{
    using F = Avx2WideFloats;
    // The comparison is strict, so lanes holding 0 leave their bit clear and only positive values
    // set one.
    ofValues = F::bitsOf (F::less (F::zero(), F::load (v)));
    ofFlags = F::bitsOf (F::ofFlags (flags));
}

VORTISANE_TARGET_AVX2 int doubleMaskBitsOf (const double* v)
{
    using D = Avx2WideDoubles;
    // Here the test is 1.0 <= v, so the 2.0 placed by the caller sets its bit and the zeros
    // elsewhere do not.
    return D::bitsOf (D::lessEqual (D::broadcast (1.0), D::load (v)));
}

// Each lane's entry of the tables at its index, from the wide lanes and from the eight-lane ones.
VORTISANE_TARGET_AVX2 void lookUp (const double* table16, const uint64_t* table32, const int32_t* index16, const int32_t* index32,
                                   double* wide16, double* narrow16, uint64_t* wide32, uint64_t* narrow32)
{
    using D = Avx2WideDoubles;
    D::store (wide16, D::lookup16 (table16, _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (index16))));

    const auto words = _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (index32));
    // The 64-bit lookup needs indices as wide as its entries, so eight 32-bit indices become two
    // registers of four. Lanes 0 to 3 go into `low` and lanes 4 to 7 into `high`; the stores below
    // must keep that order, or the lanes would come back with their halves swapped.
    const D::Longs longs { _mm256_cvtepi32_epi64 (_mm256_castsi256_si128 (words)),
                           _mm256_cvtepi32_epi64 (_mm256_extracti128_si256 (words, 1)) };
    const auto found = D::lookup32 (table32, longs);
    _mm256_storeu_si256 (reinterpret_cast<__m256i*> (wide32), found.low);
    _mm256_storeu_si256 (reinterpret_cast<__m256i*> (wide32 + 4), found.high);

    // The narrow wrapper handles four lanes at a time, so the second pass offsets both indices and
    // results by 4 to cover lanes 4 to 7.
    for (int half = 0; half < 2; ++half)
    {
        Avx2Doubles::store (narrow16 + 4 * half,
                            Avx2Doubles::lookup16 (table16, _mm_loadu_si128 (reinterpret_cast<const __m128i*> (index16 + 4 * half))));
        const auto halfIndex = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (index32 + 4 * half));
        _mm256_storeu_si256 (reinterpret_cast<__m256i*> (narrow32 + 4 * half),
                             Avx2Doubles::lookup32 (table32, _mm256_cvtepi32_epi64 (halfIndex)));
    }
}

VORTISANE_TARGET_AVX2 void widen (const float* floats, const int32_t* words, double* ofFloatBits, double* ofWords)
{
    using D = Avx2WideDoubles;
    D::store (ofFloatBits, D::ofFloatBits (D::loadWords (floats)));
    D::store (ofWords, D::ofWords (_mm256_loadu_si256 (reinterpret_cast<const __m256i*> (words))));
}

TEST (Avx2WideLanes, EveryLaneHasItsOwnMaskBit)
{
    if (! avx2Available())
        GTEST_SKIP() << "the CPU lacks AVX2";

    for (int lane = 0; lane < Avx2WideFloats::size; ++lane)
    {
        float v[Avx2WideFloats::size] {};
        bool flags[Avx2WideFloats::size] {};
        // Only one lane is set per pass, so a permuted mask shows up as the wrong power of two:
        // lane 9 must give exactly 512.
        v[lane] = 1.0f;
        flags[lane] = true;
        int ofValues = 0, ofFlags = 0;
        maskBitsOf (v, flags, ofValues, ofFlags);
        EXPECT_EQ (ofValues, 1 << lane) << "lane " << lane;
        EXPECT_EQ (ofFlags, 1 << lane) << "lane " << lane;
    }

    for (int lane = 0; lane < Avx2WideDoubles::size; ++lane)
    {
        double v[Avx2WideDoubles::size] {};
        v[lane] = 2.0;
        EXPECT_EQ (doubleMaskBitsOf (v), 1 << lane) << "lane " << lane;
    }
}

TEST (Avx2WideLanes, LookupsGiveEveryLaneTheEntryOfItsIndex)
{
    if (! avx2Available())
        GTEST_SKIP() << "the CPU lacks AVX2";

    alignas (64) double table16[16];
    alignas (64) uint64_t table32[32];

    for (int i = 0; i < 16; ++i)
        table16[i] = 1.0 + 0.125 * i;

    // The added multiple repeats i + 1 in the five lowest bytes, on both sides of the 32-bit
    // boundary, and i + 1 is at most 32, so no byte carries into the next. Entry 4 adds
    // 0x0505050505. An entry assembled from the halves of two others would therefore match nothing
    // in the table.
    for (int i = 0; i < 32; ++i)
        table32[i] = 0x3ff0000000000000u + 0x0101010101u * static_cast<uint64_t> (i + 1);

    // Every index in every lane, the lanes' indices all different.
    for (int first = 0; first < 32; ++first)
    {
        int32_t index[8];

        // A step of 5 keeps the eight indices distinct modulo 32 and also modulo 16: from 0 they
        // are 0, 5, 10, 15, 20, 25, 30, 3, which reduce to 0, 5, 10, 15, 4, 9, 14, 3. As `first`
        // runs from 0 to 31, each lane meets every index.
        for (int lane = 0; lane < 8; ++lane)
            index[lane] = (first + 5 * lane) % 32;

        int32_t index16[8];

        for (int lane = 0; lane < 8; ++lane)
            index16[lane] = index[lane] % 16;

        double wide16[8], narrow16[8];
        uint64_t wide32[8], narrow32[8];
        lookUp (table16, table32, index16, index, wide16, narrow16, wide32, narrow32);

        for (int lane = 0; lane < 8; ++lane)
        {
            EXPECT_EQ (wide16[lane], table16[index16[lane]]) << "lane " << lane << ", index " << index16[lane];
            EXPECT_EQ (wide16[lane], narrow16[lane]) << "lane " << lane;
            EXPECT_EQ (wide32[lane], table32[index[lane]]) << "lane " << lane << ", index " << index[lane];
            EXPECT_EQ (wide32[lane], narrow32[lane]) << "lane " << lane;
        }
    }
}

TEST (Avx2WideLanes, WordsWidenIntoTheirOwnLanes)
{
    if (! avx2Available())
        GTEST_SKIP() << "the CPU lacks AVX2";

    const float floats[8] { 0.5f, -1.25f, 3.0e-3f, 7.0f, -0.0f, 1.0e30f, 2.5f, -9.0f };
    // Covers both ends of the 32-bit range and a value whose low sixteen bits are all zero. The
    // minimum is written as a subtraction because 2147483648 does not fit an int literal. A double
    // holds every 32-bit integer exactly, so plain equality is enough below.
    const int32_t words[8] { -7, 0, 1, 65536, -2147483647 - 1, 2147483647, 12, -3 };
    double ofFloatBits[8], ofWords[8];
    widen (floats, words, ofFloatBits, ofWords);

    for (int lane = 0; lane < 8; ++lane)
    {
        const auto expected = static_cast<double> (floats[lane]);
        // Bytes are compared because == treats -0.0 and 0.0 as equal and would miss a lost sign.
        EXPECT_EQ (std::memcmp (&ofFloatBits[lane], &expected, sizeof (double)), 0) << "lane " << lane;
        EXPECT_EQ (ofWords[lane], static_cast<double> (words[lane])) << "lane " << lane;
    }
}
} // namespace
#endif
