/*
 * Builds a FavouriteSet from a list with a repeated id and requires the same answers as the list
 * for stored ids, ids in another case, and ids that are a prefix or an extension of a stored one.
 */
#include "creator/presets/FavouriteSet.h"

#include <gtest/gtest.h>

// The set answers as the favourites list's own exact comparison does.
TEST (FavouriteSet, AnswersAsTheListsExactComparison)
{
    const juce::StringArray favourites { "factory:3", "user:/home/u/presets/bass.vortisane", "factory:3", "user:/x" };
    const FavouriteSet set (favourites);

    for (const auto* id : { "factory:3", "user:/home/u/presets/bass.vortisane", "user:/x", "FACTORY:3", "factory:30", "factory:", "",
                            "user:/home/u/presets/Bass.vortisane" })
    {
        SCOPED_TRACE (id);
        EXPECT_EQ (set.contains (id), favourites.contains (id));
    }

    EXPECT_FALSE (FavouriteSet (juce::StringArray()).contains ("factory:3"));
}
