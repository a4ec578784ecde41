#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

// What decoding a source completely into memory as 32-bit floats would cost, judged from the file
// header before anything is allocated. The header check on the message thread and the background
// preparation use the same estimate, so both give the same verdict and the same words.
struct DecodeEstimate
{
    enum Verdict : int
    {
        accept = 0,
        acceptWithWarning = 1,
        refuse = 2
    };

    int verdict = refuse;
    double durationSeconds = 0.0;
    int64_t decodedBytes = 0;
    int64_t peakJobBytes = 0;
    int channels = 0;
    juce::String message;
};

// Memory the preparation job needs beyond the decoded samples.
inline constexpr int64_t decodeJobOverheadBytes = 2097152;

// Limits: two hours of audio, 512 MiB of decoded samples and a frame count that fits a signed 32-bit
// integer; ten minutes or 256 MiB draw a warning. Pure; safe on any thread.
DecodeEstimate estimateDecodedSource (int64_t frames, double sampleRate, int64_t channels);
