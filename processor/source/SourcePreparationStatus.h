#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

// Where a source or project preparation job stands. Done, Cancelled and Failed are final.
enum class SourcePreparationState : int
{
    idle = 0,       // constructed, not started
    reading = 1,    // checking the header, or reading the project and resolving its source
    decoding = 2,   // decoding, then analysing the source
    publishing = 3, // a project publication waits for the message thread
    done = 4,       // published
    cancelled = 5,  // stopped; nothing was published
    failed = 6      // failed; nothing was published
};

inline bool isFinalPreparationState (int state) noexcept
{
    return state >= (int) SourcePreparationState::done;
}

// A copy of one job's progress for the user interface. The default (no job) is all zero and empty.
struct SourcePreparationStatus
{
    int state = 0;
    int64_t generation = 0;
    float progress = 0.0f;
    juce::String sourcePath;
    juce::String projectPath;
    bool sourceMissing = false;
    bool projectMode = false;
    int64_t decodedBytes = 0;
    int64_t peakJobBytes = 0;
    int64_t allocatedBytes = 0;
    double elapsedMilliseconds = 0.0;
    double cancelLatencyMilliseconds = 0.0;
    juce::String message;
};

// Figures of the loaded source; all zero and not valid when nothing is loaded.
struct LoadedSampleInfo
{
    bool valid = false;
    double lengthSeconds = 0.0;
    double sampleRate = 0.0;
    int channels = 0;
    int frames = 0;
    int64_t bytes = 0;
};
