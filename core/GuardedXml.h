#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <memory>

// The one way Vortisane parses XML that comes from outside: host state, DNA, presets, projects and
// its own index files. JUCE's parser recurses once per nesting level, so a document nested deeply
// enough overflows the stack; these functions measure the nesting first, without recursion, and
// hand the text to JUCE only when it stays within what any of the formats needs.
//
// Pure functions, callable from any thread but the audio thread (they allocate).
namespace vortisane
{
// The formats nest at most six levels (a session tree holding history entries holding states holding
// parameters); anything past this is refused before JUCE sees it.
constexpr int maximumXmlNestingDepth = 32;

// True when the bytes, up to the first zero byte or the size, are well-formed UTF-8: no overlong
// forms, surrogates or code points past U+10FFFF. JUCE's string code sizes its copies from the
// decoded characters but copies the raw bytes, so any other text can overrun a buffer.
bool isWellFormedUtf8 (const char* data, size_t sizeInBytes) noexcept;

// The text of an XML file's bytes, decoded the way JUCE decodes a file's text: UTF-8, with or without
// its byte-order mark, or UTF-16 in either byte order after its byte-order mark (what Windows editors
// write when a file is saved as "Unicode", and Windows PowerShell's redirection by default). Like
// JUCE's text, it ends at the first zero character. False, with an empty text, when the bytes are
// not well-formed in their encoding.
bool decodeXmlFileBytes (const void* data, size_t sizeInBytes, juce::String& textOut);

// The deepest element nesting of the text, counted the way JUCE's parser would descend, or -1 when
// the text declares a document type (whose entities could nest elements the count cannot see) or
// holds a processing instruction inside an element (on which JUCE's parser can loop forever).
int measureXmlNestingDepth (const juce::String& text);

// JUCE's XML element finds an attribute by walking all of them, and so does each attribute it sets,
// so writing an element (a ValueTree saved as XML, as every save does) costs time that grows with the
// square of its attributes: a host state of 100,000 attributes read once took half a minute at every
// later save. Documents with an element holding more than this many are refused; the formats write
// at most a few dozen on one element (the plug-in state's root: 18).
constexpr int maximumXmlAttributesPerElement = 1024;

// The largest number of attributes one element of the text holds, or -1 when
// measureXmlNestingDepth refuses the text.
int measureXmlMostAttributes (const juce::String& text);

// Each attribute name becomes a juce::Identifier as the text is parsed, and each element name once
// the document becomes a ValueTree, kept in JUCE's one sorted pool for the whole process, where a
// new name is inserted by moving every later one: reading n different names costs time that grows
// with n * n (400,000 attribute names took over two seconds, a browser file of 1.6 million element
// names three minutes). The formats use well under a hundred; documents with more than this many
// different names (of attributes and elements together) are refused.
constexpr int maximumXmlNames = 4096;

// The number of different attribute and element names in the text (counted up to one past
// maximumXmlNames), or -1 when measureXmlNestingDepth refuses the text.
int measureXmlNames (const juce::String& text);

// True when the text stays within what the guard lets JUCE's parser see: well-formed UTF-8, no
// document type, no instruction inside an element, nesting, attributes per element and different
// names within the limits above. Says nothing of whether the text is well-formed XML.
bool passesXmlGuard (const juce::String& text);

// JUCE's parse of the text, or nullptr when it is not well-formed XML or does not pass the guard.
std::unique_ptr<juce::XmlElement> parseGuardedXml (const juce::String& text);

// The same for the bytes of an XML file, decoded as decodeXmlFileBytes decodes them; nullptr also
// when they are not well-formed text in their encoding.
std::unique_ptr<juce::XmlElement> parseGuardedXmlFileBytes (const void* data, size_t sizeInBytes);

// A copy of text in which every character that XML cannot hold is a space: the control characters
// (tab, line feed and carriage return among them), surrogate code points and the non-characters
// U+FFFE and U+FFFF. JUCE's writer puts them into a file as character references such as "&#1;",
// which its own parser reads back but which make the file unreadable to any other XML reader, so
// user text bound for an XML file goes through this first.
juce::String replaceCharactersXmlCannotHold (const juce::String& text);

// The same for JUCE's binary XML ("VC2!", a 32-bit length, then the UTF-8 text), as hosts hand back
// a plug-in's state; nullptr for anything else.
std::unique_ptr<juce::XmlElement> parseGuardedXmlFromBinary (const void* data, int sizeInBytes);
} // namespace vortisane
