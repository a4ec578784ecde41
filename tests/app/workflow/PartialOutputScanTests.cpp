/*
 * Runs holdsNoPartialOutput on a temporary folder that holds one finished WAV and one entry from
 * the table, and compares the answer with the row's flag.
 */
#include "app/workflow/PartialOutputScan.h"

#include <gtest/gtest.h>

using namespace vortisane;

TEST (PartialOutputScan, FindsUnfinishedNamesAnywhereBelowTheFolderIgnoringCase)
{
    struct Case
    {
        const char* path; // a trailing slash makes a folder
        bool clean;
    };

    // A ".temp" ending counts with eight hex digits after it and a name before it: seven digits,
    // as in "x.temp0a1b2c3", or nothing before the dot is accepted.
    const Case cases[] = {
        { "a.partial/", false },    { "X.PARTIAL.wav", false },        { "b.TMP", false },
        { "deep/er/c.tmp", false }, { "deep/.hidden.partial", false }, { "tmp.wav", true },
        { "partial", true },        { "deep/notes.tmp.txt", true },    { "deep/partial-export/", true },
        // What the atomic writer leaves when a run ends before its rename.
        { "VortisaneWorkflow.wav.temp0a1b2c3d", false }, { "deep/.temp00000000", true }, { "x.temp0a1b2c3", true },
        { "deep/notes.temperature", true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.path);
        juce::TemporaryFile handle;
        const auto folder = handle.getFile();
        ASSERT_TRUE (folder.createDirectory().wasOk());
        folder.getChildFile ("VortisaneWorkflow.wav").replaceWithText ("kept");

        const juce::String path (c.path);
        const auto entry = folder.getChildFile (path.trimCharactersAtEnd ("/"));
        // The parent folders come first, so that a nested path such as "deep/er/c.tmp" can be
        // written.
        ASSERT_TRUE (path.endsWith ("/") ? entry.createDirectory().wasOk()
                                         : (entry.getParentDirectory().createDirectory().wasOk() && entry.replaceWithText ("x")));

        EXPECT_EQ (holdsNoPartialOutput (folder), c.clean);
        // The folder has content by now, so it is removed here with everything in it.
        folder.deleteRecursively();
    }
}
