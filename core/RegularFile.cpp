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

bool isSameExistingFile (const juce::File& a, const juce::File& b)
{
    const auto pathA = a.getFullPathName(), pathB = b.getFullPathName();

    if (pathA.isEmpty() || pathB.isEmpty())
        return false;

    struct stat infoA
    {
    };
    struct stat infoB
    {
    };

    return ::stat (pathA.toRawUTF8(), &infoA) == 0 && ::stat (pathB.toRawUTF8(), &infoB) == 0 && infoA.st_dev == infoB.st_dev
           && infoA.st_ino == infoB.st_ino;
}
} // namespace vortisane
