#include "core/GuardedXml.h"
#include "tests/support/HostileFiles.h"

#include <gtest/gtest.h>
#include <juce_data_structures/juce_data_structures.h>

#include <vector>

using namespace vortisane;

namespace
{
juce::String nested (int levels, const juce::String& close = "</a>")
{
    return juce::String::repeatedString ("<a>", levels) + juce::String::repeatedString (close, levels);
}

juce::MemoryBlock binaryXml (const juce::String& text)
{
    juce::MemoryBlock blob;
    juce::MemoryOutputStream out (blob, false);
    out.writeInt (0x21324356);
    out.writeInt ((int) text.getNumBytesAsUTF8());
    out << text;
    out.writeByte (0);
    return blob;
}
} // namespace

TEST (GuardedXml, MeasuresNestingAsTheParserDescends)
{
    struct Row
    {
        const char* what;
        juce::String text;
        int depth;
    };

    const Row rows[] = {
        { "one element", "<a/>", 0 },
        { "a state with parameters", "<VORTISANE_STATE><PARAM id=\"drive\" value=\"1\"/><PARAM id=\"mix\"/></VORTISANE_STATE>", 1 },
        { "siblings do not add up", "<a><b></b><b></b><b><c/></b></a>", 2 },
        { "tags inside comments, CDATA and instructions are text", "<?xml version=\"1.0\"?><a><!-- <b><b><b> --><![CDATA[<c><c>]]></a>",
          1 },
        { "a '>' inside a quoted value does not end the tag", "<a x=\"<b>\" y='>'><b/></a>", 1 },
        { "unclosed elements still count", "<a><a><a>", 3 },
        { "white space after '<' still opens an element", "< a>< a></a></a>", 2 },
        // JUCE ends an element at an unquoted value and reads what follows as text, quotes and all.
        { "elements after an unquoted value count", "<r><a x=y\"<b><b><b>\"/></r>", 4 },
        { "a comment between '<' and the name still opens an element", "<r>< <!-- x -->a><b/></a></r>", 2 },
        { "a document type is refused", "<!DOCTYPE a [<!ENTITY e \"<a><a>\">]><a>&e;</a>", -1 },
        { "named and character references are plain text", "<a x=\"&quot;&#10;&#x41;\">&amp;&LT;&gt;&apos;</a>", 1 },
        // JUCE parses an unknown entity's name as XML when it starts with '<', and the close tags
        // inside such a name close nothing, so the text below nests far deeper than it looks.
        { "an unknown entity is refused", "<a>&</a>;<a>&</a>;<a></a></a></a>", -1 },
        { "a truncated character reference is refused", "<a>&#x41", -1 },
        { "an overlong character reference is refused", "<a>&#1234567890123;</a>", -1 },
        { "an instruction inside an element is refused", "<a><?x?>b</a>", -1 },
        { "only the declaration may be an instruction", "<?xml version=\"1.0\"?><a/><?x?>", -1 },
        { "an instruction deeper inside is refused", "<a><b/><c> <?xml version=\"1.0\"?>text</c></a>", -1 },
    };

    for (const auto& row : rows)
        EXPECT_EQ (measureXmlNestingDepth (row.text), row.depth) << row.what;
}

TEST (GuardedXml, ParsesTheFormatsAndRefusesDeepOrBrokenText)
{
    EXPECT_NE (parseGuardedXml (nested (6)), nullptr);
    EXPECT_NE (parseGuardedXml (nested (maximumXmlNestingDepth)), nullptr);
    EXPECT_EQ (parseGuardedXml (nested (maximumXmlNestingDepth + 1)), nullptr);
    EXPECT_EQ (parseGuardedXml ("not xml at all"), nullptr);
    EXPECT_EQ (parseGuardedXml (""), nullptr);

    // JUCE's parser never returns from these.
    EXPECT_EQ (parseGuardedXml ("<a><?x?>b</a>"), nullptr);
    EXPECT_EQ (parseGuardedXml ("<VORTISANE_STATE>\r\n  <?xml version=\"1.0\"?>\r\n  x<PARAM id=\"drive\"/></VORTISANE_STATE>"), nullptr);

    // Each "&</a>;" leaves JUCE one level deeper while the close tag in it looks like a way back out.
    EXPECT_EQ (parseGuardedXml ("<r>" + juce::String::repeatedString ("<a>&</a>;", 60000) + "</r>"), nullptr);

    // Deep enough to overflow the stack inside JUCE's recursive parser, in every build.
    EXPECT_EQ (parseGuardedXml (nested (60000)), nullptr);
    EXPECT_EQ (parseGuardedXml (nested (25000, {})), nullptr);
}

TEST (GuardedXml, ReadsBinaryXmlAndRefusesForeignOrDeepBlobs)
{
    const auto good = binaryXml ("<VORTISANE_STATE program=\"3\"/>");
    const auto parsed = parseGuardedXmlFromBinary (good.getData(), (int) good.getSize());
    ASSERT_NE (parsed, nullptr);
    EXPECT_EQ (parsed->getIntAttribute ("program"), 3);

    const auto deep = binaryXml ("<VORTISANE_STATE>" + nested (6000) + "</VORTISANE_STATE>");
    EXPECT_EQ (parseGuardedXmlFromBinary (deep.getData(), (int) deep.getSize()), nullptr);

    const char foreign[] = "VC3!\x10\0\0\0<a/>          ";
    EXPECT_EQ (parseGuardedXmlFromBinary (foreign, (int) sizeof (foreign)), nullptr);
    EXPECT_EQ (parseGuardedXmlFromBinary (good.getData(), 8), nullptr);
    EXPECT_EQ (parseGuardedXmlFromBinary (nullptr, 100), nullptr);
}

TEST (GuardedXml, AcceptsOnlyWellFormedUtf8)
{
    struct Row
    {
        const char* what;
        std::string bytes;
        bool wellFormed;
    };

    const Row rows[] = {
        { "plain ASCII", "<a x=\"1\"/>", true },
        { "two, three and four byte forms", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8E\xB5", true },
        { "an overlong control character", "<a>\xC0\x8C</a>", false },
        { "an overlong three-byte form", "\xE0\x80\xAF", false },
        { "a surrogate", "\xED\xA0\x80", false },
        { "past U+10FFFF", "\xF4\x90\x80\x80", false },
        { "a lone continuation byte", "a\x80", false },
        { "a form cut short at the end", "ab\xE2\x82", false },
    };

    for (const auto& row : rows)
    {
        EXPECT_EQ (isWellFormedUtf8 (row.bytes.data(), row.bytes.size()), row.wellFormed) << row.what;

        // Through the binary form, malformed text never reaches JUCE's string code.
        const auto xml = "<r>" + row.bytes + "</r>";
        juce::MemoryBlock blob;
        juce::MemoryOutputStream out (blob, false);
        out.writeInt (0x21324356);
        out.writeInt ((int) xml.size());
        out.write (xml.data(), xml.size());
        out.writeByte (0);
        out.flush();
        EXPECT_EQ (parseGuardedXmlFromBinary (blob.getData(), (int) blob.getSize()) != nullptr, row.wellFormed) << row.what;
    }
}

// Attribute values of many references (a favourites list is thousands of ids joined by escaped line
// feeds) are read whole, each exactly as written; JUCE's reader once took time growing with the
// square of their number for them, which a limit here made the guard refuse.
TEST (GuardedXml, ReadsAttributeValuesOfManyReferencesWhole)
{
    const auto references = [] (const char* reference, int count) { return juce::String::repeatedString (reference, count); };

    struct Row
    {
        const char* what;
        juce::String text;
        juce::String value;
    };

    const Row rows[] = {
        { "many references in one attribute", "<a x=\"" + references ("&lt;", 40000) + "\"/>", references ("<", 40000) },
        { "many references in single quotes", "<a x='" + references ("&#60;", 40000) + "'/>", references ("<", 40000) },
        { "a long value before a few thousand references",
          "<a x=\"" + references ("x", 200000) + references ("&amp;", 2000) + "\"/>", references ("x", 200000) + references ("&", 2000) },
        { "runs of text between references", "<a x=\"" + references ("ab&#10;", 30000) + "\"/>", references ("ab\n", 30000) },
        { "a long value without references", "<a x=\"" + references ("x", 1000000) + "\"/>", references ("x", 1000000) },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        const auto parsed = parseGuardedXml (row.text);
        ASSERT_NE (parsed, nullptr);
        EXPECT_EQ (parsed->getStringAttribute ("x"), row.value);
    }
}

TEST (GuardedXml, RefusesMoreAttributesOrNamesThanAnyFormatWrites)
{
    // Writing an element costs JUCE time that grows with the square of its attributes, and reading
    // different names time that grows with the square of their number.
    const auto element = [] (int attributes, bool sameName = false)
    {
        // A stream, not a string: a juce::String grows by exactly what is appended, so building a
        // long one piece by piece copies it over and over (minutes under the sanitizers).
        juce::MemoryOutputStream text;
        text << "<a";

        for (int i = 0; i < attributes; ++i)
            text << " n" << (sameName ? 0 : i) << "=\"" << i << '"';

        text << "/>";
        return text.toString();
    };

    struct Row
    {
        const char* what;
        juce::String text;
        int counted;
        bool parses;
    };

    const Row rows[] = {
        { "the most one element may hold", element (maximumXmlAttributesPerElement), maximumXmlAttributesPerElement, true },
        { "one more", element (maximumXmlAttributesPerElement + 1), maximumXmlAttributesPerElement + 1, false },
        { "one name many times", element (5000, true), 5000, false },
        { "many elements of many attributes each",
          "<r>" + juce::String::repeatedString (element (1000), 20) + "</r>", 1000, true },
        { "a child past the limit inside a sound root",
          "<r a=\"1\"><c>" + element (3000) + "</c></r>", 3000, false },
        { "attributes JUCE never reads, after a value without quotes",
          "<a x=1 " + juce::String::repeatedString ("y=\"2\" ", 3000) + "/>", 0, true },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        EXPECT_EQ (measureXmlMostAttributes (row.text), row.counted);
        EXPECT_EQ (parseGuardedXml (row.text) != nullptr, row.parses);
    }

    // Different names across the document: JUCE pools every one for the life of the process.
    const auto elementsOf = [] (int elements, int attributes, bool differentNames)
    {
        juce::MemoryOutputStream text;
        text << "<r>";

        for (int e = 0; e < elements; ++e)
        {
            text << "<a";

            for (int i = 0; i < attributes; ++i)
                text << " n" << (differentNames ? e * attributes + i : i) << "=\"1\"";

            text << "/>";
        }

        text << "</r>";
        return text.toString();
    };

    // Element names count as well: a ValueTree pools them as its types.
    const auto differentElements = [] (int elements)
    {
        juce::MemoryOutputStream text;
        text << "<r>";

        for (int e = 0; e < elements; ++e)
            text << "<t" << e << "/>";

        text << "</r>";
        return text.toString();
    };

    // Besides its attribute names, elementsOf's text names its elements "r" and "a": with "b" and "c"
    // as well, 4 * 1023 attribute names make the most.
    const auto most = elementsOf (4, (maximumXmlNames - 4) / 4, true);
    const Row nameRows[] = {
        { "the most different names", most.replace ("</r>", "<b/><c/></r>"), maximumXmlNames, true },
        { "one more element name", most.replace ("</r>", "<b/><c/><d/></r>"), maximumXmlNames + 1, false },
        { "one more attribute name", most.replace ("</r>", "<b/><c z=\"1\"/></r>"), maximumXmlNames + 1, false },
        { "many elements of the same names", elementsOf (2000, 30, false), 32, true },
        { "many elements of different names", elementsOf (500, 20, true), maximumXmlNames + 1, false },
        { "the most different element names", differentElements (maximumXmlNames - 1), maximumXmlNames, true },
        { "one more", differentElements (maximumXmlNames), maximumXmlNames + 1, false },
    };

    for (const auto& row : nameRows)
    {
        SCOPED_TRACE (row.what);
        EXPECT_EQ (measureXmlNames (row.text), row.counted);
        EXPECT_EQ (parseGuardedXml (row.text) != nullptr, row.parses);
    }

    const auto widest = parseGuardedXml (element (maximumXmlAttributesPerElement));
    ASSERT_NE (widest, nullptr);
    EXPECT_EQ (widest->getNumAttributes(), maximumXmlAttributesPerElement);
}

// A ValueTree reads an attribute named "base64:..." as a block of bytes whose size is written before
// the dot. JUCE sized the block from that number alone: "-1.A" ended the program (std::bad_alloc)
// and "2147483647.A" took 4 GB and most of a minute, from any preset, project, host state or DNA text.
// A size its characters cannot fill is no encoding, and the attribute stays text.
TEST (GuardedXml, ABase64AttributeIsABlockOnlyWhenItsTextHoldsTheSizeItClaims)
{
    juce::MemoryBlock bytes;
    bytes.append ("\x01\x02\x03\xFF", 4);

    const auto outcome = vortisane::testing::runInChildWithin (
            20000,
            [&bytes]
            {
                bool ok = true;

                for (const auto* claimed : { "-1.A", "2147483647.A", "99999999999.A", "1000.AAAA" })
                {
                    const auto xml = parseGuardedXml (juce::String ("<T base64:a=\"") + claimed + "\"/>");
                    const auto tree = xml != nullptr ? juce::ValueTree::fromXml (*xml) : juce::ValueTree();
                    ok = ok && tree.isValid() && tree.getProperty ("base64:a").toString() == claimed
                         && ! tree.hasProperty ("a");
                }

                // What JUCE writes for a block reads back as that block.
                juce::ValueTree written ("T");
                written.setProperty ("a", juce::var (bytes), nullptr);
                const auto read = juce::ValueTree::fromXml (*parseGuardedXml (written.toXmlString()));
                const auto* block = read.getProperty ("a").getBinaryData();
                return ok && block != nullptr && *block == bytes;
            });

    EXPECT_EQ (outcome, vortisane::testing::ChildOutcome::passed);
}

// A file's text as JUCE reads a file: UTF-8 with or without its mark, or UTF-16 of either byte order
// after its mark (a file a Windows editor saved as "Unicode"). Broken UTF-16 is refused like broken
// UTF-8, so no unpaired surrogate reaches JUCE's string code.
TEST (GuardedXml, DecodesFileBytesAsUtf8OrAsUtf16AfterItsMark)
{
    const juce::String expected (juce::CharPointer_UTF8 ("<a n=\"\xC3\xA9\xF0\x9F\x8E\xB5\"/>"));

    const auto utf16 = [] (const juce::String& text, bool little)
    {
        std::string bytes (little ? "\xFF\xFE" : "\xFE\xFF");

        for (auto p = text.toUTF16(); ! p.isEmpty(); ++p)
        {
            // Surrogate pairs come out of the UTF-16 pointer as their code point; split them again.
            const auto c = (juce::uint32) *p;
            std::vector<juce::uint32> units;

            if (c >= 0x10000)
                units = { 0xD800 + ((c - 0x10000) >> 10), 0xDC00 + ((c - 0x10000) & 0x3FF) };
            else
                units = { c };

            for (auto u : units)
            {
                const char hi = (char) (u >> 8), lo = (char) (u & 0xFF);
                bytes += little ? lo : hi;
                bytes += little ? hi : lo;
            }
        }

        return bytes;
    };

    struct Row
    {
        const char* what;
        std::string bytes;
        bool accepted;
    };

    const Row rows[] = {
        { "UTF-8", expected.toStdString(), true },
        { "UTF-8 after its mark", "\xEF\xBB\xBF" + expected.toStdString(), true },
        { "UTF-16 little-endian after its mark", utf16 (expected, true), true },
        { "UTF-16 big-endian after its mark", utf16 (expected, false), true },
        { "UTF-16 with a lone high surrogate", std::string ("\xFF\xFE<\0\x00\xD8>\0", 8), false },
        { "UTF-16 with a lone low surrogate", std::string ("\xFF\xFE<\0\x00\xDC>\0", 8), false },
        { "UTF-16 ending in a high surrogate", std::string ("\xFF\xFE<\0\x00\xD8", 6), false },
        { "UTF-16 of an odd byte count", std::string ("\xFF\xFE<\0a", 5), false },
        { "malformed UTF-8", "<a n=\"\xC0\x8C\"/>", false },
    };

    for (const auto& row : rows)
    {
        juce::String text = "stale";
        EXPECT_EQ (decodeXmlFileBytes (row.bytes.data(), row.bytes.size(), text), row.accepted) << row.what;
        EXPECT_EQ (text, row.accepted ? expected : juce::String()) << row.what;
    }
}
