#include "core/NoReplaceMove.h"

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

namespace vortisane
{
namespace
{
// The call is missing or refused on this file system, not failed on these files.
bool isUnsupported (int error)
{
    return error == EINVAL || error == ENOSYS || error == ENOTSUP || error == EOPNOTSUPP || error == EPERM;
}
} // namespace

NoReplaceMoveCalls NoReplaceMoveCalls::real()
{
    return { [] (const char* from, const char* to)
             {
#if defined(__linux__)
                 return ::renameat2 (AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
#else
                 juce::ignoreUnused (from, to);
                 errno = ENOSYS;
                 return -1;
#endif
             },
             [] (const char* from, const char* to) { return ::link (from, to); } };
}

bool moveWithoutReplacing (const juce::File& from, const juce::File& to, const NoReplaceMoveCalls& calls)
{
    const auto source = from.getFullPathName();
    const auto target = to.getFullPathName();

    if (source.isEmpty() || target.isEmpty() || ! from.exists())
        return false;

    if (calls.renameNoReplace (source.toRawUTF8(), target.toRawUTF8()) == 0)
        return true;

    if (! isUnsupported (errno))
        return false;

    if (calls.hardLink (source.toRawUTF8(), target.toRawUTF8()) == 0)
    {
        if (::unlink (source.toRawUTF8()) != 0)
        {
            ::unlink (target.toRawUTF8());
            return false;
        }

        return true;
    }

    if (! isUnsupported (errno))
        return false;

    // Neither (FAT or exFAT through FUSE): the exclusive create fails on any existing name, in any
    // letter case where the file system ignores case, and the rename replaces only our own claim.
    const int claim = ::open (target.toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);

    if (claim < 0)
        return false;

    ::close (claim);

    if (calls.plainRename (source.toRawUTF8(), target.toRawUTF8()) == 0)
        return true;

    // Some network shares (an SFTP server without OpenSSH's extensions) refuse to rename onto any
    // existing name, the claim included. On such a share a rename onto a free name is itself one that
    // never replaces: should another file take the name once the claim is gone, the rename fails.
    const bool refusesReplacing = errno == EPERM || errno == EEXIST;
    ::unlink (target.toRawUTF8());

    return refusesReplacing && calls.plainRename (source.toRawUTF8(), target.toRawUTF8()) == 0;
}
} // namespace vortisane
