#pragma once

#include <juce_core/juce_core.h>

// Names the project and preset dialogs propose and accept. Pure functions of their arguments and
// the disk; any thread.
namespace projectfiles
{
constexpr const char* projectExtension = ".vortisaneproject";
constexpr const char* presetExtension = ".vortisane";

// A project is always written with the project extension: any other extension (from the last dot
// of the name) is replaced, a name without one gets it; the extension's case is kept when it matches.
// Where replacing would name a file that is already there ("Take.2" beside "Take.vortisaneproject"),
// the extension is added instead ("Take.2.vortisaneproject").
juce::File withProjectExtension (const juce::File& chosen);

// A preset name gets the preset extension only when it has no extension at all; a name the user
// gave another extension is written as typed.
juce::File withPresetExtension (const juce::File& chosen);

// Where the project save dialog starts: the current project when there is one, else the first free
// "Vortisane Project" name in the folder (then "Vortisane Project2", "3", ... without brackets).
juce::File projectSaveProposal (const juce::String& currentProjectPath, const juce::File& startFolder);

// The index into the recent paths that a box item id stands for, or -1 when it stands for none
// (id 0 is "nothing selected").
int recentProjectIndex (int itemId, int pathCount);
} // namespace projectfiles
