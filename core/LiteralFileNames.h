#pragma once

#include <juce_core/juce_core.h>

// JUCE's getChildFile, getSiblingFile, withFileExtension and getNonexistentChildFile read a name
// that starts with "~" as a path from a home folder, or, when no user has that name, from the
// process's working folder: a preset renamed "~Bass" or a project saved as "~take" was written
// wherever the program or host had been started. A name that comes from a user or from the disk is
// taken literally here: the file is always the folder's own child. The names must not hold a
// separator (legal file names do not).
//
// Pure functions; any thread.
namespace vortisane
{
// The file called name directly inside folder.
juce::File childFileNamed (const juce::File& folder, const juce::String& name);

// The file called name beside file.
juce::File siblingFileNamed (const juce::File& file, const juce::String& name);

// file with its extension (from the last dot of its name) replaced by extension, which starts with
// a dot.
juce::File withExtensionReplaced (const juce::File& file, const juce::String& extension);

// prefix + suffix inside folder, or while that exists prefix followed by 2, 3, ... (after an
// underscore when prefix ends in a digit), as JUCE numbers free names. A prefix too long for the
// number and suffix to fit maximumFileNameBytes is shortened at a character boundary.
juce::File nonexistentChildFileNamed (const juce::File& folder, const juce::String& prefix, const juce::String& suffix);
} // namespace vortisane
