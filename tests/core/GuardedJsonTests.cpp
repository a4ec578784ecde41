/*
 * Checks a JSON reader that refuses dangerous or malformed text before it can do harm, and a
 * writer whose strings are strict JSON. Accepted text is compared with what JUCE's own parser
 * makes of it, and refused text must leave a void result. The limits on nesting and on members are
 * tried at the last allowed value and one past it. Writer tests send text out and back through the
 * reader, so the two must agree on every escape they use.
 */
#include "core/GuardedJson.h"
#include "tests/support/StrictJson.h"

#include <gtest/gtest.h>

using namespace vortisane;

namespace
{
// Opens 100000 arrays and closes none. A parser that calls itself for each level could run out of
// stack here, so the reader has to refuse by depth and not by reaching the missing end.
juce::String deep (const juce::String& prefix, int levels = 100000)
{
    return prefix + juce::String::repeatedString ("[", levels);
}

juce::String utf8 (const char* text)
{
    return juce::String::fromUTF8 (text);
}

// The first element of a parsed array as text, or "<none>".
juce::String firstString (const juce::var& parsed)
{
    const auto* array = parsed.getArray();
    return array != nullptr && ! array->isEmpty() && array->getReference (0).isString() ? array->getReference (0).toString() : "<none>";
}
} // namespace

TEST (GuardedJson, QuoteStylesAndEscapesNeitherHideNestingNorGarbleText)
{
    struct Row
    {
        const char* what;
        juce::String text;
        bool parses;
        juce::String first; // the first element's text when it parses
    };

    const Row rows[] = {
        // JUCE's parser takes single-quoted strings too, so a count that only knows double quotes
        // sees the brackets below as text inside a string that never ends.
        { "a double quote inside single quotes", deep ("['\"',"), false, {} },
        { "an escaped quote inside double quotes", deep ("[\"\\\"\","), false, {} },
        { "a single quote inside double quotes", deep ("[\"'\","), false, {} },
        { "an escaped single quote inside single quotes", deep ("['\\'',"), false, {} },
        { "an escaped backslash before the closing quote", deep ("[\"\\\\\","), false, {} },
        { "an escaped backslash inside single quotes", deep ("['\\\\',"), false, {} },
        { "a member value in single quotes", deep ("[{\"a\": '\"'}, "), false, {} },
        { "no string at all", deep (""), false, {} },
        { "as deep as the formats may go", juce::String::repeatedString ("[", maximumJsonNestingDepth) + juce::String::repeatedString ("]", maximumJsonNestingDepth),
          true, "<none>" },
        { "one level deeper", juce::String::repeatedString ("[", maximumJsonNestingDepth + 1) + juce::String::repeatedString ("]", maximumJsonNestingDepth + 1),
          false, {} },

        { "an escaped double quote", "[\"a\\\"b\"]", true, "a\"b" },
        { "a double quote inside single quotes", "['a\"b']", true, "a\"b" },
        { "an escaped single quote", "['a\\'b']", true, "a'b" },
        { "a single quote inside double quotes", "[\"a'b\"]", true, "a'b" },
        { "JSON's short escapes", "[\"\\\\\\/\\b\\f\\n\\r\\t\"]", true, "\\/\b\f\n\r\t" },
        { "JUCE's bell escape", "[\"\\a\"]", true, "\a" },
        { "an unknown escape stands for its character", "[\"\\q\"]", true, "q" },
        { "escaped characters of the first plane", "[\"\\u00e9\\u20AC\"]", true, utf8 ("\xC3\xA9\xE2\x82\xAC") },
        { "an escaped surrogate pair", "[\"\\ud83c\\udfb5 Bass\"]", true, utf8 ("\xF0\x9F\x8E\xB5 Bass") },
        { "an escaped surrogate pair in capitals", "['\\uD83C\\uDFB5']", true, utf8 ("\xF0\x9F\x8E\xB5") },
        { "a raw character past the first plane", utf8 ("[\"\xF0\x9F\x8E\xB5\"]"), true, utf8 ("\xF0\x9F\x8E\xB5") },
        { "a lone high surrogate", "[\"\\ud83c x\"]", true, utf8 ("\xEF\xBF\xBD x") },
        { "a lone low surrogate", "[\"\\udfb5\"]", true, utf8 ("\xEF\xBF\xBD") },
        { "two high surrogates, then a low one", "[\"\\ud83c\\ud83c\\udfb5\"]", true, utf8 ("\xEF\xBF\xBD\xF0\x9F\x8E\xB5") },
        { "a high surrogate before another escape", "[\"\\ud83c\\n\"]", true, utf8 ("\xEF\xBF\xBD\n") },
        { "a zero character", "[\"a\\u0000b\"]", false, {} },
        { "a short unicode escape", "[\"\\u12\"]", false, {} },
        { "a string that never ends", "[\"abc", false, {} },
        { "a backslash at the very end", "[\"abc\\", false, {} },
        { "a unicode escape at the very end", "[\"\\u", false, {} },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        juce::var parsed;
        EXPECT_EQ (parseGuardedJson (row.text, parsed), row.parses);

        if (row.parses)
            EXPECT_EQ (firstString (parsed), row.first);
        else
            EXPECT_TRUE (parsed.isVoid());
    }
}

TEST (GuardedJson, ReadsOrdinaryTextAsJuceDoes)
{
    // These include forms that strict JSON forbids, such as trailing commas, a space after a minus
    // sign and text after the closing bracket; the reader keeps JUCE's leniency for them.
    const char* texts[] = {
        "[{\"program\": 15, \"path\": \"\", \"name\": \"BREAK MY DRUMS\"}, {\"program\": -1, \"path\": \"/p/a.vortisane\", \"name\": \"a\"}]",
        "{\"a\": 1, \"b\": 2147483647, \"c\": 2147483648, \"d\": -2147483648, \"e\": 9223372036854775807}",
        "{\"a\": 1.5, \"b\": -0.25, \"c\": 1e3, \"d\": 2.5E-3, \"e\": 1e308, \"f\": - 7}",
        "[true, false, null, [], {}, [[1, 2], {\"x\": [3]}]]",
        " \r\n\t[1, 2, ]",
        "{\"a\": 1, }",
        "{\"a\": 1, \"a\": 2}",
        "[1] trailing text is ignored",
        "",
        "   ",
    };

    for (const auto* text : texts)
    {
        SCOPED_TRACE (text);
        juce::var ours;
        // Empty and blank texts count as read, so the returned bool, not a void value, tells
        // success from refusal.
        ASSERT_TRUE (parseGuardedJson (text, ours));
        const auto juces = juce::JSON::parse (text);
        EXPECT_EQ (juce::JSON::toString (ours, true), juce::JSON::toString (juces, true));

        // The same kinds of number: callers read int, int64 and double differently.
        if (auto* object = ours.getDynamicObject())
        {
            // The printed text can look the same for an int and an int64, so the kinds are
            // compared separately for the members of a top-level object.
            for (const auto& property : object->getProperties())
            {
                const auto& theirs = juces.getDynamicObject()->getProperties()[property.name];
                EXPECT_EQ (property.value.isInt(), theirs.isInt()) << property.name.toString();
                EXPECT_EQ (property.value.isInt64(), theirs.isInt64()) << property.name.toString();
                EXPECT_EQ (property.value.isDouble(), theirs.isDouble()) << property.name.toString();
            }
        }
    }
}

TEST (GuardedJson, RefusesTextJuceCannotReadSafelyOrAtAll)
{
    // The second number is one past the largest int64, 9223372036854775807, which the test above
    // accepts. Bare values such as 42 are refused because the outermost value has to be an object
    // or an array.
    const char* texts[] = {
        "[12345678901234567890123]", // overflows the 64-bit integer JUCE gathers digits in
        "[9223372036854775808]",
        "[1e99999999999]", // overflows the int JUCE gathers the exponent in
        "[1e12345]",
        "[1e]",
        "[-]",
        "[- x]",
        "[tru]",
        "[nul]",
        "[1 2]",
        "{\"\": 1}",
        "{'a': 1}",
        "{a: 1}",
        "{\"a\" 1}",
        "42",
        "\"text\"",
        "[",
        "{\"a\": 1",
    };

    for (const auto* text : texts)
    {
        SCOPED_TRACE (text);
        // Starts as a non-void value, so the check below proves that a refusal clears what the
        // caller passed in.
        juce::var parsed = 1;
        EXPECT_FALSE (parseGuardedJson (text, parsed));
        EXPECT_TRUE (parsed.isVoid());
        // The one-argument form has no separate success flag; a refusal shows up as a void value.
        EXPECT_TRUE (parseGuardedJson (juce::String (text)).isVoid());
    }
}

TEST (GuardedJson, WritesEveryControlCharacterStrictlyAndReadsItBack)
{
    // Covers 1 to 0x1F, then jumps to 0x7F and runs to 0x9F, skipping the printable characters
    // between. Zero is left out because it would end a juce::String.
    for (juce::juce_wchar c = 1; c < 0xA0; c = c == 0x1F ? 0x7F : c + 1)
    {
        SCOPED_TRACE ((int) c);
        const auto text = "a" + juce::String::charToString (c) + "b";
        auto* object = new juce::DynamicObject();
        // The var takes shared ownership of the object, so the raw pointer stays usable while
        // value lives.
        const juce::var value (object);
        object->setProperty ("creator", text);

        for (const bool oneLine : { true, false })
        {
            const auto json = toStrictJson (value, oneLine);
            EXPECT_EQ (vortisane::testing::firstStrictJsonStringFault (json), "") << json;
            EXPECT_EQ (parseGuardedJson (json)["creator"].toString(), text);

            // JUCE's text in every other respect.
            if (c != '\a')
            {
                // The bell is the exception because JUCE writes it as \a, an escape that JSON does
                // not have.
                EXPECT_EQ (json, juce::JSON::toString (value, oneLine));
            }
        }
    }

    auto* object = new juce::DynamicObject();
    const juce::var value (object);
    object->setProperty ("creator", "ring\a\a and \\a");
    // The text ends in a real backslash followed by an a, which must stay \\a. Blindly replacing
    // each \a in the written JSON would damage it, so an escaped backslash has to be passed over
    // as a pair.
    EXPECT_EQ (toStrictJson (value, true), "{\"creator\": \"ring\\u0007\\u0007 and \\\\a\"}");
}

TEST (GuardedJson, TextOfAnyPlaneSurvivesWritingAndReading)
{
    const char* names[] = {
        "\xF0\x9F\x8E\xB5 Bass",                                    // an emoji
        "Cafe\xCC\x81 Noir",                                        // a combining accent
        "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xD8\xB3\xD9\x84\xD8\xA7\xD9\x85", // right-to-left scripts
        "\xF0\x9D\x84\x9E \xE6\xBC\xA2\xE5\xAD\x97 \xF0\xA0\x80\x80", // a musical symbol, CJK and a plane-2 ideograph
        "\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x8E\xA4",             // a joined emoji sequence
    };

    for (const auto* name : names)
    {
        const auto text = utf8 (name);
        SCOPED_TRACE (text);
        juce::Array<juce::var> items;
        items.add (text);
        // Checked both ways: the reader must give back the same text, and the written string must
        // also be strict JSON, so a mistake shared by writer and reader cannot hide.
        const auto json = toStrictJson (juce::var (items), true);
        EXPECT_EQ (firstString (parseGuardedJson (json)), text);
        EXPECT_EQ (vortisane::testing::firstStrictJsonStringFault (json), "");
    }
}

TEST (GuardedJson, RefusesMoreMembersThanAnyFormatHolds)
{
    // Every member name is pooled by JUCE and every object searched member by member, so reading
    // members costs time that grows with the square of their number.
    const auto object = [] (int members, int firstName)
    {
        // A stream, not a string: a juce::String grows by exactly what is appended, so building a
        // long one piece by piece copies it over and over (minutes under the sanitizers).
        juce::MemoryOutputStream text;
        text << "{";

        // Names run on from firstName, so object (4, 8) holds k8 to k11 with the values 0 to 3.
        for (int i = 0; i < members; ++i)
            text << (i > 0 ? "," : "") << "\"k" << firstName + i << "\": " << i;

        text << "}";
        return text.toString();
    };

    const auto list = [&object] (int objects, int membersEach)
    {
        juce::MemoryOutputStream text;
        text << "[";

        // Each object starts where the last one's names ended, so no name repeats: with four
        // members each, the second begins at k4. Repeats could hide the cost of pooling many
        // different names.
        for (int i = 0; i < objects; ++i)
            text << (i > 0 ? "," : "") << object (membersEach, i * membersEach);

        text << "]";
        return text.toString();
    };

    struct Row
    {
        const char* what;
        juce::String text;
        bool parses;
    };

    // The limit counts members over the whole text, not per object: 50000 objects with one member
    // each are refused, although none is large. Array elements do not count, so 200001 numbers
    // pass. The rows that spread members over objects of four reach the limit exactly only if it
    // is a multiple of four.
    const Row rows[] = {
        { "the most members in one object", object (maximumJsonMembers, 0), true },
        { "one more", object (maximumJsonMembers + 1, 0), false },
        { "the most members over many objects", list (maximumJsonMembers / 4, 4), true },
        { "one more over many objects", "[" + list (maximumJsonMembers / 4, 4) + ",{\"z\": 1}]", false },
        { "many one-member objects", list (50000, 1), false },
        { "a long list of numbers, which has no members", "[" + juce::String::repeatedString ("1,", 200000) + "1]", true },
        { "a recent-preset list as written", "[{\"program\": 3, \"path\": \"\", \"name\": \"Glass\"}]", true },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        juce::var parsed;
        EXPECT_EQ (parseGuardedJson (row.text, parsed), row.parses);
        EXPECT_EQ (parsed.isVoid(), ! row.parses);
    }

    const auto widest = parseGuardedJson (object (maximumJsonMembers, 0));
    ASSERT_NE (widest.getDynamicObject(), nullptr);
    EXPECT_EQ (widest.getDynamicObject()->getProperties().size(), maximumJsonMembers);
    // Names start at k0, so finding k4095 with its own number shows that the members at the far
    // end were kept too.
    EXPECT_EQ (static_cast<int> (widest["k4095"]), 4095);
}
