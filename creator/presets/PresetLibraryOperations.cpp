#include "creator/presets/PresetLibrary.h"

#include "core/AtomicFile.h"
#include "core/GuardedXml.h"
#include "core/LiteralFileNames.h"

#include "creator/presets/PresetFileReader.h"
#include "creator/presets/PresetLibraryFiles.h"

// The user preset file operations of the preset library (message thread). Every failure is checked
// before anything on the disk changes, or undone, so that the files, the entries and the favourites
// stay as they were.

namespace
{
constexpr const char* stateRootType = "VORTISANE_STATE";

// The name is stored in the preset file's XML as well as being its file name.
juce::String legalPresetName (const juce::String& typed)
{
    return juce::File::createLegalFileName (vortisane::replaceCharactersXmlCannotHold (typed).trim());
}

// The preset tree of a file, or an invalid tree when it does not parse.
juce::ValueTree readPresetTree (const juce::File& file)
{
    const auto xml = vortisane::parseXmlFile (file, vortisane::maximumPresetFileBytes);
    return xml != nullptr ? juce::ValueTree::fromXml (*xml) : juce::ValueTree();
}

PresetIndexEntry* findUserEntry (PresetIndexEntry* entry)
{
    return entry != nullptr && entry->source == PresetSource::user ? entry : nullptr;
}
} // namespace

juce::String PresetLibrary::userPresetFileName (const juce::String& typedName)
{
    return legalPresetName (typedName) + vortisane::presetFileExtension;
}

bool PresetLibrary::editUserPresetMetadata (const juce::String& id, const juce::String& category, const juce::StringArray& tags,
                                            juce::String& error)
{
    error.clear();
    const auto* entry = findUserEntry (findEntry (id));

    if (entry == nullptr || ! entry->valid)
    {
        error = "Only a valid user preset can be edited.";
        return false;
    }

    const auto trimmedCategory = vortisane::replaceCharactersXmlCannotHold (category).trim();
    juce::StringArray cleanTags;

    for (const auto& tag : tags)
    {
        const auto trimmed = vortisane::replaceCharactersXmlCannotHold (tag).trim();

        if (trimmed.isNotEmpty() && ! cleanTags.contains (trimmed, true))
            cleanTags.add (trimmed);
    }

    if (trimmedCategory.isEmpty() || cleanTags.isEmpty())
    {
        error = "Preset category and at least one tag are required.";
        return false;
    }

    auto tree = readPresetTree (entry->file);

    if (! tree.isValid() || ! tree.hasType (stateRootType))
    {
        error = "The user preset is no longer readable.";
        return false;
    }

    tree.setProperty ("presetCategory", trimmedCategory, nullptr);
    tree.setProperty ("presetTags", cleanTags.joinIntoString (","), nullptr);

    if (! steps.writeTree (entry->file, tree))
    {
        error = "Could not atomically update preset metadata.";
        return false;
    }

    refreshAfterWriting ({ entry->file });
    return true;
}

bool PresetLibrary::moveUserPresetToTrash (const juce::String& id, juce::String& error)
{
    error.clear();
    const auto* entry = findUserEntry (findEntry (id));

    if (entry == nullptr)
    {
        error = "Only a user preset can be removed.";
        return false;
    }

    const auto trash = presetsFolder.getChildFile ("Trash");
    const bool trashExisted = trash.isDirectory();

    if (! trashExisted && (presetsFolder.getFullPathName().isEmpty() || trash.createDirectory().failed() || ! trash.isDirectory()))
    {
        error = "Could not create the recoverable preset Trash folder.";
        return false;
    }

    const auto target = vortisane::moveToFreeName (entry->file, trash, steps.moveFile);

    if (target == juce::File())
    {
        // A failed operation leaves the folder as it found it.
        if (! trashExisted)
            trash.deleteFile();

        error = "Could not move the preset to the recoverable Trash folder.";
        return false;
    }

    storeFavourites ({ { id, false } }, true);
    refreshAfterWriting ({ target });
    return true;
}

bool PresetLibrary::duplicateUserPreset (const juce::String& id, const juce::String& newName, juce::String& error)
{
    error.clear();
    const auto legalName = legalPresetName (newName);
    const auto* entry = findUserEntry (findEntry (id));

    if (entry == nullptr || ! entry->valid)
    {
        error = "Only a valid user preset can be duplicated.";
        return false;
    }

    if (legalName.isEmpty())
    {
        error = "Enter a non-empty duplicate name.";
        return false;
    }

    const auto target = userPresetFileFor (newName);

    // A name that differs from another preset's only in letter case is taken too: both files would
    // share one id, and one of them could no longer be reached.
    if (target.exists() || ! vortisane::filesNamedLike (target).isEmpty())
    {
        error = "A user preset with that name already exists.";
        return false;
    }

    // The copy is made under a name the library does not list and only the finished duplicate
    // appears under the target's name: written in place, a half-made copy could be listed (and
    // quarantined) by another instance's scan.
    const vortisane::AtomicFileReplacement unusedName (target);
    const auto copy = unusedName.getTemporaryFile();

    if (! steps.copyFile (entry->file, copy))
    {
        error = "Could not duplicate the user preset.";
        return false;
    }

    auto tree = readPresetTree (copy);
    copy.deleteFile();

    if (! tree.isValid())
    {
        error = "The duplicated preset could not be read.";
        return false;
    }

    tree.setProperty ("presetName", legalName, nullptr);

    // The writer leaves the target as it was on failure; whatever is there now is not ours to delete.
    if (! steps.writeTree (target, tree))
    {
        error = "Could not write duplicate preset metadata.";
        return false;
    }

    refreshAfterWriting ({ target });
    return true;
}

juce::File PresetLibrary::userPresetFileFor (const juce::String& typedName) const
{
    return vortisane::childFileNamed (presetsFolder, userPresetFileName (typedName));
}

bool PresetLibrary::renameUserPreset (const juce::String& id, const juce::String& newName, juce::String& error)
{
    error.clear();
    const auto legalName = legalPresetName (newName);
    const auto* entry = findUserEntry (findEntry (id));

    if (entry == nullptr || ! entry->valid)
    {
        error = "Only a valid user preset can be renamed.";
        return false;
    }

    if (legalName.isEmpty())
    {
        error = "Enter a non-empty preset name.";
        return false;
    }

    const auto oldFile = entry->file;
    const auto target = userPresetFileFor (newName);

    // "The same file" is the file system's own answer (case-sensitive here): a preset whose name
    // differs from the old one only in letter case is another preset and must not be overwritten.
    // Neither may the new name differ from another preset's only in letter case: the two would share
    // one id. Renaming a preset to its own name in another letter case stays allowed.
    const bool sameFile = target == oldFile;
    bool taken = target.exists() && ! sameFile;

    for (const auto& other : vortisane::filesNamedLike (target))
        taken = taken || other != oldFile;

    if (taken)
    {
        error = "A user preset with that name already exists.";
        return false;
    }

    const bool wasFavourite = favourites.contains (id);
    auto tree = readPresetTree (oldFile);

    if (! tree.isValid() || ! tree.hasType (stateRootType))
    {
        error = "The preset could not be read before renaming.";
        return false;
    }

    tree.setProperty ("presetName", legalName, nullptr);

    // A favourite's mark goes onto the new name before the renamed file exists and comes off the old
    // name only after the old file is gone, so a process killed between the steps leaves whichever
    // file of the preset is on the disk marked. A mark without its file lists nothing.
    const auto newId = vortisane::userPresetId (target);
    const bool markedAhead = wasFavourite && newId != id;

    if (markedAhead)
        storeFavourites ({ { newId, true } }, true);

    const auto undoMarkAhead = [&]
    {
        if (markedAhead)
            storeFavourites ({ { newId, false } }, true);
    };

    if (! steps.writeTree (target, tree))
    {
        undoMarkAhead();
        error = "Could not update the renamed preset metadata.";
        return false;
    }

    if (! sameFile && ! steps.deleteFile (oldFile))
    {
        target.deleteFile();
        undoMarkAhead();
        error = "Could not remove the old preset after preparing its renamed copy.";
        return false;
    }

    std::vector<FavouriteChange> moved { { id, false } };

    if (wasFavourite)
        moved.push_back ({ newId, true });

    const bool favouritesStored = storeFavourites (moved, true);
    refreshAfterWriting ({ oldFile, target });

    // The preset has its new name; only its favourite mark is not on the disk yet (it is written
    // with the next change). Said, so that it is not found missing at the next start unannounced.
    if (wasFavourite && ! favouritesStored)
        error = "The preset was renamed, but its favourite mark could not be saved.";

    return true;
}
