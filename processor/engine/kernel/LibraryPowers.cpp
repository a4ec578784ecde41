/*
 * Decides whether powRow can stand in for a given pow by comparing the bits of their results over
 * a range of x. powRowMatches fills a Sample with the telling values first and an even spread
 * last, as its room is limited, evaluates the reference over it once, and then has rowsMatch run
 * each available instruction set against those same results. The first set that differs ends the
 * comparison with false. All buffers lie on the stack.
 */
#include "processor/engine/kernel/LibraryPowers.h"

#include "processor/engine/kernel/KernelRows.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <iterator>

namespace vortisane::engine
{
namespace
{
constexpr int spread = 4096;
// 5120 is 320 vectors of sixteen lanes. The extra 1024 places are meant for the chosen values.
constexpr int sampleCapacity = spread + 1024; // a multiple of sixteen, as the rows read whole vectors

// The sixty-four nearest to halfway of each mode, found by running the rows over every float of its
// range: there another pow is the likeliest to round the other way.
constexpr float nearHalfwayGentle[] {
    0x1.cd3b28p-1, 0x1.f2c096p-1, 0x1.d799d2p-1, 0x1.c27d56p-1, 0x1.a048fap-1, 0x1.60d876p+0, 0x1.e9231ap-1, 0x1.5f5596p+0,
    0x1.9342c2p-1, 0x1.4c88b6p+0, 0x1.0402fp+0, 0x1.58ee28p+0, 0x1.1b305p+0, 0x1.2cb186p+0, 0x1.c39d64p-1, 0x1.ffffecp-1,
    0x1.27ca16p+0, 0x1.016846p+0, 0x1.2ea724p+0, 0x1.839792p-1, 0x1.0f7498p+0, 0x1.e34586p-1, 0x1.89a69ap-1, 0x1.535a18p+0,
    0x1.67fcbep+0, 0x1.000014p+0, 0x1.940c56p-1, 0x1.8845e4p-1, 0x1.99312ep-1, 0x1.7cfd34p-1, 0x1.ae9dfcp-1, 0x1.c4fcb6p-1,
    0x1.9ff70cp-1, 0x1.43cbep+0, 0x1.bd7e6ap-1, 0x1.a60b16p-1, 0x1.917582p-1, 0x1.3a186ap+0, 0x1.81bd28p-1, 0x1.227838p+0,
    0x1.704f1ep-1, 0x1.91b464p-1, 0x1.284d5p+0, 0x1.ba5a86p-1, 0x1.89c8e8p-1, 0x1.f839eap-1, 0x1.3f982ep+0, 0x1.9742e2p-1,
    0x1.42fedep+0, 0x1.2f7f5cp+0, 0x1.1a4c7ep+0, 0x1.b5ecfep-1, 0x1.80b6a2p-1, 0x1.2a2358p+0, 0x1.e6138cp-1, 0x1.918e18p-1,
    0x1.03aa9cp+0, 0x1.70209ep-1, 0x1.dc7476p-1, 0x1.3b03e8p+0, 0x1.02b66p+0, 0x1.286998p+0, 0x1.d55b22p-1, 0x1.b22384p-1
};
constexpr float nearHalfwayStrong[] {
    0x1.69fadep-1, 0x1.096ac4p-1, 0x1.0b56a8p+0, 0x1.aeda86p-1, 0x1.cf9acp-1, 0x1.876458p+0, 0x1.f1bc4ep+0, 0x1.05bb6p-1,
    0x1.9a31fap-1, 0x1.cca76ap-1, 0x1.ffffecp-1, 0x1.da424ap-1, 0x1.5a29f2p+0, 0x1.e0ed64p-1, 0x1.a5ad8cp-1, 0x1.11aecep+0,
    0x1.e26856p+0, 0x1.b6bb6ap+0, 0x1.77dfcp-1, 0x1.1df9fap-1, 0x1.382718p-1, 0x1.931f74p+0, 0x1.ca7a2ap+0, 0x1.c7bb7ap-1,
    0x1.fcdc4p+0, 0x1.7ca698p-1, 0x1.b37724p+0, 0x1.8b6158p-1, 0x1.3c0e04p+0, 0x1.194e04p-1, 0x1.a366p-1, 0x1.9bb546p+0,
    0x1.7aaecp-1, 0x1.f0d4fp+0, 0x1.045618p-1, 0x1.5c0ac6p-1, 0x1.be3902p+0, 0x1.b88784p-1, 0x1.0ef86ep-1, 0x1.2b39fep+0,
    0x1.3fcf0cp-1, 0x1.2ebca8p-1, 0x1.000014p+0, 0x1.81174ap+0, 0x1.467348p+0, 0x1.9c5efap-1, 0x1.cbecd8p-1, 0x1.bb2462p+0,
    0x1.191edp+0, 0x1.8c68eep+0, 0x1.980d38p+0, 0x1.c7d1a2p-1, 0x1.deaa6p-1, 0x1.58b8e8p+0, 0x1.8190e4p-1, 0x1.819c8p+0,
    0x1.c24596p+0, 0x1.c27d28p+0, 0x1.42429ap-1, 0x1.2b937ep-1, 0x1.a2ae8p+0, 0x1.2ad33ep-1, 0x1.a7311ep+0, 0x1.6d2f4ep-1
};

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
    // Zeroed because powRow loads whole vectors and so reads places past count, which must hold
    // defined values.
    alignas (64) float x[sampleCapacity] {};
    int count = 0;
    float lowest = 0, highest = 0;

    // The range has to be set before the first call, as each of the three floats is tested against
    // it on its own: around lowest, the neighbour below is dropped and the other two stay.
    // Duplicates are kept, and a full sample ignores further values.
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
    // Full capacity, not count, since powRow also stores the lanes beyond the count. The
    // comparison leaves those out.
    alignas (64) float actual[sampleCapacity];
    KernelRows<set>::powRow (sample.x, y, actual, sample.count);
    return std::memcmp (actual, expected, static_cast<size_t> (sample.count) * sizeof (float)) == 0;
}
} // namespace

NearHalfwayCases nearHalfwayCases (float y) noexcept
{
    // An exact comparison, so the exponent has to be this very float; any other yields an empty
    // range, over which a loop does nothing.
    if (y == 0.35f)
        return { nearHalfwayGentle, std::size (nearHalfwayGentle) };

    if (y == 0.65f)
        return { nearHalfwayStrong, std::size (nearHalfwayStrong) };

    return {};
}

bool powRowMatchesLibrary (float y, float lowest, float highest) noexcept
{
    // std::pow is overloaded; the lambda settles on the float version and converts to a plain
    // function pointer.
    return powRowMatches (y, lowest, highest, [] (float x, float exponent) { return std::pow (x, exponent); });
}

bool powRowMatches (float y, float lowest, float highest, float (*reference) (float, float)) noexcept
{
    // Written as a negated condition so that a NaN bound fails it too.
    if (! (lowest > 0.0f && lowest <= highest && std::isfinite (highest)))
        return false;

    Sample sample;
    sample.lowest = lowest;
    sample.highest = highest;

    sample.addAround (lowest);
    sample.addAround (highest);
    sample.addAround (1.0f);

    for (const float x : nearHalfwayCases (y))
        sample.addAround (x);

    // Both sides of every boundary of log2's intervals (sixteen per octave, from 0x1.66p-1 on) ...
    for (int octave = -127; octave <= 127; ++octave)
    {
        const float start = std::ldexp (floatOfBits (0x3f330000u), octave);

        if (start > highest)
            break;

        if (start * 2.0f < lowest)
            continue;

        // Adding to the bits at position 19, where powRow reads its interval, steps through the
        // sixteen intervals and carries into the exponent by itself: from 0x3f330000, interval 9
        // gives 0x3f7b0000 (0.98046875) and interval 10 gives 0x3f830000 (1.0234375).
        for (uint32_t interval = 0; interval < 16; ++interval)
            sample.addAround (floatOfBits (bitsOf (start) + (interval << 19)));
    }

    // ... and of the x whose power falls on a boundary of 2^u's intervals or on one of the table's
    // powers (thirty-two of each per octave of x^y).
    if (y != 0.0f)
    {
        // Solves x^y = 2^(j/64) for x: even j are the table's powers, odd j the boundaries halfway
        // between. A negative y makes the power fall as x grows, so the ends swap to keep first
        // below last. For y = 0.65 over [1, 2], j runs from 0 to 42, and j = 32 gives x near
        // 1.704, whose power is the square root of 2.
        const double first = std::floor (64.0 * y * std::log2 (static_cast<double> (y > 0 ? lowest : highest)));
        const double last = std::ceil (64.0 * y * std::log2 (static_cast<double> (y > 0 ? highest : lowest)));

        // Stops at 1021 values, as one more call may add three and the spread needs its 4096
        // places.
        for (double j = first; j <= last && sample.count < sampleCapacity - spread - 3; j += 1.0)
            sample.addAround (static_cast<float> (std::exp2 (j / (64.0 * y))));
    }

    // An even spread of the bit patterns in between.
    const uint32_t from = bitsOf (lowest), to = bitsOf (highest);

    // Positive floats are ordered like their bit patterns, so equal steps in bits give each octave
    // about the same share. The first step lands on lowest and the last on highest. From 1 to 2
    // the patterns differ by 8388608, so i = 1 moves on by 2048; the product needs 64 bits.
    for (int i = 0; i < spread && sample.count < sampleCapacity; ++i)
        sample.x[sample.count++] = floatOfBits (from + static_cast<uint32_t> ((static_cast<uint64_t> (to - from) * static_cast<uint64_t> (i)) / (spread - 1)));

    alignas (64) float expected[sampleCapacity];

    for (int i = 0; i < sample.count; ++i)
        expected[i] = reference (sample.x[i], y);

    for (const auto set : { InstructionSet::portable, InstructionSet::sse2, InstructionSet::avx2, InstructionSet::avx512 })
    {
        // Running rows of a set the CPU lacks would stop the program on an illegal instruction.
        if (! isAvailable (set))
            continue;

        bool matches = false;

        // Turns the run-time set into the template argument that rowsMatch needs.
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
