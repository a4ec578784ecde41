/*
 * Checks the preset browser's discovery filter with tables of cases. One test decides single
 * entries through matchesDiscoveryFilter, one narrows a whole list in place with
 * applyDiscoveryFilter, and one reads the button caption that tells whether a filter is set.
 * Source, purpose and intensity are separate conditions that must all hold, with "All" and band 0
 * as their neutral values. The helpers entry and filter build the inputs, so a case spells out
 * little more than what it tests.
 */
#include "editor/browser/DiscoveryFilter.h"

#include <gtest/gtest.h>

namespace
{
PresetIndexEntry entry (const juce::String& name, const juce::String& bestSource, const juce::StringArray& tags, int intensity)
{
    PresetIndexEntry e;
    e.id = "user:" + name;
    e.name = name;
    e.bestSource = bestSource;
    e.tags = tags;
    e.intensity = intensity;
    return e;
}

// The intensity here is the number of a band, not a value from 0 to 100 as in an entry.
vortisane::DiscoveryFilter filter (const char* source, const char* purpose, int intensity)
{
    vortisane::DiscoveryFilter f;
    f.source = source;
    f.purpose = purpose;
    f.intensity = intensity;
    return f;
}
} // namespace

TEST (DiscoveryFilter, MatchTable)
{
    struct Case
    {
        const char* source;
        const char* purpose;
        int band;
        const char* bestSource;
        juce::StringArray tags;
        // The entry's own intensity; -1 means it has none, which only the neutral band 0 and band
        // 4 accept.
        int intensity;
        bool kept;
    };
    // The bands are 0 to 30, 31 to 65 and 66 to 100, so 30 passes band 1 and fails band 2, while
    // 31 does the opposite. "Full mix" also accepts "mix bus" and "Remix", so it is looked up by
    // "mix" and not by the whole phrase.
    const Case cases[] = {
        // The neutral filter keeps everything, even an entry with nothing filled in.
        { "All", "All", 0, "", {}, -1, true },
        { "All", "All", 0, "Drums", { "Texture" }, 100, true },
        // Source: substring of the lower-cased best source; "anything" suits every source.
        { "Vocal", "All", 0, "Vocals", {}, 50, true },
        { "Vocal", "All", 0, "lead vocal", {}, 50, true },
        { "Vocal", "All", 0, "anything", {}, 50, true },
        { "Vocal", "All", 0, "ANYTHING", {}, 50, true },
        { "Vocal", "All", 0, "Drums", {}, 50, false },
        { "Vocal", "All", 0, "", {}, 50, false },
        { "Full mix", "All", 0, "Full Mix", {}, 50, true },
        { "Full mix", "All", 0, "mix bus", {}, 50, true },
        { "Full mix", "All", 0, "Remix", {}, 50, true },
        { "Full mix", "All", 0, "Bass", {}, 50, false },
        { "Unknown", "All", 0, "", {}, 50, true },
        { "Unknown", "All", 0, "anything", {}, 50, true },
        { "Unknown", "All", 0, "Vocals", {}, 50, false },
        { "", "All", 0, "Drums", {}, 50, true }, // an empty source choice does not narrow
        // Purpose: whole tags, ignoring case; "All" and "Unknown" are exact words.
        { "All", "Texture", 0, "", { "texture" }, 50, true },
        { "All", "Texture", 0, "", { "textured" }, 50, false },
        { "All", "Warmth", 0, "", { "gritty", "WARMTH" }, 50, true },
        { "All", "Unknown", 0, "", { "gritty" }, 50, true },
        { "All", "Unknown", 0, "", { "gritty", "texture" }, 50, false },
        { "All", "Unknown", 0, "", {}, 50, true },
        { "All", "all", 0, "", { "Width" }, 50, false }, // lower-case "all" is an ordinary tag
        { "All", "all", 0, "", { "ALL" }, 50, true },
        // Intensity bands and their edges.
        { "All", "All", 1, "", {}, 0, true },
        { "All", "All", 1, "", {}, 30, true },
        { "All", "All", 1, "", {}, 31, false },
        { "All", "All", 1, "", {}, -1, false },
        { "All", "All", 2, "", {}, 30, false },
        { "All", "All", 2, "", {}, 31, true },
        { "All", "All", 2, "", {}, 65, true },
        { "All", "All", 2, "", {}, 66, false },
        { "All", "All", 2, "", {}, -1, false },
        { "All", "All", 3, "", {}, 65, false },
        { "All", "All", 3, "", {}, 66, true },
        { "All", "All", 3, "", {}, 100, true },
        { "All", "All", 3, "", {}, -1, false },
        { "All", "All", 4, "", {}, -1, true },
        { "All", "All", 4, "", {}, 0, false },
        { "All", "All", -1, "", {}, 66, true }, // no selection in the panel reads as extreme
        { "All", "All", -1, "", {}, 65, false },
        // All three must hold.
        { "Vocal", "Warmth", 2, "lead vocal", { "Warmth" }, 40, true },
        { "Vocal", "Warmth", 2, "lead vocal", { "Warmth" }, 70, false },
        { "Vocal", "Warmth", 2, "lead vocal", { "Width" }, 40, false },
        { "Vocal", "Warmth", 2, "Drums", { "Warmth" }, 40, false },
    };
    // All rows share one expectation, so the message prints the complete row; without it a failure
    // would not tell which case broke.
    for (const auto& c : cases)
        EXPECT_EQ (matchesDiscoveryFilter (entry ("x", c.bestSource, c.tags, c.intensity), filter (c.source, c.purpose, c.band)), c.kept)
                << c.source << " / " << c.purpose << " / " << c.band << " against '" << c.bestSource << "' [" << c.tags.joinIntoString (",")
                << "] " << c.intensity;
}

TEST (DiscoveryFilter, ApplyingKeepsTheOrderOfWhatRemains)
{
    // Deliberately in no alphabetical or numerical order, so that sorting during the filtering
    // would show.
    std::vector<PresetIndexEntry> entries { entry ("Zeta", "Drums", {}, 10), entry ("Alpha", "lead vocal", {}, 40),
                                            entry ("Mid", "anything", {}, 50), entry ("Beta", "Bass", {}, 60),
                                            entry ("Aardvark", "Vocals", {}, 20) };
    // Drops Zeta (Drums) and Beta (Bass). Mid stays because "anything" suits a vocal too.
    applyDiscoveryFilter (entries, filter ("Vocal", "All", 0));
    // Must stop the test on a wrong size, since the lines below index into the vector.
    ASSERT_EQ (entries.size(), 3u);
    EXPECT_EQ (entries[0].name, "Alpha");
    EXPECT_EQ (entries[1].name, "Mid");
    EXPECT_EQ (entries[2].name, "Aardvark");

    // Works on the three entries left over: band 2 keeps 40 and 50 and drops Aardvark at 20.
    // Entries removed earlier do not come back, so widening a filter has to begin from the full
    // list again.
    applyDiscoveryFilter (entries, filter ("All", "All", 2));
    ASSERT_EQ (entries.size(), 2u);
    EXPECT_EQ (entries[0].name, "Alpha");
    EXPECT_EQ (entries[1].name, "Mid");
}

TEST (DiscoveryFilter, CaptionMarksAnyNarrowing)
{
    struct Case
    {
        vortisane::DiscoveryFilter f;
        const char* caption;
    };
    // A default-constructed filter is the neutral one and gets the plain caption. The star appears
    // as soon as one field differs from it, even for "all" in lower case or for band -1, which is
    // not 0.
    const Case cases[] = {
        { vortisane::DiscoveryFilter {}, "WORKFLOW" }, { filter ("All", "All", 3), "WORKFLOW *" },
        { filter ("Vocal", "All", 0), "WORKFLOW *" },  { filter ("All", "Width", 0), "WORKFLOW *" },
        { filter ("all", "All", 0), "WORKFLOW *" }, // compared exactly
        { filter ("All", "All", -1), "WORKFLOW *" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (vortisane::workflowButtonCaption (c.f), c.caption) << c.f.source << "/" << c.f.purpose << "/" << c.f.intensity;
}
