#include "processor/engine/EffectEngine.h"
#include "processor/engine/kernel/KernelRows.h"
#include "processor/engine/kernel/LibraryPowers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

// Auto Level's powers of the aims: the rows' powRow against the C library's pow, and the engine's
// choice between the two.
namespace
{
using vortisane::engine::InstructionSet;

// The rows follow glibc's algorithm; elsewhere they need not match, and the engine finds that out.
#if defined(__GLIBC__) && defined(__x86_64__)
constexpr bool rowsFollowThisLibrary = true;
#else
constexpr bool rowsFollowThisLibrary = false;
#endif

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr uint32_t exhaustiveStride = 13; // the sanitizers make every library call many times slower
#else
constexpr uint32_t exhaustiveStride = 1;
#endif

constexpr InstructionSet allSets[] { InstructionSet::portable, InstructionSet::sse2, InstructionSet::avx2, InstructionSet::avx512 };

uint32_t bitsOf (float v)
{
    uint32_t b;
    std::memcpy (&b, &v, sizeof b);
    return b;
}

float ofBits (uint32_t b)
{
    float v;
    std::memcpy (&v, &b, sizeof v);
    return v;
}

// Both Auto Level modes: the gain limits (as the engine takes them from decibels) and the exponent.
struct Mode
{
    float lowest, highest, exponent;
};

const Mode autoLevelModes[] {
    { std::pow (10.0f, -3.0f * 0.05f), std::pow (10.0f, 3.0f * 0.05f), 0.35f },
    { std::pow (10.0f, -6.0f * 0.05f), std::pow (10.0f, 6.0f * 0.05f), 0.65f },
};

void powRowOn (InstructionSet set, const float* x, float y, float* out, int count)
{
    using vortisane::engine::KernelRows;

    switch (set)
    {
        case InstructionSet::portable: KernelRows<InstructionSet::portable>::powRow (x, y, out, count); return;
        case InstructionSet::sse2: KernelRows<InstructionSet::sse2>::powRow (x, y, out, count); return;
        case InstructionSet::avx2: KernelRows<InstructionSet::avx2>::powRow (x, y, out, count); return;
        case InstructionSet::avx512: KernelRows<InstructionSet::avx512>::powRow (x, y, out, count); return;
    }
}

bool sameBits (float a, float b)
{
    return bitsOf (a) == bitsOf (b) || (std::isnan (a) && std::isnan (b));
}

TEST (LevelPowerRows, GiveTheLibrarysPowerForEveryAimOfEitherModeOnEverySet)
{
    if (! rowsFollowThisLibrary)
        GTEST_SKIP() << "the rows follow glibc's pow on x86-64";

    // Every float over the wider mode's range, for both exponents (about 2^24 values each).
    const float lowest = autoLevelModes[1].lowest, highest = autoLevelModes[1].highest;
    constexpr int chunk = 4096;
    std::vector<float> x (chunk), expected (chunk), actual (chunk);
    int checked = 0;

    for (const auto& mode : autoLevelModes)
    {
        for (uint32_t bits = bitsOf (lowest); bits <= bitsOf (highest);)
        {
            int count = 0;

            for (; count < chunk && bits <= bitsOf (highest); ++count, bits += exhaustiveStride)
            {
                x[static_cast<size_t> (count)] = ofBits (bits);
                expected[static_cast<size_t> (count)] = std::pow (ofBits (bits), mode.exponent);
            }

            for (const auto set : allSets)
            {
                if (! vortisane::engine::isAvailable (set))
                    continue;

                powRowOn (set, x.data(), mode.exponent, actual.data(), count);

                if (std::memcmp (actual.data(), expected.data(), static_cast<size_t> (count) * sizeof (float)) != 0)
                {
                    for (int i = 0; i < count; ++i)
                        ASSERT_EQ (bitsOf (actual[static_cast<size_t> (i)]), bitsOf (expected[static_cast<size_t> (i)]))
                                << vortisane::engine::nameOf (set) << ": " << x[static_cast<size_t> (i)] << " ^ " << mode.exponent;
                }
            }

            checked += count;
        }
    }

    EXPECT_GT (checked, static_cast<int> (2 * (bitsOf (highest) - bitsOf (lowest)) / exhaustiveStride));
}

TEST (LevelPowerRows, TakeTheLibraryWhereverTheAlgorithmDoesNotReach)
{
    // Zero, negatives, subnormals, infinities, NaN and powers beyond the normal floats, each in a
    // vector beside ordinary values; and exponents that are no number or infinite. The row then
    // gives exactly what the library gives, on every set and whatever the C library.
    const float inf = std::numeric_limits<float>::infinity();
    const float odd[] { 0.0f,     -0.0f, -1.0f, -2.5f, 1.0e-40f, std::numeric_limits<float>::min(), std::numeric_limits<float>::max(),
                        inf,      -inf,  std::numeric_limits<float>::quiet_NaN(), 1.0e-30f, 1.0e30f, 3.0f, 0.75f };

    for (const float y : { 0.35f, 0.65f, -2.5f, 0.0f, 40.0f, -40.0f, inf, -inf, std::numeric_limits<float>::quiet_NaN() })
    {
        for (const float special : odd)
        {
            alignas (64) float x[32];

            for (int i = 0; i < 32; ++i)
                x[i] = i % 5 == 2 ? special : 0.6f + 0.05f * static_cast<float> (i);

            for (const auto set : allSets)
            {
                if (! vortisane::engine::isAvailable (set))
                    continue;

                alignas (64) float out[32];
                powRowOn (set, x, y, out, 32);

                for (int i = 0; i < 32; ++i)
                {
                    const float expected = std::pow (x[i], y);

                    // Ordinary values must match only where the rows follow this library.
                    if (i % 5 == 2 || rowsFollowThisLibrary)
                    {
                        EXPECT_TRUE (sameBits (out[i], expected))
                                << vortisane::engine::nameOf (set) << ": " << x[i] << " ^ " << y << " gave " << out[i] << ", not " << expected;
                    }
                }
            }
        }
    }
}

float libraryPow (float x, float y)
{
    return std::pow (x, y);
}

// The library's pow with one unit in the last place more at one single value of x.
float divergentAt = 0.0f;

float libraryPowOffByOneAt (float x, float y)
{
    const float p = std::pow (x, y);
    return x == divergentAt ? std::nextafter (p, 10.0f) : p;
}

TEST (LevelPowerCheck, FindsTheRowsEqualToTheLibraryHereAndSeesADifferenceOfOneUnitAtAnyBoundary)
{
    for (const auto& mode : autoLevelModes)
    {
        EXPECT_EQ (vortisane::engine::powRowMatchesLibrary (mode.exponent, mode.lowest, mode.highest), rowsFollowThisLibrary);

        if (! rowsFollowThisLibrary)
            continue;

        EXPECT_TRUE (vortisane::engine::powRowMatches (mode.exponent, mode.lowest, mode.highest, libraryPow));

        // A pow that differs from the library's at an end, at 1, on either side of a boundary of
        // log2's intervals, where x^y falls on a power of the exp2 table, or where the rows' power
        // lies nearest to halfway between two floats, is told apart.
        const float tableStart = ofBits (0x3f330000u + (12u << 19)); // the start of an interval above 1
        const float exp2Boundary = static_cast<float> (std::exp2 (3.0 / (32.0 * static_cast<double> (mode.exponent))));

        const auto halfway = vortisane::engine::nearHalfwayCases (mode.exponent);
        ASSERT_GT (halfway.count, 0u);

        for (const float x : { mode.lowest, mode.highest, 1.0f, tableStart, std::nextafter (tableStart, 0.0f), exp2Boundary,
                               halfway.first[0], halfway.first[halfway.count - 1] })
        {
            divergentAt = x;
            EXPECT_FALSE (vortisane::engine::powRowMatches (mode.exponent, mode.lowest, mode.highest, libraryPowOffByOneAt)) << x;
        }
    }

    // No range to compare over: no match.
    EXPECT_FALSE (vortisane::engine::powRowMatchesLibrary (0.35f, 0.0f, 1.0f));
    EXPECT_FALSE (vortisane::engine::powRowMatchesLibrary (0.35f, 2.0f, 1.0f));
    EXPECT_FALSE (vortisane::engine::powRowMatchesLibrary (0.35f, 1.0f, std::numeric_limits<float>::infinity()));
}

TEST (EffectEngineLevelPowers, TakesThePowersInRowsWhereTheyMatchTheLibraryAndTheLibrarysOnRequest)
{
    EffectEngine engine;
    EXPECT_EQ (engine.takesLevelPowersInRows(), rowsFollowThisLibrary);

    engine.takeLevelPowersFromLibrary (true);
    EXPECT_FALSE (engine.takesLevelPowersInRows());

    engine.takeLevelPowersFromLibrary (false);
    EXPECT_EQ (engine.takesLevelPowersInRows(), rowsFollowThisLibrary);
}
} // namespace
