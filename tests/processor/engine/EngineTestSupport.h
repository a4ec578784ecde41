/*
 * Gives the engine tests their common tools: two parameter sets, generated signals, a
 * block-by-block renderer and measures for comparing results. Signals and results are plain
 * vectors, one per channel, that render copies into a JUCE buffer and back, so tests can compare
 * them with ==. render neither prepares nor resets the engine; the caller must have prepared it,
 * and its state carries over from one call to the next.
 */
#pragma once

#include "processor/engine/EffectEngine.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

// Small helpers shared by the effect engine tests: parameter sets, test signals and offline renders.
namespace engine_test
{
// Every effect amount at 0, Total Effect 100 %, all gains 0 dB, no level correction: the wet path
// is then just the tone filter and the output saturation.
inline EngineParameters quietParameters()
{
    // Fields not set here keep the defaults of EngineParameters, as they do in
    // everyStageParameters. A test that depends on one of them has to set it itself.
    EngineParameters p;
    p.input = 0.0f;
    p.drive = p.crush = p.ring = p.resonance = p.resDecay = p.glitch = p.reverse = 0.0f;
    p.delay = p.feedback = p.spectralWave = p.dimension = p.fold = p.spark = p.chaos = 0.0f;
    p.reduce = 1;
    p.tone = 20000.0f;
    p.mix = 1.0f;
    p.output = 0.0f;
    p.resultLevel = 0.0f;
    p.matchSourceLevel = false;
    p.autoLevel = 0;
    return p;
}

// Every stage engaged at 70 %, Fracture and Reverse included.
inline EngineParameters everyStageParameters()
{
    EngineParameters p;
    p.drive = p.crush = p.ring = p.resonance = p.resDecay = p.glitch = p.reverse = 0.7f;
    p.delay = p.feedback = p.spectralWave = p.dimension = p.fold = p.spark = p.chaos = 0.7f;
    p.reduce = 8;
    p.audioQuality = 1;
    return p;
}

using Channels = std::vector<std::vector<float>>;

// One generator fills the channels one after another, so the channels differ, yet channel 0 is the
// same for a given seed and length however many channels are asked for. The standard does not fix
// the distribution's exact values across libraries, so compare renders with each other rather than
// with stored numbers.
inline Channels noise (int numChannels, int numSamples, float amplitude, uint32_t seed = 1)
{
    std::mt19937 generator (seed);
    std::uniform_real_distribution<float> distribution (-amplitude, amplitude);
    Channels result (static_cast<size_t> (numChannels), std::vector<float> (static_cast<size_t> (numSamples)));

    for (auto& channel : result)
        for (auto& v : channel)
            v = distribution (generator);

    return result;
}

// All channels carry the same wave, starting at phase 0. The phase is worked out from the index in
// double precision, so no rounding error builds up over long signals.
inline Channels sine (int numChannels, int numSamples, double frequency, float amplitude, double sampleRate = 48000.0)
{
    Channels result (static_cast<size_t> (numChannels), std::vector<float> (static_cast<size_t> (numSamples)));

    for (auto& channel : result)
        for (size_t n = 0; n < channel.size(); ++n)
            channel[n] = amplitude
                    * static_cast<float> (std::sin (2.0 * 3.141592653589793 * frequency * static_cast<double> (n) / sampleRate));

    return result;
}

inline Channels silence (int numChannels, int numSamples)
{
    return Channels (static_cast<size_t> (numChannels), std::vector<float> (static_cast<size_t> (numSamples), 0.0f));
}

// Selects which of the engine's two processing entry points render calls.
enum class MathsPath
{
    fast,
    library
};

// Runs the input through the engine in blocks of blockSize samples and returns the processed audio.
inline Channels render (EffectEngine& engine, const Channels& input, const EngineParameters& params, double bpm, int blockSize = 512,
                        MathsPath path = MathsPath::fast)
{
    const auto numChannels = static_cast<int> (input.size());
    // The length comes from channel 0, so the other channels must be at least as long. With no
    // channels the length is 0 and the result is empty.
    const auto numSamples = numChannels > 0 ? static_cast<int> (input[0].size()) : 0;
    Channels output = input;
    juce::AudioBuffer<float> block (numChannels, blockSize);

    // blockSize must be at least 1, because a step of 0 would never reach the end.
    for (int start = 0; start < numSamples; start += blockSize)
    {
        const int length = std::min (blockSize, numSamples - start);
        // The last block may be shorter: 1000 samples in blocks of 512 give 512 and then 488. The
        // final argument lets the buffer shrink without a new allocation, and old content need not
        // be kept because it is overwritten next.
        block.setSize (numChannels, length, false, false, true);

        for (int c = 0; c < numChannels; ++c)
            block.copyFrom (c, 0, input[static_cast<size_t> (c)].data() + start, length);

        if (path == MathsPath::fast)
            engine.process (block, params, bpm);
        else
            engine.processWithLibraryMaths (block, params, bpm);

        for (int c = 0; c < numChannels; ++c)
            std::copy (block.getReadPointer (c), block.getReadPointer (c) + length, output[static_cast<size_t> (c)].begin() + start);
    }

    return output;
}

// Covers from up to but not including to, which must not exceed the size of the vector. The
// squares are summed in double so that long ranges keep their precision.
inline float rms (const std::vector<float>& v, size_t from, size_t to)
{
    double sum = 0.0;

    for (size_t i = from; i < to; ++i)
        sum += static_cast<double> (v[i]) * static_cast<double> (v[i]);

    // The divisor is at least 1, so an empty range gives 0 instead of dividing by zero.
    return static_cast<float> (std::sqrt (sum / static_cast<double> (std::max<size_t> (1, to - from))));
}

// Walks the shape of a, so b needs at least as many channels and samples; anything b has beyond
// that is ignored.
inline float maxAbsDifference (const Channels& a, const Channels& b)
{
    float worst = 0.0f;

    for (size_t c = 0; c < a.size(); ++c)
        for (size_t n = 0; n < a[c].size(); ++n)
            worst = std::max (worst, std::abs (a[c][n] - b[c][n]));

    return worst;
}

// The first sample index at which the two channels differ, or -1 when they are equal.
inline long firstDifference (const std::vector<float>& a, const std::vector<float>& b, size_t from = 0)
{
    // Just the length both vectors share is compared, so a longer tail does not count as a
    // difference. The index returned counts from the start of the vector, not from the from
    // argument.
    for (size_t n = from; n < std::min (a.size(), b.size()); ++n)
        if (a[n] != b[n])
            return static_cast<long> (n);

    return -1;
}
} // namespace engine_test
