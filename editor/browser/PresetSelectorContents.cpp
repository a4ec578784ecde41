/*
 * Turns a library search result into what the preset box shows, in two steps.
 * buildPresetSelectorContents narrows the entries and derives selection, captions and button state
 * from what remains, without touching a component. showPresetSelectorContents then writes that
 * value into the box, where item ids follow the positions in entries.
 */
#include "editor/browser/PresetSelectorContents.h"

#include "creator/presets/PresetLibrary.h"
#include "editor/look/DrawableText.h"

juce::String presetItemText (const PresetIndexEntry& entry)
{
    juce::String text;

    if (! entry.valid)
        text << "! ";

    if (entry.favourite)
        text << "* ";

    return text + entry.name;
}

bool isEditableUserPreset (const PresetIndexEntry& entry)
{
    return entry.source == PresetSource::user && entry.valid;
}

PresetSelectorContents buildPresetSelectorContents (std::vector<PresetIndexEntry> found, const vortisane::DiscoveryFilter& filter,
                                                    const juce::String& soundEntryId)
{
    PresetSelectorContents contents;
    // Positions are counted after filtering, so this comes first: if two of five earlier entries
    // go, the sound's index 5 becomes 3.
    applyDiscoveryFilter (found, filter);
    contents.entries = std::move (found);

    const auto& entries = contents.entries;

    // An empty id is skipped, as it could match an entry without one; of duplicate ids the first
    // wins.
    if (soundEntryId.isNotEmpty())
        for (size_t i = 0; i < entries.size() && contents.selectedIndex < 0; ++i)
            if (entries[i].id == soundEntryId)
                contents.selectedIndex = (int) i;

    contents.emptyText = entries.empty() ? "NO MATCHES" : "SELECT PRESET";

    if (const auto* selected = contents.selected())
    {
        contents.tooltip = describePresetEntry (*selected);
        contents.userButtonsEnabled = isEditableUserPreset (*selected);
    }
    else
    {
        contents.tooltip = "Choose a factory sound or saved program";
    }

    return contents;
}

void showPresetSelectorContents (juce::ComboBox& box, const PresetSelectorContents& contents)
{
    box.clear (juce::dontSendNotification);
    // Names come from files anyone may have written: what the box's font cannot draw is spelled out,
    // so that two presets never look alike in the list or in the box.
    const auto font = box.getLookAndFeel().getComboBoxFont (box);

    // An entry with empty text gets no item but keeps its position: if entry 1 is skipped, entries
    // 0 and 2 still have ids 1 and 3.
    for (size_t i = 0; i < contents.entries.size(); ++i)
        if (const auto text = drawableText (presetItemText (contents.entries[i]), font); text.isNotEmpty())
            box.addItem (text, (int) i + 1);

    box.setSelectedId (contents.selectedIndex >= 0 ? contents.selectedIndex + 1 : 0, juce::dontSendNotification);

    if (box.getTextWhenNothingSelected() != contents.emptyText)
    {
        box.setTextWhenNothingSelected (contents.emptyText);
        box.repaint();
    }

    box.setTooltip (contents.tooltip);
}
