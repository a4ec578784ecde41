/*
 * Copies the ids into an ordered set, where duplicates collapse into one entry.
 */
#include "creator/presets/FavouriteSet.h"

FavouriteSet::FavouriteSet (const juce::StringArray& favourites)
{
    for (const auto& id : favourites)
        ids.insert (id);
}

bool FavouriteSet::contains (const juce::String& id) const
{
    return ids.find (id) != ids.end();
}
