#pragma once

#include "creator/presets/PresetIndexEntry.h"

#include <map>

// What the index file says about each user preset file, by the file's full path: a rescan opens
// only the files that are new or changed since. Ordered rather than hashed: the paths come from
// files anyone can write, and JUCE's string hash is a plain polynomial for which thousands of
// colliding names are easy to make (16,384 of them in an index took ten seconds to read).
using PresetIndexCache = std::map<juce::String, PresetIndexEntry>;
