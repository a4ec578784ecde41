/*
 * Pins the exact results of the content hashes and their small text helpers, because a changed
 * result would no longer match a stored one. Byte hashes build up in a running value that starts
 * at the offset basis, text is hashed by code point, and a tree is hashed through its XML text.
 * Fixed expected values guard the results, while comparisons between two routes guard the rules
 * behind them.
 */
#include "core/ContentHash.h"

#include <gtest/gtest.h>

namespace
{
uint64_t byteHash (const void* bytes, int32_t count)
{
    auto hash = contentHashOffsetBasis;
    hashBytesFnv64 (hash, bytes, count);
    return hash;
}

// Decodes explicitly as UTF-8, since a juce::String made straight from a char pointer expects
// plain ASCII.
juce::String utf8 (const char* text)
{
    return juce::String (juce::CharPointer_UTF8 (text));
}
} // namespace

TEST (ContentHash, KnownVectors)
{
    struct Case
    {
        const char* what;
        juce::String actual;
        const char* expected;
    };

    // Empty text, zero bytes and a negative count all leave the basis untouched, hence the same
    // 14650fb0739d0383. The literal is split before "b" because b is a hex digit and would
    // otherwise join the \x80 escape. Small values are padded with zeros to 16 digits.
    const Case cases[] {
        { "bytes abc", hex16 (byteHash ("abc", 3)), "e16801510db89efd" },
        { "code points abc", hex16 (hashStringCodePoints ("abc")), "093a578b8e9cd6b3" },
        { "code point U+00E9", hex16 (hashStringCodePoints (utf8 ("\xc3\xa9"))), "91d979d01b62c70a" },
        { "code points a U+1F600 b",
          hex16 (hashStringCodePoints (utf8 ("a\xf0\x9f\x98\x80"
                                             "b"))),
          "43f4412b1cab646b" },
        { "empty text", hex16 (hashStringCodePoints ({})), "14650fb0739d0383" },
        { "no bytes", hex16 (byteHash ("abc", 0)), "14650fb0739d0383" },
        { "negative count", hex16 (byteHash ("abc", -1)), "14650fb0739d0383" },
        { "small value", hex16 (0x1Fu), "000000000000001f" },
        { "largest value", hex16 (~0ull), "ffffffffffffffff" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (c.actual, c.expected) << c.what;

    // The published FNV-1a basis would give e71fa2190541574b for "abc".
    EXPECT_NE (hex16 (byteHash ("abc", 3)), "e71fa2190541574b");
}

TEST (ContentHash, CodePointHashIsTheByteHashOfUtf32LittleEndian)
{
    // U+1F600 is one code point of four bytes, never a surrogate pair.
    const uint8_t utf32[] { 0x61, 0, 0, 0, 0x00, 0xF6, 0x01, 0x00, 0x62, 0, 0, 0 };
    EXPECT_EQ (hashStringCodePoints (utf8 ("a\xf0\x9f\x98\x80"
                                           "b")),
               byteHash (utf32, (int32_t) sizeof (utf32)));

    // Absorbing in pieces is the same as absorbing at once.
    auto hash = contentHashOffsetBasis;
    // The cut after 5 bytes falls inside the second code point, so the running value must not
    // depend on whole characters.
    hashBytesFnv64 (hash, utf32, 5);
    hashBytesFnv64 (hash, utf32 + 5, 7);
    EXPECT_EQ (hash, byteHash (utf32, 12));
}

TEST (ContentHash, DailySeedAndMegabytes)
{
    EXPECT_EQ (dailySeed ("2025-01-31"), 221248958u);

    struct Case
    {
        int64_t bytes;
        const char* expected;
    };
    // A megabyte is 1048576 bytes here: 1572864 / 1048576 = 1.5, and 352800 gives 0.336, shown as
    // 0.3.
    const Case cases[] {
        { 1572864, "1.5 MB" },
        { 0, "0.0 MB" },
        { 352800, "0.3 MB" },
        { 536870912, "512.0 MB" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (formatMegabytes (c.bytes), c.expected) << c.bytes;
}

TEST (ContentHash, InvalidTreeHashesToAnEmptyText)
{
    // An invalid tree gives no digits at all, unlike empty text, whose hash is the basis in hex.
    EXPECT_EQ (hashTreeXmlHex (juce::ValueTree()), juce::String());
}

TEST (ContentHash, TreeHashCoversJuceXmlTextExactly)
{
    // A small golden tree: if JUCE ever writes its XML differently, every stored identity changes,
    // and this test says so before any file does.
    juce::ValueTree tree ("VORTISANE_STATE");
    tree.setProperty ("presetName", utf8 ("Caf\xc3\xa9 Glass"), nullptr);
    tree.setProperty ("program", 3, nullptr);
    // The top bit is set, so the signed 64-bit value is negative and the XML holds
    // -9223372036854775807.
    tree.setProperty ("macroLocks", (juce::int64) 0x8000000000000001ull, nullptr);
    tree.setProperty ("presetLevelLock", true, nullptr);

    for (const auto& [id, value] : { std::pair<const char*, double> { "drive", 8.0 }, { "standaloneTempo", 120.0 } })
    {
        juce::ValueTree node ("PARAM");
        node.setProperty ("id", id, nullptr);
        node.setProperty ("value", value, nullptr);
        tree.appendChild (node, nullptr);
    }

    const juce::String expectedText =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
            "\r\n"
            "<VORTISANE_STATE presetName=\"Caf&#233; Glass\" program=\"3\" macroLocks=\"-9223372036854775807\"\r\n"
            "                 presetLevelLock=\"1\">\r\n"
            "  <PARAM id=\"drive\" value=\"8.0\"/>\r\n"
            "  <PARAM id=\"standaloneTempo\" value=\"120.0\"/>\r\n"
            "</VORTISANE_STATE>\r\n";

    // The text is compared before the hash, so a failure shows whether the XML or the hashing
    // changed.
    EXPECT_EQ (tree.createXml()->toString(), expectedText);
    EXPECT_EQ (hashTreeXmlHex (tree), "26500b60d5402f06");

    // Property order counts.
    juce::ValueTree reordered ("VORTISANE_STATE");
    // Both small trees hold equal values under equal names, which leaves the order as the one
    // difference.
    reordered.setProperty ("program", 3, nullptr);
    reordered.setProperty ("presetName", tree.getProperty ("presetName"), nullptr);
    juce::ValueTree sameOrder ("VORTISANE_STATE");
    sameOrder.setProperty ("presetName", tree.getProperty ("presetName"), nullptr);
    sameOrder.setProperty ("program", 3, nullptr);
    EXPECT_NE (hashTreeXmlHex (reordered), hashTreeXmlHex (sameOrder));
}
