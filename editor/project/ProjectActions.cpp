/*
 * Runs the file dialogs for projects, presets and moved source audio, and hands their answers to
 * the processor. A choose method builds a chooser in a slot owned by the editor and launches it
 * without blocking; the callback releases the slot and passes the result to the matching Chosen
 * method, where an empty file means the dialog was cancelled. Opening a project, picking a recent
 * one and recovering a source all end in startProjectPreparation. A processor call that fails
 * leaves its reason in error, which goes into a message box.
 */
#include "editor/project/ProjectActions.h"

#include "creator/presets/PresetLibraryFiles.h"
#include "editor/project/ProjectFileNames.h"
#include "editor/settings/EditorSettings.h"
#include "editor/status/AnsweredChooser.h"
#include "editor/status/EditorFeedback.h"
#include "processor/VortisaneAudioProcessor.h"

namespace
{
constexpr const char* audioPatterns = "*.wav;*.aif;*.aiff;*.flac;*.ogg;*.mp3;*.m4a;*.aac;*.opus";
constexpr int openFlags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;
// No overwrite warning: a project save proposes the current project file, which it is meant to replace.
constexpr int saveFlags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles;
} // namespace

// Controls is a struct of references, so copying it still leaves the parent and both chooser slots
// with their owner, which must outlive this object.
ProjectActions::ProjectActions (VortisaneAudioProcessor& p, EditorSettings& s, EditorFeedback& f, Controls c, PresetHooks h)
    : processor (p), settings (s), feedback (f), controls (c), hooks (std::move (h))
{
}

ProjectActions::~ProjectActions() = default;

void ProjectActions::chooseProjectFile (bool save)
{
    const auto folder = settings.rememberedFolder ("projectDirectory");
    // Saving proposes a file, either the current project or a free name in the folder, while
    // opening starts from the folder alone.
    const auto start = save ? projectfiles::projectSaveProposal (processor.getCurrentProjectPath(), folder) : folder;

    // launchAsync returns at once, so the chooser has to live in the slot and not in a local.
    // Filling the slot destroys whatever chooser it still held, and the preset dialogs use the
    // same slot.
    controls.chooser = std::make_unique<juce::FileChooser> (save ? "Save Vortisane creator project" : "Open Vortisane creator project",
                                                            start, "*.vortisaneproject", true, false, &controls.parent);

    controls.chooser->launchAsync (save ? saveFlags : openFlags,
                                   [weakThis = juce::WeakReference<ProjectActions> (this), save] (const juce::FileChooser& chooser)
                                   {
                                       if (weakThis == nullptr)
                                           return;

                                       // The next line still reads chooser, which relies on this
                                       // call not destroying it on the spot.
                                       releaseAnsweredChooser (weakThis->controls.chooser, chooser, weakThis->controls.parent);
                                       weakThis->projectChosen (chooser.getResult(), save);
                                   });
}

void ProjectActions::projectChosen (const juce::File& chosen, bool save)
{
    if (chosen == juce::File())
        return;

    if (! save)
    {
        // Opening remembers the folder whether or not the project then loads, unlike source
        // recovery, which waits for the processor to accept the file.
        settings.rememberFolder ("projectDirectory", chosen.getParentDirectory());
        openProjectFile (chosen);
        return;
    }

    // A typed "Song" is saved as "Song.vortisaneproject", so the steps below use file and no
    // longer chosen.
    const auto file = projectfiles::withProjectExtension (chosen);

    juce::String error;
    const auto saved = processor.saveCreatorProject (file, error);

    // The save makes a missing folder (the music folder of a new profile, a name typed under a new
    // folder); remembered before it, that folder did not exist yet and its parent was stored instead.
    settings.rememberFolder ("projectDirectory", file.getParentDirectory());

    if (saved)
        feedback.setStatusMessage ("PROJECT SAVED / SOURCE REFERENCED / STATE VERSIONED", 105);
    else
        feedback.showMessageBox (true, "Could not save project", error);
}

void ProjectActions::openProjectFile (const juce::File& file)
{
    juce::String error;
    // The empty second argument means no replacement source is given; recoveredSourceChosen passes
    // one there. A true result says that preparation has started, not that the project is open.
    if (processor.startProjectPreparation (file, {}, error))
        feedback.setStatusMessage ("PROJECT PREPARING / CURRENT PROJECT PRESERVED UNTIL READY", 105);
    else
        feedback.showMessageBox (true, "Could not open project", error);
}

void ProjectActions::openRecentProject (int itemId)
{
    const auto paths = processor.getRecentProjects();
    // With five recent paths, item id 3 gives index 2, while ids 0 and 6 give -1 and nothing
    // opens. The count and the lookup use the same copy of the list, so the index fits it.
    const auto index = projectfiles::recentProjectIndex (itemId, paths.size());

    if (index >= 0)
        openProjectFile (juce::File (paths[index]));
}

void ProjectActions::choosePresetFile (bool save)
{
    juce::File start;

    if (save)
    {
        // Saving starts in the presets folder whatever was remembered; the remembered
        // "presetDirectory" is read for loading alone.
        start = vortisane::presetsFolder();
        // A folder that cannot be made only means the dialog opens elsewhere.
        [[maybe_unused]] const auto created = start.createDirectory();
    }
    else
    {
        start = settings.rememberedFolder ("presetDirectory", juce::File::getSpecialLocation (juce::File::userDocumentsDirectory));
    }

    controls.chooser = std::make_unique<juce::FileChooser> (save ? "Save Vortisane preset" : "Load Vortisane preset", start, "*.vortisane",
                                                            true, false, &controls.parent);

    controls.chooser->launchAsync (save ? saveFlags : openFlags,
                                   [weakThis = juce::WeakReference<ProjectActions> (this), save] (const juce::FileChooser& chooser)
                                   {
                                       if (weakThis == nullptr)
                                           return;

                                       releaseAnsweredChooser (weakThis->controls.chooser, chooser, weakThis->controls.parent);
                                       weakThis->presetChosen (chooser.getResult(), save);
                                   });
}

void ProjectActions::presetChosen (const juce::File& chosen, bool save)
{
    if (chosen == juce::File())
        return;

    // This runs for both directions and before the outcome is known, so a save also moves the
    // place where the next load dialog starts.
    settings.rememberFolder ("presetDirectory", chosen.getParentDirectory());
    juce::String error;

    if (save)
    {
        // "Bass" becomes "Bass.vortisane", but "Bass.old" keeps its name. The hook below gets
        // target, the name really written.
        const auto target = projectfiles::withPresetExtension (chosen);

        if (! processor.savePresetFile (target, error))
        {
            feedback.showMessageBox (true, "Could not save preset", error);
            return;
        }

        if (hooks.presetSaved != nullptr)
            hooks.presetSaved (target);
    }
    else
    {
        // The entry is filled in by hand as a user preset, since the file may come from any
        // folder. It is marked valid before anything has been read, so the result of
        // loadPresetEntry decides whether the file is usable.
        PresetIndexEntry entry;
        entry.source = PresetSource::user;
        entry.file = chosen;
        entry.name = chosen.getFileNameWithoutExtension();
        entry.id = vortisane::userPresetId (chosen);
        entry.valid = true;

        if (! processor.loadPresetEntry (entry, error))
        {
            feedback.showMessageBox (true, "Could not load preset", error);
            return;
        }

        if (hooks.presetLoaded != nullptr)
            hooks.presetLoaded();
    }

    // A failed save or load has returned by now, so the list hook runs after success alone, and
    // after the hook for the sound. It receives true after a load and false after a save.
    if (hooks.presetListChanged != nullptr)
        hooks.presetListChanged (! save);

    feedback.setStatusMessage (save ? "PRESET SAVED" : "PRESET LOADED", 105);
    controls.parent.repaint();
}

void ProjectActions::chooseRecoveredProjectSource (const juce::File& projectFile)
{
    // This dialog has a slot of its own, so launching it does not destroy a project or preset
    // chooser that is still open.
    controls.recoveredSourceChooser = std::make_unique<juce::FileChooser> ("Locate the project's moved source audio",
                                                                           settings.rememberedFolder ("audioDirectory"), audioPatterns,
                                                                           true, false, &controls.parent);

    // The project's path travels with the callback, so the answer goes to the project that asked
    // even if another one has become current meanwhile.
    controls.recoveredSourceChooser->launchAsync (openFlags,
                                                  [weakThis = juce::WeakReference<ProjectActions> (this),
                                                   projectPath = projectFile.getFullPathName()] (const juce::FileChooser& chooser)
                                                  {
                                                      if (weakThis == nullptr)
                                                          return;

                                                      releaseAnsweredChooser (weakThis->controls.recoveredSourceChooser, chooser,
                                                                              weakThis->controls.parent);
                                                      weakThis->recoveredSourceChosen (juce::File (projectPath), chooser.getResult());
                                                  });
}

void ProjectActions::recoveredSourceChosen (const juce::File& projectFile, const juce::File& source)
{
    if (source == juce::File())
        return;

    juce::String error;
    // The chosen audio is passed as the replacement source for the same project file. On failure
    // the method returns before the folder is remembered.
    if (! processor.startProjectPreparation (projectFile, source, error))
    {
        feedback.showMessageBox (true, "Source recovery failed", error);
        return;
    }

    // Only a source the project accepted is worth starting the next dialog in.
    settings.rememberFolder ("audioDirectory", source.getParentDirectory());
    feedback.setStatusMessage ("PROJECT RECOVERY PREPARING / FINGERPRINT AND DECODE RUNNING", 105);
}
