/*
 * Checks the self-check reports from their facts to the bytes on disk. The make functions build an
 * object, toJsonLine renders it as one line, and writeJsonReport puts exactly that line into a
 * file, so the file tests compare against toJsonLine instead of repeating the text. The failure
 * tests first write a good report, then make replacing it impossible and expect the old bytes
 * back. Two tests spell out the whole line, version included, and must change along with it.
 */
#include "app/reports/JsonReport.h"
#include "app/reports/SelfCheckReports.h"
#include "core/GuardedJson.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/StrictJson.h"

#include <gtest/gtest.h>

using namespace vortisane;

namespace
{
// The result of the load is dropped: a file that cannot be read gives an empty string, which fails
// the comparison with a report.
juce::String bytesOf (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return block.toString();
}

class ReportFolder : public ::testing::Test
{
protected:
    // Only picks a unique name; SetUp makes a folder there. It must be declared before folder,
    // whose initialiser reads it. TearDown deletes recursively because the handle's own clean-up
    // does not remove a folder with contents.
    juce::TemporaryFile folderHandle;
    juce::File folder = folderHandle.getFile();

    void SetUp() override { ASSERT_TRUE (folder.createDirectory().wasOk()); }
    void TearDown() override { folder.deleteRecursively(); }
};
} // namespace

TEST (SelfCheckReports, SmokeReportHasItsKeysInOrderOnOneLine)
{
    const auto report = makeSmokeReport ({ true, true }, 3);
    EXPECT_EQ (toJsonLine (*report),
               "{\"schemaVersion\": 1, \"product\": \"Vortisane\", \"version\": \"2.13.3\", \"windowVisible\": true, "
               "\"processorReady\": true, \"topLevelWindowCount\": 3, \"normalQuitRequested\": true, \"pass\": true}");

    // A visible window alone is not enough: the missing processor turns pass to false.
    const auto notReady = makeSmokeReport ({ true, false }, 1);
    EXPECT_FALSE ((bool) notReady->getProperty ("processorReady"));
    EXPECT_FALSE ((bool) notReady->getProperty ("pass"));
}

TEST (SelfCheckReports, InstanceOwnerReportPassesOnlyWhenFinalAfterASecondStart)
{
    struct Case
    {
        SelfCheckFacts facts;
        bool observed, final;
        bool ownerReady, focused, pass;
    };

    // ownerReady needs both facts, while existingWindowFocused depends on the second start and the
    // visible window. So the fourth row, without a processor, still counts as focused, and the
    // fifth, with a hidden window, does not; neither passes.
    const Case cases[] = {
        { { true, true }, false, false, true, false, false }, // at start
        { { true, true }, true, true, true, true, true },     // second start seen
        { { true, true }, false, true, true, false, false },  // waited in vain
        { { true, false }, true, true, false, true, false },  // processor missing
        { { false, true }, true, true, false, false, false }, // window hidden
    };

    for (const auto& c : cases)
    {
        const auto report = makeInstanceOwnerReport (c.facts, c.observed, c.final);
        EXPECT_EQ ((bool) report->getProperty ("ownerReady"), c.ownerReady);
        EXPECT_EQ ((bool) report->getProperty ("existingWindowFocused"), c.focused);
        EXPECT_EQ ((bool) report->getProperty ("pass"), c.pass);
    }

    // At the start the report already carries every key, with the open ones written as false.
    EXPECT_EQ (toJsonLine (*makeInstanceOwnerReport ({ true, true }, false, false)),
               "{\"schemaVersion\": 1, \"product\": \"Vortisane\", \"version\": \"2.13.3\", "
               "\"policy\": \"single-instance-focus-existing\", \"ownerReady\": true, \"anotherInstanceObserved\": false, "
               "\"existingWindowFocused\": false, \"final\": false, \"pass\": false}");
}

TEST_F (ReportFolder, WritesTheExactBytesAndCreatesMissingFolders)
{
    const auto target = folder.getChildFile ("a b").getChildFile ("deeper").getChildFile ("r.json");
    const auto report = makeSmokeReport ({ true, true }, 2);

    ASSERT_TRUE (writeJsonReport (*report, target));
    EXPECT_EQ (bytesOf (target), toJsonLine (*report));
    EXPECT_FALSE (bytesOf (target).endsWithChar ('\n'));

    // A second report over the same path leaves exactly the second one, and no temporary file.
    const auto second = makeInstanceOwnerReport ({ true, true }, true, true);
    ASSERT_TRUE (writeJsonReport (*second, target));
    EXPECT_EQ (bytesOf (target), toJsonLine (*second));
    EXPECT_EQ (target.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*"),
               1);
    // This count includes hidden files, so a leftover temporary file with a leading dot would make
    // it 2.
    EXPECT_EQ (target.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);
}

TEST_F (ReportFolder, RefusesAPathBelowARegularFileAndWritesNothing)
{
    // A regular file stands where the report needs a folder, so neither the direct child nor the
    // deeper path can be created.
    const auto blocker = folder.getChildFile ("plain-file");
    ASSERT_TRUE (blocker.replaceWithText ("keep me"));

    EXPECT_FALSE (writeJsonReport (*makeSmokeReport ({ true, true }, 1), blocker.getChildFile ("r.json")));
    EXPECT_FALSE (writeJsonReport (*makeSmokeReport ({ true, true }, 1), blocker.getChildFile ("sub").getChildFile ("r.json")));
    EXPECT_EQ (bytesOf (blocker), "keep me");
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);
}

TEST_F (ReportFolder, AFailedReplaceLeavesThePreviousReportWhole)
{
    const auto target = folder.getChildFile ("r.json");
    const auto first = makeSmokeReport ({ true, true }, 1);
    ASSERT_TRUE (writeJsonReport (*first, target));

    // A read-only folder refuses the temporary file, so the report cannot be replaced.
    ASSERT_TRUE (folder.setReadOnly (true));

    // Some accounts, such as root, can write despite the read-only mode. If the probe file can be
    // created, the refusal cannot be provoked and the test is skipped.
    if (folder.getChildFile ("probe").create().wasOk())
    {
        folder.setReadOnly (false);
        GTEST_SKIP() << "running with privileges that ignore folder permissions";
    }

    EXPECT_FALSE (writeJsonReport (*makeSmokeReport ({ false, false }, 9), target));
    // Write access comes back before the test ends, because TearDown cannot delete the files of a
    // read-only folder.
    folder.setReadOnly (false);
    EXPECT_EQ (bytesOf (target), toJsonLine (*first));
}

// On a full disk the report cannot be written: that is a failure (the command's exit code says so),
// and the previous report stays whole. JUCE's replaceWithText published the empty file it could not
// fill and reported success.
TEST (ReportOnAFullDisk, IsAFailureAndLeavesThePreviousReportWhole)
{
    vortisane::testing::SmallDisk disk (16);

    if (! disk.isMounted())
        GTEST_SKIP() << disk.reason();

    const auto target = disk.root().getChildFile ("r.json");
    const auto first = makeSmokeReport ({ true, true }, 1);
    ASSERT_TRUE (writeJsonReport (*first, target));

    {
        // The inner scope closes the filler before the report is written, so its space is taken
        // for good.
        juce::FileOutputStream filler (disk.root().getChildFile ("filler"));
        const juce::HeapBlock<char> block (4096, true);

        // The flush after each block matters: a block may otherwise sit in the stream's buffer,
        // and neither the free space nor the status would show that the disk is full.
        while (disk.freeBytes() > 0 && filler.write (block, 4096))
            if (filler.flush(); ! filler.getStatus().wasOk())
                break;
    }

    EXPECT_FALSE (writeJsonReport (*makeSmokeReport ({ false, false }, 9), target));
    EXPECT_EQ (bytesOf (target), toJsonLine (*first));
    // The exact listing also shows that the failed attempt left no temporary file behind.
    EXPECT_EQ (disk.listing(), juce::StringArray ("filler", "r.json"));
}

TEST_F (ReportFolder, EveryControlCharacterIsWrittenAsAStrictJsonEscape)
{
    juce::String text;

    // Starts at 1 because a zero character would end the string. With 0x7F added below, the text
    // holds 32 characters.
    for (juce::juce_wchar c = 1; c < 0x20; ++c)
        text += juce::String::charToString (c);

    text += juce::String::charToString (0x7F);

    // Lives on the stack, so it is only passed by reference: a counted pointer to it would try to
    // delete it.
    juce::DynamicObject report;
    report.setProperty ("failure", text);
    const auto line = toJsonLine (report);

    EXPECT_EQ (vortisane::testing::firstStrictJsonStringFault (line), "") << line;
    EXPECT_TRUE (line.contains ("\\u0007")) << line;
    EXPECT_FALSE (line.containsAnyOf ("\r\n"));
    // Reading the line back must give the same text, so no character was dropped or replaced on
    // the way.
    EXPECT_EQ (parseGuardedJson (line)["failure"].toString(), text);

    const auto target = folder.getChildFile ("report.json");
    ASSERT_TRUE (writeJsonReport (report, target));
    EXPECT_EQ (bytesOf (target), line);
}
