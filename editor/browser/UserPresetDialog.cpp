#include "editor/browser/UserPresetDialog.h"

#include "core/AtomicFile.h"
#include "creator/presets/PresetLibrary.h"
#include "processor/VortisaneAudioProcessor.h"

namespace UserPresetDialog
{
namespace
{
constexpr const char* editMessage = "Changes are written atomically and the preset index is rebuilt.";

// The library makes a file name of the typed name, and a file name longer than this would be cut
// short without a word: the preset would not carry the name the user gave it.
constexpr int longestPresetName = 128;
constexpr const char* nameTooLong = "A preset name can have at most 128 characters.";

// Characters of most scripts take two to four bytes in a file name, which may have no more than
// maximumFileNameBytes: far fewer than 128 of them fit with the extension, and the library's write
// under a longer name fails as if the disk had.
constexpr const char* nameTooLongForAFile = "This preset name is too long for a file name; shorten it.";

bool nameFits (const juce::String& typed, juce::String& error)
{
    if (typed.trim().length() > longestPresetName)
    {
        error = nameTooLong;
        return false;
    }

    if (PresetLibrary::userPresetFileName (typed).getNumBytesAsUTF8() > (size_t) vortisane::maximumFileNameBytes)
    {
        error = nameTooLongForAFile;
        return false;
    }

    return true;
}
} // namespace

juce::String refusal (const PresetIndexEntry* selected)
{
    if (selected == nullptr)
        return "SELECT A USER PRESET FIRST";

    if (selected->source == PresetSource::user && selected->valid)
        return {};

    return selected->valid ? "FACTORY PRESETS ARE READ-ONLY" : "QUARANTINED PRESETS CANNOT BE EDITED";
}

Layout layoutFor (int action, const PresetIndexEntry& entry)
{
    Layout layout;
    layout.message = editMessage;
    layout.confirmText = "Apply";

    switch (action)
    {
        case rename:
            layout.title = "Rename user preset";
            layout.fields.push_back ({ "name", "Preset name", entry.name });
            break;
        case duplicate:
            layout.title = "Duplicate user preset";
            layout.fields.push_back ({ "name", "Preset name", entry.name + " Copy" });
            break;
        case editMetadata:
            layout.title = "Edit preset metadata";
            layout.fields.push_back ({ "category", "Category", entry.category });
            layout.fields.push_back ({ "tags", "Comma-separated tags", entry.tags.joinIntoString (",") });
            break;
        default:
            layout.title = "Move preset to Trash";
            layout.message = "The preset will be moved to Vortisane's recoverable Trash folder.";
            layout.icon = juce::MessageBoxIconType::WarningIcon;
            layout.confirmText = "Move to Trash";
            break;
    }

    return layout;
}

std::unique_ptr<juce::AlertWindow> create (const Layout& layout)
{
    auto window = std::make_unique<juce::AlertWindow> (layout.title, layout.message, layout.icon, nullptr);

    for (const auto& field : layout.fields)
    {
        window->addTextEditor (field.name, field.initialText, field.label);

        // The user opens the dialog to type: the window's focus goes to its first field, with the
        // whole text selected so that typing replaces it. JUCE numbers the buttons 1 in the focus
        // order; a field numbered 1 as well comes before them because it lies above them, so the
        // field is the one the window focuses when it opens and whenever it gets the focus back.
        if (auto* editor = window->getTextEditor (field.name))
            editor->setExplicitFocusOrder (1);
    }

    window->addButton (layout.confirmText, 1, juce::KeyPress (juce::KeyPress::returnKey));
    window->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    return window;
}

juce::StringArray splitTags (const juce::String& text)
{
    juce::StringArray tags;
    tags.addTokens (text, ",", "");
    return tags;
}

bool apply (VortisaneAudioProcessor& processor, int action, const juce::String& id, juce::AlertWindow& dialog, juce::String& error)
{
    error.clear();

    switch (action)
    {
        case rename:
            return nameFits (dialog.getTextEditorContents ("name"), error)
                   && processor.renameUserPreset (id, dialog.getTextEditorContents ("name"), error);
        case duplicate:
            return nameFits (dialog.getTextEditorContents ("name"), error)
                   && processor.duplicateUserPreset (id, dialog.getTextEditorContents ("name"), error);
        case editMetadata:
            return processor.editUserPresetMetadata (id, dialog.getTextEditorContents ("category"),
                                                     splitTags (dialog.getTextEditorContents ("tags")), error);
        case moveToTrash: return processor.moveUserPresetToTrash (id, error);
        default: break;
    }

    error.clear();
    return false;
}
} // namespace UserPresetDialog
