/*
 * Times the parameter snapshot alone, on a processor that is never prepared or given audio here;
 * the macros are set and the EngineParameters object is built before timing starts.
 */
#include "processor/VortisaneAudioProcessor.h"

#include <benchmark/benchmark.h>

// The per-block parameter snapshot, with every macro engaged.
static void snapshotEngineParameters (benchmark::State& state)
{
    VortisaneAudioProcessor processor;

    for (const auto* id : { "macroDamage", "macroFracture", "macroSpace", "macroMotion" })
        if (auto* parameter = processor.getParameterState().getParameter (id))
            parameter->setValueNotifyingHost (0.7f);

    EngineParameters p;

    for (auto _ : state)
        benchmark::DoNotOptimize (processor.snapshotEngineParameters (p));
}
BENCHMARK (snapshotEngineParameters);
