/*
 * Locates the contents of a WAVE file's XML chunks and blanks them while the file is read.
 * findXmlChunks walks the chunk headers and returns byte ranges; the constructor takes such ranges
 * together with a stream, and read zeroes whatever part of each block falls inside them. The
 * ranges are absolute positions, so they must come from the same file as the stream.
 */
#include "processor/source/WavXmlChunkScreen.h"

#include <cstring>

namespace
{
// Packs the first character into the lowest byte, matching the little-endian order of readInt. The
// casts through uint8 prevent sign extension.
constexpr int chunkName (const char (&name)[5]) noexcept
{
    return (int) ((juce::uint32) (juce::uint8) name[0] | ((juce::uint32) (juce::uint8) name[1] << 8)
                  | ((juce::uint32) (juce::uint8) name[2] << 16) | ((juce::uint32) (juce::uint8) name[3] << 24));
}
} // namespace

std::vector<juce::Range<juce::int64>> WavXmlChunkScreen::findXmlChunks (juce::InputStream& file)
{
    std::vector<juce::Range<juce::int64>> found;
    const auto total = file.getTotalLength();

    if (total < 12 || ! file.setPosition (0))
        return found;

    const auto riff = file.readInt();
    file.readInt();
    const auto rf64 = riff == chunkName ("RF64");

    if ((riff != chunkName ("RIFF") && ! rf64) || file.readInt() != chunkName ("WAVE"))
        return found;

    // RF64 keeps the data chunk's length in the "ds64" chunk that comes first, where the reader takes it.
    juce::int64 dataLength = 0;

    // The reader stops at the end the RIFF header gives; walking on to the file's end visits every
    // chunk it could reach whatever that end says.
    for (juce::int64 position = 12; position + 8 <= total;)
    {
        if (! file.setPosition (position))
            break;

        const auto type = file.readInt();
        // Read as unsigned, so a length of 2 GiB or more does not turn negative and send the walk
        // backwards.
        const auto length = (juce::int64) (juce::uint32) file.readInt();
        const auto start = position + 8;
        // Chunks are padded to an even size: a length of 5 at position 12 has its contents at 20
        // and the next header at 26.
        auto next = start + length + (length & 1);

        if (rf64 && position == 12 && type == chunkName ("ds64") && length >= 28)
        {
            file.readInt64(); // the RIFF chunk's length
            dataLength = file.readInt64();
        }
        else if (rf64 && type == chunkName ("data") && dataLength > 0)
        {
            // A length reaching the file's size or more ends the walk at once, which also keeps
            // the addition from overflowing.
            next = dataLength >= total ? total : start + dataLength + (dataLength & 1);
        }
        else if (type == chunkName ("iXML") || type == chunkName ("axml"))
        {
            found.push_back ({ start, juce::jmin (start + length, total) });
        }

        position = next;
    }

    return found;
}

WavXmlChunkScreen::WavXmlChunkScreen (std::unique_ptr<juce::InputStream> source, std::vector<juce::Range<juce::int64>> screened)
    : input (std::move (source)), ranges (std::move (screened))
{
}

int WavXmlChunkScreen::read (void* destBuffer, int maxBytesToRead)
{
    // Taken before the read, which moves the position.
    const auto from = input->getPosition();
    const auto got = input->read (destBuffer, maxBytesToRead);

    if (got <= 0)
        return got;

    const juce::Range<juce::int64> readRange (from, from + got);

    for (const auto& range : ranges)
    {
        const auto overlap = readRange.getIntersectionWith (range);

        // Overlaps are file positions, so from is subtracted: for 50 bytes read at 100 and a range
        // of 120 to 130, buffer bytes 20 to 29 are zeroed.
        if (! overlap.isEmpty())
            std::memset (static_cast<char*> (destBuffer) + (overlap.getStart() - from), 0, (size_t) overlap.getLength());
    }

    return got;
}
