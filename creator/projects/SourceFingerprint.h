#pragma once

#include <juce_core/juce_core.h>

// Recognises a source audio file again without reading all of it: the content hash of the file
// size (8 bytes, little-endian), its first 64 KiB and its last 64 KiB, as 16 hexadecimal digits,
// a colon and the size in bytes. Empty when the file cannot be opened.
juce::String fingerprintSourceFile (const juce::File& file);
