#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

namespace vortisane
{
// The outcome of one advisor run: completed, cancelled, or neither (a worker that could not start).
// A plain value, handed from the worker thread to the message thread by copy.
struct SetupAdvisorReport
{
    bool completed = false;
    bool cancelled = false;
    juce::String fingerprint;
    juce::String summary;
    juce::StringArray observations;
    juce::StringArray recommendations;
    int recommendedVisualTier = 0;
    int sourcePolicy = 0;  // 0 NO_SOURCE, 1 DECODE_IN_MEMORY, 2 WARN_BEFORE_DECODE, 3 REJECT_FOR_BOUNDED_MEMORY
    int outputProfile = 0; // 0 AUDIO_ONLY, 1 COMPACT_VIDEO, 2 SELECTED_VIDEO
    int recommendedJobConcurrency = 1;
    int64_t sourceDecodedBytes = 0;
    int64_t predictedOutputBytes = 0;
    int64_t destinationFreeBytes = -1;
    int instanceCount = -1;
    int certifiedInstanceCeiling = 8;
    bool encoderAvailable = false;
    bool visualChangeRecommended = false;
};
} // namespace vortisane
