#pragma once

#include "creator/projects/CreatorProject.h"

#include <atomic>
#include <vector>

// The files of the Recovery folder and the writing of one autosave generation.
//
// Threads: writeAutosaveGeneration runs on the autosave job's thread and touches only its own
// project copy, its temporary files and the two rotating generation files; the rest is stateless.
namespace vortisane::recovery
{
inline const juce::String newestName { "Autosave.vortisaneproject" };
inline const juce::String previousName { "Autosave.previous.vortisaneproject" };
inline const juce::String markerName { "Session.xml" };

// The generation that is offered after an unclean shutdown, set aside from the two above so that no
// autosave rotates it out or overwrites it until the user restores or discards it.
inline const juce::String offeredName { "Autosave.offered.vortisaneproject" };

// ~/.config/Zemk/Vortisane/Recovery, or an empty File without a usable home folder.
juce::File defaultFolder();

// Saves project to destination, the job's temporary file that later replaces autosaveFile, and then,
// when there is a newest generation, replaces the previous one with a copy of it (atomically). A
// failure leaves both generations as they were: nothing is removed before its successor is complete.
bool writeAutosaveGeneration (const CreatorProject& project, const juce::File& autosaveFile, const juce::File& destination,
                              std::atomic<float>& progress, const std::atomic<bool>& cancel, juce::String& message);

// Replaces the session marker with a tree of only the attributes of this moment: whether the run
// closed cleanly, when, and for an open run the project file its last explicit save wrote (none when
// savedProjectPath is empty) and the autosave times of the generations that were already in the
// Recovery folder when it started. False when it could not be written (a full disk): the marker then
// still says what it said before.
bool writeSessionMarker (const juce::File& markerFile, bool clean, int64_t nowMilliseconds, const juce::String& savedProjectPath = {},
                         const std::vector<int64_t>& generationsAtStart = {});

// What the session marker says of the last run.
struct SessionMarker
{
    // False only when the marker parses, is ours and says the last run did not close cleanly.
    bool clean = true;

    // When a run that did not close cleanly started (milliseconds since 1970); 0 when not known.
    int64_t startedMilliseconds = 0;

    // The project file that run's last explicit save wrote, or was about to write; empty when none.
    juce::String savedProjectPath;

    // The autosave times of the generations that were already there when that run started, none of
    // them its own work. Not known for a marker that does not list them (one written by an earlier
    // version); the start time then tells the run's own generations.
    bool generationsAtStartKnown = false;
    std::vector<int64_t> generationsAtStart;
};

SessionMarker readSessionMarker (const juce::File& markerFile);
} // namespace vortisane::recovery
