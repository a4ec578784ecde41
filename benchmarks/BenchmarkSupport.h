#pragma once

#include "processor/VortisaneAudioProcessor.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>

// What several benchmarks share: a processor created as a given wrapper would create it, plain
// parameter values, a stretch of noise and the "times real time" counter.
namespace vortisane::benchmarks
{
inline std::unique_ptr<VortisaneAudioProcessor> makeProcessor (juce::AudioProcessor::WrapperType wrapper)
{
    juce::AudioProcessor::setTypeOfNextNewPlugin (wrapper);
    auto processor = std::make_unique<VortisaneAudioProcessor>();
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    return processor;
}

inline void setPlain (VortisaneAudioProcessor& processor, const char* id, float value)
{
    auto* parameter = processor.getParameterState().getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

// Noise in -0.5..0.5, long enough that blocks taken from it do not repeat a short pattern.
inline juce::AudioBuffer<float> noise (int channels, int samples)
{
    juce::AudioBuffer<float> buffer (channels, samples);
    std::mt19937 generator (1);
    std::uniform_real_distribution<float> distribution (-0.5f, 0.5f);

    for (int c = 0; c < channels; ++c)
        for (int n = 0; n < samples; ++n)
            buffer.setSample (c, n, distribution (generator));

    return buffer;
}

// "xRealTime": seconds of audio processed per second of CPU time.
inline void reportTimesRealTime (benchmark::State& state, int blockSize, double sampleRate)
{
    const double secondsOfAudio = static_cast<double> (state.iterations()) * blockSize / sampleRate;
    state.counters["xRealTime"] = benchmark::Counter (secondsOfAudio, benchmark::Counter::kIsRate);
}
} // namespace vortisane::benchmarks
