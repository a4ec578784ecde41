#pragma once

#include <juce_graphics/juce_graphics.h>

// Text as a font can draw it. A font without a glyph for a character draws the same empty box for
// every such character, so two names that differ only in them (an emoji, a script the font lacks)
// would look alike. Each character the font would draw as that box is written as its code point
// instead ("U+1F525"), which keeps such names apart. Pure; message thread (fonts load glyphs lazily).
juce::String drawableText (const juce::String& text, const juce::Font& font);
