#include "benchmarks/BenchmarkSupport.h"
#include "processor/engine/EffectEngine.h"
#include "processor/engine/kernel/LibraryPowers.h"

#include <cmath>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

using vortisane::engine::InstructionSet;

EngineParameters everyStageEngaged()
{
    EngineParameters p;
    p.drive = p.crush = p.ring = p.resonance = p.resDecay = p.glitch = p.reverse = 0.7f;
    p.delay = p.feedback = p.spectralWave = p.dimension = p.fold = p.spark = p.chaos = 0.7f;
    p.reduce = 8;
    p.audioQuality = 1;
    return p;
}

// Every stage engaged, the level steered by Auto Level (strong unless told) instead of the source
// match.
EngineParameters everyStageEngagedWithAutoLevel (int autoLevel = 2)
{
    auto p = everyStageEngaged();
    p.matchSourceLevel = false;
    p.autoLevel = autoLevel;
    return p;
}

// A few seconds of noise, so the input is not a repeating short pattern.
juce::AudioBuffer<float> noiseSource()
{
    return vortisane::benchmarks::noise (2, 8 * blockSize * 64);
}

// Half a second of noise, then silence: the engine spends most of the time in the decaying tails of
// its lines, filters and level detectors, where values sink towards the smallest floats.
juce::AudioBuffer<float> burstThenSilence()
{
    auto source = vortisane::benchmarks::noise (2, 20 * blockSize * 64);
    const int burst = static_cast<int> (0.5 * sampleRate);
    source.clear (burst, source.getNumSamples() - burst);
    return source;
}

enum class Path
{
    vector,
    library,
    libraryLevelPowers // the vector maths, but Auto Level's powers from the library one at a time
};

// EffectEngine::process on 48 kHz stereo in 512-sample blocks, on the engine's own instruction set
// unless one is given. "xRealTime" is seconds of audio processed per second of CPU time.
void runEngine (benchmark::State& state, const EngineParameters& params, const juce::AudioBuffer<float>& source,
                Path path = Path::vector, const InstructionSet* set = nullptr)
{
    EffectEngine engine;

    if (set != nullptr)
    {
        if (! vortisane::engine::isAvailable (*set))
        {
            state.SkipWithError ("the CPU lacks the instruction set");
            return;
        }

        engine.chooseInstructionSet (*set);
    }

    engine.takeLevelPowersFromLibrary (path == Path::libraryLevelPowers);
    engine.prepare (sampleRate, 2);
    state.SetLabel (vortisane::engine::nameOf (engine.getInstructionSet()));

    juce::AudioBuffer<float> block (2, blockSize);
    int position = 0;

    for (auto _ : state)
    {
        for (int c = 0; c < 2; ++c)
            block.copyFrom (c, 0, source, c, position, blockSize);

        position = (position + blockSize) % source.getNumSamples();

        if (path == Path::library)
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
    runEngine (state, EngineParameters {}, noiseSource());
}

void engineEveryStageEngaged (benchmark::State& state)
{
    runEngine (state, everyStageEngaged(), noiseSource());
}

// The same chain on each instruction set in turn (the argument is the set's lane count).
void engineEveryStageEngagedOnSet (benchmark::State& state)
{
    const auto lanes = state.range (0);
    const auto set = lanes >= 16 ? InstructionSet::avx512 : (lanes >= 8 ? InstructionSet::avx2 : vortisane::engine::baselineInstructionSet);
    runEngine (state, everyStageEngaged(), noiseSource(), Path::vector, &set);
}

// The same chain with every sine and tanh taken from the C library, for comparison.
void engineEveryStageEngagedLibraryMaths (benchmark::State& state)
{
    runEngine (state, everyStageEngaged(), noiseSource(), Path::library);
}

void engineEveryStageEngagedAutoLevel (benchmark::State& state)
{
    runEngine (state, everyStageEngagedWithAutoLevel(), noiseSource());
}

void engineEveryStageEngagedAutoLevelGentle (benchmark::State& state)
{
    runEngine (state, everyStageEngagedWithAutoLevel (1), noiseSource());
}

// Auto Level (strong) with its powers taken from the C library one at a time, for comparison.
void engineEveryStageEngagedAutoLevelLibraryPowers (benchmark::State& state)
{
    runEngine (state, everyStageEngagedWithAutoLevel(), noiseSource(), Path::libraryLevelPowers);
}

// What an engine's first construction in a process spends on asking whether the rows' powers are
// the library's (for one Auto Level mode).
void levelPowerCheck (benchmark::State& state)
{
    const float lowest = std::pow (10.0f, -0.3f), highest = std::pow (10.0f, 0.3f);

    for (auto _ : state)
        benchmark::DoNotOptimize (vortisane::engine::powRowMatchesLibrary (0.65f, lowest, highest));
}

void engineEveryStageEngagedDecayingTail (benchmark::State& state)
{
    runEngine (state, everyStageEngaged(), burstThenSilence());
}

// The same tail as the plug-in and the program run it: their audio callbacks flush denormals to zero
// around every block, and the tails of the filters, detectors and lines pass through them. The
// engine's own benchmarks and reference outputs run without.
void engineEveryStageEngagedDecayingTailAsHosted (benchmark::State& state)
{
    const juce::ScopedNoDenormals noDenormals;
    runEngine (state, everyStageEngaged(), burstThenSilence());
}
} // namespace

BENCHMARK (engineDefaultParameters);
BENCHMARK (engineEveryStageEngaged);
BENCHMARK (engineEveryStageEngagedOnSet)->Arg (4)->Arg (8)->Arg (16);
BENCHMARK (engineEveryStageEngagedLibraryMaths);
BENCHMARK (engineEveryStageEngagedAutoLevel);
BENCHMARK (engineEveryStageEngagedAutoLevelGentle);
BENCHMARK (engineEveryStageEngagedAutoLevelLibraryPowers);
BENCHMARK (levelPowerCheck)->Unit (benchmark::kMicrosecond);
BENCHMARK (engineEveryStageEngagedDecayingTail);
BENCHMARK (engineEveryStageEngagedDecayingTailAsHosted);
