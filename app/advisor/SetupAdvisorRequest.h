#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

namespace vortisane
{
// What one advisor run looks at: a snapshot the editor takes on the message thread. The run works on
// its own copy and may fill in the two figures it measures itself (free space and the encoder).
// A plain value; whoever holds a copy owns it.
struct SetupAdvisorRequest
{
    juce::String version;
    bool standalone = false;
    double sampleRate = 0.0;
    int blockSize = 0;
    int instanceCount = -1; // -1: not measured
    int certifiedInstanceCeiling = 8;
    int logicalCpuCount = 0;
    int64_t physicalMemoryBytes = 0; // 0: not measured
    float displayScale = 1.0f;
    int selectedVisualTier = 0; // 0 AUTO, 1 HIGH, 2 MEDIUM, 3 LOW
    int lateFrameCount = 0;
    bool hasSource = false;
    double sourceDurationSeconds = 0.0;
    double sourceSampleRate = 0.0;
    int sourceChannels = 0;
    int64_t sourceDecodedBytes = 0; // 0 or less: not stated
    int encoderAvailable = -1;      // -1: probe it, 0 absent, 1 present
    int captureBars = 4;
    double tempo = 120.0;
    int socialAspect = 0;   // 0 = 9:16, 1 = 1:1, 2 = 16:9
    int socialDuration = 0; // 0 = 15 s, 1 = 30 s, 2 = full
    int socialBackground = 0;
    int64_t destinationFreeBytes = -1; // -1: measure it
    juce::File destinationDirectory;
    bool runOptionalChecks = true;
};
} // namespace vortisane
