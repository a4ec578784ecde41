#pragma once

#include "creator/quarn/QuarnSession.h"

#include <juce_data_structures/juce_data_structures.h>

#include <cstdint>

// Everything needed to come back to a piece of work: the source file (and the fingerprint that
// recognises it again), the sound with its locks, the range and playback settings, the capture,
// export and social settings, the Quarn session and, for an autosave generation, where the work
// came from.
//
// Threads: a plain value. It is filled on the message thread and handed by copy to a saving or
// reading thread; copies share the parameter-state and session trees, so neither is edited while
// another thread holds a copy.
struct CreatorProject
{
    juce::String sourcePath;
    juce::String sourceFingerprint;
    juce::ValueTree parameterState;
    uint32_t mutationSeed = 0;
    uint64_t macroLockMask = 0;
    double loopStart = 0.0;
    double loopEnd = 1.0;
    bool loopEnabled = true;
    bool snapRangeToZero = false;
    double tempo = 120.0;
    double playbackPosition = 0.0;
    int32_t captureBars = 4;
    bool captureTail = true;
    float crossfadeMilliseconds = 12.0f;
    juce::String exportFormat { "WAV24" };
    double exportTargetLufs = -14.0;
    int32_t socialAspect = 0;
    int32_t socialDuration = 0;
    int32_t socialBackground = 0;
    juce::String videoArtist;
    bool videoEffectedOnly = false;
    bool autosave = false;
    int64_t autosaveTimestampMilliseconds = 0;
    juce::String originProjectPath;
    juce::String contentHash;
    QuarnSession session;

    // True when file is an existing file whose fingerprint equals the stored one exactly; never
    // for a project that stored no fingerprint.
    bool sourceMatches (const juce::File& file) const;
};

// The file a stored path names (as storedPathText wrote it, or as it is), or an empty File when the
// text is no absolute path on this system (a path written on another system names nothing here).
juce::File fileFromStoredPath (const juce::String& text);
