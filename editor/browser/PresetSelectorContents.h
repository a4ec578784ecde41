#pragma once

#include "creator/presets/PresetIndexEntry.h"
#include "editor/browser/DiscoveryFilter.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

// What the preset browser shows after a rebuild: the entries in list order, the selection and the
// captions around them. Built as a pure value from what the library found, so the rules can be
// checked without a window. Message thread only (it is built and shown there).
struct PresetSelectorContents
{
    std::vector<PresetIndexEntry> entries; // browser item id = position + 1
    int selectedIndex = -1;                // into entries; -1 for none
    juce::String emptyText;                // what the box shows with nothing selected
    juce::String tooltip;
    bool userButtonsEnabled = false; // RENAME, COPY, TAGS and DELETE

    const PresetIndexEntry* selected() const
    {
        return selectedIndex >= 0 && selectedIndex < (int) entries.size() ? &entries[(size_t) selectedIndex] : nullptr;
    }
};

// "! " for an entry that cannot be loaded, then "* " for a favourite, then the name.
juce::String presetItemText (const PresetIndexEntry& entry);

// Only a valid user preset may be renamed, copied, re-tagged or moved to the Trash.
bool isEditableUserPreset (const PresetIndexEntry& entry);

// found is the library's search result in its order. The entry with soundEntryId (the entry the sound
// was last loaded from or saved to) is selected; when the list does not hold it nothing is, so the box
// never names a sound that is not playing and the user preset buttons act on nothing unpicked.
PresetSelectorContents buildPresetSelectorContents (std::vector<PresetIndexEntry> found, const vortisane::DiscoveryFilter& filter,
                                                    const juce::String& soundEntryId);

// Refills the box without notification, so that showing a list never loads a preset. The box is
// repainted for a new empty text only when that text changed.
void showPresetSelectorContents (juce::ComboBox& box, const PresetSelectorContents& contents);
