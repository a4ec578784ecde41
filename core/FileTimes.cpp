#include "core/FileTimes.h"

#include <sys/stat.h>

namespace vortisane
{
juce::int64 fileModifiedMilliseconds (const juce::File& file)
{
    const auto path = file.getFullPathName();

    if (path.isEmpty())
        return 0;

    struct stat info
    {
    };

    if (::stat (path.toRawUTF8(), &info) != 0)
        return 0;

    return static_cast<juce::int64> (info.st_mtim.tv_sec) * 1000 + static_cast<juce::int64> (info.st_mtim.tv_nsec / 1000000);
}
} // namespace vortisane
