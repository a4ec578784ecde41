#include "editor/look/DrawableText.h"

namespace
{
// The outline the typeface draws for a character, as it would draw it in text.
juce::Path outlineOf (juce::Typeface& typeface, juce::juce_wchar character)
{
    juce::Array<int> glyphs;
    juce::Array<float> offsets;
    typeface.getGlyphPositions (juce::String::charToString (character), glyphs, offsets);

    juce::Path outline;

    if (! glyphs.isEmpty())
        typeface.getOutlineForGlyph (glyphs.getFirst(), outline);

    return outline;
}
} // namespace

juce::String drawableText (const juce::String& text, const juce::Font& font)
{
    auto typeface = font.getTypefacePtr();

    if (typeface == nullptr)
        return text;

    // A noncharacter no font maps: what the typeface draws for it is its box for a missing glyph.
    const auto missing = outlineOf (*typeface, 0x10FFFF);

    if (missing.isEmpty())
        return text;

    juce::String shown;

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();

        // Spaces and line ends have no outline of their own and are left as they are.
        if (c > 0x7F && outlineOf (*typeface, c) == missing)
            shown << "U+" << juce::String::toHexString ((int) c).toUpperCase();
        else
            shown << juce::String::charToString (c);
    }

    return shown;
}
