/*
 * Asks the file system with stat what a path leads to, and whether two paths lead to one file. The
 * kind check sorts the mode bits into a FileKind. The comparison first fills a FileIdentity for
 * each path, then judges the pair from those values and the spellings alone. Nothing here opens a
 * file, so a pipe or device cannot block the caller.
 */
#include "core/RegularFile.h"

#include <sys/stat.h>

namespace vortisane
{
FileKind kindOfFile (const juce::File& file)
{
    const auto path = file.getFullPathName();

    if (path.isEmpty())
        return FileKind::missing;

    struct stat info
    {
    };

    if (::stat (path.toRawUTF8(), &info) != 0)
        return FileKind::missing;

    if (S_ISREG (info.st_mode))
        return FileKind::regular;

    return S_ISDIR (info.st_mode) ? FileKind::folder : FileKind::other;
}

bool isRegularFile (const juce::File& file)
{
    return kindOfFile (file) == FileKind::regular;
}

namespace
{
bool identityOf (const juce::String& path, FileIdentity& identity)
{
    struct stat info
    {
    };

    if (path.isEmpty() || ::stat (path.toRawUTF8(), &info) != 0)
        return false;

    // Seconds and nanoseconds join in one 64-bit count, so 2 s and 5 ns become 2,000,000,005.
    const auto nanoseconds = [] (const timespec& time)
    { return static_cast<juce::int64> (time.tv_sec) * 1'000'000'000 + static_cast<juce::int64> (time.tv_nsec); };

    identity.device = static_cast<juce::uint64> (info.st_dev);
    identity.inode = static_cast<juce::uint64> (info.st_ino);
    identity.size = static_cast<juce::int64> (info.st_size);
    identity.modifiedNanoseconds = nanoseconds (info.st_mtim);
    identity.changedNanoseconds = nanoseconds (info.st_ctim);
    return true;
}
} // namespace

bool isOneFile (const juce::String& pathA, const FileIdentity& a, const juce::String& pathB, const FileIdentity& b)
{
    // Inode numbers are unique only within one device, so equal ones on different devices prove
    // nothing.
    if (a.device != b.device)
        return false;

    if (a.inode == b.inode)
        return true;

    // No tool sets a change time, so two files that differ in it are two files even where the
    // inode numbers say nothing.
    return pathA.equalsIgnoreCase (pathB) && a.size == b.size && a.modifiedNanoseconds == b.modifiedNanoseconds
           && a.changedNanoseconds == b.changedNanoseconds;
}

bool isSameExistingFile (const juce::File& a, const juce::File& b)
{
    const auto pathA = a.getFullPathName(), pathB = b.getFullPathName();
    FileIdentity identityA, identityB;

    // Both lookups must succeed before the comparison: two missing files would leave two all-zero
    // identities, which isOneFile would take for one file.
    return identityOf (pathA, identityA) && identityOf (pathB, identityB) && isOneFile (pathA, identityA, pathB, identityB);
}
} // namespace vortisane
