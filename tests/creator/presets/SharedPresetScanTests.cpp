/*
 * Opens two preset libraries on the same folder, one after the other, and checks when the second
 * takes over the first one's scan and when it has to read the disk itself. The shared scan belongs
 * to the process and not to a library, so it is cleared before and after each test. The tests
 * follow one order: open the first library, change something, open the second, then look at what
 * the second lists.
 */
#include "creator/presets/SharedPresetScan.h"
#include "tests/creator/presets/PresetLibraryFixture.h"

#include <functional>

namespace vortisane::testing
{
namespace
{
// Libraries that share their scans, as every instance of the plug-in does.
class SharedPresetScanTest : public PresetLibraryFixture
{
protected:
    std::unique_ptr<PresetLibrary> other;

    void SetUp() override
    {
        PresetLibraryFixture::SetUp();
        SharedPresetScan::clear();
    }

    void TearDown() override { SharedPresetScan::clear(); }

    std::unique_ptr<PresetLibrary> makeShared() const
    {
        return std::make_unique<PresetLibrary> (presets, browserFile, PresetLibrary::FileSteps::real(),
                                                PresetLibrary::ScanSharing::processWide);
    }

    // Rewrites a preset in place: the folder itself does not change, as with an editor saving over it.
    static void overwriteInPlace (const juce::File& file, const juce::String& text)
    {
        // The stream opens an existing file at its end, so the position goes back to zero and the
        // old content is cut off; otherwise the new text would be appended. Replacing the file
        // through a temporary one would alter the folder, which the callers must avoid.
        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk());
        out.setPosition (0);
        out.truncate();
        out.writeText (text, false, false, nullptr);
    }

    // Gives one line per user entry, sorted, so two libraries compare equal whatever order they
    // list in. An invalid entry shows its error text in place of ok.
    static juce::String describeUsers (const PresetLibrary& lib)
    {
        juce::StringArray lines;

        for (const auto& e : lib.getEntries())
            if (e.source == PresetSource::user)
                lines.add (e.id + "|" + e.name + "|" + e.category + "|" + e.tags.joinIntoString (",") + "|" + (e.valid ? "ok" : e.error) + "|"
                           + (e.favourite ? "fav" : "-") + "|" + e.contentHash);

        lines.sort (false);
        return lines.joinIntoString ("\n");
    }

    // The result points into the library's own entries, so use it before that library refreshes or
    // is replaced.
    static const PresetIndexEntry* named (const PresetLibrary& lib, const juce::String& name)
    {
        for (const auto& e : lib.getEntries())
            if (e.name == name)
                return &e;

        return nullptr;
    }
};

TEST_F (SharedPresetScanTest, AFurtherLibraryListsTheSameEntriesAndItsOwnFavourites)
{
    const auto pad = writePreset ("Pad.vortisane", presetText ("presetName=\"Pad\" presetCategory=\"Keys\" presetTags=\"Dark,Wide\""));
    writePreset ("Sub/Bass.vortisane", presetText ("presetName=\"Bass\""));
    writePreset ("Quarantine/broken.vortisane", "<not a preset");

    library = makeShared();
    // Set after the first library has scanned and before the second opens, so the second must pick
    // up a choice that was made later than the scan.
    ASSERT_TRUE (library->setFavourite (vortisane::userPresetId (pad), true));

    other = makeShared();
    EXPECT_EQ (describeUsers (*other), describeUsers (*library));
    EXPECT_EQ (other->getEntries().size(), library->getEntries().size());
    // The lists would also be equal if both left the quarantined file out; this shows that it is
    // listed.
    EXPECT_NE (describeUsers (*other).indexOf ("Quarantined"), -1);
    EXPECT_TRUE (other->findEntry (vortisane::userPresetId (pad))->favourite);
    EXPECT_EQ (other->findEntries ("", "", true, "").size(), 1u);
}

// The further library takes the scan over: a change inside an existing file, which no folder shows,
// appears with its next rescan, as in a library that was already open. A file another process adds
// is listed after that rescan too.
TEST_F (SharedPresetScanTest, AFurtherLibraryTakesTheScanOverAndItsRescanSeesWhatChanged)
{
    const auto pad = writePreset ("Pad.vortisane", presetText ("presetName=\"Before\""));
    library = makeShared();
    ASSERT_NE (named (*library, "Before"), nullptr);

    overwriteInPlace (pad, presetText ("presetName=\"AfterTheChange\""));
    // Moves the time 30 seconds back so that it differs clearly from the earlier one, even if both
    // writes fell within one tick of the file clock.
    setModifiedMilliseconds (pad, vortisane::fileModifiedMilliseconds (pad) - 30000);
    const auto indexText = indexFile.loadFileAsString();

    other = makeShared();
    // The old name shows that the scan was taken over and not repeated; the unchanged index text
    // shows that opening did not rewrite the index with anything new.
    EXPECT_NE (named (*other, "Before"), nullptr);
    EXPECT_EQ (indexFile.loadFileAsString(), indexText);

    writePreset ("Lead.vortisane", presetText ("presetName=\"FromElsewhere\""));
    other->refresh (false);
    EXPECT_NE (named (*other, "AfterTheChange"), nullptr);
    EXPECT_NE (named (*other, "FromElsewhere"), nullptr);
    EXPECT_EQ (named (*other, "Before"), nullptr);
}

// Whatever another instance or process did to the folder, the quarantine or the index makes the
// next library scan for itself.
TEST_F (SharedPresetScanTest, AChangeSeenFromOutsideMakesTheNextLibraryScan)
{
    struct Case
    {
        const char* what;
        std::function<void()> change;
        const char* expectedName;
        bool listed;
    };

    const std::vector<Case> cases {
        { "a preset added", [this] { writePreset ("Added.vortisane", presetText ("presetName=\"Added17\"")); },
          "Added17", true },
        { "a preset removed", [this] { EXPECT_TRUE (presets.getChildFile ("Pad.vortisane").deleteFile()); },
          "FirstOne", false },
        { "a file put into the quarantine",
          [this] { writePreset ("Quarantine/Strayed17.vortisane", "<stray/>"); }, "Strayed17", true },
        { "the index rewritten by another process after a change inside a file",
          [this]
          {
              // The test above shows that such an edit alone goes unnoticed when a library opens.
              // Here the index written by the separate library is what makes the next one scan.
              const auto pad = presets.getChildFile ("Pad.vortisane");
              overwriteInPlace (pad, presetText ("presetName=\"Rewritten\""));
              setModifiedMilliseconds (pad, vortisane::fileModifiedMilliseconds (pad) - 30000);
              PresetLibrary elsewhere (presets, browserFile); // scans alone and writes the index
          },
          "Rewritten", true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        SharedPresetScan::clear();
        other.reset();
        presets.deleteRecursively();
        indexFile.deleteFile();
        writePreset ("Pad.vortisane", presetText ("presetName=\"FirstOne\""));
        // Made before the first scan, so that the quarantine case only adds a file to an existing
        // subfolder and leaves the preset folder's own listing as it was.
        ASSERT_TRUE (presets.getChildFile ("Quarantine").createDirectory());
        library = makeShared();
        ASSERT_NE (named (*library, "FirstOne"), nullptr);

        c.change();
        other = makeShared();
        // In the removal case the expected name is the one that must be gone, so listed is false
        // there.
        EXPECT_EQ (named (*other, c.expectedName) != nullptr, c.listed);
    }
}
} // namespace
} // namespace vortisane::testing
