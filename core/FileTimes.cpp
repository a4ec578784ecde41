/*
 * Reads a file's write and change times through stat; a failed call or an empty path becomes 0.
 */
#include "core/FileTimes.h"

#include <sys/stat.h>

namespace vortisane
{
namespace
{
bool statOf (const juce::File& file, struct stat& info)
{
    const auto path = file.getFullPathName();
    return path.isNotEmpty() && ::stat (path.toRawUTF8(), &info) == 0;
}
} // namespace

juce::int64 millisecondsSince1970 (const timespec& time)
{
    // The part below a millisecond is cut off: 5 s and 1,999,999 ns give 5001. Widening first
    // keeps the multiplication in 64 bits.
    return static_cast<juce::int64> (time.tv_sec) * 1000 + static_cast<juce::int64> (time.tv_nsec / 1000000);
}

juce::int64 fileModifiedMilliseconds (const juce::File& file)
{
    struct stat info
    {
    };

    return statOf (file, info) ? millisecondsSince1970 (info.st_mtim) : 0;
}

juce::int64 fileChangedMilliseconds (const juce::File& file)
{
    struct stat info
    {
    };

    return statOf (file, info) ? millisecondsSince1970 (info.st_ctim) : 0;
}
} // namespace vortisane
