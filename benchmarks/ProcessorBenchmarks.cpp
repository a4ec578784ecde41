#include "benchmarks/BenchmarkSupport.h"

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

// The whole audio callback (transport, dry copy, snapshot, engine, meters) on 48 kHz stereo in
// 512-sample blocks with every stage engaged. "xRealTime" is seconds of audio per second of CPU.
void processBlockEveryStageEngaged (benchmark::State& state)
{
    using namespace vortisane::benchmarks;
    auto owner = makeProcessor (juce::AudioProcessor::wrapperType_VST3);
    auto& processor = *owner;

    for (const auto* id : { "drive", "crush", "ring", "resonance", "resDecay", "glitch", "reverse", "delay", "feedback", "spectralWave",
                            "dimension", "fold", "spark", "chaos" })
        setPlain (processor, id, 70.0f);

    setPlain (processor, "reduce", 8.0f);
    setPlain (processor, "audioQuality", 1.0f);
    processor.prepareToPlay (sampleRate, blockSize);

    const auto source = noise (2, 64 * blockSize);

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

    reportTimesRealTime (state, blockSize, sampleRate);
}

// The per-block parameter snapshot, with every macro engaged.
void snapshotEngineParameters (benchmark::State& state)
{
    using namespace vortisane::benchmarks;
    auto processor = makeProcessor (juce::AudioProcessor::wrapperType_VST3);

    for (const auto* id : { "macroDamage", "macroFracture", "macroSpace", "macroMotion" })
        setPlain (*processor, id, 70.0f);

    EngineParameters p;

    for (auto _ : state)
        benchmark::DoNotOptimize (processor->snapshotEngineParameters (p));
}
} // namespace

BENCHMARK (processBlockEveryStageEngaged);
BENCHMARK (snapshotEngineParameters);
