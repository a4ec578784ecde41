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
// one "PARAM" child. False with the sentence in message otherwise; treeOut is then unchanged.
bool readPresetFile (const juce::File& file, const juce::Identifier& stateType, juce::ValueTree& treeOut, juce::String& message);

// The same for the bytes of a file already in memory.
bool readPresetData (const void* data, size_t size, const juce::Identifier& stateType, juce::ValueTree& treeOut, juce::String& message);
