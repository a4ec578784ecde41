// Preset names of any Unicode text keep their exact characters through the library's own files.

#include "tests/creator/presets/PresetLibraryFixture.h"

using vortisane::testing::PresetLibraryFixture;

namespace
{
using PresetUnicodeNames = PresetLibraryFixture;

const char* const unicodeNames[] = {
    "\xF0\x9F\x8E\xB5 Bass",                                          // an emoji
    "Cafe\xCC\x81 Noir",                                              // a combining accent
    "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xD8\xB3\xD9\x84\xD8\xA7\xD9\x85", // right-to-left scripts
    "\xF0\x9D\x84\x9E \xE6\xBC\xA2\xE5\xAD\x97 \xF0\xA0\x80\x80",     // a musical symbol, CJK and a plane-2 ideograph
    "\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x8E\xA4 Vox",               // a joined emoji sequence
};
} // namespace

TEST_F (PresetUnicodeNames, SurviveTheIndexAndTheBrowserFile)
{
    for (const auto* name : unicodeNames)
        writePreset (juce::String::fromUTF8 (name) + ".vortisane", presetText());

    auto& first = open();

    for (const auto* name : unicodeNames)
    {
        const auto file = presets.getChildFile (juce::String::fromUTF8 (name) + ".vortisane");
        const auto* entry = entryFor (file);
        ASSERT_NE (entry, nullptr) << name;
        EXPECT_EQ (entry->name, juce::String::fromUTF8 (name));
        EXPECT_TRUE (entry->valid);
        ASSERT_TRUE (first.setFavourite (entry->id, true)) << name;
    }

    ASSERT_TRUE (indexFile.existsAsFile());
    ASSERT_TRUE (browserFile.existsAsFile());

    // A new library reads both files back: same names, same ids, every one still a favourite.
    auto& second = open();

    for (const auto* name : unicodeNames)
    {
        SCOPED_TRACE (name);
        const auto file = presets.getChildFile (juce::String::fromUTF8 (name) + ".vortisane");
        const auto* entry = entryFor (file);
        ASSERT_NE (entry, nullptr);
        EXPECT_EQ (entry->name, juce::String::fromUTF8 (name));
        EXPECT_TRUE (entry->favourite);
        EXPECT_TRUE (second.getFavourites().contains (entry->id));
    }

    EXPECT_EQ (second.getFavourites().size(), (int) std::size (unicodeNames));
}
