#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

// The ranges the engine and the processor hold the host's figures and the audio to. Whatever a host
// or an offline render hands over, the engine sizes its lines and runs its recursions within these.
namespace vortisane::engine
{
// The engine takes its blocks in runs of at most this many samples.
constexpr int runLength = 64;

constexpr double lowestSampleRate = 8000.0;
constexpr double highestSampleRate = 768000.0;

// A block size is only a hint for buffers sized ahead; none beyond this is taken at its word.
constexpr int largestBlockSize = 1 << 17;

// Far above any signal (+120 dB over full scale) and far enough below the float range that squares,
// gains and filter states of such a sample stay finite.
constexpr float largestInputSample = 1.0e6f;

// A rate that is not a number, not above zero or below the floor runs at the floor; one above the
// ceiling at the ceiling.
inline double usableSampleRate (double sampleRate) noexcept
{
    if (! (std::isfinite (sampleRate) && sampleRate >= lowestSampleRate))
        return lowestSampleRate;

    return sampleRate <= highestSampleRate ? sampleRate : highestSampleRate;
}

inline int usableBlockSize (int blockSize) noexcept
{
    return blockSize < 1 ? 1 : (blockSize > largestBlockSize ? largestBlockSize : blockSize);
}

// Non-finite samples become 0 and huge ones are held at largestInputSample; every other sample stays
// as it is to the last bit. Written without branches so that the compiler takes it a row at a time.
inline void sanitiseSamples (const float* in, float* out, int count) noexcept
{
    for (int n = 0; n < count; ++n)
    {
        const float v = in[n];
        const float raised = v < -largestInputSample ? -largestInputSample : v;
        const float held = raised > largestInputSample ? largestInputSample : raised;
        out[n] = v - v == 0.0f ? held : 0.0f;
    }
}

// Whether every value of a row is finite.
inline bool allFinite (const float* v, int count) noexcept
{
    uint32_t worst = 0;

    for (int n = 0; n < count; ++n)
    {
        uint32_t bits = 0;
        std::memcpy (&bits, v + n, sizeof bits);
        const uint32_t exponent = bits & 0x7F800000u;
        worst = exponent > worst ? exponent : worst;
    }

    return worst != 0x7F800000u;
}
} // namespace vortisane::engine
