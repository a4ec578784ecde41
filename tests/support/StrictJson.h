#pragma once

#include <juce_core/juce_core.h>

// What a strict JSON reader asks of the strings in a text: no raw control character, and only JSON's
// own escapes (\" \\ \/ \b \f \n \r \t and \u with four hexadecimal digits). Returns an empty text
// when the strings are fine, else a description of the first fault. It checks strings only, which is
// where a writer's escaping can go wrong.
namespace vortisane::testing
{
inline juce::String firstStrictJsonStringFault (const juce::String& text)
{
    bool inString = false;
    int index = 0;

    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++index)
    {
        const auto c = p.getAndAdvance();

        if (! inString)
        {
            inString = c == '"';
            continue;
        }

        if (c == '"')
        {
            inString = false;
            continue;
        }

        if (c < 0x20)
            return "raw control character " + juce::String::toHexString ((int) c) + " at " + juce::String (index);

        if (c != '\\')
            continue;

        if (p.isEmpty())
            return "a backslash at the end";

        const auto escaped = p.getAndAdvance();
        ++index;

        if (juce::String ("\"\\/bfnrt").containsChar (escaped))
            continue;

        if (escaped != 'u')
            return "escape \\" + juce::String::charToString (escaped) + " at " + juce::String (index);

        for (int i = 0; i < 4; ++i, ++index)
            if (p.isEmpty() || juce::CharacterFunctions::getHexDigitValue (p.getAndAdvance()) < 0)
                return "short \\u escape at " + juce::String (index);
    }

    return inString ? "an unterminated string" : juce::String();
}
} // namespace vortisane::testing
