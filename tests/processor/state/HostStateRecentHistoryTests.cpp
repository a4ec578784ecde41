// The recent-preset list arrives inside the host's state: whatever a host hands back, the processor
// reads it without harm, and names of any script come back as they were written.

#include "tests/creator/ScratchFolder.h"
#include "tests/support/TestProcessors.h"

#include <gtest/gtest.h>

using namespace vortisane::testing;

namespace
{
// The root carries the history attribute and nothing else, wrapped in JUCE's binary form for host
// state, so the history text is the one thing that differs between rows.
juce::MemoryBlock stateWithHistory (const juce::String& history)
{
    juce::XmlElement root ("VORTISANE_STATE");
    root.setAttribute ("recentPresetHistory", history);
    juce::MemoryBlock blob;
    juce::AudioProcessor::copyXmlToBinary (root, blob);
    return blob;
}

// Joins the entries in list order, so one string comparison checks count, order, index and name
// together: programs 3 and 5 give "3:first|5:second".
juce::String describe (const std::vector<PresetIndexEntry>& entries)
{
    juce::StringArray parts;

    for (const auto& e : entries)
        parts.add (juce::String (e.factoryIndex) + ":" + e.name);

    return parts.joinIntoString ("|");
}
} // namespace

TEST (HostStateRecentHistory, AHostileHistoryNeitherCrashesNorBlocksTheNextProgram)
{
    // Each unclosed bracket opens one more nested array, so a parser that recursed for each of
    // them would exhaust the stack.
    const auto brackets = juce::String::repeatedString ("[", 100000);

    struct Row
    {
        const char* what;
        juce::String history;
        const char* expected; // after setCurrentProgram (3)
    };

    // The first two rows place a quote character inside a string ahead of the brackets, so a scan
    // that misjudges where the string ends would take the brackets for text. In the third, the
    // escapes d83c and dfb5 are the two halves of U+1F3B5, which the expected text spells as the
    // UTF-8 bytes F0 9F 8E B5.
    const Row rows[] = {
        { "brackets after a single-quoted double quote", "['\"'," + brackets, "3:Prepared piano ghost" },
        { "brackets after an escaped quote", "[\"\\\"\"," + brackets, "3:Prepared piano ghost" },
        { "an older list with an escaped surrogate pair",
          "[{\"program\": 5, \"path\": \"\", \"name\": \"\\ud83c\\udfb5 Bass\"}]", "3:Prepared piano ghost|5:\xF0\x9F\x8E\xB5 Bass" },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        auto processor = makePluginProcessor();
        const auto blob = stateWithHistory (row.history);
        processor->setStateInformation (blob.getData(), (int) blob.getSize());
        // Choosing a program after the load shows that the list still works: program 3 goes in
        // front of whatever could be read.
        processor->setCurrentProgram (3);
        EXPECT_EQ (describe (processor->getRecentPresets()), juce::String::fromUTF8 (row.expected));
    }
}

TEST (HostStateRecentHistory, PresetNamesOfAnyScriptSurviveTheHostStateAndReloads)
{
    ScratchFolder scratch;
    const auto emoji = scratch.child (juce::String::fromUTF8 ("\xF0\x9F\x8E\xB5 Bass.vortisane"));
    const auto hebrew = scratch.child (juce::String::fromUTF8 ("\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D.vortisane"));
    ASSERT_TRUE (emoji.replaceWithText ("x"));
    ASSERT_TRUE (hebrew.replaceWithText ("x"));

    auto processor = makePluginProcessor();
    processor->recordRecentPreset (-1, emoji.getFullPathName());
    processor->recordRecentPreset (-1, hebrew.getFullPathName());

    // Saved by the host, restored into a new instance, and each preset applied again there.
    juce::MemoryBlock blob;
    processor->getStateInformation (blob);
    auto restored = makePluginProcessor();
    restored->setStateInformation (blob.getData(), (int) blob.getSize());
    // Applying both presets again must find the restored entries. A path altered by the round trip
    // would not match, and the list would hold more than two.
    restored->recordRecentPreset (-1, emoji.getFullPathName());
    restored->recordRecentPreset (-1, hebrew.getFullPathName());

    const auto list = restored->getRecentPresets();
    ASSERT_EQ (list.size(), 2u);
    EXPECT_EQ (list[0].name, hebrew.getFileNameWithoutExtension());
    EXPECT_EQ (list[0].file, hebrew);
    EXPECT_EQ (list[1].name, emoji.getFileNameWithoutExtension());
    EXPECT_EQ (list[1].file, emoji);
    EXPECT_TRUE (list[0].valid && list[1].valid);
}
