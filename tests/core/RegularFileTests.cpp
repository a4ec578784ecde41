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
