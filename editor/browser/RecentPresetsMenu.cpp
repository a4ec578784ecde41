#include "editor/browser/RecentPresetsMenu.h"

namespace RecentPresetsMenu
{
juce::PopupMenu build (const std::vector<PresetIndexEntry>& recent)
{
    juce::PopupMenu menu;

    for (size_t k = 0; k < recent.size(); ++k)
        menu.addItem ((int) k + 1, recent[k].name, recent[k].valid, false);

    if (recent.empty())
        menu.addItem (1, "No recent presets", false, false);

    return menu;
}

const PresetIndexEntry* picked (const std::vector<PresetIndexEntry>& recent, int result)
{
    return result >= 1 && result <= (int) recent.size() ? &recent[(size_t) result - 1] : nullptr;
}

juce::String loadedStatus (const PresetIndexEntry& entry)
{
    return "Loaded recent preset: " + entry.name;
}
} // namespace RecentPresetsMenu
