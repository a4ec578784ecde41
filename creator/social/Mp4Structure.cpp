/*
 * Walks the top-level boxes from offset 0, reading just the headers and jumping ahead by the
 * sizes, so media data is never loaded. A malformed header or short read ends the walk with false,
 * and an empty file fails because neither required box was seen.
 */
#include "creator/social/Mp4Structure.h"

namespace vortisane
{
namespace
{
constexpr juce::int64 compactHeaderBytes = 8;
constexpr juce::int64 largeHeaderBytes = 16;

bool readBigEndian (juce::InputStream& in, int bytes, juce::uint64& value)
{
    value = 0;

    for (int i = 0; i < bytes; ++i)
    {
        juce::uint8 byte = 0;

        if (in.read (&byte, 1) != 1)
            return false;

        value = (value << 8) | byte;
    }

    return true;
}
} // namespace

bool isCompleteMp4 (const juce::File& file)
{
    juce::FileInputStream in (file);

    if (! in.openedOk())
        return false;

    const auto length = in.getTotalLength();
    juce::int64 position = 0;
    bool first = true, sawMovie = false, sawMediaData = false;

    while (position < length)
    {
        // One to seven bytes left after the last box cannot hold a header, so they fail the file.
        if (length - position < compactHeaderBytes || ! in.setPosition (position))
            return false;

        juce::uint64 size = 0;
        char type[5] {};

        if (! readBigEndian (in, 4, size) || in.read (type, 4) != 4)
            return false;

        juce::int64 header = compactHeaderBytes;

        if (size == 1)
        {
            // A 64-bit size follows the type.
            if (length - position < largeHeaderBytes || ! readBigEndian (in, 8, size))
                return false;

            header = largeHeaderBytes;
        }
        else if (size == 0)
        {
            // The box runs to the end of the file.
            size = static_cast<juce::uint64> (length - position);
        }

        // The lower bound keeps the loop moving: a 64-bit size of 0 would otherwise visit the same
        // box for ever. Comparing unsigned makes a size with its top bit set fail here instead of
        // turning negative in the cast below.
        if (size < static_cast<juce::uint64> (header) || size > static_cast<juce::uint64> (length - position))
            return false;

        const juce::String name (type, 4);

        if (first && name != "ftyp")
            return false;

        first = false;
        sawMovie = sawMovie || name == "moov";
        sawMediaData = sawMediaData || name == "mdat";
        position += static_cast<juce::int64> (size);
    }

    return sawMovie && sawMediaData;
}
} // namespace vortisane
