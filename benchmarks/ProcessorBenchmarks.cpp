#include "processor/VortisaneAudioProcessor.h"

#include <benchmark/benchmark.h>

#include <random>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

void setPlain (VortisaneAudioProcessor& processor, const char* id, float value)
{
    auto* parameter = processor.getParameterState().getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

// The whole audio callback (transport, dry copy, snapshot, engine, meters) on 48 kHz stereo in
// 512-sample blocks with every stage engaged. "xRealTime" is seconds of audio per second of CPU.
void processBlockEveryStageEngaged (benchmark::State& state)
{
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_VST3);
    VortisaneAudioProcessor processor;
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);

    for (const auto* id : { "drive", "crush", "ring", "resonance", "resDecay", "glitch", "reverse", "delay",
                            "feedback", "spectralWave", "dimension", "fold", "spark", "chaos" })
        setPlain (processor, id, 70.0f);

    setPlain (processor, "reduce", 8.0f);
    setPlain (processor, "audioQuality", 1.0f);
    processor.prepareToPlay (sampleRate, blockSize);

    juce::AudioBuffer<float> source (2, 64 * blockSize);
    std::mt19937 generator (1);
    std::uniform_real_distribution<float> distribution (-0.5f, 0.5f);

    for (int c = 0; c < 2; ++c)
        for (int n = 0; n < source.getNumSamples(); ++n)
            source.setSample (c, n, distribution (generator));

    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;
    int position = 0;

    for (auto _ : state)
    {
        for (int c = 0; c < 2; ++c)
            block.copyFrom (c, 0, source, c, position, blockSize);

        position = (position + blockSize) % source.getNumSamples();
        processor.processBlock (block, midi);
        benchmark::DoNotOptimize (block.getReadPointer (0));
        benchmark::ClobberMemory();
    }

    const double secondsOfAudio = static_cast<double> (state.iterations()) * blockSize / sampleRate;
    state.counters["xRealTime"] = benchmark::Counter (secondsOfAudio, benchmark::Counter::kIsRate);
}
} // namespace

BENCHMARK (processBlockEveryStageEngaged);
