#pragma once

#include "processor/parameters/ParameterTable.h"

#include <cstdint>

// One block's worth of control values in the engine's own units. The processor fills it once per
// audio block (macros and locks already applied) and the engine only reads it. The defaults are the
// parameter table's, converted as the snapshot converts raw values.
struct EngineParameters
{
    float input = defaultPlainValue (ParameterIndex::input);                   // dB
    float drive = defaultEngineFraction (ParameterIndex::drive);               // fraction
    float crush = defaultEngineFraction (ParameterIndex::crush);               // fraction
    int32_t reduce = defaultEngineSteps (ParameterIndex::reduce);              // 1..32
    float ring = defaultEngineFraction (ParameterIndex::ring);                 // fraction
    float ringFreq = defaultPlainValue (ParameterIndex::ringFreq);             // Hz
    float resonance = defaultEngineFraction (ParameterIndex::resonance);       // fraction
    float resFreq = defaultPlainValue (ParameterIndex::resFreq);               // Hz
    float resDecay = defaultEngineFraction (ParameterIndex::resDecay);         // fraction
    float glitch = defaultEngineFraction (ParameterIndex::glitch);             // fraction
    int32_t division = defaultEngineSteps (ParameterIndex::division);          // choice index 0..5
    float reverse = defaultEngineFraction (ParameterIndex::reverse);           // fraction
    float delay = defaultEngineFraction (ParameterIndex::delay);               // fraction
    float delayTime = defaultPlainValue (ParameterIndex::delayTime);           // ms
    int32_t delaySync = defaultEngineSteps (ParameterIndex::delaySync);        // choice index 0..18
    float feedback = defaultEngineFraction (ParameterIndex::feedback);         // fraction
    float tone = defaultPlainValue (ParameterIndex::tone);                     // Hz
    float spectralWave = defaultEngineFraction (ParameterIndex::spectralWave); // fraction
    float spectralRate = defaultPlainValue (ParameterIndex::spectralRate);     // Hz
    float dimension = defaultEngineFraction (ParameterIndex::dimension);       // fraction
    float fold = defaultEngineFraction (ParameterIndex::fold);                 // fraction
    float spark = defaultEngineFraction (ParameterIndex::spark);               // fraction
    float chaos = defaultEngineFraction (ParameterIndex::chaos);               // fraction
    float mix = defaultEngineFraction (ParameterIndex::mix);                   // fraction
    float output = defaultPlainValue (ParameterIndex::output);                 // dB
    bool matchSourceLevel = defaultEngineToggle (ParameterIndex::matchSourceLevel);
    float resultLevel = defaultPlainValue (ParameterIndex::resultLevel);      // dB
    int32_t autoLevel = defaultEngineSteps (ParameterIndex::autoLevel);       // choice index 0..2
    int32_t audioQuality = defaultEngineSteps (ParameterIndex::audioQuality); // choice index 0..1
};

// The engine's defaults have always been these values; engine tests and fingerprints rely on them.
static_assert (EngineParameters {}.drive == 0.08f && EngineParameters {}.resDecay == 0.35f && EngineParameters {}.mix == 1.0f
                       && EngineParameters {}.spectralRate == 0.4f && EngineParameters {}.reduce == 1 && EngineParameters {}.division == 2
                       && EngineParameters {}.audioQuality == 1 && EngineParameters {}.matchSourceLevel,
               "engine defaults changed");
