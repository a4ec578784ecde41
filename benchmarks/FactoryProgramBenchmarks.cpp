#include "benchmarks/BenchmarkSupport.h"

// Selecting a factory program as a host or the preset browser does, on the calling UI thread:
// program 15 builds its four-variant session, program 3 only sets values and metadata. Restoring a
// snapshot of the same sound stands beside them, since hosts call both from the same thread.
static void selectFactoryProgram (benchmark::State& state)
{
    auto processor = vortisane::benchmarks::makeProcessor (juce::AudioProcessor::wrapperType_VST3);
    const auto program = static_cast<int> (state.range (0));
    const auto other = program == 3 ? 4 : 3;
    bool flip = false;

    // Alternating keeps every selection a real change of every listed value.
    for (auto _ : state)
    {
        processor->setCurrentProgram ((flip = ! flip) ? program : other);
    }
}
BENCHMARK (selectFactoryProgram)->Arg (15)->Arg (3)->Unit (benchmark::kMicrosecond);

static void applyStateSnapshotOfAProgram (benchmark::State& state)
{
    auto processor = vortisane::benchmarks::makeProcessor (juce::AudioProcessor::wrapperType_VST3);
    processor->setCurrentProgram (15);
    const auto fifteen = processor->captureStateSnapshot();
    processor->setCurrentProgram (3);
    const auto three = processor->captureStateSnapshot();
    bool flip = false;

    for (auto _ : state)
        processor->applyStateSnapshot ((flip = ! flip) ? fifteen : three);
}
BENCHMARK (applyStateSnapshotOfAProgram)->Unit (benchmark::kMicrosecond);
