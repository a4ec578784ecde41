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
} // namespace vortisane
