#pragma once

#include <cstdint>

// The seeded generator behind variation, mutation focus jitter and the Quarn recipes: the 48-bit
// linear congruential sequence of juce::Random, seeded with a 32-bit seed widened without sign, so
// that a seed and its inputs always give the same sound. It differs from juce::Random in one value:
// nextFloat never returns more than 1 - 2^-23, where juce::Random can return 1 - 2^-24.
class SeededRandom
{
public:
    explicit SeededRandom (uint32_t seed) noexcept : state (seed) {}

    // Bits 16..47 of the next state, as a signed 32-bit value.
    int nextInt() noexcept;

    // A value 0 .. maxValue - 1: the draw taken as unsigned, times maxValue, shifted down by 32 bits.
    int nextInt (int maxValue) noexcept;

    // Bit 30 of the next draw.
    bool nextBool() noexcept;

    // The draw taken as unsigned, times 2^-32, in single precision and at most 1 - 2^-23.
    float nextFloat() noexcept;

    uint64_t getState() const noexcept { return state; }

private:
    uint32_t nextDraw() noexcept;

    uint64_t state;
};
