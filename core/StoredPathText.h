#pragma once

#include <juce_core/juce_core.h>

// Paths kept in the program's XML files (a project's source, the project an autosave came from, the
// sample a saved state names). Linux names files by bytes; a name copied from an old archive or a
// stick can hold bytes that are not UTF-8 (Latin-1 "caf\xe9.wav"). A juce::String made from such a
// path keeps its bytes, but XML holds characters: JUCE wrote those bytes as whatever character they
// half-decoded to, so the stored path named another file (or none) when read back.
//
// A path whose bytes are UTF-8 is stored as it is, as always. Any other is stored as a file URI
// ("file://" and the path with every byte but letters, digits, "-._~" and "/" percent-encoded), text
// that names no file when taken as a path, so nothing reads it as another file.
//
// Pure functions; any thread.
namespace vortisane
{
// "file://" and the path's bytes, every one but letters, digits, "-._~" and "/" percent-encoded: a URI
// that names the path exactly, whatever its bytes, and that no reader cuts at a "#" or a "%".
juce::String fileUri (const juce::String& path);

// path as text an XML file keeps exactly.
juce::String storedPathText (const juce::String& path);

// The path storedPathText stored as text; any other text, including a malformed URI, unchanged.
juce::String pathFromStoredText (const juce::String& text);

// True when paths holds path byte for byte. juce::String's own comparison decodes the bytes first, so
// two names that are not UTF-8 can compare equal ("Take\xa01" and "Take 1").
bool holdsPath (const juce::StringArray& paths, const juce::String& path);
} // namespace vortisane
