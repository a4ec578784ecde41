#include "processor/engine/kernel/LibraryPowers.h"

#include "processor/engine/kernel/KernelRows.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>

namespace vortisane::engine
{
namespace
{
constexpr int spread = 2048;
constexpr int sampleCapacity = spread + 1024; // a multiple of sixteen, as the rows read whole vectors

float floatOfBits (uint32_t bits) noexcept
{
    float v;
    std::memcpy (&v, &bits, sizeof v);
    return v;
}

uint32_t bitsOf (float v) noexcept
{
    uint32_t bits;
    std::memcpy (&bits, &v, sizeof bits);
    return bits;
}

// The values of x to compare at, each one with its neighbours (the floats next to it).
struct Sample
{
    alignas (64) float x[sampleCapacity] {};
    int count = 0;
    float lowest = 0, highest = 0;

    void addAround (float v) noexcept
    {
        for (const float w : { std::nextafter (v, 0.0f), v, std::nextafter (v, 4.0f) })
            if (w >= lowest && w <= highest && count < sampleCapacity)
                x[count++] = w;
    }
};

template <InstructionSet set>
bool rowsMatch (const Sample& sample, const float* expected, float y) noexcept
{
    alignas (64) float actual[sampleCapacity];
    KernelRows<set>::powRow (sample.x, y, actual, sample.count);
    return std::memcmp (actual, expected, static_cast<size_t> (sample.count) * sizeof (float)) == 0;
}
} // namespace

bool powRowMatchesLibrary (float y, float lowest, float highest) noexcept
{
    return powRowMatches (y, lowest, highest, [] (float x, float exponent) { return std::pow (x, exponent); });
}

bool powRowMatches (float y, float lowest, float highest, float (*reference) (float, float)) noexcept
{
    if (! (lowest > 0.0f && lowest <= highest && std::isfinite (highest)))
        return false;

    Sample sample;
    sample.lowest = lowest;
    sample.highest = highest;

    sample.addAround (lowest);
    sample.addAround (highest);
    sample.addAround (1.0f);

    // Both sides of every boundary of log2's intervals (sixteen per octave, from 0x1.66p-1 on) ...
    for (int octave = -127; octave <= 127; ++octave)
    {
        const float start = std::ldexp (floatOfBits (0x3f330000u), octave);

        if (start > highest)
            break;

        if (start * 2.0f < lowest)
            continue;

        for (uint32_t interval = 0; interval < 16; ++interval)
            sample.addAround (floatOfBits (bitsOf (start) + (interval << 19)));
    }

    // ... and of the x whose power falls on a boundary of 2^u's intervals or on one of the table's
    // powers (thirty-two of each per octave of x^y).
    if (y != 0.0f)
    {
        const double first = std::floor (64.0 * y * std::log2 (static_cast<double> (y > 0 ? lowest : highest)));
        const double last = std::ceil (64.0 * y * std::log2 (static_cast<double> (y > 0 ? highest : lowest)));

        for (double j = first; j <= last && sample.count < sampleCapacity - spread - 3; j += 1.0)
            sample.addAround (static_cast<float> (std::exp2 (j / (64.0 * y))));
    }

    // An even spread of the bit patterns in between.
    const uint32_t from = bitsOf (lowest), to = bitsOf (highest);

    for (int i = 0; i < spread && sample.count < sampleCapacity; ++i)
        sample.x[sample.count++] = floatOfBits (from + static_cast<uint32_t> ((static_cast<uint64_t> (to - from) * static_cast<uint64_t> (i)) / (spread - 1)));

    alignas (64) float expected[sampleCapacity];

    for (int i = 0; i < sample.count; ++i)
        expected[i] = reference (sample.x[i], y);

    for (const auto set : { InstructionSet::portable, InstructionSet::sse2, InstructionSet::avx2, InstructionSet::avx512 })
    {
        if (! isAvailable (set))
            continue;

        bool matches = false;

        switch (set)
        {
            case InstructionSet::portable: matches = rowsMatch<InstructionSet::portable> (sample, expected, y); break;
            case InstructionSet::sse2: matches = rowsMatch<InstructionSet::sse2> (sample, expected, y); break;
            case InstructionSet::avx2: matches = rowsMatch<InstructionSet::avx2> (sample, expected, y); break;
            case InstructionSet::avx512: matches = rowsMatch<InstructionSet::avx512> (sample, expected, y); break;
        }

        if (! matches)
            return false;
    }

    return true;
}
} // namespace vortisane::engine
