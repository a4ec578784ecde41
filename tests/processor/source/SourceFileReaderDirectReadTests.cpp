#include "tests/support/AudioFileFixtures.h"

#include "processor/source/SourceFileReader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

using namespace vortisane::testing;

namespace
{
enum class Container
{
    wav,
    aiff,      // big-endian, no compression type
    aifcNone,  // "NONE"
    aifcSowt,  // little-endian
    aifcFloat, // "fl32"
};

// Bytes of every value, so that the extremes, the sign bits and (for floats) NaN and infinity patterns
// all turn up.
juce::MemoryBlock randomBytes (size_t count, unsigned seed)
{
    juce::MemoryBlock bytes (count);
    std::mt19937 generator (seed);
    auto* data = static_cast<uint8_t*> (bytes.getData());

    for (size_t i = 0; i < count; ++i)
        data[i] = (uint8_t) (generator() & 0xff);

    return bytes;
}

// The 80-bit extended sample rate AIFF stores (integral rates up to 65535).
void writeExtendedRate (juce::MemoryOutputStream& out, int rate)
{
    int exponent = 0;

    while ((rate >> (exponent + 1)) != 0)
        ++exponent;

    out.writeShortBigEndian ((short) (16383 + exponent));
    out.writeIntBigEndian ((int) ((uint32_t) rate << (31 - exponent)));
    out.writeIntBigEndian (0);
}

// A file of the container whose header claims claimedFrames frames and is followed by data.
juce::File writeRawFile (const juce::String& name, Container container, int channels, int bits, int64_t claimedFrames,
                         const juce::MemoryBlock& data)
{
    const auto blockAlign = channels * bits / 8;
    const auto claimedBytes = (int) (claimedFrames * blockAlign);
    juce::MemoryOutputStream out;

    if (container == Container::wav)
    {
        out.write ("RIFF", 4);
        out.writeInt (36 + claimedBytes);
        out.write ("WAVEfmt ", 8);
        out.writeInt (16);
        out.writeShort (bits == 32 && name.contains ("float") ? 3 : 1);
        out.writeShort ((short) channels);
        out.writeInt (48000);
        out.writeInt (48000 * blockAlign);
        out.writeShort ((short) blockAlign);
        out.writeShort ((short) bits);
        out.write ("data", 4);
        out.writeInt (claimedBytes);
    }
    else
    {
        const auto aifc = container != Container::aiff;
        const auto commBytes = aifc ? 24 : 18;
        out.write ("FORM", 4);
        out.writeIntBigEndian (4 + (aifc ? 12 : 0) + 8 + commBytes + 16 + claimedBytes);
        out.write (aifc ? "AIFC" : "AIFF", 4);

        if (aifc)
        {
            out.write ("FVER", 4);
            out.writeIntBigEndian (4);
            out.writeIntBigEndian ((int) 0xa2805140);
        }

        out.write ("COMM", 4);
        out.writeIntBigEndian (commBytes);
        out.writeShortBigEndian ((short) channels);
        out.writeIntBigEndian ((int) claimedFrames);
        out.writeShortBigEndian ((short) bits);
        writeExtendedRate (out, 48000);

        if (aifc)
        {
            out.write (container == Container::aifcSowt ? "sowt" : (container == Container::aifcFloat ? "fl32" : "NONE"), 4);
            out.writeShort (0); // an empty compression name, padded
        }

        out.write ("SSND", 4);
        out.writeIntBigEndian (8 + claimedBytes);
        out.writeIntBigEndian (0);
        out.writeIntBigEndian (0);
    }

    out.write (data.getData(), data.getSize());
    auto file = fixtureFolder().getChildFile (name);
    EXPECT_TRUE (file.replaceWithData (out.getData(), out.getDataSize()));
    return file;
}

struct Decoding
{
    bool direct = false;
    SourceFileReader::DecodeResult result = SourceFileReader::DecodeResult::failed;
    juce::AudioBuffer<float> samples;
};

Decoding decodeFile (const juce::File& file, bool readerOnly)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    SourceFileReader reader;
    Decoding out;

    if (reader.open (formats, file) != SourceFileReader::OpenResult::opened || reader.getFramesPresent() <= 0)
        return out;

    if (readerOnly)
        reader.useReaderOnly();

    out.samples.setSize ((int) juce::jmin (2u, reader.getReader()->numChannels), (int) reader.getFramesPresent());
    out.result = reader.decode (out.samples);

    // Read after the decode: a direct read that disagreed with the reader falls back to it.
    out.direct = reader.readsDataDirectly();
    return out;
}

void expectSameSamples (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    ASSERT_EQ (a.getNumChannels(), b.getNumChannels());
    ASSERT_EQ (a.getNumSamples(), b.getNumSamples());

    for (int c = 0; c < a.getNumChannels(); ++c)
    {
        SCOPED_TRACE (c);
        const auto* x = a.getReadPointer (c);
        const auto* y = b.getReadPointer (c);
        int differing = 0, first = -1;

        for (int i = 0; i < a.getNumSamples(); ++i)
        {
            if (std::memcmp (x + i, y + i, sizeof (float)) != 0)
            {
                first = first < 0 ? i : first;
                ++differing;
            }
        }

        EXPECT_EQ (differing, 0) << "first differing frame " << first;
    }
}
} // namespace

// Reading the data chunk directly must give exactly what JUCE's reader gives: every sample size and
// byte order, one to six channels, more frames than one pass and one read, and files cut short
// (mid-frame too).
TEST (SourceFileReaderDirectRead, GivesTheReadersSamplesBitForBit)
{
    struct Row
    {
        const char* name;
        Container container;
        int channels;
        int bits;
        int64_t frames;     // present in the file
        int64_t claimed;    // in the header
        int extraBytes = 0; // part of one more frame
    };

    const Row rows[] {
        { "u8-mono.wav", Container::wav, 1, 8, 70'001, 70'001 },
        { "s16-stereo.wav", Container::wav, 2, 16, 140'000, 140'000 },
        { "s24-stereo.wav", Container::wav, 2, 24, 140'003, 140'003 },
        { "s24-mono.wav", Container::wav, 1, 24, 90'000, 90'000 },
        { "s32-stereo.wav", Container::wav, 2, 32, 70'000, 70'000 },
        { "float-stereo.wav", Container::wav, 2, 32, 70'000, 70'000 },
        { "float-mono.wav", Container::wav, 1, 32, 50'000, 50'000 },
        { "s24-six.wav", Container::wav, 6, 24, 70'000, 70'000 },
        { "s16-three.wav", Container::wav, 3, 16, 70'000, 70'000 },
        { "s24-cut.wav", Container::wav, 2, 24, 100'000, 300'000, 4 },
        { "float-cut.wav", Container::wav, 2, 32, 66'000, 200'000, 7 },
        { "s8-stereo.aiff", Container::aiff, 2, 8, 70'000, 70'000 },
        { "s16-mono.aiff", Container::aiff, 1, 16, 70'000, 70'000 },
        { "s24-stereo.aiff", Container::aiff, 2, 24, 140'001, 140'001 },
        { "s32-four.aiff", Container::aiff, 4, 32, 70'000, 70'000 },
        { "s24-cut.aiff", Container::aiff, 2, 24, 80'000, 400'000, 5 },
        { "s24-none.aifc", Container::aifcNone, 2, 24, 70'000, 70'000 },
        { "s16-sowt.aifc", Container::aifcSowt, 2, 16, 70'000, 70'000 },
        { "s24-sowt.aifc", Container::aifcSowt, 2, 24, 70'000, 70'000 },
        { "float-stereo.aifc", Container::aifcFloat, 2, 32, 70'000, 70'000 },
    };

    unsigned seed = 1;

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        const auto bytes = (size_t) (row.frames * row.channels * row.bits / 8 + row.extraBytes);
        const auto file = writeRawFile (row.name, row.container, row.channels, row.bits, row.claimed, randomBytes (bytes, seed++));

        const auto direct = decodeFile (file, false);
        const auto viaReader = decodeFile (file, true);

        EXPECT_TRUE (direct.direct);
        EXPECT_FALSE (viaReader.direct);
        ASSERT_EQ (direct.result, SourceFileReader::DecodeResult::decoded);
        ASSERT_EQ (viaReader.result, SourceFileReader::DecodeResult::decoded);
        EXPECT_EQ (direct.samples.getNumSamples(), row.frames);
        expectSameSamples (direct.samples, viaReader.samples);
    }
}

// Files as JUCE's own writers lay them out (their header chunks, their padding) decode the same way.
TEST (SourceFileReaderDirectRead, WrittenFilesDecodeAlike)
{
    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;

    struct Row
    {
        juce::AudioFormat& format;
        const char* name;
        int channels;
        int bits;
    };

    const Row rows[] {
        { wav, "written16.wav", 2, 16 },   { wav, "written24.wav", 1, 24 },   { wav, "written32.wav", 2, 32 },
        { aiff, "written16.aiff", 2, 16 }, { aiff, "written24.aiff", 2, 24 },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        const auto file = writeAudioFile (row.format, row.name, row.channels, 44100.0, row.bits, 100'000);
        const auto direct = decodeFile (file, false);
        const auto viaReader = decodeFile (file, true);

        EXPECT_TRUE (direct.direct);
        ASSERT_EQ (direct.result, SourceFileReader::DecodeResult::decoded);
        ASSERT_EQ (viaReader.result, SourceFileReader::DecodeResult::decoded);
        EXPECT_EQ (direct.samples.getNumSamples(), 100'000);
        expectSameSamples (direct.samples, viaReader.samples);
        EXPECT_NEAR (direct.samples.getSample (row.channels - 1, 12'345), fixtureSignal (row.channels - 1, 12'345, 44100.0), 1.0e-4f);
    }
}

// Compressed formats have no data chunk to read; they keep going through the reader.
TEST (SourceFileReaderDirectRead, CompressedFilesUseTheReader)
{
    juce::FlacAudioFormat flac;
    const auto file = writeAudioFile (flac, "compressed.flac", 2, 44100.0, 16, 20'000);
    const auto decoded = decodeFile (file, false);

    EXPECT_FALSE (decoded.direct);
    ASSERT_EQ (decoded.result, SourceFileReader::DecodeResult::decoded);
    EXPECT_EQ (decoded.samples.getNumSamples(), 20'000);
}
