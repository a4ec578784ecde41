#pragma once

#include <juce_core/juce_core.h>

#include <set>

// The library's favourite ids, for asking of every entry whether it is one. The favourites are a
// list (their order is what PresetBrowser.xml keeps), and a list answers by comparing the id with
// each of them: with a few thousand favourites and ten thousand presets, marking the entries took
// seconds at every star and every rescan. This set answers in logarithmic time, ordered rather than
// hashed: the ids come from a file anyone can write, and JUCE's string hash is a plain polynomial
// for which thousands of colliding ids are easy to make (16,384 of them took sixteen seconds).
//
// A value: built where the entries are marked, on the thread that marks them.
class FavouriteSet
{
public:
    explicit FavouriteSet (const juce::StringArray& favourites);

    // Exact (case-sensitive) comparison, as the list's own contains.
    bool contains (const juce::String& id) const;

private:
    std::set<juce::String> ids;
};
