#pragma once

#include <juce_core/juce_core.h>

namespace vortisane
{
// Writes a report object as one line of JSON (", " between members, ": " after keys, keys in the
// order they were set) to a file, creating its folder chain first. The text goes to a temporary file
// in the same folder that then replaces the target, so a reader sees either the old report or the new
// one, never a partial file. Returns false when the folder cannot be made or the file not replaced;
// nothing is written then.
//
// Message thread (the application's self-checks); it touches no shared state.
bool writeJsonReport (const juce::DynamicObject& report, const juce::File& target);

// The one-line JSON text writeJsonReport puts in the file.
juce::String toJsonLine (const juce::DynamicObject& report);
} // namespace vortisane
