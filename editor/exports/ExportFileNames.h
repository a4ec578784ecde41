#pragma once

#include <juce_core/juce_core.h>

// Names and texts of the WAV export flows. Pure functions of their arguments and the disk; any thread.
namespace exportfiles
{
// The file the save dialog proposes, in the folder it opens.
constexpr const char* proposedWavName = "Vortisane-processed.wav";
// The status line when the chosen export file is the loaded source itself.
constexpr const char* sourceDestinationRefusal = "Choose a different export destination; the source audio must be preserved.";
// The folder that holds the files of drag exports.
constexpr const char* dragCapturesFolderName = "Vortisane Captures";

// Where drag files are written: a folder of this user's alone, never the temporary folder that every
// user of the machine shares. "Vortisane Captures" in $XDG_RUNTIME_DIR when that is an absolute path
// to a folder owned by this user that no one else may enter; otherwise in ~/.cache/Zemk/Vortisane. An
// empty File when there is no usable home either.
juce::File dragCapturesFolder();

// Makes capturesFolder with mode 0700, or accepts the one there when it is a real folder (not a
// link) owned by this user, taking group and other access away from it. False with a status-line
// text in error when the folder cannot be had that way.
bool prepareDragCapturesFolder (const juce::File& capturesFolder, juce::String& error);

// The next free drag file in capturesFolder: "Vortisane-processed.wav", then
// "Vortisane-processed2.wav", ... Earlier drag files are never reused or removed: a drop target may
// still be reading one.
juce::File nextDragExportFile (const juce::File& capturesFolder);

// A typed name without an extension (no dot after the last separator) becomes a ".wav" file; a
// name with any extension is written as typed.
juce::File withWavExtensionIfNone (const juce::File& chosen);

// What a drag on X11 hands to the drop target for each file path: a "file://" URI with every byte of the
// path outside the unreserved characters and "/" percent-encoded. A bare path would be sent as
// "file://" + path, and a drop target reading it as a URI cuts the path at a "#" and refuses one
// with a "%" that is not an escape.
juce::StringArray dragUris (const juce::StringArray& paths);

// The status text of a running export: its progress in percent, halves rounded to the even integer.
juce::String exportProgressText (float progress);

// The status text when a finished drag file could not be handed to a drag: the file stays where it is,
// and the path is given exactly as the file system spells it.
juce::String dragNotStartedText (const juce::File& kept);
} // namespace exportfiles
