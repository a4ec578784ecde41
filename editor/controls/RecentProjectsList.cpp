/*
 * Fills a combo box from a path list and keeps a copy, so that an item id is resolved against the
 * paths last listed.
 */
#include "editor/controls/RecentProjectsList.h"

bool RecentProjectsList::update (juce::ComboBox& box, const juce::StringArray& paths)
{
    // The count also catches a box that was emptied or filled elsewhere.
    if (paths == shownPaths && box.getNumItems() == paths.size())
        return false;

    box.clear (juce::dontSendNotification);

    // Ids start at 1 because a ComboBox uses 0 for no selection.
    for (int i = 0; i < paths.size(); ++i)
        box.addItem (juce::File (paths[i]).getFileNameWithoutExtension(), i + 1);

    shownPaths = paths;
    return true;
}

juce::String RecentProjectsList::pathForItem (int itemId) const
{
    // StringArray returns an empty string for an index out of range, so id 0 is harmless.
    return shownPaths[itemId - 1];
}
