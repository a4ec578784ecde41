#pragma once

#include <juce_core/juce_core.h>

#include "core/NoReplaceMove.h"

// JUCE's PropertiesFile reads its file with JUCE's own XML reader, out of reach of the guarded parse,
// and parses every value that looks like XML again when it saves or when a caller asks for it as
// XML. A settings file damaged deeply enough would overflow the stack at every start. Each settings
// file is therefore checked through the guarded parse before a PropertiesFile opens it; a damaged one
// is moved aside, never deleted, so JUCE starts from defaults and the user can still look at it.
//
// Message thread (or whichever thread opens the settings file); touches nothing but the file.
namespace vortisane
{
struct SettingsFileCheck
{
    // False when the file is damaged and could not be moved aside: it must not be opened.
    bool usable = true;

    // The sentence for the user when the file was damaged; empty when it was absent or sound.
    juce::String message;

    // Where the damaged file now is; an empty File when nothing was moved.
    juce::File setAside;
};

// Settings files are a few kilobytes; anything past this is not one of them.
constexpr juce::int64 maximumSettingsFileBytes = 4 * 1024 * 1024;

// JUCE's PropertiesFile looks a key up through every key before it when it reads the file, and links
// each one to the end of a list when it writes it: time that grows with the square of the keys (a
// file of 140,000 empty keys, under the size limit, took 48 s to read and six minutes to save). The
// program keeps a few dozen keys; a file holding more than this many is not one of its files.
constexpr int maximumSettingsValues = 4096;

// True when JUCE's PropertiesFile can read the text (its XML form) safely and at once: a
// "PROPERTIES" document the guarded parse accepts, of at most maximumSettingsValues values, no value
// of which JUCE would later parse as unsafe XML.
bool isSoundSettingsText (const juce::String& text);

// Checks file; a file that is not a regular file, is larger than maximumSettingsFileBytes, is not
// well-formed UTF-8 or fails isSoundSettingsText is renamed to "<name>.damaged" (or "<name>.damaged-2"
// and so on: an existing file is never replaced) in the same folder.
// The move never replaces a file on any file system, FAT and exFAT through FUSE included (calls: the
// file system's own, replaced in tests).
SettingsFileCheck checkSettingsFile (const juce::File& file, const NoReplaceMoveCalls& calls = NoReplaceMoveCalls::real());
} // namespace vortisane
