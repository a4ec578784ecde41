/*
 * Ties the social and video choices, the recent projects list, crash recovery and the preset
 * library to project files and host state. fillProject and adoptProjectChoices carry the choices
 * to and from a project, writeChoices and readChoices do so for a state tree. saveProject and
 * projectOpened keep the current project path and the autosave generations in step with what was
 * saved or opened.
 */
#include "processor/workspace/CreatorWorkspace.h"

#include "creator/presets/PresetLibraryFiles.h"
#include "creator/projects/CreatorProjectFile.h"
#include "creator/projects/RecentProjectsFile.h"
#include "creator/recovery/AutosaveGeneration.h"

#include <utility>

CreatorWorkspace::Folders CreatorWorkspace::Folders::standard()
{
    return { ::recentProjectsFile(), vortisane::recovery::defaultFolder(), vortisane::presetsFolder(), vortisane::presetBrowserFile() };
}

// The snapshot lambda holds its own copy of links.project, because links ends with the constructor
// while crashRecovery goes on calling it.
CreatorWorkspace::CreatorWorkspace (Links links, const Folders& folders)
    : socialVideo (links.markDirty), recentProjects (folders.recentProjectsFile),
      crashRecovery (folders.recoveryFolder, { [snapshot = links.project] { return snapshot (true); }, links.isDirty, {} }),
      presetLibrary (folders.presetsFolder, folders.presetBrowserFile, PresetLibrary::FileSteps::real(),
                     PresetLibrary::ScanSharing::processWide, PresetLibrary::FirstScan::inBackground)
{
}

void CreatorWorkspace::fillProject (CreatorProject& project) const
{
    const auto social = socialVideo.getSocialExportSettings();
    project.socialAspect = social[0];
    project.socialDuration = social[1];
    project.socialBackground = social[2];
    // Text and flag come from one call that reads both under the lock, so they belong to the same
    // edit.
    std::tie (project.videoArtist, project.videoEffectedOnly) = socialVideo.getVideoArtist();
    project.originProjectPath = recentProjects.getCurrentProjectPath();
}

void CreatorWorkspace::adoptProjectChoices (const CreatorProject& project)
{
    socialVideo.setSocialExportSettings (project.socialAspect, project.socialDuration, project.socialBackground);
    socialVideo.setVideoArtist (project.videoArtist, project.videoEffectedOnly);
}

void CreatorWorkspace::projectOpened (const CreatorProject& project, const juce::File& projectFile)
{
    if (project.autosave)
    {
        // The path goes back to the project the autosave came from, so the autosave file itself
        // does not become the current project.
        recentProjects.setCurrentProjectPath (project.originProjectPath);
        crashRecovery.withdrawOffer();
    }
    else
    {
        recentProjects.add (projectFile.getFullPathName());
    }
}

bool CreatorWorkspace::saveProject (const juce::File& destination, CreatorProject project, juce::String& error)
{
    // No autosave write may run beside an explicit save.
    crashRecovery.cancelAutosave();

    // project is the function's own copy, so the caller's keeps its old origin path.
    project.originProjectPath = destination.getFullPathName();

    // Named before the file is written: killed after the write and before the generations below are
    // removed, the program would otherwise offer their older work at the next start.
    crashRecovery.noteExplicitSave (destination);

    // On failure the recent list and the older generations stay as they were, but the pending
    // autosave is already cancelled and the save noted.
    if (! saveCreatorProjectFile (destination, project, error))
        return false;

    recentProjects.add (destination.getFullPathName());

    // An offer the user has not answered yet keeps its generation.
    juce::String ignored;
    // Failing to remove old generations does not make the save fail: its message is dropped and
    // error is cleared.
    crashRecovery.discardSupersededGenerations (ignored);
    error.clear();
    return true;
}

juce::File CreatorWorkspace::recoverableAutosave (juce::String& error) const
{
    const auto offer = crashRecovery.getOffer();

    if (! offer.available)
    {
        error = "No valid unclean-shutdown autosave is available.";
        return {};
    }

    return offer.autosaveFile;
}

void CreatorWorkspace::writeChoices (juce::ValueTree& tree) const
{
    const auto social = socialVideo.getSocialExportSettings();
    tree.setProperty ("socialAspect", social[0], nullptr);
    tree.setProperty ("socialDuration", social[1], nullptr);
    tree.setProperty ("socialBackground", social[2], nullptr);

    const auto [artist, effectedOnly] = socialVideo.getVideoArtist();
    tree.setProperty ("videoArtist", artist, nullptr);
    tree.setProperty ("videoEffectedOnly", effectedOnly, nullptr);
}

// Property names must match writeChoices. A missing one resets its choice to 0, empty text or
// false rather than keeping the present value, and a changed value calls the markDirty link.
void CreatorWorkspace::readChoices (const juce::ValueTree& tree)
{
    socialVideo.setSocialExportSettings (static_cast<int> (tree.getProperty ("socialAspect", 0)),
                                         static_cast<int> (tree.getProperty ("socialDuration", 0)),
                                         static_cast<int> (tree.getProperty ("socialBackground", 0)));
    socialVideo.setVideoArtist (tree.getProperty ("videoArtist").toString(),
                                static_cast<bool> (tree.getProperty ("videoEffectedOnly", false)));
}
