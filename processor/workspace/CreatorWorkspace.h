#pragma once

#include "creator/presets/PresetLibrary.h"
#include "creator/projects/CreatorProject.h"
#include "creator/projects/RecentProjectList.h"
#include "creator/recovery/CrashRecovery.h"
#include "processor/state/PresetExperiment.h"
#include "processor/state/SocialVideoSettings.h"

#include <juce_data_structures/juce_data_structures.h>

#include <functional>

// The creator's work around the sound: the social package and video choices a project and the host
// state carry, the recent projects, crash recovery with its autosaves, and the preset library with
// the experiment that browsing it runs. The audio thread never reaches any of it.
//
// Threads: everything runs on the message thread, apart from the getters the parts themselves allow
// elsewhere (the social choices, the recent list), the autosave work, which runs on its export
// job's thread with its own copy of the project (see CrashRecovery), and the preset library's first
// scan, which runs in the background so that a host constructing an instance does not wait for a
// large presets folder (the library lists the factory programs until it has finished).
class CreatorWorkspace
{
public:
    // What the workspace asks of its owner, which holds the sound and the unsaved-changes flag.
    struct Links
    {
        std::function<void()> markDirty;                       // a stored choice changed
        std::function<bool()> isDirty;                         // whether there is unsaved work
        std::function<CreatorProject (bool autosave)> project; // a snapshot of the current work
    };

    // Where the parts keep their files; an empty File keeps that part in memory (or, for recovery,
    // disables the marker and the generations).
    struct Folders
    {
        juce::File recentProjectsFile, recoveryFolder, presetsFolder, presetBrowserFile;

        // The user's shared folders.
        static Folders standard();
    };

    explicit CreatorWorkspace (Links links, const Folders& folders = Folders::standard());

    SocialVideoSettings& getSocialVideo() noexcept { return socialVideo; }
    const SocialVideoSettings& getSocialVideo() const noexcept { return socialVideo; }
    RecentProjectList& getRecentProjects() noexcept { return recentProjects; }
    const RecentProjectList& getRecentProjects() const noexcept { return recentProjects; }
    CrashRecovery& getCrashRecovery() noexcept { return crashRecovery; }
    const CrashRecovery& getCrashRecovery() const noexcept { return crashRecovery; }
    PresetLibrary& getPresetLibrary() noexcept { return presetLibrary; }
    const PresetLibrary& getPresetLibrary() const noexcept { return presetLibrary; }
    PresetExperiment& getPresetExperiment() noexcept { return presetExperiment; }
    const PresetExperiment& getPresetExperiment() const noexcept { return presetExperiment; }

    //==============================================================================
    // Projects
    // The workspace's share of a project snapshot: the social and video choices and the project it
    // belongs to.
    void fillProject (CreatorProject& project) const;

    // Takes the social and video choices of an opened or recovered project.
    void adoptProjectChoices (const CreatorProject& project);

    // After an opened project was published: a recovered autosave stays tied to the project it was
    // taken from and ends the recovery offer; a project opened from its own file joins the recent list.
    void projectOpened (const CreatorProject& project, const juce::File& projectFile);

    // Writes project to destination as an explicit save: no autosave runs beside it, and once the
    // file is in place it leads the recent list and the recovery generations are gone. On failure
    // nothing changes and error holds the sentence to show.
    bool saveProject (const juce::File& destination, CreatorProject project, juce::String& error);

    // The autosave a crash left to recover, or an empty File with the sentence in error.
    juce::File recoverableAutosave (juce::String& error) const;

    //==============================================================================
    // Host state: the social and video choices as properties of the state tree, and back. Missing
    // properties read as the defaults.
    void writeChoices (juce::ValueTree& tree) const;
    void readChoices (const juce::ValueTree& tree);

private:
    SocialVideoSettings socialVideo;
    RecentProjectList recentProjects;
    CrashRecovery crashRecovery;
    PresetLibrary presetLibrary;
    PresetExperiment presetExperiment;

    JUCE_DECLARE_NON_COPYABLE (CreatorWorkspace)
};
