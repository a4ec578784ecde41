#pragma once

#include <cstdint>

// What the engine leaves behind after every processed block, for meters and visuals.
struct EngineActivity
{
    float spectralLevel = 0.0f;
    float resonatorLevel = 0.0f;
    float fractureFlash = 0.0f;
    float reverseActivity = 0.0f;
    float delayMotion = 0.0f;
    float dimensionMotion = 0.0f;
    float outputPeak = 0.0f;
    float sparkActivity = 0.0f;
    float instability = 0.0f;
    float autoLevelGain = 1.0f;
    uint64_t fractureCount = 0;
};
