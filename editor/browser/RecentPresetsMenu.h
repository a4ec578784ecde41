#pragma once

#include "creator/presets/PresetIndexEntry.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

// The pop-up of the RECENT PRESETS button: one item per recent preset (newest first), or one disabled
// "No recent presets" line. Message thread only.
namespace RecentPresetsMenu
{
// Names are shown as the menu's font can draw them (see drawableText).
juce::PopupMenu build (const std::vector<PresetIndexEntry>& recent, const juce::Font& font);

// The entry the menu's result stands for; null for a dismissed menu or any result outside the list.
const PresetIndexEntry* picked (const std::vector<PresetIndexEntry>& recent, int result);

juce::String loadedStatus (const PresetIndexEntry& entry);
} // namespace RecentPresetsMenu
