// The recent-preset list kept as JSON on the parameter-state root.

#include "creator/presets/RecentPresets.h"
#include "tests/creator/ScratchFolder.h"

#include <gtest/gtest.h>

using vortisane::testing::ScratchFolder;

namespace
{
// Builds a state root whose history property is exactly the given value. A void value, which {}
// makes, leaves the property out, so an absent history and an empty string are separate starting
// points.
juce::ValueTree stateWithHistory (const juce::var& history)
{
    juce::ValueTree state ("VORTISANE_STATE");

    if (! history.isVoid())
        state.setProperty ("recentPresetHistory", history, nullptr);

    return state;
}

// Turns a list into one line that a test can compare whole; an exclamation mark follows the name
// of an entry that is not valid. 37:Gone!|36:Last is an invalid entry 37 and then a valid 36.
// Preset files show -1 as their number. Path, source and id are left out, so tests that depend on
// those check them separately.
juce::String describe (const std::vector<PresetIndexEntry>& entries)
{
    juce::StringArray parts;

    for (const auto& e : entries)
        parts.add (juce::String (e.factoryIndex) + ":" + e.name + (e.valid ? "" : "!"));

    return parts.joinIntoString ("|");
}
} // namespace

TEST (RecentPresets, FactoryProgramsAreWrittenAsOneLineOfJson)
{
    auto state = stateWithHistory ({});
    vortisane::recordRecentPreset (state, 3, {});
    vortisane::recordRecentPreset (state, 15, {});

    // Compares the raw text, so key order, spacing and newest-first order are all checked. A
    // change in the writer's formatting fails here even if the reader still copes with it.
    EXPECT_EQ (state["recentPresetHistory"].toString(),
               "[{\"program\": 15, \"path\": \"\", \"name\": \"BREAK MY DRUMS\"}, {\"program\": 3, \"path\": \"\", \"name\": \"Prepared "
               "piano ghost\"}]");
    EXPECT_EQ (describe (vortisane::readRecentPresets (state)), "15:BREAK MY DRUMS|3:Prepared piano ghost");
}

TEST (RecentPresets, TheListKeepsTenNewestFirstWithoutDuplicates)
{
    auto state = stateWithHistory ({});

    for (int program = 0; program < 10; ++program)
        vortisane::recordRecentPreset (state, program, {});

    auto list = vortisane::readRecentPresets (state);
    ASSERT_EQ (list.size(), 10u);
    EXPECT_EQ (list.front().factoryIndex, 9);
    EXPECT_EQ (list.back().factoryIndex, 0);

    // An eleventh drops the oldest.
    vortisane::recordRecentPreset (state, 20, {});
    list = vortisane::readRecentPresets (state);
    ASSERT_EQ (list.size(), 10u);
    EXPECT_EQ (list.front().factoryIndex, 20);
    EXPECT_EQ (list.back().factoryIndex, 1);

    // Re-applying the fourth moves it to the front; the length stays.
    vortisane::recordRecentPreset (state, 7, {});
    list = vortisane::readRecentPresets (state);
    ASSERT_EQ (list.size(), 10u);
    // Before this step the order was 20, 9, 8, 7, 6. Moving 7 to the front gives 7, 20, 9, 8, 6,
    // so the check on index 4 shows that the gap closed and no second 7 stayed behind.
    EXPECT_EQ (list[0].factoryIndex, 7);
    EXPECT_EQ (list[1].factoryIndex, 20);
    EXPECT_EQ (list[2].factoryIndex, 9);
    EXPECT_EQ (list[3].factoryIndex, 8);
    EXPECT_EQ (list[4].factoryIndex, 6);
}

TEST (RecentPresets, PresetFilesAreNamedFromTheirPathAndKeptOnce)
{
    ScratchFolder scratch;
    const auto warm = scratch.child ("Warm.vortisane");
    const auto warmUpper = scratch.child ("WARM.vortisane");
    ASSERT_TRUE (warm.replaceWithText ("x"));

    struct NameCase
    {
        juce::String path;
        const char* name;
    };

    // Only the last extension is taken off: My.Sound.vortisane gives My.Sound. A dot in a folder
    // name must not count, a backslash separates folders just as a slash does, and a name whose
    // only dot comes first stays whole.
    const NameCase names[] {
        { "/p/My.Sound.vortisane", "My.Sound" },   { "/p/NoDot", "NoDot" },     { "/p.d/NoDot", "NoDot" },
        { "C:\\Presets\\Warm.vortisane", "Warm" }, { "/p/.hidden", ".hidden" },
    };

    for (const auto& c : names)
    {
        SCOPED_TRACE (c.path);
        auto state = stateWithHistory ({});
        vortisane::recordRecentPreset (state, -1, c.path);
        EXPECT_EQ (vortisane::readRecentPresets (state).front().name, c.name);
    }

    auto state = stateWithHistory ({});
    vortisane::recordRecentPreset (state, -1, warm.getFullPathName());
    vortisane::recordRecentPreset (state, 4, {});
    vortisane::recordRecentPreset (state, -1, warm.getFullPathName());

    // A name that differs in letter case is another file on this file system.
    vortisane::recordRecentPreset (state, -1, warmUpper.getFullPathName());

    const auto list = vortisane::readRecentPresets (state);
    // Four recordings leave three entries, because the second Warm replaces the first and moves
    // ahead of program 4. WARM carries the exclamation mark because only Warm was written to disk.
    EXPECT_EQ (describe (list), "-1:WARM!|-1:Warm|4:Microdrum shredder");
    EXPECT_EQ (list[1].file, warm);
    EXPECT_EQ (list[1].source, PresetSource::user);
    EXPECT_TRUE (list[1].id.isEmpty());
    EXPECT_EQ (list[2].source, PresetSource::factory);
}

TEST (RecentPresets, OddOrHostileHistoryReadsSafely)
{
    // One stored value and the describe text it must read back as. An empty expected text means no
    // entries at all, while -1:! means one entry that is invalid and nameless.
    struct HistoryCase
    {
        const char* what;
        juce::var history;
        const char* expected;
    };

    const auto deep = juce::String::repeatedString ("[", 50000);
    const auto deeper = juce::String::repeatedString ("[", 200000); // past any thread's stack in JUCE's parser

    // Malformed text, nesting inside an element's object or an overlong number discards the whole
    // list: the overlong program number takes the good program 2 with it. An odd element on its
    // own spoils only its own entry: 5 becomes -1:!, and 37 keeps its stored name but is invalid.
    // Numbers are brought into int range, so 3.9 gives 3 and 1e300 gives 2147483647. An eleventh
    // element is dropped on reading.
    const HistoryCase cases[] {
        { "missing", juce::var(), "" },
        { "empty", "", "" },
        { "not JSON", "{{{", "" },
        { "an object", "{\"program\": 3}", "" },
        { "a number", "42", "" },
        { "nested far too deep", deep, "" },
        // JUCE's parser takes single-quoted strings: the brackets after them are not inside a string.
        { "deep after a single-quoted double quote", "['\"'," + deeper, "" },
        { "deep after an escaped single quote", "['\\''," + deeper, "" },
        { "deep after an escaped backslash", "[\"\\\\\"," + deeper, "" },
        { "deep after a single-quoted member", "[{\"name\": '\"'}, " + deeper, "" },
        { "single-quoted values", "[{\"program\": 2, \"name\": 'It\\'s \"on\"'}]", "2:It's \"on\"" },
        { "nested one level too deep", "[{\"program\": 3, \"path\": {}}]", "" },
        { "an array inside an object", "[{\"program\": 3, \"path\": [1]}]", "" },
        { "not an object", "[5, \"x\"]", "-1:!|-1:!" },
        { "missing keys", "[{}]", "-1:!" },
        { "factory out of range", "[{\"program\": 37, \"name\": \"Gone\"}, {\"program\": 36, \"name\": \"Last\"}]", "37:Gone!|36:Last" },
        { "numbers out of range", "[{\"program\": 1e300}, {\"program\": -1e300}, {\"program\": 3.9}, {\"program\": 99999999999}]",
          "2147483647:!|-2147483648:!|3:|2147483647:!" },
        { "a number too long for the parser", "[{\"program\": 12345678901234567890123}, {\"program\": 2}]", "" },
        { "long digit runs inside strings", "[{\"program\": 2, \"name\": \"12345678901234567890123\"}]", "2:12345678901234567890123" },
        { "relative path", "[{\"program\": -1, \"path\": \"relative.vortisane\", \"name\": \"R\"}]", "-1:R!" },
        { "brackets inside strings", "[{\"program\": 2, \"path\": \"\", \"name\": \"[[{]\\\"\"}]", "2:[[{]\"" },
        { "more than ten",
          "[{\"program\": 0}, {\"program\": 1}, {\"program\": 2}, {\"program\": 3}, {\"program\": 4}, {\"program\": 5}, "
          "{\"program\": 6}, {\"program\": 7}, {\"program\": 8}, {\"program\": 9}, {\"program\": 10}]",
          "0:|1:|2:|3:|4:|5:|6:|7:|8:|9:" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto state = stateWithHistory (c.history);
        EXPECT_EQ (describe (vortisane::readRecentPresets (state)), c.expected);

        // Recording over it always leaves a readable list that starts with the new preset.
        vortisane::recordRecentPreset (state, 1, {});
        const auto after = vortisane::readRecentPresets (state);
        ASSERT_FALSE (after.empty());
        EXPECT_EQ (after.front().factoryIndex, 1);
        EXPECT_LE (after.size(), 10u);
    }
}

TEST (RecentPresets, NamesOfAnyUnicodeTextComeBackUnchanged)
{
    ScratchFolder scratch;

    const char* names[] = {
        "\xF0\x9F\x8E\xB5 Bass",                                        // an emoji
        "Cafe\xCC\x81 Noir",                                              // a combining accent
        "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xD8\xB3\xD9\x84\xD8\xA7\xD9\x85", // right-to-left scripts
        "\xF0\x9D\x84\x9E \xE6\xBC\xA2\xE5\xAD\x97 \xF0\xA0\x80\x80",     // a musical symbol, CJK and a plane-2 ideograph
        "Bell\x07 and \"quotes\" 'too'",                                 // a control character and JSON's quotes
    };

    auto state = stateWithHistory ({});

    // The files must exist, or their entries would read back as not valid and the last check in
    // the loop below would fail.
    for (const auto* name : names)
        ASSERT_TRUE (scratch.child (juce::String::fromUTF8 (name) + ".vortisane").replaceWithText ("x"));

    // Each applied twice: the second time finds the first and moves it to the front.
    for (int round = 0; round < 2; ++round)
        for (const auto* name : names)
            vortisane::recordRecentPreset (state, -1, scratch.child (juce::String::fromUTF8 (name) + ".vortisane").getFullPathName());

    const auto list = vortisane::readRecentPresets (state);
    // Ten recordings of five names must give five entries. The loop below picks names by list
    // position, so a wrong length has to stop the test here.
    ASSERT_EQ (list.size(), std::size (names));

    for (size_t i = 0; i < list.size(); ++i)
    {
        // The last name recorded comes first in the list, so index 0 pairs with names[4], the Bell
        // name, and index 4 with names[0].
        const auto expected = juce::String::fromUTF8 (names[std::size (names) - 1 - i]);
        SCOPED_TRACE (expected);
        EXPECT_EQ (list[i].name, expected);
        EXPECT_EQ (list[i].file, scratch.child (expected + ".vortisane"));
        EXPECT_TRUE (list[i].valid);
    }

    // The list also survives the trip through XML that the host state and projects make.
    const auto reread = juce::ValueTree::fromXml (state.toXmlString());
    EXPECT_EQ (describe (vortisane::readRecentPresets (reread)), describe (list));
}

TEST (RecentPresets, ARenamedPresetFileKeepsItsPlaceUnderItsNewName)
{
    ScratchFolder scratch;
    // Warm is never written, as if the rename had already happened on disk: its entries read back
    // invalid, while Deep and Cold are found.
    const auto warm = scratch.child ("Warm.vortisane"), cold = scratch.child ("Cold.vortisane"), deep = scratch.child ("Deep.vortisane");
    ASSERT_TRUE (deep.replaceWithText ("x"));
    ASSERT_TRUE (cold.replaceWithText ("x"));

    struct Case
    {
        const char* listed; // newest first: w Warm, c Cold, d Deep, a digit the factory program
        juce::File from, to;
        bool followed;
        const char* afterwards;
    };
    // When both names are listed, the mention nearest the front stays. In wcd the leading w
    // becomes Deep and the old d at the end goes; in dcw the leading d stays and the w is dropped
    // instead of becoming a second Deep. The last case passes an empty target, which must change
    // nothing even though Warm is listed.
    const Case cases[] {
        // Warm was renamed to Deep: its mention points at Deep, in the same place.
        { "4wc", warm, deep, true, "4:Microdrum shredder|-1:Deep|-1:Cold" },
        { "w4", warm, deep, true, "-1:Deep|4:Microdrum shredder" },
        // An older mention of the new name (a preset of that name deleted before) is not kept twice.
        { "wcd", warm, deep, true, "-1:Deep|-1:Cold" },
        { "dcw", warm, deep, true, "-1:Deep|-1:Cold" },
        // Nothing mentions the renamed file: the list stays as it is.
        { "c4", warm, deep, false, "-1:Cold|4:Microdrum shredder" },
        { "w", warm, {}, false, "-1:Warm!" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.listed);
        auto state = stateWithHistory ({});
        const juce::String listed (c.listed);

        // Runs from the last letter to the first because each recording goes to the front: 4wc
        // records Cold, then Warm, then program 4.
        for (int i = listed.length(); --i >= 0;)
        {
            const auto letter = listed[i];
            if (letter >= '0' && letter <= '9')
                vortisane::recordRecentPreset (state, letter - '0', {});
            else
                vortisane::recordRecentPreset (state, -1, (letter == 'w' ? warm : letter == 'c' ? cold : deep).getFullPathName());
        }

        // Kept as raw text, so that a call that returns false can be held to leaving the property
        // exactly as it was, formatting included.
        const auto before = state["recentPresetHistory"].toString();
        EXPECT_EQ (vortisane::followRenamedRecentPreset (state, c.from, c.to), c.followed);
        EXPECT_EQ (describe (vortisane::readRecentPresets (state)), c.afterwards);

        if (! c.followed)
        {
            EXPECT_EQ (state["recentPresetHistory"].toString(), before);
        }

        for (const auto& e : vortisane::readRecentPresets (state))
        {
            // describe shows only the name, so this checks that the stored path moved to Deep as
            // well. Cases that end without a Deep entry have nothing to compare here.
            if (e.name == "Deep")
            {
                EXPECT_EQ (e.file, deep);
            }
        }
    }
}
