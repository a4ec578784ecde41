#pragma once

#include "creator/projects/CreatorProject.h"

#include <juce_data_structures/juce_data_structures.h>

// The project file (".vortisaneproject"): one "VORTISANE_PROJECT" document of schema 3 with 25
// attributes in a fixed order, the content hash last, then the parameter state and, when complete,
// the Quarn session. The reader checks size, XML, product, schema, state, hash, finite numbers,
// range and session in that order and clamps everything else.
//
// Threads: stateless; the message thread saves explicitly, the autosave job saves on its own thread,
// preparation jobs and the start-up recovery check read. Never the audio thread (they allocate).
namespace vortisane::projectfile
{
inline constexpr int schemaVersion = 3;
inline constexpr int64_t maximumBytes = 2'097'152;
inline const juce::Identifier rootType { "VORTISANE_PROJECT" };
inline const juce::Identifier contentHashProperty { "contentHash" };
} // namespace vortisane::projectfile

// The root tree of a project, its content hash set as the last property. Applies no clamps.
juce::ValueTree writeCreatorProjectTree (const CreatorProject& project);

// Writes the project to destination in one step (a failed save leaves the old file and nothing else).
bool saveCreatorProjectFile (const juce::File& destination, const CreatorProject& project, juce::String& error);

// Reads and validates a project file; projectOut is replaced only on success.
bool readCreatorProjectFile (const juce::File& file, CreatorProject& projectOut, juce::String& error);

// The same checks over bytes already in memory (the size rule included).
bool readCreatorProjectData (const void* data, size_t sizeInBytes, CreatorProject& projectOut, juce::String& error);
