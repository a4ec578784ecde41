#pragma once

#include "creator/presets/PresetIndexEntry.h"

#include <unordered_map>

// What the index file says about each user preset file, by the file's full path: a rescan opens
// only the files that are new or changed since.
struct PresetPathHash
{
    size_t operator() (const juce::String& path) const noexcept { return (size_t) path.hashCode64(); }
};

using PresetIndexCache = std::unordered_map<juce::String, PresetIndexEntry, PresetPathHash>;
