#include "processor/source/MetadataChunkScreen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace
{
struct Chunk
{
    const char* type;
    juce::String contents;
};

bool isMetadata (const char* type)
{
    return juce::StringArray { "bext", "smpl", "inst", "cue ", "LIST", "acid", "Trkn", "iXML", "axml" }.contains (type);
}

// A WAVE file of the given chunks (each padded to an even length), with the ranges of the metadata
// chunks' contents in it.
juce::MemoryBlock waveFile (const char* riff, std::initializer_list<Chunk> chunks, std::vector<juce::Range<juce::int64>>& metadata)
{
    juce::MemoryOutputStream out;
    out.write (riff, 4);
    out.writeInt (0); // the reader's end, which the walk does not rely on
    out.write ("WAVE", 4);

    for (const auto& chunk : chunks)
    {
        const auto length = (int) chunk.contents.getNumBytesAsUTF8();
        out.write (chunk.type, 4);
        out.writeInt (length);
        const auto start = (juce::int64) out.getPosition();
        out.write (chunk.contents.toRawUTF8(), (size_t) length);

        if (isMetadata (chunk.type))
            metadata.push_back ({ start, start + length });

        if ((length & 1) != 0)
            out.writeByte ('#');
    }

    return out.getMemoryBlock();
}
} // namespace

// Read through the screen in reads of every size, a file reads as it is but for the contents of
// its metadata chunks, which read as zeros, whatever comes before or after them.
TEST (MetadataChunkScreen, ReadsTheMetadataChunksAsZerosAndEveryOtherByteAsItIs)
{
    std::vector<juce::Range<juce::int64>> expected;
    const auto file = waveFile ("RIFF",
                                { { "fmt ", "0123456789abcdef" },
                                  { "iXML", "<BWFXML><a/></BWFXML>x" }, // odd: a pad byte follows
                                  { "junk", "cue iXML" },               // names inside another chunk are data
                                  { "LIST", "adtllabl" },
                                  { "data", "0123456789" },
                                  { "cue ", "abcdefgh" },
                                  { "smpl", "0123" },
                                  { "axml", "<ebu/>" },
                                  { "bext", "b" },
                                  { "iXML", "" } },
                                expected);

    juce::MemoryInputStream scan (file, false);
    const auto found = MetadataChunkScreen::findMetadataChunks (scan);
    ASSERT_EQ (found, expected);

    for (int readSize : { 1, 3, 7, 64, 4096 })
    {
        SCOPED_TRACE (readSize);
        MetadataChunkScreen screen (std::make_unique<juce::MemoryInputStream> (file, false), found);
        juce::MemoryBlock seen;

        for (char buffer[4096]; ! screen.isExhausted();)
            seen.append (buffer, (size_t) screen.read (buffer, readSize));

        ASSERT_EQ (seen.getSize(), file.getSize());

        for (size_t i = 0; i < file.getSize(); ++i)
        {
            const auto inMetadata = std::any_of (expected.begin(), expected.end(), [i] (auto r) { return r.contains ((juce::int64) i); });
            ASSERT_EQ (seen[i], inMetadata ? 0 : file[i]) << "byte " << i;
        }
    }
}

TEST (MetadataChunkScreen, FindsNothingOutsideAWaveFileAndStopsAtItsEnd)
{
    std::vector<juce::Range<juce::int64>> metadata;
    const auto aiff = waveFile ("FORM", { { "iXML", "<a/>" } }, metadata);
    juce::MemoryInputStream aiffStream (aiff, false);
    EXPECT_TRUE (MetadataChunkScreen::findMetadataChunks (aiffStream).empty());

    // A chunk cut off by the end of the file is screened as far as it goes; a claim of 4 GB ends the walk.
    metadata.clear();
    auto cut = waveFile ("RIFF", { { "data", "abcd" }, { "iXML", "<BWFXML>" } }, metadata);
    cut.setSize (cut.getSize() - 3);
    juce::MemoryInputStream cutStream (cut, false);
    const auto found = MetadataChunkScreen::findMetadataChunks (cutStream);
    ASSERT_EQ (found.size(), 1u);
    EXPECT_EQ (found[0], juce::Range<juce::int64> (metadata[0].getStart(), (juce::int64) cut.getSize()));

    metadata.clear();
    auto huge = waveFile ("RIFF", { { "data", "abcd" }, { "iXML", "<a/>" } }, metadata);
    const unsigned char fourGigabytes[] { 0xF0, 0xFF, 0xFF, 0xFF };
    huge.copyFrom (fourGigabytes, 16, 4); // the data chunk's length
    juce::MemoryInputStream hugeStream (huge, false);
    EXPECT_TRUE (MetadataChunkScreen::findMetadataChunks (hugeStream).empty());
}

// AIFF chunks give big-endian lengths and the reader goes on from each chunk's end moved to an even
// position; the marker, comment, instrument and category chunks are found, the rest are not.
TEST (MetadataChunkScreen, FindsTheMetadataChunksOfAnAiffFile)
{
    juce::MemoryOutputStream out;
    std::vector<juce::Range<juce::int64>> expected;

    out.write ("FORM", 4);
    out.writeIntBigEndian (0); // the reader's end, which the walk does not rely on
    out.write ("AIFF", 4);

    for (const auto& chunk : { Chunk { "COMM", "0123456789abcdefgh" }, Chunk { "MARK", "markers" }, Chunk { "SSND", "MARK0000" },
                               Chunk { "COMT", "comments" }, Chunk { "APPL", "INST" }, Chunk { "INST", "i" }, Chunk { "cate", "tags" } })
    {
        const auto length = (int) chunk.contents.getNumBytesAsUTF8();
        out.write (chunk.type, 4);
        out.writeIntBigEndian (length);
        const auto start = (juce::int64) out.getPosition();
        out.write (chunk.contents.toRawUTF8(), (size_t) length);

        if (juce::StringArray { "MARK", "COMT", "INST", "cate" }.contains (chunk.type))
            expected.push_back ({ start, start + length });

        if ((out.getPosition() & 1) != 0)
            out.writeByte (0);
    }

    const auto file = out.getMemoryBlock();
    juce::MemoryInputStream scan (file, false);
    EXPECT_EQ (MetadataChunkScreen::findMetadataChunks (scan), expected);

    // An AIFC file is walked the same way; a FORM of another kind is not.
    auto aifc = file;
    aifc.copyFrom ("AIFC", 8, 4);
    juce::MemoryInputStream aifcScan (aifc, false);
    EXPECT_EQ (MetadataChunkScreen::findMetadataChunks (aifcScan), expected);

    auto other = file;
    other.copyFrom ("8SVX", 8, 4);
    juce::MemoryInputStream otherScan (other, false);
    EXPECT_TRUE (MetadataChunkScreen::findMetadataChunks (otherScan).empty());
}
