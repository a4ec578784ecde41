// Processes killed with SIGKILL while they write the index, the browser file or a preset leave the
// previous file whole and nothing that a refresh would list.

#include "tests/creator/presets/PresetLibraryFixture.h"

#include "tests/support/KilledChild.h"

#include <random>

using vortisane::testing::PresetLibraryFixture;

namespace
{
using PresetLibraryCrash = PresetLibraryFixture;

// Runs write (0, 1, 2, ...) in a child until it is killed at a random moment after its first
// completed round; false when the child never finished one.
bool killWhileWriting (const std::function<void (uint64_t round)>& write, std::mt19937& random)
{
    return vortisane::testing::runChildUntilKilled (
            [&] (const std::function<void()>& reportReady)
            {
                for (uint64_t i = 0;; ++i)
                {
                    write (i);
                    reportReady();
                }
            },
            random, 15000);
}
} // namespace

TEST_F (PresetLibraryCrash, KilledWritersLeaveWholeFilesAndNothingListed)
{
    const auto preset = writePreset ("Pad.vortisane", presetText ("presetName=\"AAAA\" presetTags=\"x\""));
    auto& lib = open();
    const auto id = vortisane::userPresetId (preset);
    std::mt19937 random (0xDEADu);

    for (int round = 0; round < 12; ++round)
    {
        SCOPED_TRACE (round);

        // The index: the child rescans with and without the cache, the browser file and the preset
        // each flip between two contents.
        ASSERT_TRUE (killWhileWriting (
                [&] (uint64_t i)
                {
                    switch ((i + (uint64_t) round) % 3)
                    {
                        case 0: lib.refresh (true); break;
                        case 1: lib.setFavourite ("factory:" + juce::String ((int) (i % 37)), (i & 1) == 0); break;
                        default:
                        {
                            juce::String error;
                            lib.editUserPresetMetadata (id, (i & 1) == 0 ? "Bass" : "Lead", juce::StringArray ("t"), error);
                            break;
                        }
                    }
                },
                random));

        // Every file is one of the complete versions.
        const auto presetTree = juce::parseXML (preset);
        ASSERT_NE (presetTree, nullptr);
        ASSERT_EQ (presetTree->getTagName(), "VORTISANE_STATE");

        const auto index = juce::parseXML (indexFile);
        ASSERT_NE (index, nullptr);
        ASSERT_EQ (index->getTagName(), "VORTISANE_PRESET_INDEX");

        if (browserFile.exists())
        {
            const auto browser = juce::parseXML (browserFile);
            ASSERT_NE (browser, nullptr);
            ASSERT_EQ (browser->getTagName(), "VORTISANE_PRESET_BROWSER");
        }

        // A fresh library lists exactly the one preset, valid, and no leftover temporary file.
        PresetLibrary fresh (presets, browserFile);
        ASSERT_EQ (fresh.getEntries().size(), 38u);
        ASSERT_NE (fresh.findEntry (id), nullptr);
        ASSERT_TRUE (fresh.findEntry (id)->valid);
        ASSERT_FALSE (presets.getChildFile ("Quarantine").exists());
    }
}
