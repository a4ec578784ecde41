#include "core/GuardedXml.h"

#include <cstring>
#include <string>
#include <string_view>
#include <unordered_set>

namespace vortisane
{
namespace
{
bool isNameStart (juce::juce_wchar c) noexcept
{
    return juce::CharacterFunctions::isLetterOrDigit (c) || c == '_' || c == ':' || c == '-' || c == '.' || c >= 128;
}

bool startsWith (juce::String::CharPointerType p, const char* literal) noexcept
{
    return p.compareUpTo (juce::CharPointer_ASCII (literal), (int) std::strlen (literal)) == 0;
}

// Moves p past the next occurrence of terminator, or to the end of the text.
void skipPast (juce::String::CharPointerType& p, const char* terminator) noexcept
{
    const auto found = p.indexOf (juce::CharPointer_ASCII (terminator));

    if (found < 0)
    {
        p = p.findTerminatingNull();
        return;
    }

    p += found + (int) std::strlen (terminator);
}

// True when p (at an '&') starts a reference JUCE's parser reads safely on its own: the five named
// entities or a well-formed character reference. Any other name is taken as text to parse when it
// starts with '<' (a way round the nesting count), and a truncated hexadecimal reference makes
// JUCE's reader step past the end of the text.
bool isPlainEntityReference (juce::String::CharPointerType p) noexcept
{
    ++p;

    for (const auto* name : { "amp;", "quot;", "apos;", "lt;", "gt;" })
        if (p.compareIgnoreCaseUpTo (juce::CharPointer_ASCII (name), (int) std::strlen (name)) == 0)
            return true;

    if (*p != '#')
        return false;

    ++p;
    const bool hexadecimal = *p == 'x' || *p == 'X';
    const int longest = hexadecimal ? 8 : 12;

    if (hexadecimal)
        ++p;

    int digits = 0;

    for (; *p != ';'; ++p)
    {
        const auto c = *p;
        const bool isDigit = hexadecimal ? juce::CharacterFunctions::getHexDigitValue (c) >= 0 : (c >= '0' && c <= '9');

        if (! isDigit || ++digits > longest)
            return false;
    }

    return digits > 0;
}
} // namespace

bool isWellFormedUtf8 (const char* data, size_t sizeInBytes) noexcept
{
    const auto* bytes = reinterpret_cast<const unsigned char*> (data);
    size_t i = 0;

    const auto continuation = [&] (size_t at, unsigned char low = 0x80, unsigned char high = 0xBF)
    { return at < sizeInBytes && bytes[at] >= low && bytes[at] <= high; };

    while (i < sizeInBytes && bytes[i] != 0)
    {
        const auto lead = bytes[i];
        size_t length = 0;

        if (lead < 0x80)
            length = 1;
        else if (lead >= 0xC2 && lead <= 0xDF)
            length = continuation (i + 1) ? 2 : 0;
        else if (lead == 0xE0)
            length = continuation (i + 1, 0xA0) && continuation (i + 2) ? 3 : 0;
        else if (lead == 0xED)
            length = continuation (i + 1, 0x80, 0x9F) && continuation (i + 2) ? 3 : 0;
        else if (lead >= 0xE1 && lead <= 0xEF)
            length = continuation (i + 1) && continuation (i + 2) ? 3 : 0;
        else if (lead == 0xF0)
            length = continuation (i + 1, 0x90) && continuation (i + 2) && continuation (i + 3) ? 4 : 0;
        else if (lead >= 0xF1 && lead <= 0xF3)
            length = continuation (i + 1) && continuation (i + 2) && continuation (i + 3) ? 4 : 0;
        else if (lead == 0xF4)
            length = continuation (i + 1, 0x80, 0x8F) && continuation (i + 2) && continuation (i + 3) ? 4 : 0;

        if (length == 0)
            return false;

        i += length;
    }

    return true;
}

namespace
{
// What the walk behind measureXmlNestingDepth finds besides the depth: the largest number of
// attributes one element holds, and the different attribute and element names in the whole text
// (kept up to one past maximumXmlNames), including those of an element the text breaks off in,
// whose names JUCE's parser has pooled by then.
struct XmlWalk
{
    int mostAttributes = 0;
    std::unordered_set<std::string_view> names;

    int differentNames() const noexcept { return (int) names.size(); }
};

int walkXml (const juce::String& text, XmlWalk& walk)
{
    walk = {};

    // Nothing else may touch text that JUCE's string code could overrun.
    if (! isWellFormedUtf8 (text.toRawUTF8(), text.getNumBytesAsUTF8()))
        return -1;

    // JUCE's parser can loop forever on a processing instruction inside an element, and the tag walk
    // below may not see every place JUCE takes for one, so no "<?" is allowed past the declaration.
    const auto start = text.indexOfChar ('<');
    const auto declarationEnd = start >= 0 && text.substring (start).startsWith ("<?") ? text.indexOf (start, "?>") : start;

    if (declarationEnd >= 0 && text.indexOf (declarationEnd + 1, "<?") >= 0)
        return -1;

    for (auto q = text.getCharPointer(); ! q.isEmpty(); ++q)
        if (*q == '&' && ! isPlainEntityReference (q))
            return -1;

    // The walk follows JUCE's parser step by step. Where JUCE meets something it cannot read inside a
    // tag, it ends that element without children and reads on from there as text, so the walk does
    // the same; counting an element JUCE would not open is harmless, missing one is not.
    using Pointer = juce::String::CharPointerType;
    auto p = text.getCharPointer();
    int depth = 0, deepest = 0;

    // JUCE's white space inside tags and between elements also swallows comments and instructions.
    const auto skipSpace = [] (Pointer& q) -> bool
    {
        for (;;)
        {
            q.incrementToEndOfWhitespace();

            if (q.isEmpty())
                return false;

            if (startsWith (q, "<!--"))
                skipPast (q, "-->");
            else if (startsWith (q, "<?"))
                skipPast (q, "?>");
            else
                return true;
        }
    };

    const auto skipName = [] (Pointer& q)
    {
        while (isNameStart (*q))
            ++q;
    };

    while (! p.isEmpty())
    {
        if (*p != '<')
        {
            ++p;
            continue;
        }

        if (startsWith (p, "<!--"))
        {
            skipPast (p, "-->");
            continue;
        }

        if (startsWith (p, "<![CDATA["))
        {
            skipPast (p, "]]>");
            continue;
        }

        if (startsWith (p, "<?"))
        {
            // Inside an element, JUCE's parser loops forever on an instruction followed by text
            // ("<a><?x?>b</a>"). None of the formats has one there.
            if (depth > 0)
                return -1;

            skipPast (p, "?>");
            continue;
        }

        if (startsWith (p, "<!"))
            return -1; // a document type: none of the formats has one

        if (startsWith (p, "</"))
        {
            depth = juce::jmax (0, depth - 1);
            skipPast (p, ">");
            continue;
        }

        ++p;

        // JUCE takes the name right after '<', or after white space (and comments) that follow it.
        if (! isNameStart (*p) && (! skipSpace (p) || ! isNameStart (*p)))
            continue;

        const auto tagStart = p;
        skipName (p);

        if (walk.names.size() <= (size_t) maximumXmlNames)
            walk.names.emplace (tagStart.getAddress(), (size_t) (p.getAddress() - tagStart.getAddress()));

        // The attributes, as JUCE reads them, until the tag opens, closes itself or breaks off.
        bool opens = false;
        int attributes = 0;

        for (;;)
        {
            if (! skipSpace (p))
                return deepest; // JUCE runs out of text here

            if (*p == '/' && p[1] == '>')
            {
                p += 2;
                break;
            }

            if (*p == '>')
            {
                ++p;
                opens = true;
                break;
            }

            if (! isNameStart (*p))
                break; // an illegal character: the element ends here without children

            const auto nameStart = p;
            skipName (p);

            if (walk.names.size() <= (size_t) maximumXmlNames)
                walk.names.emplace (nameStart.getAddress(), (size_t) (p.getAddress() - nameStart.getAddress()));

            if (! skipSpace (p))
                return deepest;

            if (*p != '=')
                break; // no value: the element ends here without children

            ++p;

            if (! skipSpace (p))
                return deepest;

            const auto quote = *p;

            if (quote != '"' && quote != '\'')
                break; // an unquoted value: the element ends here without children

            ++p;
            walk.mostAttributes = juce::jmax (walk.mostAttributes, ++attributes);
            const auto close = p.indexOf (quote);

            if (close < 0)
                return deepest; // an unmatched quote: JUCE runs out of text

            p += close + 1;
        }

        if (opens)
            deepest = juce::jmax (deepest, ++depth);
    }

    return deepest;
}

} // namespace

int measureXmlNestingDepth (const juce::String& text)
{
    XmlWalk walk;
    return walkXml (text, walk);
}

int measureXmlMostAttributes (const juce::String& text)
{
    XmlWalk walk;
    return walkXml (text, walk) < 0 ? -1 : walk.mostAttributes;
}

int measureXmlNames (const juce::String& text)
{
    XmlWalk walk;
    return walkXml (text, walk) < 0 ? -1 : walk.differentNames();
}

bool passesXmlGuard (const juce::String& text)
{
    XmlWalk walk;
    const auto depth = walkXml (text, walk);

    return depth >= 0 && depth <= maximumXmlNestingDepth && walk.mostAttributes <= maximumXmlAttributesPerElement
        && walk.differentNames() <= maximumXmlNames;
}

namespace
{
void appendUtf8 (std::string& out, juce::uint32 c)
{
    if (c < 0x80)
    {
        out += (char) c;
    }
    else if (c < 0x800)
    {
        out += (char) (0xC0 | (c >> 6));
        out += (char) (0x80 | (c & 0x3F));
    }
    else if (c < 0x10000)
    {
        out += (char) (0xE0 | (c >> 12));
        out += (char) (0x80 | ((c >> 6) & 0x3F));
        out += (char) (0x80 | (c & 0x3F));
    }
    else
    {
        out += (char) (0xF0 | (c >> 18));
        out += (char) (0x80 | ((c >> 12) & 0x3F));
        out += (char) (0x80 | ((c >> 6) & 0x3F));
        out += (char) (0x80 | (c & 0x3F));
    }
}

// UTF-16 after its byte-order mark, as UTF-8: every surrogate must be half of a pair.
bool utf16ToUtf8 (const unsigned char* bytes, size_t size, bool littleEndian, std::string& out)
{
    if (size % 2 != 0)
        return false;

    const auto unitAt = [bytes, littleEndian] (size_t at)
    {
        return littleEndian ? (juce::uint32) bytes[at] | ((juce::uint32) bytes[at + 1] << 8)
                            : ((juce::uint32) bytes[at] << 8) | (juce::uint32) bytes[at + 1];
    };

    out.reserve (size);

    for (size_t i = 2; i < size; i += 2)
    {
        auto c = unitAt (i);

        if (c == 0)
            break;

        if (c >= 0xDC00 && c <= 0xDFFF)
            return false;

        if (c >= 0xD800 && c <= 0xDBFF)
        {
            if (i + 2 >= size)
                return false;

            const auto low = unitAt (i + 2);

            if (low < 0xDC00 || low > 0xDFFF)
                return false;

            c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
            i += 2;
        }

        appendUtf8 (out, c);
    }

    return true;
}
} // namespace

bool decodeXmlFileBytes (const void* data, size_t sizeInBytes, juce::String& textOut)
{
    textOut.clear();

    if (data == nullptr)
        return false;

    const auto* bytes = static_cast<const unsigned char*> (data);

    if (sizeInBytes >= 2 && ((bytes[0] == 0xFF && bytes[1] == 0xFE) || (bytes[0] == 0xFE && bytes[1] == 0xFF)))
    {
        std::string utf8;

        if (! utf16ToUtf8 (bytes, sizeInBytes, bytes[0] == 0xFF, utf8))
            return false;

        textOut = juce::String (juce::CharPointer_UTF8 (utf8.c_str()));
        return true;
    }

    const size_t bom = sizeInBytes >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF ? 3 : 0;

    if (! isWellFormedUtf8 (reinterpret_cast<const char*> (bytes) + bom, sizeInBytes - bom))
        return false;

    // JUCE's conversion reads on to a zero byte.
    juce::MemoryBlock terminated (data, sizeInBytes);
    terminated.setSize (sizeInBytes + 4, true);
    textOut = juce::String::createStringFromData (terminated.getData(), (int) sizeInBytes);
    return true;
}

std::unique_ptr<juce::XmlElement> parseGuardedXml (const juce::String& text)
{
    if (! passesXmlGuard (text))
        return {};

    return juce::parseXML (text);
}

std::unique_ptr<juce::XmlElement> parseGuardedXmlFromBinary (const void* data, int sizeInBytes)
{
    // JUCE's binary XML: the magic number "VC2!", the text's length, then the text.
    constexpr juce::uint32 magicXmlNumber = 0x21324356;

    if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != magicXmlNumber)
        return {};

    const auto stringLength = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));

    if (stringLength <= 0)
        return {};

    const auto* text = static_cast<const char*> (data) + 8;
    const auto textBytes = (size_t) juce::jmin (sizeInBytes - 8, stringLength);

    if (! isWellFormedUtf8 (text, textBytes))
        return {};

    return parseGuardedXml (juce::String::fromUTF8 (text, (int) textBytes));
}

std::unique_ptr<juce::XmlElement> parseGuardedXmlFileBytes (const void* data, size_t sizeInBytes)
{
    juce::String text;
    return decodeXmlFileBytes (data, sizeInBytes, text) ? parseGuardedXml (text) : nullptr;
}

juce::String replaceCharactersXmlCannotHold (const juce::String& text)
{
    juce::String result;
    result.preallocateBytes (text.getNumBytesAsUTF8());

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        const bool cannotHold = c < 0x20 || (c >= 0xd800 && c <= 0xdfff) || c == 0xfffe || c == 0xffff;
        result += cannotHold ? juce::juce_wchar (' ') : c;
    }

    return result;
}
} // namespace vortisane
