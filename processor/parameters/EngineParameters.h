#pragma once

#include <cstdint>

// One block's worth of control values in the engine's own units. The processor fills it once per
// audio block (macros and locks already applied) and the engine only reads it.
struct EngineParameters
{
    float input = 0.0f;         // dB
    float drive = 0.08f;        // fraction
    float crush = 0.04f;        // fraction
    int32_t reduce = 1;         // 1..32
    float ring = 0.0f;          // fraction
    float ringFreq = 220.0f;    // Hz
    float resonance = 0.08f;    // fraction
    float resFreq = 440.0f;     // Hz
    float resDecay = 0.35f;     // fraction
    float glitch = 0.0f;        // fraction
    int32_t division = 2;       // choice index 0..5
    float reverse = 0.0f;       // fraction
    float delay = 0.12f;        // fraction
    float delayTime = 180.0f;   // ms
    int32_t delaySync = 0;      // choice index 0..18
    float feedback = 0.22f;     // fraction
    float tone = 14500.0f;      // Hz
    float spectralWave = 0.08f; // fraction
    float spectralRate = 0.4f;  // Hz
    float dimension = 0.18f;    // fraction
    float fold = 0.0f;          // fraction
    float spark = 0.05f;        // fraction
    float chaos = 0.05f;        // fraction
    float mix = 1.0f;           // fraction
    float output = 0.0f;        // dB
    bool matchSourceLevel = true;
    float resultLevel = 0.0f; // dB
    int32_t autoLevel = 0;    // choice index 0..2
    int32_t audioQuality = 1; // choice index 0..1
};
