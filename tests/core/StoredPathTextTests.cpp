#include "core/StoredPathText.h"

#include "core/GuardedXml.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// The exact bytes a String holds (String's own comparison decodes them first).
std::string bytesOf (const juce::String& text)
{
    return text.toRawUTF8();
}

juce::String fromBytes (const std::string& bytes)
{
    return juce::String (juce::CharPointer_UTF8 (bytes.data()), juce::CharPointer_UTF8 (bytes.data() + bytes.size()));
}
} // namespace

// Paths of UTF-8 text, in either Unicode form, are stored as they are: the files keep their format.
TEST (StoredPathText, Utf8PathsAreStoredAsTheyAre)
{
    const std::string paths[] {
        "/home/anna/loop.wav",
        "/home/Anna #2/50% take/~tmp/-x/ .wav",
        "/home/j\xc3\xbcrgen/Caf\xc3\xa9.wav",  // composed
        "/home/j\xc3\xbcrgen/Cafe\xcc\x81.wav", // decomposed
        "/m/\xf0\x9f\x8e\xb5\t\n.wav",
        "/m/\xef\xbf\xbf\xf4\x8f\xbf\xbf",      // the last code points of their ranges
        "C:\\Audio\\loop.wav",
        "",
    };

    for (const auto& path : paths)
    {
        SCOPED_TRACE (path);
        EXPECT_TRUE (vortisane::isWellFormedUtf8 (path.data(), path.size()));
        EXPECT_EQ (bytesOf (vortisane::storedPathText (fromBytes (path))), path);
        EXPECT_EQ (bytesOf (vortisane::pathFromStoredText (fromBytes (path))), path);
    }
}

// Paths with bytes that are not UTF-8 are stored as ASCII text and read back to the same bytes.
TEST (StoredPathText, OtherBytesComeBackExactly)
{
    const std::pair<std::string, std::string> cases[] {
        { "/home/anna/caf\xe9.wav", "file:///home/anna/caf%E9.wav" },             // Latin-1
        { "/home/anna/Track\xa0" "1.wav", "file:///home/anna/Track%A01.wav" },    // Latin-1 no-break space
        { "/h/a\xc0\x80z", "file:///h/a%C0%80z" },                                // an overlong zero
        { "/h/\xe0\x80\xaf", "file:///h/%E0%80%AF" },                             // an overlong slash
        { "/h/\xed\xa0\x80", "file:///h/%ED%A0%80" },                             // a surrogate
        { "/h/\xf4\x90\x80\x80", "file:///h/%F4%90%80%80" },                      // past U+10FFFF
        { "/h/\xc3", "file:///h/%C3" },                                           // cut short
        { "/Anna #2/x y%\xe9", "file:///Anna%20%232/x%20y%25%E9" },
    };

    for (const auto& [path, stored] : cases)
    {
        SCOPED_TRACE (stored);
        EXPECT_FALSE (vortisane::isWellFormedUtf8 (path.data(), path.size()));
        const auto text = vortisane::storedPathText (fromBytes (path));
        EXPECT_EQ (bytesOf (text), stored);
        EXPECT_EQ (bytesOf (vortisane::pathFromStoredText (text)), path);
        EXPECT_FALSE (juce::File::isAbsolutePath (text));
    }
}

// Text the writer never makes is taken as it is.
TEST (StoredPathText, OtherTextIsKeptAsItIs)
{
    for (const auto* text : { "file://host/x", "file:///a%2", "file:///a%zz", "file:///a%00b", "file:///a b", "file:///a#b", "file:relative" })
    {
        SCOPED_TRACE (text);
        EXPECT_EQ (bytesOf (vortisane::pathFromStoredText (text)), text);
    }
}
