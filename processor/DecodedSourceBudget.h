#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

// The verdict on a source file's header figures before anything is decoded: sources are held in
// memory as 32-bit floats, at most two hours and 512 MiB of them, one or two channels.
struct DecodeEstimate
{
    int verdict = 2; // 0 accept, 1 accept with a warning, 2 refuse
    double durationSeconds = 0.0;
    int64_t decodedBytes = 0;
    int64_t peakJobBytes = 0;
    int channels = 0;
    juce::String message;
};

DecodeEstimate estimateDecodedSource (int64_t frames, double sampleRate, int64_t channels);
