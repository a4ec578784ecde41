#include "core/RegularFile.h"
#include "tests/creator/ScratchFolder.h"
#include "tests/support/HostileFiles.h"

#include <gtest/gtest.h>

using namespace vortisane;
using namespace vortisane::testing;

// What a path names once its links are followed; only the regular ones may be read.
TEST (RegularFile, KindsAfterFollowingLinks)
{
    ScratchFolder scratch;
    const auto plain = scratch.child ("plain.vortisane");
    ASSERT_TRUE (plain.replaceWithText ("x"));
    const auto folder = scratch.child ("folder.vortisane");
    ASSERT_TRUE (folder.createDirectory());

    struct Row
    {
        const char* what;
        juce::File file;
        FileKind kind;
    };

    const Row rows[] {
        { "regular file", plain, FileKind::regular },
        { "link to a regular file", makeLink (scratch.child ("link.vortisane"), plain.getFullPathName().toRawUTF8()), FileKind::regular },
        { "folder", folder, FileKind::folder },
        { "missing", scratch.child ("missing.vortisane"), FileKind::missing },
        { "empty path", juce::File(), FileKind::missing },
        { "dangling link", makeLink (scratch.child ("dangling.vortisane"), "/nonexistent/target"), FileKind::missing },
        { "named pipe", makeNamedPipe (scratch.child ("pipe.vortisane")), FileKind::other },
        { "link to /dev/zero", makeLink (scratch.child ("zero.vortisane"), "/dev/zero"), FileKind::other },
        { "link to /dev/urandom", makeLink (scratch.child ("random.vortisane"), "/dev/urandom"), FileKind::other },
        { "/dev/null", juce::File ("/dev/null"), FileKind::other },
    };

    for (const auto& row : rows)
    {
        if (juce::String (row.what) != "empty path")
        {
            ASSERT_NE (row.file, juce::File()) << row.what << ": the fixture could not be made";
        }

        EXPECT_EQ (kindOfFile (row.file), row.kind) << row.what;
        EXPECT_EQ (isRegularFile (row.file), row.kind == FileKind::regular) << row.what;
    }
}

// A case-insensitive file system mounted through FUSE (exFAT on a stick) gives each spelling of one
// file an inode number of its own. An export typed as "loop.wav" beside the loaded "Loop.wav" on such
// a stick must still be recognised as the source, or the recording is replaced by a loop cut from it.
TEST (RegularFile, OneFileThroughTwoSpellingsOnACaseInsensitiveMount)
{
    const FileIdentity stickFile { 7, 29, 1'152'044, 1'797'000'000'000'000'000, 1'797'000'000'500'000'000 };
    auto otherNumber = stickFile;
    otherNumber.inode = 30;

    auto otherDevice = otherNumber, otherSize = otherNumber, otherModified = otherNumber, otherChanged = otherNumber;
    otherDevice.device = 8;
    otherSize.size += 1;
    otherModified.modifiedNanoseconds += 1;
    otherChanged.changedNanoseconds += 1;

    struct Row
    {
        const char* what;
        juce::String pathA;
        FileIdentity a;
        juce::String pathB;
        FileIdentity b;
        bool one;
    };

    const Row rows[] {
        { "one inode under two names (a hard link)", "/stick/take.wav", stickFile, "/stick/second.wav", stickFile, true },
        { "the name in another letter case", "/stick/src/Loop.wav", stickFile, "/stick/src/loop.wav", otherNumber, true },
        { "the folders in another letter case too", "/stick/Src/Loop.WAV", stickFile, "/stick/src/loop.wav", otherNumber, true },
        { "another name, another inode", "/stick/src/Loop.wav", stickFile, "/stick/src/Loop2.wav", otherNumber, false },
        { "another device", "/stick/src/Loop.wav", stickFile, "/stick/src/loop.wav", otherDevice, false },
        { "another size", "/stick/src/Loop.wav", stickFile, "/stick/src/loop.wav", otherSize, false },
        { "another modification time", "/stick/src/Loop.wav", stickFile, "/stick/src/loop.wav", otherModified, false },
        { "another change time", "/stick/src/Loop.wav", stickFile, "/stick/src/loop.wav", otherChanged, false },
    };

    for (const auto& row : rows)
    {
        EXPECT_EQ (isOneFile (row.pathA, row.a, row.pathB, row.b), row.one) << row.what;
        EXPECT_EQ (isOneFile (row.pathB, row.b, row.pathA, row.a), row.one) << row.what << " (the other way round)";
    }
}

// On a case-sensitive file system two names that differ in letter case are two files; a link or a
// second hard link leads to the same one.
TEST (RegularFile, SameExistingFileOnTheRealFileSystem)
{
    ScratchFolder scratch;
    const auto take = scratch.child ("Take.wav");
    ASSERT_TRUE (take.replaceWithText ("the recording"));
    const auto other = scratch.child ("take.wav");
    ASSERT_TRUE (other.replaceWithText ("another recording of another length"));
    const auto link = makeLink (scratch.child ("link.wav"), take.getFullPathName().toRawUTF8());
    ASSERT_NE (link, juce::File());

    EXPECT_TRUE (isSameExistingFile (take, take));
    EXPECT_TRUE (isSameExistingFile (take, link));
    EXPECT_FALSE (isSameExistingFile (take, other));
    EXPECT_FALSE (isSameExistingFile (take, scratch.child ("missing.wav")));
    EXPECT_FALSE (isSameExistingFile (take, juce::File()));
}
