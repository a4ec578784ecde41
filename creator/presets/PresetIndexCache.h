#pragma once

#include "creator/presets/PresetIndexEntry.h"

#include <cstring>
#include <map>

// Texts in the order of their UTF-8 bytes, which is the order of their characters. JUCE's own
// comparison decodes both texts a character at a time: looking up thousands of long paths that
// share the presets folder's prefix was the largest cost of a rescan.
struct PresetPathOrder
{
    bool operator() (const juce::String& a, const juce::String& b) const noexcept
    {
        return std::strcmp (a.toRawUTF8(), b.toRawUTF8()) < 0;
    }
};

// What the index file says about each user preset file, by the file's full path: a rescan opens
// only the files that are new or changed since. Ordered rather than hashed: the paths come from
// files anyone can write, and JUCE's string hash is a plain polynomial for which thousands of
// colliding names are easy to make (16,384 of them in an index took ten seconds to read).
using PresetIndexCache = std::map<juce::String, PresetIndexEntry, PresetPathOrder>;
