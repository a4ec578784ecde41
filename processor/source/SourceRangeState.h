#pragma once

#include <cstdint>

// The selected range of the loaded source as the editor and the exports see it.
struct SourceRangeState
{
    double start = 0.0;            // fraction 0..1 of the source
    double end = 1.0;              // fraction 0..1
    double playbackPosition = 0.0; // fraction 0..1
    bool loop = true;              // loop, or play once
    bool snap = false;             // snap the range to zero crossings
    int64_t startSample = 0;       // start x length, rounded half away from zero (0 without a source)
    int64_t endSample = 0;         // end x length, rounded the same way
};
