#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include "core/NoReplaceMove.h"

#include <functional>
#include <memory>
#include <vector>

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

// At most maximumBytes + 1 bytes of the file into bytes (one byte past the limit tells a file that
// is too large apart without reading it whole). False when the file cannot be opened.
bool readFileBytes (const juce::File& file, juce::int64 maximumBytes, juce::MemoryBlock& bytes);

// The guarded parse of bytes read by readFileBytes; nullptr for empty, larger, binary, malformed or
// too deeply nested content.
std::unique_ptr<juce::XmlElement> parseXmlBytes (juce::MemoryBlock bytes, juce::int64 maximumBytes);

// A damaged file is moved out of the presets folder only after it has stayed unchanged this long:
// a file still being copied in (a file manager writes it in pieces) is not damaged, only unfinished.
inline constexpr juce::int64 presetSettleMilliseconds = 5000;

// Every file or folder in target's folder whose name equals target's name ignoring letter case,
// target itself included when it exists. Two such presets would share one id.
juce::Array<juce::File> filesNamedLike (const juce::File& target);

// Moves from to to only when nothing exists at to: never replaces a file (JUCE's moveFileTo deletes
// the target first). False when to exists or the move fails; from then stays where it was.
bool moveFileWithoutReplacing (const juce::File& from, const juce::File& to, const NoReplaceMoveCalls& calls = NoReplaceMoveCalls::real());

// Moves file into folder under the first free name for its stem and ".vortisane" (Name, Name2,
// Name3...), taking the next free name when another process takes one first. Uses move, which must
// not replace an existing file. The new place, or an empty File when the move failed.
juce::File moveToFreeName (const juce::File& file, const juce::File& folder,
                           const std::function<bool (const juce::File&, const juce::File&)>& move);

// The leading decimal integer of text (after white space, with an optional "-"), saturated to the
// 64-bit range; 0 when there is none. JUCE's own conversions overflow on some texts, and these
// numbers come from files anyone can edit.
juce::int64 readIntegerText (const juce::String& text);

// The same, limited to the 32-bit range.
int readInt32Text (const juce::String& text);

// strings without its empty and white-space-only ones, in order. JUCE's removeEmptyStrings shifts
// the rest of the array for each one it removes: a tag list or favourites file of a few megabytes
// holding mostly empty entries took more than a minute.
juce::StringArray withoutEmptyStrings (const juce::StringArray& strings);

// True when the file name ends in ".vortisane" in any letter case.
bool hasPresetFileExtension (const juce::File& file);

// The preset files directly inside folder (hidden ones included, subfolders not), in listing order.
// Only regular files after links: a pipe or a device named like a preset is skipped.
juce::Array<juce::File> listPresetFiles (const juce::File& folder);

// A listed preset file with its size and modification time (milliseconds since 1970) as the one
// look at its attributes that told it is a regular file found them.
struct ListedPresetFile
{
    juce::File file;
    juce::int64 size = 0, modifiedMilliseconds = 0;
};

// listPresetFiles with each file's facts: one query of the file system per file, so that a rescan
// of a large unchanged folder costs no more than that.
std::vector<ListedPresetFile> listPresetFilesWithFacts (const juce::File& folder);
} // namespace vortisane
