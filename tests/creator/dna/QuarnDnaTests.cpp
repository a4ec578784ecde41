#include "core/ContentHash.h"
#include "creator/dna/QuarnDna.h"
#include "creator/quarn/QuarnSessionTree.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace
{
const juce::String prefixMessage = "Paste a supported Vortisane DNA payload no larger than 256 KB.";
const juce::String corruptMessage = "The Vortisane DNA encoding is corrupt.";
const juce::String notXmlMessage = "The Vortisane DNA payload is not valid XML.";
const juce::String productMessage = "The DNA belongs to another product or unsupported schema.";
const juce::String schemaMessage = "This QUARN session schema is not supported by this Vortisane version.";
const juce::String incompleteMessage = "The QUARN session does not contain an exact baseline and four variants.";
const juce::String noStateMessage = "The DNA does not contain an exact parameter state.";

juce::ValueTree makeState (double drive)
{
    juce::ValueTree tree ("VORTISANE_STATE");
    tree.setProperty ("program", 3, nullptr);
    juce::ValueTree node ("PARAM");
    node.setProperty ("id", "drive", nullptr);
    node.setProperty ("value", drive, nullptr);
    tree.appendChild (node, nullptr);
    return tree;
}

QuarnSession makeCompleteSession (int historyEntries)
{
    QuarnSession session;
    session.personality = vortisane::QuarnPersonality::Panic;
    session.chaosPercent = 80.0f;
    session.seed = 0x80000001u;
    session.selectedVariant = 1;
    session.dnaId = "must-not-travel";
    session.parentDnaId = "grandparent";
    session.baseline = makeState (1.0);

    for (int i = 0; i < QuarnSession::numVariants; ++i)
        session.variants[(size_t) i] = makeState (10.0 + i);

    for (int i = 0; i < historyEntries; ++i)
        session.history.push_back (makeState (100.0 + i));

    return session;
}

juce::String dnaOfText (const juce::String& xmlText)
{
    const auto utf8 = xmlText.toUTF8();
    return "VX1:" + juce::Base64::toBase64 (utf8.getAddress(), utf8.sizeInBytes() - 1);
}

juce::String xmlOfDna (const juce::String& dna)
{
    juce::MemoryOutputStream decoded;
    EXPECT_TRUE (juce::Base64::convertFromBase64 (decoded, dna.substring (4)));
    return decoded.toUTF8();
}

// The XML of a good DNA, changed by a text replacement, encoded again.
juce::String alteredDna (const juce::String& from, const juce::String& to)
{
    juce::String error;
    const auto dna = encodeQuarnDna (makeCompleteSession (2), makeState (5.0), error);
    const auto xml = xmlOfDna (dna);
    EXPECT_TRUE (xml.contains (from)) << from;
    return dnaOfText (xml.replace (from, to));
}
} // namespace

TEST (QuarnDna, RoundTripCarriesTheExactStateAndTheSession)
{
    const auto session = makeCompleteSession (20);
    const auto state = makeState (42.0);

    juce::String error = "stale";
    const auto dna = encodeQuarnDna (session, state, error);
    ASSERT_TRUE (error.isEmpty()) << error;
    ASSERT_TRUE (dna.startsWith ("VX1:"));
    EXPECT_FALSE (dna.containsAnyOf ("\r\n \t"));

    QuarnSession read;
    juce::ValueTree readState;
    ASSERT_TRUE (decodeQuarnDna ("  \r\n" + dna + "\n ", read, readState, error)) << error;
    EXPECT_TRUE (error.isEmpty());

    EXPECT_EQ (readState.toXmlString(), state.toXmlString());
    EXPECT_EQ (read.schemaVersion, 2);
    EXPECT_TRUE (read.dnaId.isEmpty());
    EXPECT_EQ (read.parentDnaId, hashTreeXmlHex (state));
    EXPECT_EQ (read.seed, session.seed);
    EXPECT_EQ (read.personality, session.personality);
    EXPECT_EQ (read.chaosPercent, session.chaosPercent);
    EXPECT_EQ (read.selectedVariant, 1);
    EXPECT_EQ (read.baseline.toXmlString(), session.baseline.toXmlString());

    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ (read.variants[i].toXmlString(), session.variants[i].toXmlString());

    ASSERT_EQ (read.history.size(), 16u);
    EXPECT_EQ (read.history.front().toXmlString(), session.history[4].toXmlString());

    // The document itself: the session attributes in place, the two DNA attributes appended, the
    // session's own id replaced by the sound's hash, the exact state last.
    const auto root = juce::parseXML (xmlOfDna (dna));
    ASSERT_NE (root, nullptr);
    juce::StringArray names;

    for (int i = 0; i < root->getNumAttributes(); ++i)
        names.add (root->getAttributeName (i));

    EXPECT_EQ (names.joinIntoString (" "),
               "schemaVersion personality chaosPercent seed selectedVariant keptVariant reducedMotion dnaId parentDnaId product "
               "dnaSchemaVersion");
    EXPECT_EQ (root->getStringAttribute ("dnaId"), hashTreeXmlHex (state));
    EXPECT_EQ (root->getStringAttribute ("parentDnaId"), "grandparent");
    EXPECT_EQ (root->getChildElement (root->getNumChildElements() - 1)->getTagName(), "EXACT_PARAMETER_STATE");
}

TEST (QuarnDna, DecodeRefusalsGiveTheirSentenceAndChangeNothing)
{
    const auto nested = juce::String::repeatedString ("<a>", 1000);

    // Within the length bound a text can nest far deeper than JUCE's recursive parser survives.
    const auto deep = juce::String::repeatedString ("<a>", 65000);

    const std::pair<juce::String, juce::String> rows[] {
        { alteredDna ("VORTISANE_QUARN_SESSION", "VORTISANE_QUARN_SESSION").replaceSection (20, 0, "\n"), corruptMessage },
        { "vx1:PEEvPg==", prefixMessage },
        { "VX2:PEEvPg==", prefixMessage },
        { "", prefixMessage },
        { "VX1:" + juce::String::repeatedString ("A", 262141), prefixMessage },
        { "VX1:" + juce::String::repeatedString ("A", 262140), notXmlMessage },
        { "VX1:", notXmlMessage },
        { "VX1:QUJD", notXmlMessage },
        { "VX1:QUJ", corruptMessage },
        { "VX1:Q===", corruptMessage },
        { "VX1:QU*D", corruptMessage },
        { "VX1://79", notXmlMessage }, // bytes that are not UTF-8
        { dnaOfText (nested), notXmlMessage },
        { dnaOfText (deep), notXmlMessage },
        { dnaOfText ("<VORTISANE_QUARN_SESSION><?x?>b</VORTISANE_QUARN_SESSION>"), notXmlMessage }, // would never return
        { "VX1:PEEvPg==", productMessage },
        { alteredDna ("dnaSchemaVersion=\"1\"", "dnaSchemaVersion=\"2\""), productMessage },
        { alteredDna ("product=\"Vortisane\"", ""), productMessage },
        { alteredDna ("product=\"Vortisane\"", "product=\"vortisane\""), productMessage },
        { "VX1:PFZPUlRJU0FORV9RVUFSTl9TRVNTSU9OIHByb2R1Y3Q9IlZvcnRpc2FuZSIgZG5hU2NoZW1hVmVyc2lvbj0iMSIvPg==", schemaMessage },
        { dnaOfText ("<VORTISANE_QUARN_SESSION schemaVersion=\"2\" product=\"Vortisane\" dnaSchemaVersion=\"1\"/>"), incompleteMessage },
        { alteredDna ("role=\"variant\" index=\"3\"", "role=\"variant\" index=\"4\""), incompleteMessage },
        { alteredDna ("EXACT_PARAMETER_STATE", "OTHER_STATE"), noStateMessage },
    };

    for (const auto& [text, expected] : rows)
    {
        auto session = makeCompleteSession (1);
        session.seed = 7;
        auto state = makeState (3.0);
        const auto stateBefore = state.toXmlString();
        juce::String error = "stale";

        EXPECT_FALSE (decodeQuarnDna (text, session, state, error)) << text.substring (0, 60);
        EXPECT_EQ (error, expected) << text.substring (0, 60);
        EXPECT_EQ (session.seed, 7u);
        EXPECT_EQ (session.history.size(), 1u);
        EXPECT_EQ (state.toXmlString(), stateBefore);
    }
}

// Another program's clipboard text reaches the paste as its bytes were: JUCE keeps bytes that are
// not UTF-8 (here overlong forms) in the string as they are, and its string operations then read
// and write past the end of such text.
TEST (QuarnDna, PastedTextThatIsNotUtf8IsRefusedBeforeAnyStringWorkOnIt)
{
    const std::string overlong ("\xe0\x81\x9e\xe0\x81\x9e \xe0\x89\x9e" "a\xe0\x81\x9e \xe0\x89\x9e" "a");
    juce::String error;
    const auto valid = encodeQuarnDna (makeCompleteSession (1), makeState (5.0), error).toStdString();
    ASSERT_TRUE (error.isEmpty());

    // Each string is made once from its bytes, as the clipboard makes it: joining JUCE strings that
    // hold such bytes would itself run past their ends. Such bytes are never Base64: behind the
    // prefix they fail as a corrupt encoding would. (Without the check, the first row writes past
    // the end of a buffer, which the AddressSanitizer build reports.)
    const std::pair<std::string, juce::String> rows[] {
        { "VX1:" + overlong, corruptMessage },
        { " \n" + valid + overlong, corruptMessage },
        { overlong + valid, prefixMessage },
        { "vx1:" + overlong, prefixMessage },
        { "\xc2\xa0\xe3\x80\x80" + valid + overlong, corruptMessage }, // behind a no-break and an ideographic space
    };

    for (const auto& [bytes, expected] : rows)
    {
        const auto text = juce::String::fromUTF8 (bytes.data(), (int) bytes.size());
        auto session = makeCompleteSession (1);
        session.seed = 7;
        auto state = makeState (3.0);
        const auto stateBefore = state.toXmlString();
        error = "stale";

        EXPECT_FALSE (decodeQuarnDna (text, session, state, error));
        EXPECT_EQ (error, expected);
        EXPECT_EQ (session.seed, 7u);
        EXPECT_EQ (state.toXmlString(), stateBefore);
    }
}

// Chat, mail and word-processing programs pass text on with typographic spaces and line separators
// around it. They are white space, and a text pastes the same way in every instance, whatever locale
// its process runs in: the standalone program keeps the "C" locale, a host usually sets the user's.
TEST (QuarnDna, SurroundingWhiteSpaceOfAnyKindIsIgnoredInEveryLocale)
{
    juce::String error;
    const auto state = makeState (5.0);
    const auto dna = encodeQuarnDna (makeCompleteSession (1), state, error);
    ASSERT_TRUE (error.isEmpty());
    const auto ch = [] (juce::juce_wchar c) { return juce::String::charToString (c); };

    // An empty expectation means the text decodes to the exact state.
    const std::pair<juce::String, juce::String> rows[] {
        { ch (0x00a0) + dna + ch (0x00a0), {} },                                      // no-break spaces
        { ch (0x202f) + ch (0x2007) + dna, {} },                                      // narrow no-break, figure space
        { ch (0x2003) + dna + ch (0x2009) + ch (0x200a), {} },                        // em, thin and hair spaces
        { ch (0x3000) + dna + ch (0x3000), {} },                                      // ideographic space
        { ch (0x1680) + dna + ch (0x205f), {} },                                      // ogham and mathematical spaces
        { dna + ch (0x2028), {} },                                                    // line separator
        { ch (0x0085) + dna + ch (0x2029), {} },                                      // next line, paragraph separator
        { " \r\n\t" + ch (0x00a0) + " " + dna + "\r" + ch (0x00a0) + "\n", {} },
        // Neither is white space: refused with the sentence of the step that meets them.
        { ch (0xfeff) + dna, prefixMessage },                                         // byte-order mark
        { ch (0x200b) + dna, prefixMessage },                                         // zero-width space
        { dna + ch (0x200d), corruptMessage },                                        // zero-width joiner
        { dna.substring (0, 40) + ch (0x00a0) + dna.substring (40), corruptMessage }, // white space inside
        { ch (0x00a0) + "vx1:" + dna.substring (4), prefixMessage },
    };

    const std::string previousLocale = std::setlocale (LC_CTYPE, nullptr);

    for (const char* locale : { "C", "C.UTF-8" })
    {
        ASSERT_NE (std::setlocale (LC_CTYPE, locale), nullptr) << locale;

        for (const auto& [text, expected] : rows)
        {
            QuarnSession read;
            juce::ValueTree readState;
            error = "stale";
            const auto accepted = decodeQuarnDna (text, read, readState, error);
            const auto shown = locale + juce::String (": ") + text.substring (0, 8) + "..." + text.getLastCharacters (4);

            EXPECT_EQ (accepted, expected.isEmpty()) << shown;
            EXPECT_EQ (error, expected) << shown;

            if (accepted)
            {
                EXPECT_EQ (readState.toXmlString(), state.toXmlString()) << shown;
            }
        }
    }

    std::setlocale (LC_CTYPE, previousLocale.c_str());
}

TEST (QuarnDna, AnExactStateWithTwoChildrenIsRefused)
{
    auto text = xmlOfDna (alteredDna ("x", "x"));
    text = text.replace ("</EXACT_PARAMETER_STATE>", "<EXTRA/></EXACT_PARAMETER_STATE>");

    QuarnSession session;
    juce::ValueTree state;
    juce::String error;
    EXPECT_FALSE (decodeQuarnDna (dnaOfText (text), session, state, error));
    EXPECT_EQ (error, noStateMessage);
}

TEST (QuarnDna, NonFiniteChaosArrivesAsTheDefault)
{
    QuarnSession session;
    juce::ValueTree state;
    juce::String error;
    ASSERT_TRUE (decodeQuarnDna (alteredDna ("chaosPercent=\"80.0\"", "chaosPercent=\"nan\""), session, state, error)) << error;
    EXPECT_EQ (session.chaosPercent, 35.0f);
}

TEST (QuarnDna, EncodeRefusals)
{
    juce::String error;
    auto incomplete = makeCompleteSession (0);
    incomplete.variants[3] = {};

    EXPECT_TRUE (encodeQuarnDna (incomplete, makeState (1.0), error).isEmpty());
    EXPECT_EQ (error, "Create and select a complete QUARN before copying DNA.");

    EXPECT_TRUE (encodeQuarnDna (makeCompleteSession (0), juce::ValueTree(), error).isEmpty());
    EXPECT_EQ (error, "Create and select a complete QUARN before copying DNA.");

    // A state large enough that its session (which carries it in every element) passes the bound.
    auto large = makeState (1.0);
    large.setProperty ("padding", juce::String::repeatedString ("x", 100000), nullptr);
    auto session = makeCompleteSession (0);
    session.baseline = large;

    EXPECT_TRUE (encodeQuarnDna (session, large, error).isEmpty());
    EXPECT_EQ (error, "The exact Vortisane DNA exceeds the 256 KB offline safety limit.");

    // Encoding succeeds again afterwards and empties the error.
    EXPECT_FALSE (encodeQuarnDna (makeCompleteSession (0), makeState (1.0), error).isEmpty());
    EXPECT_TRUE (error.isEmpty());
}
