/*
 * Lets presets be auditioned with a way back: the first load saves the sound and the variation
 * work, later loads keep that starting point, and a revert restores it. Accepting only forgets the
 * saved state. Recent presets are kept on the parameter tree, while favourites and file operations
 * go to the workspace's preset library.
 */
#include "processor/VortisaneAudioProcessor.h"

#include "creator/presets/FactoryBank.h"
#include "creator/presets/RecentPresets.h"

// The preset experiment, the recent presets and the forwards to the preset library. Everything here
// runs on the message thread.

void VortisaneAudioProcessor::beginPresetExperiment()
{
    // After loading A and then B, a revert must return to the sound before A, so a running
    // experiment is never overwritten.
    if (workspace.getPresetExperiment().isActive())
        return;

    workspace.getPresetExperiment().begin (captureStateSnapshot(), variation.getBaseline(), variation.getVariants(),
                                           variation.getQuarnSessionStore().get(), variation.getSeed());
}

bool VortisaneAudioProcessor::revertPresetExperiment()
{
    if (! workspace.getPresetExperiment().isActive())
        return false;

    // Must run while the auditioned sound is still live, because the next call replaces it.
    recordHandEdits();
    // The level lock and the recent list are passed in as they are now, not as they were when the
    // experiment began.
    applyStateSnapshot (
            workspace.getPresetExperiment().makeRevertState (isPresetLevelLocked(), vortisane::recentPresetHistoryOf (parameters.state)));

    // This reference points into the experiment, so the experiment may only be cleared after the
    // last use of it.
    const auto& saved = workspace.getPresetExperiment().getSaved();
    variation.restore (saved.mutationBaseline, saved.mutationVariants, saved.quarnSession, saved.mutationSeed);

    pushStateHistory (captureStateSnapshot());
    clearPresetExperiment();
    return true;
}

bool VortisaneAudioProcessor::acceptPresetExperiment()
{
    if (! workspace.getPresetExperiment().isActive())
        return false;

    // The current sound stays as it is; only the way back is dropped.
    clearPresetExperiment();
    return true;
}

void VortisaneAudioProcessor::clearPresetExperiment()
{
    workspace.getPresetExperiment().clear();
}

bool VortisaneAudioProcessor::loadPresetEntry (const PresetIndexEntry& entry, juce::String& message)
{
    message.clear();

    if (! entry.valid)
    {
        message = entry.error.isNotEmpty() ? entry.error : juce::String ("This preset is quarantined and cannot be loaded.");
        return false;
    }

    if (entry.source == PresetSource::user)
    {
        // A failed audition drops only an experiment it began itself.
        const bool wasActive = workspace.getPresetExperiment().isActive();
        beginPresetExperiment();

        if (loadPresetFile (entry.file, message))
            return true;

        // If A loaded and B then fails, the experiment stays and a revert still reaches the sound
        // before A.
        if (! wasActive)
            clearPresetExperiment();

        return false;
    }

    // The cast lets one comparison catch both ends: -1 becomes 4294967295 and is refused.
    if (static_cast<unsigned> (entry.factoryIndex) >= numFactoryPrograms)
    {
        message = "The selected factory preset is no longer available.";
        return false;
    }

    beginPresetExperiment();
    applyFactoryProgram (static_cast<size_t> (entry.factoryIndex));
    return true;
}

// A factory program comes with its index and an empty path, a preset file with -1 and its full
// path.
void VortisaneAudioProcessor::recordRecentPreset (int program, const juce::String& path)
{
    // A ValueTree is a shared handle, so changes through this copy land in the live tree.
    auto root = parameters.state;
    vortisane::recordRecentPreset (root, program, path);
}

std::vector<PresetIndexEntry> VortisaneAudioProcessor::getRecentPresets() const
{
    return vortisane::readRecentPresets (parameters.state);
}

bool VortisaneAudioProcessor::setPresetFavourite (const PresetIndexEntry& entry, bool favourite)
{
    return workspace.getPresetLibrary().setFavourite (entry.id, favourite);
}

bool VortisaneAudioProcessor::editUserPresetMetadata (const juce::String& id, const juce::String& category, const juce::StringArray& tags,
                                                      juce::String& error)
{
    return workspace.getPresetLibrary().editUserPresetMetadata (id, category, tags, error);
}

bool VortisaneAudioProcessor::moveUserPresetToTrash (const juce::String& id, juce::String& error)
{
    return workspace.getPresetLibrary().moveUserPresetToTrash (id, error);
}

bool VortisaneAudioProcessor::duplicateUserPreset (const juce::String& id, const juce::String& newName, juce::String& error)
{
    return workspace.getPresetLibrary().duplicateUserPreset (id, newName, error);
}

bool VortisaneAudioProcessor::renameUserPreset (const juce::String& id, const juce::String& newName, juce::String& error)
{
    auto& library = workspace.getPresetLibrary();
    const auto* entry = library.findEntry (id);
    // The file is copied before the rename, which may change the entry that the pointer refers to.
    // An unknown id gives an empty file.
    const auto oldFile = entry != nullptr ? entry->file : juce::File();

    if (! library.renameUserPreset (id, newName, error))
        return false;

    // Reached only after a successful rename, so a failed one leaves the recent list pointing at
    // the old file.
    auto root = parameters.state;
    vortisane::followRenamedRecentPreset (root, oldFile, library.userPresetFileFor (newName));
    return true;
}

std::vector<PresetIndexEntry> VortisaneAudioProcessor::findEntries (const juce::String& filterText, const juce::String& tagText,
                                                                    bool favouritesOnly, const juce::String& searchText) const
{
    return workspace.getPresetLibrary().findEntries (filterText, tagText, favouritesOnly, searchText);
}

void VortisaneAudioProcessor::refreshPresets()
{
    workspace.getPresetLibrary().refresh (false);
}
