/*
 * Checks the project's random generator against a table of expected first draws and against
 * juce::Random. Further tests pin how the seed is widened and where floats just below one are
 * capped. Generators are built on the spot from a seed, so the tests share nothing but the
 * constant table.
 */
#include "core/SeededRandom.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <array>
#include <cstring>

namespace
{
// Floats are compared by their bits, so a result that is one rounding step off fails.
uint32_t bitsOf (float value)
{
    uint32_t bits;
    std::memcpy (&bits, &value, sizeof (bits));
    return bits;
}

// First draws of the sequence for a few seeds, worked out from the generator's definition.
struct SequenceCase
{
    uint32_t seed;
    std::array<int, 4> ints;
    std::array<uint32_t, 3> floatBits;
    std::array<bool, 6> bools;
    // Draws from nextInt (7). Seed 1's second integer, -1151252339, is 3143714957 unsigned; times
    // 7 and divided by 2^32 that is 5.12, hence the 5 in second place.
    std::array<int, 6> belowSeven;
};

const SequenceCase sequences[] {
    { 0u,
      { 0, 4232237, 178803790, 758674372 },
      { 0x00000000, 0x3a81285a, 0x3d2a8545 },
      { false, false, false, false, true, false },
      { 0, 0, 0, 1, 2, 0 } },
    { 1u,
      { 384748, -1151252339, -549383847, 1612966641 },
      { 0x38bbdd80, 0x3f3b6149, 0x3f5f4111 },
      { false, false, true, true, true, true },
      { 0, 5, 6, 2, 5, 2 } },
    { 12345u,
      { 454757875, -866467965, 68972694, -1442951559 },
      { 0x3dd8d870, 0x3f4c5ac0, 0x3c838e13 },
      { false, true, false, false, false, true },
      { 0, 5, 0, 4, 0, 6 } },
    { 0xFFFFFFFFu,
      { -429448941, 1334370253, -87779517, 1499331736 },
      { 0x3f666721, 0x3e9f11c0, 0x3f7ac497 },
      { true, true, true, true, false, true },
      { 6, 2, 6, 2, 4, 3 } },
};
} // namespace

TEST (SeededRandom, ReproducesTheDefinedSequence)
{
    for (const auto& c : sequences)
    {
        SCOPED_TRACE (c.seed);

        // A fresh generator for each kind of draw restarts the sequence, so the four columns rest
        // on the same underlying draws.
        SeededRandom ints (c.seed);
        for (auto expected : c.ints)
            EXPECT_EQ (ints.nextInt(), expected);

        SeededRandom floats (c.seed);
        for (auto expected : c.floatBits)
            EXPECT_EQ (bitsOf (floats.nextFloat()), expected);

        SeededRandom bools (c.seed);
        for (auto expected : c.bools)
            EXPECT_EQ (bools.nextBool(), expected);

        SeededRandom bounded (c.seed);
        for (auto expected : c.belowSeven)
            EXPECT_EQ (bounded.nextInt (7), expected);
    }
}

TEST (SeededRandom, SeedIsWidenedWithoutSign)
{
    // A seed with its top bit set must not be sign-extended: the state starts at 0xFFFFFFFF, not -1.
    SeededRandom generator (static_cast<uint32_t> (-1));
    EXPECT_EQ (generator.getState(), 0xFFFFFFFFull);
    generator.nextInt();
    // The product overflows 64 bits, but unsigned wrap-around leaves the low 48 bits right and the
    // mask keeps just those.
    EXPECT_EQ (generator.getState(), (0xFFFFFFFFull * 0x5DEECE66Dull + 11u) & 0xFFFFFFFFFFFFull);
}

TEST (SeededRandom, LargestFloatsAreLimitedBelowOne)
{
    // Just below 1 floats lie 2^-24 apart, which is 256 in units of a 32-bit draw: 377 below the
    // top rounds to one step, 82 to none.
    constexpr float limit = 1.0f - 1.0f / 8388608.0f; // 1 - 2^-23

    // Seed 0x0115FC61 first draws 2^32 - 377, which rounds to 1 - 2^-24; seed 0x02F4F765 first draws
    // 2^32 - 82, which rounds to 1.0. Both come out as 1 - 2^-23.
    for (const uint32_t seed : { 0x0115FC61u, 0x02F4F765u })
    {
        SCOPED_TRACE (seed);
        SeededRandom generator (seed);
        EXPECT_EQ (bitsOf (generator.nextFloat()), bitsOf (limit));
    }

    // juce::Random lets 1 - 2^-24 through, which is why the project has its own generator.
    juce::Random juceRandom (0x0115FC61);
    EXPECT_EQ (juceRandom.nextFloat(), 1.0f - 1.0f / 16777216.0f);
}

TEST (SeededRandom, IntegerAndBoolDrawsMatchJuceRandom)
{
    for (const uint32_t seed : { 0u, 7u, 0x80000000u, 0xDEADBEEFu })
    {
        SCOPED_TRACE (seed);
        SeededRandom ours (seed);
        juce::Random theirs (static_cast<juce::int64> (seed));

        for (int i = 0; i < 1000; ++i)
        {
            // Mixing the kinds on one pair of generators also shows that they use up the sequence
            // alike: a draw that advanced one state further would upset those after it.
            switch (i % 3)
            {
                case 0: ASSERT_EQ (ours.nextInt(), theirs.nextInt()); break;
                case 1: ASSERT_EQ (ours.nextBool(), theirs.nextBool()); break;
                default: ASSERT_EQ (ours.nextInt (7), theirs.nextInt (7)); break;
            }
        }
    }
}
