/*
 * Steps a 48-bit state once per draw and shapes the 32 bits taken from it into each result, so the
 * order and number of calls decide every later value.
 */
#include "core/SeededRandom.h"

#include <juce_core/juce_core.h>

uint32_t SeededRandom::nextDraw() noexcept
{
    state = (state * 0x5DEECE66Dull + 11u) & 0xFFFFFFFFFFFFull;
    return static_cast<uint32_t> (state >> 16);
}

int SeededRandom::nextInt() noexcept
{
    return static_cast<int> (nextDraw());
}

int SeededRandom::nextInt (int maxValue) noexcept
{
    jassert (maxValue > 0);
    const auto bound = static_cast<uint64_t> (juce::jmax (maxValue, 0));
    // Scales without a modulo: a draw of 0x80000000 with bound 10 gives 5. A bound of 0 gives 0.
    return static_cast<int> ((static_cast<uint64_t> (nextDraw()) * bound) >> 32);
}

bool SeededRandom::nextBool() noexcept
{
    return (nextDraw() & 0x40000000u) != 0;
}

float SeededRandom::nextFloat() noexcept
{
    // Rounding the draw to float first can reach 1 - 2^-24 and even 1.0; neither is allowed out.
    constexpr float largest = 1.0f - 1.0f / 8388608.0f;
    const auto value = static_cast<float> (nextDraw()) * (1.0f / 4294967296.0f);
    return value < largest ? value : largest;
}
