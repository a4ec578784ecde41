#pragma once

#include <juce_core/juce_core.h>

// Names and texts of the WAV export flows. Pure functions of their arguments and the disk; any thread.
namespace exportfiles
{
// The file the save dialog proposes, in the folder it opens.
constexpr const char* proposedWavName = "Vortisane-processed.wav";
// The folder under the system temporary folder that holds the files of drag exports.
constexpr const char* dragCapturesFolderName = "Vortisane Captures";

// The next free drag file: "Vortisane-processed.wav", then "Vortisane-processed2.wav", ... in the
// captures folder under temporaryFolder. Earlier drag files are never reused or removed: a drop
// target may still be reading one.
juce::File nextDragExportFile (const juce::File& temporaryFolder);

// A typed name without an extension (no dot after the last separator) becomes a ".wav" file; a
// name with any extension is written as typed.
juce::File withWavExtensionIfNone (const juce::File& chosen);

// The status text of a running export: its progress in percent, halves rounded to the even integer.
juce::String exportProgressText (float progress);

// The status text when a finished drag file could not be handed to a drag: the file stays where it is,
// and the path is given exactly as the file system spells it.
juce::String dragNotStartedText (const juce::File& kept);
} // namespace exportfiles
