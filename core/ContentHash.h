#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <cstdint>

// The one 64-bit hash Vortisane identifies and checks its own data with: FNV-1a steps with the
// published 64-bit prime but Vortisane's own offset basis. Every stored DNA id, project and preset
// content hash and source fingerprint was made with this basis, so it must never change.

inline constexpr uint64_t contentHashOffsetBasis = 0x14650FB0739D0383ull;
inline constexpr uint64_t contentHashPrime = 0x100000001B3ull;

// Absorbs count bytes into the running hash, in order. A count of zero or less absorbs nothing.
void hashBytesFnv64 (uint64_t& hash, const void* bytes, int32_t count) noexcept;

// The hash of the text's Unicode code points, each fed as four bytes, least significant first:
// the byte hash of the text in UTF-32 little-endian, started from the offset basis.
uint64_t hashStringCodePoints (const juce::String& text);

// A hash as exactly 16 lower-case hexadecimal digits.
juce::String hex16 (uint64_t hash);

// hex16 of the code-point hash of the tree's XML text in JUCE's default text format; an invalid
// tree gives an empty text. Property order, value text and child order all count.
juce::String hashTreeXmlHex (const juce::ValueTree& tree);

// The DAILY generation seed for a "%Y-%m-%d" date text: the same on every instance on the same date.
uint32_t dailySeed (const juce::String& dateText);

// A byte count in megabytes with one decimal place, such as "1.5 MB".
juce::String formatMegabytes (int64_t bytes);
