#pragma once

#include <juce_core/juce_core.h>

// The one way Vortisane reads and writes JSON.
//
// Reading: JUCE's parser recurses once per nesting level, so text nested deeply enough overflows the
// stack, and it turns each half of an escaped surrogate pair ("\ud83c\udfb5", which is how JUCE's own
// writer stores any character past U+FFFF) into a character of its own, which garbles the text. This
// reader takes the same text JUCE's parser takes (single-quoted strings and JUCE's "\a" included, so
// everything stored so far still reads), builds the same values, but refuses text nested deeper than
// any of the formats needs, and joins surrogate pairs.
//
// Writing: JUCE's writer puts BEL as "\a", which no strict JSON reader accepts; the text written here
// is JUCE's in every other byte, with every control character either one of JSON's short escapes or
// "\u00XX".
//
// Pure functions, callable from any thread but the audio thread (they allocate).
namespace vortisane
{
// The formats nest at most a few levels (an array of flat objects); deeper text is refused.
constexpr int maximumJsonNestingDepth = 32;

// Each member's name becomes a juce::Identifier, kept in JUCE's one sorted pool for the whole
// process, where a new name is inserted by moving every later one, and an object finds a member by
// walking all of its members: reading n members costs time that grows with n * n (100,000 took three
// seconds, a list of 200,000 one-member objects one and a half). The formats hold a few dozen
// members; text holding more than this many in all is refused.
constexpr int maximumJsonMembers = 4096;

// Parses text holding an object or an array (leading white space allowed; what follows the closing
// bracket is ignored, as JUCE does). Returns false, with result void, for anything else, for text
// nested deeper than maximumJsonNestingDepth or holding more than maximumJsonMembers object members,
// and for a string holding U+0000. Empty or blank text
// gives true and a void result, as JUCE's parser does.
bool parseGuardedJson (const juce::String& text, juce::var& result);

// The same, giving void whenever parsing fails.
juce::var parseGuardedJson (const juce::String& text);

// JUCE's JSON text for the value (same spacing, member order and numbers), with strict escapes.
juce::String toStrictJson (const juce::var& value, bool allOnOneLine, int maximumDecimalPlaces = 15);
} // namespace vortisane
