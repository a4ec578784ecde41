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

// A rename of a favourite preset writes the renamed file, removes the old one and moves the favourite
// mark. Killed between those steps, the next start must still find the preset marked, under
// whichever of its names is on the disk: the mark used to move last, so a kill after the old file
// was removed left the renamed preset an ordinary one.
TEST_F (PresetLibraryCrash, ARenameKilledBetweenItsStepsKeepsTheFavouriteMark)
{
    const auto old = writePreset ("Pad.vortisane", presetText ("presetName=\"Pad\" presetTags=\"x\""));
    const auto renamed = presets.getChildFile ("Lead.vortisane");

    struct Seen
    {
        juce::String step;
        int listed = 0;
        int marked = 0;
    };

    std::vector<Seen> seen;

    // What a start of the program would find if the process were killed right after this step.
    const auto nextStartAfter = [&] (const juce::String& step)
    {
        PresetLibrary fresh (presets, browserFile);
        Seen now { step };

        for (const auto& entry : fresh.getEntries())
        {
            if (entry.source != PresetSource::user)
                continue;

            ++now.listed;
            now.marked += entry.favourite ? 1 : 0;
        }

        seen.push_back (now);
    };

    auto steps = PresetLibrary::FileSteps::real();
    steps.writeTree = [&, write = steps.writeTree] (const juce::File& target, const juce::ValueTree& tree)
    {
        const bool written = write (target, tree);

        if (target == renamed)
            nextStartAfter ("the renamed file is written");

        return written;
    };
    steps.deleteFile = [&, remove = steps.deleteFile] (const juce::File& file)
    {
        const bool removed = remove (file);

        if (file == old)
            nextStartAfter ("the old file is removed");

        return removed;
    };

    auto& lib = open (steps);
    ASSERT_TRUE (lib.setFavourite (vortisane::userPresetId (old), true));

    juce::String error;
    ASSERT_TRUE (lib.renameUserPreset (vortisane::userPresetId (old), "Lead", error)) << error;
    nextStartAfter ("the rename has returned");

    ASSERT_EQ (seen.size(), 3u);

    for (const auto& s : seen)
    {
        SCOPED_TRACE (s.step);
        EXPECT_GE (s.listed, 1);
        EXPECT_EQ (s.marked, s.listed) << "every file of the favourite preset is still marked";
    }

    const auto* entry = lib.findEntry (vortisane::userPresetId (renamed));
    ASSERT_NE (entry, nullptr);
    EXPECT_TRUE (entry->favourite);
    EXPECT_FALSE (old.exists());
}
