#pragma once

#include "creator/presets/PresetIndexEntry.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class VortisaneAudioProcessor;

// The four dialogs that rename, duplicate, re-tag or move a user preset to the Trash: what each one
// asks, and what its confirmation does to the library. The dialogs are asynchronous; the editor owns
// the one open window and hands it back here when the user confirms. Message thread only.
namespace UserPresetDialog
{
enum Action
{
    rename = 1,
    duplicate = 2,
    editMetadata = 3,
    moveToTrash = 4
};

struct Field
{
    juce::String name, label, initialText;
};

struct Layout
{
    juce::String title, message, confirmText;
    juce::MessageBoxIconType icon = juce::MessageBoxIconType::InfoIcon;
    std::vector<Field> fields;
};

// Why no dialog may open for this selection (selected is null when nothing is); empty when one may.
juce::String refusal (const PresetIndexEntry* selected);

Layout layoutFor (int action, const PresetIndexEntry& entry);

// The window of the layout: its fields, the confirm button (result 1, Return) and "Cancel" (result 0,
// Escape). Not yet shown; once shown with the keyboard focus, its first field has it, text selected.
std::unique_ptr<juce::AlertWindow> create (const Layout& layout);

// The "tags" text split at every comma, exactly as typed: no quoting, no trimming.
juce::StringArray splitTags (const juce::String& text);

// Runs the confirmed action on the entry with this id, with the texts the dialog's fields hold now,
// through the processor's library (a rename also moves the processor's recent-preset list along).
// False with the library's sentence in error when the library refused; nothing is changed then.
bool apply (VortisaneAudioProcessor& processor, int action, const juce::String& id, juce::AlertWindow& dialog, juce::String& error);
} // namespace UserPresetDialog
