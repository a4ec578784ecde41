/*
 * Builds the recent presets pop-up and maps its result back to an entry, which needs the same list
 * in the same order for both.
 */
#include "editor/browser/RecentPresetsMenu.h"

#include "editor/look/DrawableText.h"

namespace RecentPresetsMenu
{
juce::PopupMenu build (const std::vector<PresetIndexEntry>& recent, const juce::Font& font)
{
    juce::PopupMenu menu;

    for (size_t k = 0; k < recent.size(); ++k)
        menu.addItem ((int) k + 1, drawableText (recent[k].name, font), recent[k].valid, false);

    if (recent.empty())
        menu.addItem (1, "No recent presets", false, false);

    return menu;
}

const PresetIndexEntry* picked (const std::vector<PresetIndexEntry>& recent, int result)
{
    // Result 2 gives recent[1]; with an empty list the upper bound is 0, so the placeholder's id 1
    // gives null.
    return result >= 1 && result <= (int) recent.size() ? &recent[(size_t) result - 1] : nullptr;
}

juce::String loadedStatus (const PresetIndexEntry& entry)
{
    return "Loaded recent preset: " + entry.name;
}
} // namespace RecentPresetsMenu
