#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <memory>

// The files behind the preset library: where they live, how a user preset is named, hashed and
// listed, and the one way the library writes XML. Pure functions; message thread in practice (file
// I/O), but nothing here is shared.
namespace vortisane
{
// The index and browser files grow with the number of presets; a file this large is not one of ours.
inline constexpr juce::int64 maximumLibraryXmlBytes = 64 * 1024 * 1024;

// ~/Documents/Zemk/Vortisane/Presets (or the XDG documents folder), or an empty File when there is
// no usable home.
juce::File presetsFolder();

// ~/.config/Zemk/Vortisane/PresetBrowser.xml, or an empty File when there is no usable home.
juce::File presetBrowserFile();

// "user:" and the full path in lower case. Two files whose names differ only in letter case share
// one id on a case-sensitive file system; the library then lists only one of them.
juce::String userPresetId (const juce::File& file);

// "<16 hex digits>:<size>" of the file's bytes, or "" when it is not a regular file or cannot be opened.
juce::String hashPresetFileContent (const juce::File& file);

// The tree as XML text in JUCE's default form (UTF-8 declaration, line width 60, CR LF) through a
// temporary sibling that replaces the target. False, with the target as it was, on any failure.
bool writeTextFileAtomically (const juce::File& target, const juce::ValueTree& tree);

// The tree as writeTextFileAtomically writes it; empty for an invalid tree.
juce::String treeToFileText (const juce::ValueTree& tree);

// The guarded parse of a file of at most maximumBytes that is well-formed UTF-8; nullptr for a
// missing, larger, binary, malformed or too deeply nested file, and for anything but a regular file. A larger file is never read whole.
std::unique_ptr<juce::XmlElement> parseXmlFile (const juce::File& file, juce::int64 maximumBytes);

// The leading decimal integer of text (after white space, with an optional "-"), saturated to the
// 64-bit range; 0 when there is none. JUCE's own conversions overflow on some texts, and these
// numbers come from files anyone can edit.
juce::int64 readIntegerText (const juce::String& text);

// The same, limited to the 32-bit range.
int readInt32Text (const juce::String& text);

// True when the file name ends in ".vortisane" in any letter case.
bool hasPresetFileExtension (const juce::File& file);

// The preset files directly inside folder (hidden ones included, subfolders not), in listing order.
// Only regular files after links: a pipe or a device named like a preset is skipped.
juce::Array<juce::File> listPresetFiles (const juce::File& folder);
} // namespace vortisane
