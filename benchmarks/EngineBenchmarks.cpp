#include "benchmarks/BenchmarkSupport.h"
#include "processor/engine/EffectEngine.h"

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

EngineParameters everyStageEngaged()
{
    EngineParameters p;
    p.drive = p.crush = p.ring = p.resonance = p.resDecay = p.glitch = p.reverse = 0.7f;
    p.delay = p.feedback = p.spectralWave = p.dimension = p.fold = p.spark = p.chaos = 0.7f;
    p.reduce = 8;
    p.audioQuality = 1;
    return p;
}

// EffectEngine::process on 48 kHz stereo in 512-sample blocks. "xRealTime" is seconds of audio
// processed per second of CPU time.
template <bool libraryMaths>
void runEngine (benchmark::State& state, const EngineParameters& params)
{
    EffectEngine engine;
    engine.prepare (sampleRate, 2);

    // A few seconds of noise, so the input is not a repeating short pattern.
    const auto source = vortisane::benchmarks::noise (2, 8 * blockSize * 64);

    juce::AudioBuffer<float> block (2, blockSize);
    int position = 0;

    for (auto _ : state)
    {
        for (int c = 0; c < 2; ++c)
            block.copyFrom (c, 0, source, c, position, blockSize);

        position = (position + blockSize) % source.getNumSamples();

        if constexpr (libraryMaths)
            engine.processWithLibraryMaths (block, params, 120.0);
        else
            engine.process (block, params, 120.0);

        benchmark::DoNotOptimize (block.getReadPointer (0));
        benchmark::ClobberMemory();
    }

    vortisane::benchmarks::reportTimesRealTime (state, blockSize, sampleRate);
}

void engineDefaultParameters (benchmark::State& state)
{
    runEngine<false> (state, EngineParameters {});
}

void engineEveryStageEngaged (benchmark::State& state)
{
    runEngine<false> (state, everyStageEngaged());
}

// The same chain with every sine and tanh taken from the C library, for comparison.
void engineEveryStageEngagedLibraryMaths (benchmark::State& state)
{
    runEngine<true> (state, everyStageEngaged());
}
} // namespace

BENCHMARK (engineDefaultParameters);
BENCHMARK (engineEveryStageEngaged);
BENCHMARK (engineEveryStageEngagedLibraryMaths);
