#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Keeps the recent-projects box listing exactly the processor's recent paths, so that item id n always
// opens the n-th path. Message thread only.
class RecentProjectsList
{
public:
    // Re-lists the box when the paths differ from those it shows (order counts). True when it re-listed.
    bool update (juce::ComboBox& box, const juce::StringArray& paths);

    // The path behind an item id, empty when there is none.
    juce::String pathForItem (int itemId) const;

private:
    juce::StringArray shownPaths;
};
