#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <unordered_set>

// The library's favourite ids, for asking of every entry whether it is one. The favourites are a
// list (their order is what PresetBrowser.xml keeps), and a list answers by comparing the id with
// each of them: with a few thousand favourites and ten thousand presets, marking the entries took
// seconds at every star and every rescan. This set answers in constant time.
//
// A value: built where the entries are marked, on the thread that marks them.
class FavouriteSet
{
public:
    explicit FavouriteSet (const juce::StringArray& favourites);

    // Exact (case-sensitive) comparison, as the list's own contains.
    bool contains (const juce::String& id) const;

private:
    struct Hash
    {
        size_t operator() (const juce::String& text) const noexcept { return (size_t) text.hashCode64(); }
    };

    std::unordered_set<juce::String, Hash> ids;
};
