#include "processor/source/MetadataChunkScreen.h"

#include <cstring>

namespace
{
// A chunk's four-letter name as the readers compare it: the first four bytes as a little-endian int.
int chunkName (const char* name) noexcept
{
    return (int) juce::ByteOrder::littleEndianInt (name);
}

bool isOneOf (int type, std::initializer_list<const char*> names) noexcept
{
    for (const auto* name : names)
        if (type == chunkName (name))
            return true;

    return false;
}

// Notes where a metadata chunk's contents lie; false once more than the screen takes are found, and
// the walk ends there.
bool keep (std::vector<juce::Range<juce::int64>>& found, juce::Range<juce::int64> contents)
{
    found.push_back (contents);
    return found.size() <= MetadataChunkScreen::maximumMetadataChunks;
}

// Every chunk JUCE's WAV reader takes metadata from; "data", "fmt " and "ds64" are not among them.
bool isWaveMetadataChunk (int type) noexcept
{
    return isOneOf (type, { "bext", "smpl", "inst", "cue ", "LIST", "acid", "Trkn", "iXML", "axml" });
}

// Every chunk JUCE's AIFF reader takes metadata from; "COMM", "SSND" and "FVER" are not among them.
bool isAiffMetadataChunk (int type) noexcept
{
    return isOneOf (type, { "MARK", "COMT", "INST", "basc", "cate" });
}

void findWaveMetadataChunks (juce::InputStream& file, juce::int64 total, bool rf64, std::vector<juce::Range<juce::int64>>& found)
{
    // RF64 keeps the data chunk's length in the "ds64" chunk that comes first, where the reader takes it.
    juce::int64 dataLength = 0;

    // The reader stops at the end the RIFF header gives; walking on to the file's end visits every
    // chunk it could reach whatever that end says.
    for (juce::int64 position = 12; position + 8 <= total;)
    {
        if (! file.setPosition (position))
            break;

        const auto type = file.readInt();
        const auto length = (juce::int64) (juce::uint32) file.readInt();
        const auto start = position + 8;
        auto next = start + length + (length & 1);

        if (rf64 && position == 12 && type == chunkName ("ds64") && length >= 28)
        {
            file.readInt64(); // the RIFF chunk's length
            dataLength = file.readInt64();
        }
        else if (rf64 && type == chunkName ("data") && dataLength > 0)
        {
            next = dataLength >= total ? total : start + dataLength + (dataLength & 1);
        }
        else if (isWaveMetadataChunk (type) && ! keep (found, { start, juce::jmin (start + length, total) }))
        {
            break;
        }

        position = next;
    }
}

void findAiffMetadataChunks (juce::InputStream& file, juce::int64 total, std::vector<juce::Range<juce::int64>>& found)
{
    // The reader goes on from each chunk's end, moved to an even position, and stops at the end the
    // FORM header gives; walking on to the file's end visits every chunk it could reach.
    for (juce::int64 position = 12; position + 8 <= total;)
    {
        if (! file.setPosition (position))
            break;

        const auto type = file.readInt();
        const auto length = (juce::int64) (juce::uint32) file.readIntBigEndian();
        const auto start = position + 8;
        const auto end = start + length;

        if (isAiffMetadataChunk (type) && ! keep (found, { start, juce::jmin (end, total) }))
            break;

        position = end + (end & 1);
    }
}
} // namespace

std::vector<juce::Range<juce::int64>> MetadataChunkScreen::findMetadataChunks (juce::InputStream& file)
{
    std::vector<juce::Range<juce::int64>> found;
    const auto total = file.getTotalLength();

    if (total < 12 || ! file.setPosition (0))
        return found;

    const auto container = file.readInt();
    file.readInt();
    const auto form = file.readInt();

    if ((container == chunkName ("RIFF") || container == chunkName ("RF64")) && form == chunkName ("WAVE"))
        findWaveMetadataChunks (file, total, container == chunkName ("RF64"), found);
    else if (container == chunkName ("FORM") && (form == chunkName ("AIFF") || form == chunkName ("AIFC")))
        findAiffMetadataChunks (file, total, found);

    return found;
}

MetadataChunkScreen::MetadataChunkScreen (std::unique_ptr<juce::InputStream> source, std::vector<juce::Range<juce::int64>> screened)
    : input (std::move (source)), ranges (std::move (screened))
{
}

int MetadataChunkScreen::read (void* destBuffer, int maxBytesToRead)
{
    const auto from = input->getPosition();
    const auto got = input->read (destBuffer, maxBytesToRead);

    if (got <= 0)
        return got;

    const juce::Range<juce::int64> readRange (from, from + got);

    for (const auto& range : ranges)
    {
        const auto overlap = readRange.getIntersectionWith (range);

        if (! overlap.isEmpty())
            std::memset (static_cast<char*> (destBuffer) + (overlap.getStart() - from), 0, (size_t) overlap.getLength());
    }

    return got;
}
