#pragma once

#include <juce_core/juce_core.h>

// RecentProjects.xml, shared by the standalone program and every plug-in instance: a
// "VORTISANE_RECENT_PROJECTS" root with one "PROJECT" child ("path") per project, newest first,
// at most ten.
//
// Threads: stateless; called on the message thread (and the processor's constructor).
namespace vortisane::recentprojects
{
inline constexpr int maximumEntries = 10;
}

// ~/.config/Zemk/Vortisane/RecentProjects.xml, or an empty File when there is no usable home folder.
juce::File recentProjectsFile();

// The first ten distinct (case significant), non-empty paths of the file; empty for a missing,
// malformed or foreign file.
juce::StringArray readRecentProjects (const juce::File& file);

// Writes the first ten paths in one step; false with the sentence in error.
bool writeRecentProjectsFile (const juce::File& file, const juce::StringArray& paths, juce::String& error);
