#include "processor/VortisaneAudioProcessor.h"

#include <benchmark/benchmark.h>

// One Quarn generation as the editor asks for it on the message thread: four variants of the
// current sound, the session stored and variant 0 applied and recorded for undo.
static void generateQuarn (benchmark::State& state)
{
    VortisaneAudioProcessor processor;
    const auto personality = static_cast<vortisane::QuarnPersonality> (state.range (0));
    const juce::StringArray locked { "tone", "mix" };
    uint32_t seed = 1;

    for (auto _ : state)
        processor.generateQuarn (seed++, personality, 60.0f, locked, false, false);
}
BENCHMARK (generateQuarn)
        ->Arg (static_cast<int> (vortisane::QuarnPersonality::Broken))
        ->Arg (static_cast<int> (vortisane::QuarnPersonality::Mystery))
        ->Arg (static_cast<int> (vortisane::QuarnPersonality::Enhance))
        ->Unit (benchmark::kMicrosecond);

// GENERATE 4: four jittered variants of the current sound, the sound itself re-applied.
static void generateVariants (benchmark::State& state)
{
    VortisaneAudioProcessor processor;
    uint32_t seed = 1;

    for (auto _ : state)
        processor.generateVariants (seed++, 0.6f, {});
}
BENCHMARK (generateVariants)->Unit (benchmark::kMicrosecond);
