#include "core/NoReplaceMove.h"
#include "tests/creator/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>

#include <sys/stat.h>

using vortisane::NoReplaceMoveCalls;
using vortisane::testing::ScratchFolder;

namespace
{
int refuseAsUnsupported (const char*, const char*)
{
    errno = EINVAL;
    return -1;
}

int refuseLinks (const char*, const char*)
{
    errno = EPERM;
    return -1;
}

// What an SFTP server without OpenSSH's POSIX rename extension answers through sshfs: a rename onto
// any existing name is refused, a rename onto a free one is made.
int renameOntoFreeNamesOnly (const char* from, const char* to)
{
    struct stat info;

    if (::lstat (to, &info) == 0)
    {
        errno = EPERM;
        return -1;
    }

    return ::rename (from, to);
}

// FAT and exFAT through FUSE: no flag to rename, no hard links, a rename replaces.
NoReplaceMoveCalls fatThroughFuse()
{
    return { refuseAsUnsupported, refuseLinks };
}

// An SFTP share without OpenSSH's extensions: no flag, no hard links, and no rename onto a name.
NoReplaceMoveCalls sftpWithoutExtensions()
{
    return { refuseAsUnsupported, refuseLinks, renameOntoFreeNamesOnly };
}
} // namespace

// A preset moved to the Trash or a damaged settings file set aside on a share that refuses to rename
// onto an existing name failed before ("Could not move the preset to the recoverable Trash folder."):
// the rename over the move's own claim on the name was refused. It moves now, never over another file.
TEST (NoReplaceMove, MovesOnFileSystemsWithoutNoReplaceRenameOrHardLinks)
{
    struct Case
    {
        const char* what;
        NoReplaceMoveCalls calls;
        bool nameTaken;
        bool moved;
    };

    const Case cases[] {
        { "FAT through FUSE, free name", fatThroughFuse(), false, true },
        { "FAT through FUSE, name taken", fatThroughFuse(), true, false },
        { "SFTP without extensions, free name", sftpWithoutExtensions(), false, true },
        { "SFTP without extensions, name taken", sftpWithoutExtensions(), true, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ScratchFolder scratch;
        const auto from = scratch.child ("Bass.vortisane");
        const auto to = scratch.child ("Trash/Bass.vortisane");
        ASSERT_TRUE (from.replaceWithText ("ours"));
        ASSERT_TRUE (to.getParentDirectory().createDirectory().wasOk());

        if (c.nameTaken)
        {
            ASSERT_TRUE (to.replaceWithText ("theirs"));
        }

        EXPECT_EQ (vortisane::moveWithoutReplacing (from, to, c.calls), c.moved);
        EXPECT_EQ (to.loadFileAsString(), c.nameTaken ? "theirs" : "ours");
        EXPECT_EQ (from.existsAsFile(), ! c.moved);
        EXPECT_EQ (scratch.listing(), c.moved ? "Trash/, Trash/Bass.vortisane" : "Bass.vortisane, Trash/, Trash/Bass.vortisane");
    }
}

// A rename that fails for another reason than a taken name (the source vanished) leaves no claim.
TEST (NoReplaceMove, AFailedRenameLeavesNoClaimBehind)
{
    for (const auto& calls : { fatThroughFuse(), sftpWithoutExtensions() })
    {
        ScratchFolder scratch;
        const auto from = scratch.child ("Lead.vortisane");
        const auto to = scratch.child ("Moved.vortisane");
        ASSERT_TRUE (from.replaceWithText ("ours"));

        auto vanishing = calls;
        vanishing.plainRename = [] (const char*, const char*)
        {
            errno = ENOENT;
            return -1;
        };

        EXPECT_FALSE (vortisane::moveWithoutReplacing (from, to, vanishing));
        EXPECT_EQ (scratch.listing(), "Lead.vortisane");
    }
}
