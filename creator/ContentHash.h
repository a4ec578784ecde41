#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

// Vortisane's 64-bit content hash (FNV-1a with the product's own offset basis) and the megabyte
// text shared with the decoded-source budget. Every function is pure and safe on any thread.

// Absorbs count bytes, in order, into the running hash. A count of zero or less absorbs nothing.
void hashBytesFnv64 (uint64_t& hash, const uint8_t* bytes, int count) noexcept;

// bytes / 2^20 with one decimal place and " MB".
juce::String formatMegabytes (int64_t bytes);
