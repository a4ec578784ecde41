#pragma once

#include <juce_graphics/juce_graphics.h>

// The editor's colours as designed for the Original theme. Everything the editor colours starts from
// one of these, so that a theme can map it (see ThemeColours.h).
inline const juce::Colour paletteInk { 0xFF07062C };
inline const juce::Colour paletteTeal { 0xFF1691AA };
inline const juce::Colour palettePurple { 0xFF5D138D };
inline const juce::Colour paletteWhite { 0xFFF7F5FA };
inline const juce::Colour paletteDeepPurple { 0xFF270F5D };
inline const juce::Colour paletteNavy { 0xFF160B42 };
inline const juce::Colour palettePink { 0xFFFF4A8C };
inline const juce::Colour paletteMagenta { 0xFFE62CD4 };
