#pragma once

#include "creator/presets/PresetIndexEntry.h"

#include <juce_data_structures/juce_data_structures.h>

#include <vector>

// The ten most recently applied presets, kept as one-line JSON in the "recentPresetHistory" property
// of the parameter-state root so that it travels with snapshots, the host state and projects:
// [{"program": 15, "path": "", "name": "BREAK MY DRUMS"}, ...], newest first. The text arrives from
// hosts, projects and pasted DNA, so reading it never trusts its shape.
//
// Pure functions over a tree the caller owns; message thread in practice.
namespace vortisane
{
inline constexpr int maximumRecentPresets = 10;

// Puts program (a factory row, or -1 with the preset file's path) first in the state's list, drops
// its older mention and keeps at most ten. Set without an undo manager.
void recordRecentPreset (juce::ValueTree& stateRoot, int program, const juce::String& path);

// Points the list's mentions of the user preset file from at the file to, named after it, keeping
// their places; a later mention of to is dropped. False, with the list untouched, when nothing
// mentions from. Set without an undo manager.
bool followRenamedRecentPreset (juce::ValueTree& stateRoot, const juce::File& from, const juce::File& to);

// The state's list as it stands, void when the state has none.
juce::var recentPresetHistoryOf (const juce::ValueTree& stateRoot);

// Gives tree the list history (as recentPresetHistoryOf returns it); a void history removes the
// tree's list. Set without an undo manager.
void setRecentPresetHistory (juce::ValueTree& tree, const juce::var& history);

// The state's list as entries (no ids: they are not library entries), at most ten, newest first.
std::vector<PresetIndexEntry> readRecentPresets (const juce::ValueTree& stateRoot);

// The same for the JSON text itself, read through the guarded JSON parse. Anything but an array, or
// an array whose elements hold arrays or objects, reads as an empty list; an element that is not an
// object reads as an invalid entry.
std::vector<PresetIndexEntry> parseRecentPresetHistory (const juce::String& json);
} // namespace vortisane
