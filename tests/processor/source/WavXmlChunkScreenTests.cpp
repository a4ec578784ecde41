#include "processor/source/WavXmlChunkScreen.h"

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

// A WAVE file of the given chunks (each padded to an even length), with the ranges of the iXML and
// axml contents in it.
juce::MemoryBlock waveFile (const char* riff, std::initializer_list<Chunk> chunks, std::vector<juce::Range<juce::int64>>& xml)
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

        if (juce::String (chunk.type) == "iXML" || juce::String (chunk.type) == "axml")
            xml.push_back ({ start, start + length });

        if ((length & 1) != 0)
            out.writeByte ('#');
    }

    return out.getMemoryBlock();
}
} // namespace

// Read through the screen in reads of every size, a file reads as it is but for the contents of
// its XML chunks, which read as zeros, whatever comes before or after them.
TEST (WavXmlChunkScreen, ReadsTheXmlChunksAsZerosAndEveryOtherByteAsItIs)
{
    std::vector<juce::Range<juce::int64>> expected;
    const auto file = waveFile ("RIFF",
                                { { "fmt ", "0123456789abcdef" },
                                  { "iXML", "<BWFXML><a/></BWFXML>x" }, // odd: a pad byte follows
                                  { "LIST", "INFOiXML" },               // the name inside another chunk is data
                                  { "data", "0123456789" },
                                  { "axml", "<ebu/>" },
                                  { "iXML", "" } },
                                expected);

    juce::MemoryInputStream scan (file, false);
    const auto found = WavXmlChunkScreen::findXmlChunks (scan);
    ASSERT_EQ (found, expected);

    for (int readSize : { 1, 3, 7, 64, 4096 })
    {
        SCOPED_TRACE (readSize);
        WavXmlChunkScreen screen (std::make_unique<juce::MemoryInputStream> (file, false), found);
        juce::MemoryBlock seen;

        for (char buffer[4096]; ! screen.isExhausted();)
            seen.append (buffer, (size_t) screen.read (buffer, readSize));

        ASSERT_EQ (seen.getSize(), file.getSize());

        for (size_t i = 0; i < file.getSize(); ++i)
        {
            const auto inXml = std::any_of (expected.begin(), expected.end(), [i] (auto r) { return r.contains ((juce::int64) i); });
            ASSERT_EQ (seen[i], inXml ? 0 : file[i]) << "byte " << i;
        }
    }
}

TEST (WavXmlChunkScreen, FindsNothingOutsideAWaveFileAndStopsAtItsEnd)
{
    std::vector<juce::Range<juce::int64>> xml;
    const auto aiff = waveFile ("FORM", { { "iXML", "<a/>" } }, xml);
    juce::MemoryInputStream aiffStream (aiff, false);
    EXPECT_TRUE (WavXmlChunkScreen::findXmlChunks (aiffStream).empty());

    // A chunk cut off by the end of the file is screened as far as it goes; a claim of 4 GB ends the walk.
    xml.clear();
    auto cut = waveFile ("RIFF", { { "data", "abcd" }, { "iXML", "<BWFXML>" } }, xml);
    cut.setSize (cut.getSize() - 3);
    juce::MemoryInputStream cutStream (cut, false);
    const auto found = WavXmlChunkScreen::findXmlChunks (cutStream);
    ASSERT_EQ (found.size(), 1u);
    EXPECT_EQ (found[0], juce::Range<juce::int64> (xml[0].getStart(), (juce::int64) cut.getSize()));

    xml.clear();
    auto huge = waveFile ("RIFF", { { "data", "abcd" }, { "iXML", "<a/>" } }, xml);
    const unsigned char fourGigabytes[] { 0xF0, 0xFF, 0xFF, 0xFF };
    huge.copyFrom (fourGigabytes, 16, 4); // the data chunk's length
    juce::MemoryInputStream hugeStream (huge, false);
    EXPECT_TRUE (WavXmlChunkScreen::findXmlChunks (hugeStream).empty());
}
