#pragma once

#include <juce_data_structures/juce_data_structures.h>

// The validating read of a user preset file, apart from everything that needs the parameters, so
// that it can be exercised on its own. Message thread (file I/O).

namespace vortisane
{
// A preset is a few kilobytes; anything larger than this is refused before it is read whole.
inline constexpr juce::int64 maximumPresetFileBytes = 2097152;

inline constexpr const char* presetFileExtension = ".vortisane";
} // namespace vortisane

// Reads a preset file into a tree of type stateType (the live parameter-state type) that has at least
// one "PARAM" child, with only what the format defines (no other children, no source reference).
// False with the sentence in message otherwise; treeOut is then unchanged.
bool readPresetFile (const juce::File& file, const juce::Identifier& stateType, juce::ValueTree& treeOut, juce::String& message);

// The same for the bytes of a file already in memory.
bool readPresetData (const void* data, size_t size, const juce::Identifier& stateType, juce::ValueTree& treeOut, juce::String& message);

// What a parameter-state tree from outside (a preset file, DNA, a host's blob) may bring in: its
// "PARAM" children. Every other child is removed, so nothing the format does not define (a session
// child, say) reaches the live state.
void removeUndefinedStateChildren (juce::ValueTree& tree);

// Removes the loaded sample's path and name, which say where the user's files live: preset files
// and DNA are made to be shared and hold the sound, not its source. Loading an older file that has
// them ignores them.
void removeSourceReference (juce::ValueTree& tree);
