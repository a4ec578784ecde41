#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

// One preset the user can pick: a factory program or a user preset file. Entries are plain values,
// copied freely by the library, the processor and the editor; any thread may hold a copy.

enum class PresetSource : int32_t
{
    factory = 0,
    user = 1
};

struct PresetIndexEntry
{
    juce::String id; // "factory:<row>" or "user:" + the lower-cased full path
    juce::String name;
    PresetSource source = PresetSource::factory;
    juce::String category;
    juce::StringArray tags;
    juce::String bestSource;
    int32_t intensity = -1; // 0..100, or -1 for none
    juce::String bank;
    juce::String description;         // factory entries only
    juce::StringArray variationNames; // factory entries only
    juce::File file;                  // user entries only
    int32_t factoryIndex = -1;
    bool favourite = false;
    bool valid = true;
    juce::String contentHash; // "hex16:size" of the file when it was last read
    juce::String error;       // why the entry is invalid
    juce::int64 fileSize = 0;
    juce::int64 lastModifiedMilliseconds = 0;
};
