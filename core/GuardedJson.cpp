/*
 * Parses JSON text into juce::var values under fixed limits, and writes values back as strict
 * JSON. One reader object walks the text with a single cursor: readDocument takes the outer
 * bracket, then readObject and readArray call readAny for each value, which calls them again for
 * nested containers. Each reading step leaves the cursor just after what it consumed, and a false
 * result passes straight up through every caller. parseGuardedJson hands the value over only when
 * the whole walk succeeds; toStrictJson works separately, on the text JUCE's writer produces.
 */
#include "core/GuardedJson.h"

#include <limits>

namespace vortisane
{
namespace
{
constexpr juce::juce_wchar replacementCharacter = 0xFFFD;

// A recursive reader whose depth is bounded by maximumJsonNestingDepth, so its own recursion stays
// small. Every failure returns false; nothing throws.
class GuardedJsonReader
{
public:
    explicit GuardedJsonReader (const juce::String& text) : p (text.getCharPointer()) {}

    bool readDocument (juce::var& result)
    {
        skipWhitespace();

        // Blank text succeeds without touching result, which stays void because parseGuardedJson
        // passes in a fresh var.
        if (p.isEmpty())
            return true;

        // The opening bracket is consumed here, so readObject and readArray both start at the
        // first character after it.
        const auto c = p.getAndAdvance();

        if (c == '{')
            return readObject (result, 1);

        if (c == '[')
            return readArray (result, 1);

        return false;
    }

private:
    // Points into the caller's string without owning it, so that string must outlive the reader.
    juce::String::CharPointerType p;
    // One allowance for the whole document, shared by all nested objects rather than renewed for
    // each.
    int membersLeft = maximumJsonMembers;

    void skipWhitespace() noexcept { p = p.findEndOfWhitespace(); }

    // Moves on only when the character matches. Callers never pass zero, so the cursor cannot step
    // over the end of the text here.
    bool match (juce::juce_wchar c) noexcept
    {
        if (*p != c)
            return false;

        ++p;
        return true;
    }

    bool matchWord (const char* rest) noexcept
    {
        for (; *rest != 0; ++rest)
            if (! match ((juce::juce_wchar) (unsigned char) *rest))
                return false;

        return true;
    }

    // Reads one value of any kind. depth is the level of the container holding the value, with the
    // outermost at 1.
    bool readAny (juce::var& result, int depth)
    {
        skipWhitespace();
        const auto c = *p;

        // The end of the text has to be caught before the step below, which would otherwise move
        // past the terminator.
        if (c == 0)
            return false;

        ++p;

        switch (c)
        {
            // The test comes before the call, so a bracket found inside level 32 is refused
            // without recursing further.
            case '{': return depth < maximumJsonNestingDepth && readObject (result, depth + 1);
            case '[': return depth < maximumJsonNestingDepth && readArray (result, depth + 1);
            case '"':
            case '\'':
            {
                juce::String text;

                if (! readString (c, text))
                    return false;

                result = text;
                return true;
            }
            case '-':
                // JUCE's parser allows white space between the sign and the digits.
                skipWhitespace();
                return readNumber (true, result);
            case 't':
                // The value is set before the rest of the word is checked. A mismatch such as
                // "trux" returns false, and parseGuardedJson then drops the partly built result.
                result = true;
                return matchWord ("rue");
            case 'f':
                result = false;
                return matchWord ("alse");
            case 'n':
                result = juce::var();
                return matchWord ("ull");
            default:
                if (c >= '0' && c <= '9')
                {
                    // Steps back onto the first digit, because readNumber expects to start there.
                    // After a minus sign the cursor is already in place.
                    --p;
                    return readNumber (false, result);
                }

                return false;
        }
    }

    // Four hexadecimal digits of a "\u" escape, or -1.
    int readHexQuad() noexcept
    {
        int value = 0;

        for (int i = 0; i < 4; ++i)
        {
            // The terminator is not a hexadecimal digit either, so a cut-off escape ends here with
            // the cursor still inside the text.
            const auto digit = juce::CharacterFunctions::getHexDigitValue (*p);

            if (digit < 0)
                return -1;

            ++p;
            value = (value << 4) | digit;
        }

        return value;
    }

    // Expects the opening quote to be consumed already and takes the closing one. The other kind
    // of quote is ordinary text inside the string.
    bool readString (juce::juce_wchar quote, juce::String& text)
    {
        juce::MemoryOutputStream buffer (256);

        for (;;)
        {
            auto c = *p;

            if (c == 0)
                return false;

            ++p;

            if (c == quote)
                break;

            if (c == '\\')
            {
                c = *p;

                if (c == 0)
                    return false;

                ++p;

                switch (c)
                {
                    case 'a': c = '\a'; break;
                    case 'b': c = '\b'; break;
                    case 'f': c = '\f'; break;
                    case 'n': c = '\n'; break;
                    case 'r': c = '\r'; break;
                    case 't': c = '\t'; break;
                    case 'u':
                    {
                        const auto unit = readHexQuad();

                        if (unit < 0)
                            return false;

                        c = (juce::juce_wchar) unit;

                        if (unit >= 0xD800 && unit <= 0xDBFF)
                        {
                            // A high surrogate joins the low one escaped right after it.
                            auto next = p;

                            // Looks ahead on a copy. The second read happens only if the first
                            // found a backslash, so the copy never reads beyond the terminator.
                            if (next.getAndAdvance() == '\\' && next.getAndAdvance() == 'u')
                            {
                                // If the second escape is no low surrogate, the cursor returns to
                                // this point and the main loop reads that escape again on its own.
                                const auto saved = p;
                                p = next;
                                const auto low = readHexQuad();

                                if (low >= 0xDC00 && low <= 0xDFFF)
                                    c = (juce::juce_wchar) (0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                                else
                                    p = saved;
                            }
                        }

                        // Catches a high half without its partner and a low half standing alone. A
                        // joined pair is at least 0x10000 and passes unchanged.
                        if (c >= 0xD800 && c <= 0xDFFF)
                            c = replacementCharacter;

                        break;
                    }
                    default: break; // '"', '\'', '\\', '/' and anything else stand for themselves
                }

                // A string cannot hold U+0000; JUCE's parser refuses it too.
                if (c == 0)
                    return false;
            }

            buffer.appendUTF8Char (c);
        }

        text = buffer.toUTF8();
        return true;
    }

    static bool isDigit (juce::juce_wchar c) noexcept { return c >= '0' && c <= '9'; }

    bool readNumber (bool negative, juce::var& result)
    {
        // Lies after any minus sign, so the sign is applied separately at the end for both
        // integers and fractions.
        const auto start = p;

        if (! isDigit (*p))
            return false;

        // JUCE's parser gathers the whole part in a 64-bit integer before it looks for a fraction, so
        // a longer one overflows there; no format writes one.
        juce::int64 magnitude = 0;

        for (; isDigit (*p); ++p)
        {
            const auto digit = (juce::int64) (*p - '0');

            // Tests before multiplying, so the sum never overflows. 9223372036854775807 passes,
            // and a last digit of 8 is refused, with or without a minus sign.
            if (magnitude > (std::numeric_limits<juce::int64>::max() - digit) / 10)
                return false;

            magnitude = magnitude * 10 + digit;
        }

        bool fraction = false;

        if (*p == '.')
        {
            fraction = true;

            // Digits after the point are optional, so "1." is accepted and becomes a double.
            for (++p; isDigit (*p); ++p) {}
        }

        if (*p == 'e' || *p == 'E')
        {
            fraction = true;
            ++p;

            if (*p == '+' || *p == '-')
                ++p;

            if (! isDigit (*p))
                return false;

            // JUCE's conversion gathers the exponent in an int; no format writes more than a few digits.
            int significant = 0;

            // Leading zeros do not count: "1e0005" has one significant digit, while "1e12345"
            // fails at its fifth.
            for (; isDigit (*p); ++p)
                if ((significant > 0 || *p != '0') && ++significant > 4)
                    return false;
        }

        if (fraction)
        {
            // The conversion moves the pointer it is given, so it gets a copy; p already stands
            // after the number.
            auto q = start;
            const auto value = juce::CharacterFunctions::readDoubleValue (q);
            result = negative ? -value : value;
            return true;
        }

        const auto value = negative ? -magnitude : magnitude;

        // Compares the size without the sign: 2147483647 is stored as an int, while 2147483648 and
        // -2147483648 are both stored as 64-bit values.
        if (magnitude <= std::numeric_limits<int>::max())
            result = (int) value;
        else
            result = value;

        return true;
    }

    bool readArray (juce::var& result, int depth)
    {
        juce::Array<juce::var> items;

        for (;;)
        {
            skipWhitespace();

            // Checked at the top of each round, this accepts an empty array and also a trailing
            // comma: "[1,]" holds one item.
            if (match (']'))
                break;

            juce::var item;

            if (! readAny (item, depth))
                return false;

            items.add (std::move (item));
            skipWhitespace();

            if (match (','))
                continue;

            if (match (']'))
                break;

            return false;
        }

        result = std::move (items);
        return true;
    }

    bool readObject (juce::var& result, int depth)
    {
        // The counted pointer frees a half-built object when any of the early returns below is
        // taken.
        juce::DynamicObject::Ptr object (new juce::DynamicObject());

        for (;;)
        {
            skipWhitespace();

            if (match ('}'))
                break;

            // Member names are double-quoted, as JUCE's parser insists.
            juce::String name;

            if (! match ('"') || ! readString ('"', name) || name.isEmpty())
                return false;

            skipWhitespace();

            if (! match (':'))
                return false;

            juce::var value;

            // The allowance is charged before the value is read and before the name becomes an
            // Identifier, so the 4097th member fails without adding its name to the pool.
            if (--membersLeft < 0 || ! readAny (value, depth))
                return false;

            // A repeated name replaces the earlier value, yet each occurrence still uses up one
            // member of the allowance.
            object->setProperty (juce::Identifier (name), value);
            skipWhitespace();

            if (match (','))
                continue;

            if (match ('}'))
                break;

            return false;
        }

        // The var takes its own reference, which keeps the object alive after the local pointer
        // goes.
        result = juce::var (object.get());
        return true;
    }
};
} // namespace

bool parseGuardedJson (const juce::String& text, juce::var& result)
{
    result = juce::var();
    // Parsing into a separate var keeps half-read values away from the caller, who sees void on
    // failure.
    juce::var parsed;

    if (! GuardedJsonReader (text).readDocument (parsed))
        return false;

    result = std::move (parsed);
    return true;
}

juce::var parseGuardedJson (const juce::String& text)
{
    juce::var result;
    parseGuardedJson (text, result);
    return result;
}

juce::String toStrictJson (const juce::var& value, bool allOnOneLine, int maximumDecimalPlaces)
{
    const auto text = juce::JSON::toString (value, allOnOneLine, maximumDecimalPlaces);

    // JUCE's writer escapes every character outside printable ASCII, with JSON's short forms and
    // "\u" forms, except BEL, which it writes as "\a". A backslash only ever starts an escape pair,
    // so reading pair by pair finds every "\a" and nothing else.
    if (! text.contains ("\\a"))
        return text;

    juce::MemoryOutputStream out ((size_t) text.getNumBytesAsUTF8() + 16);

    for (auto q = text.getCharPointer(); ! q.isEmpty();)
    {
        const auto c = q.getAndAdvance();

        // A backslash with nothing after it is copied as it stands, since there is no second
        // character to read.
        if (c != '\\' || q.isEmpty())
        {
            out.appendUTF8Char (c);
            continue;
        }

        // Taking both characters together keeps an escaped backslash followed by a plain "a"
        // intact: the pair is copied, and the "a" is then read as ordinary text.
        const auto escaped = q.getAndAdvance();

        if (escaped == 'a')
        {
            out << "\\u0007";
        }
        else
        {
            out.appendUTF8Char (c);
            out.appendUTF8Char (escaped);
        }
    }

    return out.toUTF8();
}
} // namespace vortisane
