#include "tests/creator/projects/ProjectTestSupport.h"
#include "tests/support/AudioFileFixtures.h"
#include "tests/support/TestProcessors.h"

#include "creator/projects/CreatorProjectFile.h"
#include "creator/projects/SourceFingerprint.h"
#include "processor/source/MetadataChunkScreen.h"
#include "processor/source/SourceFileReader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <limits>

using namespace vortisane::testing;

namespace
{
struct Decoded
{
    SourceFileReader::OpenResult opened = SourceFileReader::OpenResult::noReader;
    SourceFileReader::DecodeResult result = SourceFileReader::DecodeResult::failed;
    int64_t claimed = 0;
    juce::StringPairArray metadata; // what the format's reader took from the file's other chunks
    juce::AudioBuffer<float> samples;
};

Decoded openAndDecode (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    SourceFileReader reader;
    Decoded out;
    out.opened = reader.open (formats, file);

    if (out.opened != SourceFileReader::OpenResult::opened)
        return out;

    out.claimed = reader.getClaimedFrames();
    out.metadata = reader.getReader()->metadataValues;

    if (reader.getFramesPresent() <= 0)
    {
        out.result = SourceFileReader::DecodeResult::unreadableHeader;
        return out;
    }

    out.samples.setSize ((int) juce::jmin (2u, reader.getReader()->numChannels), (int) reader.getFramesPresent());
    out.result = out.samples.getNumSamples() > 0 ? reader.decode (out.samples) : SourceFileReader::DecodeResult::unreadableHeader;
    return out;
}

// What JUCE's own reader for the file's format takes from its metadata chunks, which the source
// reader never lets it see (MetadataChunkScreen).
juce::StringPairArray metadataJuceReads (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    const std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    return reader != nullptr ? reader->metadataValues : juce::StringPairArray();
}

// Keeps the first fraction of the file's bytes.
void truncateFile (const juce::File& file, double fraction)
{
    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    bytes.setSize ((size_t) ((double) bytes.getSize() * fraction));
    ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
}

// Byte offset of the first sample of a WAV file's data chunk.
size_t wavDataOffset (const juce::MemoryBlock& bytes)
{
    const auto* data = static_cast<const char*> (bytes.getData());

    for (size_t i = 12; i + 8 <= bytes.getSize(); ++i)
        if (std::memcmp (data + i, "data", 4) == 0)
            return i + 8;

    return 0;
}
} // namespace

// A header promising channels no reader can decode used to send JUCE's reader into an endless loop.
TEST (SourceFileReader, HeadersWithImpossibleFramesAreRefused)
{
    juce::MemoryBlock someData (64'000, true);

    for (const auto channels : { 2'000, 1'441, 257 })
    {
        SCOPED_TRACE (channels);
        const auto file = writeWavHeader ("wide.wav", channels, 48000, 32, 64'000u, someData);
        EXPECT_EQ (openAndDecode (file).opened, SourceFileReader::OpenResult::unreadableHeader);

        auto processor = makeStandaloneProcessor();
        juce::String error;
        EXPECT_EQ (processor->probeSampleFile (file, error).verdict, DecodeEstimate::refuse);
        EXPECT_EQ (error, "Vortisane could not read this audio file header.");
        EXPECT_FALSE (processor->startSourcePreparation (file, error, false));
        EXPECT_EQ (error, "Vortisane could not read this audio file header.");
        EXPECT_EQ (processor->getSourcePreparationStatus().state, 0);
    }

    // The widest file that is still accepted decodes.
    const auto file = writeWavHeader ("widest.wav", 256, 48000, 16, 256u * 2u * 100u, juce::MemoryBlock (256 * 2 * 100, true));
    const auto decoded = openAndDecode (file);
    EXPECT_EQ (decoded.opened, SourceFileReader::OpenResult::opened);
    EXPECT_EQ (decoded.result, SourceFileReader::DecodeResult::decoded);
    EXPECT_EQ (decoded.samples.getNumSamples(), 100);
}

// JUCE's readers convert 8, 16, 24 and 32-bit samples only and leave the buffer untouched for any
// other size up to 32 bits (larger ones it does not open): such a file would have loaded as
// whatever the buffer held.
TEST (SourceFileReader, SampleSizesTheReadersCannotConvertAreRefused)
{
    const struct
    {
        const char* label;
        int bits;
        short formatTag;
        SourceFileReader::OpenResult expected;
    } cases[] { { "20-bit integers", 20, 1, SourceFileReader::OpenResult::unreadableHeader },
                { "12-bit integers", 12, 1, SourceFileReader::OpenResult::unreadableHeader },
                { "64-bit floats", 64, 3, SourceFileReader::OpenResult::noReader },
                { "48-bit integers", 48, 1, SourceFileReader::OpenResult::noReader } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        const auto bytes = (uint32_t) (2 * c.bits / 8 * 4800);
        juce::MemoryBlock data (bytes);
        data.fillWith (0x55); // not silence: a decode that read these bytes would show it

        const auto file = writeWavHeader ("odd-size.wav", 2, 48000, c.bits, bytes, data, c.formatTag);
        EXPECT_EQ (openAndDecode (file).opened, c.expected);

        auto processor = makeStandaloneProcessor();
        juce::String error;
        EXPECT_FALSE (processor->startSourcePreparation (file, error, false));

        if (c.expected == SourceFileReader::OpenResult::unreadableHeader)
            EXPECT_EQ (error, "Vortisane could not read this audio file header.");
        else
            EXPECT_TRUE (error.isNotEmpty());
    }

    // Every size the readers convert still loads, with the header's frame count.
    for (const auto bits : { 8, 16, 24, 32 })
    {
        SCOPED_TRACE (bits);
        const auto bytes = (uint32_t) (2 * bits / 8 * 4800);
        const auto file = writeWavHeader ("plain-size.wav", 2, 48000, bits, bytes, juce::MemoryBlock (bytes, true));
        const auto decoded = openAndDecode (file);
        EXPECT_EQ (decoded.opened, SourceFileReader::OpenResult::opened);
        EXPECT_EQ (decoded.result, SourceFileReader::DecodeResult::decoded);
        EXPECT_EQ (decoded.samples.getNumSamples(), 4800);
    }
}

TEST (SourceFileReader, NonFiniteSamplesDecodeAsSilence)
{
    juce::WavAudioFormat wav;
    const auto file = writeAudioFile (wav, "nonfinite.wav", 2, 44100.0, 32, 1000);
    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    const auto offset = wavDataOffset (bytes);
    ASSERT_GT (offset, 0u);

    const float poison[] { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                           -std::numeric_limits<float>::infinity() };
    // Frames 10, 11 and 12 of channel 0 (interleaved stereo floats).
    for (int k = 0; k < 3; ++k)
        std::memcpy (static_cast<char*> (bytes.getData()) + offset + (size_t) (10 + k) * 8, &poison[k], 4);

    ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));

    const auto decoded = openAndDecode (file);
    ASSERT_EQ (decoded.result, SourceFileReader::DecodeResult::decoded);

    for (int k = 0; k < 3; ++k)
        EXPECT_EQ (decoded.samples.getSample (0, 10 + k), 0.0f);

    EXPECT_NEAR (decoded.samples.getSample (1, 11), fixtureSignal (1, 11, 44100.0), 1.0e-6f);
    EXPECT_NEAR (decoded.samples.getSample (0, 13), fixtureSignal (0, 13, 44100.0), 1.0e-6f);
}

TEST (SourceFileReader, ZeroNonFiniteSamplesKeepsEveryFiniteValue)
{
    juce::AudioBuffer<float> buffer (2, 5);
    const float values[] { 1.0f, std::nanf (""), -0.5f, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::denorm_min() };

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 5; ++i)
            buffer.setSample (c, i, values[i]);

    SourceFileReader::zeroNonFiniteSamples (buffer);

    for (int c = 0; c < 2; ++c)
    {
        EXPECT_EQ (buffer.getSample (c, 0), 1.0f);
        EXPECT_EQ (buffer.getSample (c, 1), 0.0f);
        EXPECT_EQ (buffer.getSample (c, 2), -0.5f);
        EXPECT_EQ (buffer.getSample (c, 3), 0.0f);
        EXPECT_EQ (buffer.getSample (c, 4), std::numeric_limits<float>::denorm_min());
    }
}

// A file cut short keeps the frames it holds; the header's claim adds no silence.
TEST (SourceFileReader, TruncatedFilesDecodeTheFramesTheyHold)
{
    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;
    juce::FlacAudioFormat flac;
    juce::OggVorbisAudioFormat ogg;
    constexpr int64_t frames = 441'000; // 10 s at 44.1 kHz

    struct Row
    {
        const char* what;
        juce::AudioFormat& format;
        const char* name;
        int bits;
        int quality;
        float tolerance;
    };

    const Row rows[] {
        { "WAV", wav, "cut.wav", 16, 0, 1.0f / 16384.0f },
        { "AIFF", aiff, "cut.aiff", 24, 0, 1.0e-5f },
        { "FLAC", flac, "cut.flac", 16, 0, 1.0f / 16384.0f },
        { "Ogg Vorbis", ogg, "cut.ogg", 16, 5, 0.05f },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        const auto file = writeAudioFile (row.format, row.name, 2, 44100.0, row.bits, frames, row.quality);
        ASSERT_TRUE (file.existsAsFile());
        truncateFile (file, 0.5);

        const auto decoded = openAndDecode (file);
        ASSERT_EQ (decoded.opened, SourceFileReader::OpenResult::opened);
        ASSERT_EQ (decoded.result, SourceFileReader::DecodeResult::decoded);

        // Roughly the half that is there (Ogg Vorbis packs the start less tightly); never the
        // claimed ten seconds.
        const auto kept = decoded.samples.getNumSamples();
        EXPECT_GT (kept, frames / 3);
        EXPECT_LT (kept, frames * 11 / 20);

        auto worst = 0.0f;

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < kept - 4096; i += 13)
                worst = juce::jmax (worst, std::abs (decoded.samples.getSample (c, i) - fixtureSignal (c, i, 44100.0)));

        EXPECT_LT (worst, row.tolerance);
    }

    // The exact frame count of a PCM file cut inside its data.
    juce::MemoryBlock thousandFrames (4'000, true);
    const auto cut = writeWavHeader ("cut-exact.wav", 2, 48000, 16, 480'000u, thousandFrames);
    const auto decoded = openAndDecode (cut);
    EXPECT_EQ (decoded.claimed, 120'000);
    EXPECT_EQ (decoded.samples.getNumSamples(), 1'000);
}

namespace
{
// Sample i of the 400 frames of the files written below, as stored and as the reader gives it.
short fixtureValue (int i)
{
    return (short) ((i * 97) % 20000 - 10000);
}

float fixtureSample (int i)
{
    return (float) fixtureValue (i) / 32768.0f;
}

// Whether the decoded file opened and gave exactly the 400 frames the fixture files hold.
::testing::AssertionResult isTheWholeFixture (const Decoded& decoded)
{
    if (decoded.opened != SourceFileReader::OpenResult::opened || decoded.result != SourceFileReader::DecodeResult::decoded)
        return ::testing::AssertionFailure() << "not opened and decoded";

    if (decoded.samples.getNumSamples() != 400)
        return ::testing::AssertionFailure() << decoded.samples.getNumSamples() << " frames";

    for (int i = 0; i < 400; ++i)
        if (decoded.samples.getSample (0, i) != fixtureSample (i))
            return ::testing::AssertionFailure() << "frame " << i << " is " << decoded.samples.getSample (0, i);

    return ::testing::AssertionSuccess();
}

// A fixture file holding what the stream holds.
juce::File fixtureFileOf (const juce::String& name, const juce::MemoryOutputStream& out)
{
    auto file = fixtureFolder().getChildFile (name);
    file.replaceWithData (out.getData(), out.getDataSize());
    return file;
}

// A WAV file of 400 frames whose last chunk comes after the audio: kind and length of that chunk
// (which may claim more than the file holds), then what of it is there. An RF64 file gives the
// audio's length in its "ds64" chunk only.
juce::File writeWavEndingInChunk (const juce::String& name, const char* chunkType, uint32_t claimedLength,
                                  const juce::MemoryBlock& present, bool rf64 = false)
{
    juce::MemoryOutputStream out;
    constexpr int frames = 400;
    const auto riffLength = (juce::int64) (4 + (rf64 ? 8 + 28 : 0) + 8 + 16 + 8 + frames * 2 + 8) + claimedLength;
    out.write (rf64 ? "RF64" : "RIFF", 4);
    out.writeInt (rf64 ? -1 : (int) riffLength);
    out.write ("WAVE", 4);

    if (rf64)
    {
        out.write ("ds64", 4);
        out.writeInt (28);
        out.writeInt64 (riffLength);
        out.writeInt64 (frames * 2);
        out.writeInt64 (frames);
        out.writeInt (0);
    }

    out.write ("fmt ", 4);
    out.writeInt (16);
    out.writeShort (1);
    out.writeShort (1);
    out.writeInt (8000);
    out.writeInt (16000);
    out.writeShort (2);
    out.writeShort (16);
    out.write ("data", 4);
    out.writeInt (rf64 ? -1 : frames * 2);

    for (int i = 0; i < frames; ++i)
        out.writeShort (fixtureValue (i));

    out.write (chunkType, 4);
    out.writeInt ((int) claimedLength);
    out.write (present.getData(), present.getSize());

    return fixtureFileOf (name, out);
}

juce::MemoryBlock littleEndianWords (std::initializer_list<uint32_t> words)
{
    juce::MemoryOutputStream out;

    for (auto word : words)
        out.writeInt ((int) word);

    return out.getMemoryBlock();
}
} // namespace

// A file cut short or a damaged chunk header must neither hang the opening nor have the reader
// make up what is not in the file: the audio loads, the metadata goes as far as the file does.
TEST (SourceFileReader, MetadataChunksClaimingMoreThanTheFileHoldsAreReadAsFarAsTheyGo)
{
    struct Row
    {
        const char* what;
        const char* chunkType;
        uint32_t claimedLength;
        juce::MemoryBlock present;
        const char* keyPresent; // a value read from the bytes that are there ("" for none)
        const char* keyAbsent;  // one the claim alone would add
    };

    const Row rows[] {
        // A label list cut off after its type: at the end of the file every sub-chunk read as empty
        // and the reader never left the list.
        { "adtl list cut off", "LIST", 1'000, littleEndianWords ({ 0x6c746461 /* "adtl" */ }), "", "CueLabel0Text" },
        { "adtl list cut inside a label", "LIST", 1'000,
          littleEndianWords ({ 0x6c746461, 0x6c62616c /* "labl" */, 12, 7 }), "", "CueLabel1Identifier" },
        // Sampler loops: a header of nine words, one loop of six, and a claim of 100,000 loops.
        { "smpl claiming 100,000 loops", "smpl", 262'144,
          littleEndianWords ({ 0, 0, 125'000, 60, 0, 0, 0, 100'000, 0, 7, 0, 10, 300, 0, 0 }), "Loop0Identifier", "Loop1Identifier" },
        // Cue points: a count and one point of six words.
        { "cue claiming 100,000 points", "cue ", 262'144,
          littleEndianWords ({ 100'000, 9, 20, 0x61746164 /* "data" */, 0, 0, 20 }), "Cue0Identifier", "Cue1Identifier" },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        const auto file = writeWavEndingInChunk ("short-chunk.wav", row.chunkType, row.claimedLength, row.present);
        EXPECT_TRUE (isTheWholeFixture (openAndDecode (file)));

        // Read by JUCE's reader itself, the file keeps what is there and nothing that only the claim
        // made up.
        const auto metadata = metadataJuceReads (file);

        if (*row.keyPresent != 0)
        {
            EXPECT_TRUE (metadata.containsKey (row.keyPresent));
        }

        EXPECT_FALSE (metadata.containsKey (row.keyAbsent));
    }
}

namespace
{
// An AIFF file of 400 frames whose last chunk comes after the audio: kind and length of that chunk,
// then what of it is there.
juce::File writeAiffEndingInChunk (const juce::String& name, const char* chunkType, uint32_t claimedLength,
                                   const juce::MemoryBlock& present)
{
    juce::MemoryOutputStream out;
    constexpr int frames = 400;
    out.write ("FORM", 4);
    out.writeIntBigEndian ((int) (4 + 26 + 16 + frames * 2 + 8 + claimedLength));
    out.write ("AIFFCOMM", 8);
    out.writeIntBigEndian (18);
    out.writeShortBigEndian (1);
    out.writeIntBigEndian (frames);
    out.writeShortBigEndian (16);
    const unsigned char eightKilohertz[] { 0x40, 0x0B, 0xFA, 0, 0, 0, 0, 0, 0, 0 };
    out.write (eightKilohertz, sizeof (eightKilohertz));
    out.write ("SSND", 4);
    out.writeIntBigEndian (8 + frames * 2);
    out.writeIntBigEndian (0);
    out.writeIntBigEndian (0);

    for (int i = 0; i < frames; ++i)
        out.writeShortBigEndian (fixtureValue (i));

    out.write (chunkType, 4);
    out.writeIntBigEndian ((int) claimedLength);
    out.write (present.getData(), present.getSize());

    return fixtureFileOf (name, out);
}

// The WAV or AIFF file with count more chunks of the given kind at its end, each holding contents
// (of even length), and its RIFF or FORM length grown to take them in.
juce::File withChunksAppended (const juce::File& file, const char* chunkType, int count, const juce::MemoryBlock& contents)
{
    juce::MemoryBlock bytes;
    EXPECT_TRUE (file.loadFileAsData (bytes));
    const auto aiff = bytes.getSize() >= 4 && std::memcmp (bytes.getData(), "FORM", 4) == 0;
    juce::MemoryOutputStream out;
    out.write (bytes.getData(), bytes.getSize());

    for (int i = 0; i < count; ++i)
    {
        out.write (chunkType, 4);
        aiff ? out.writeIntBigEndian ((int) contents.getSize()) : out.writeInt ((int) contents.getSize());
        out.write (contents.getData(), contents.getSize());
    }

    juce::MemoryBlock grown (out.getData(), out.getDataSize());
    const auto containerLength = (uint32_t) grown.getSize() - 8;
    auto* length = static_cast<uint8_t*> (grown.getData()) + 4;

    for (int i = 0; i < 4; ++i)
        length[i] = (uint8_t) (containerLength >> (aiff ? 24 - 8 * i : 8 * i));

    EXPECT_TRUE (file.replaceWithData (grown.getData(), grown.getSize()));
    return file;
}
} // namespace

// AIFF marker and comment lists give their count first: a file cut off after one entry of a list
// claiming 65,535 had the reader go on reading empty entries past its end (seconds of reads for a
// file of a few hundred bytes) and make up metadata for each.
TEST (SourceFileReader, AiffListsCutOffByTheEndOfTheFileEndThere)
{
    struct Row
    {
        const char* chunkType;
        juce::MemoryBlock present; // the count, then one entry
        const char* keyPresent;
        const char* keyAbsent;
    };

    const auto bigEndian = [] (std::initializer_list<int> shorts, const char* text)
    {
        juce::MemoryOutputStream out;

        for (auto s : shorts)
            out.writeShortBigEndian ((short) s);

        out.write (text, std::strlen (text));
        return out.getMemoryBlock();
    };

    const Row rows[] {
        // Markers: identifier, offset (two shorts), then a Pascal string of odd length.
        { "MARK", bigEndian ({ 0xFFFF, 1, 0, 10 }, "\x03" "abc"), "CueLabel0Text", "Cue1Identifier" },
        // Comments: time stamp (two shorts), identifier, text length, text.
        { "COMT", bigEndian ({ 0xFFFF, 0, 0, 0, 2 }, "ab"), "CueNote0Text", "CueNote1Identifier" },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.chunkType);
        const auto file = writeAiffEndingInChunk ("cut-list.aif", row.chunkType, 1'000, row.present);
        EXPECT_TRUE (isTheWholeFixture (openAndDecode (file)));

        const auto metadata = metadataJuceReads (file);
        EXPECT_TRUE (metadata.containsKey (row.keyPresent));
        EXPECT_FALSE (metadata.containsKey (row.keyAbsent));
    }
}

// An AIFF category chunk is scanned for tags three bytes at a time: one whose last byte could start a
// tag was read past the end of its block (seen by the AddressSanitizer suite).
TEST (SourceFileReader, AnAiffCategoryChunkIsReadWithinItsBlock)
{
    // Four bytes the reader skips, 50 of one entry that is no tag, then the first letter of one.
    juce::MemoryBlock present (4 + 51, true);
    static_cast<char*> (present.getData())[4 + 50] = 'R';
    present.append ("\0", 1);

    const auto file = writeAiffEndingInChunk ("category.aif", "cate", 4 + 51, present);
    const auto decoded = openAndDecode (file);
    ASSERT_EQ (decoded.opened, SourceFileReader::OpenResult::opened);
    ASSERT_EQ (decoded.samples.getNumSamples(), 400);
    EXPECT_EQ (metadataJuceReads (file).getValue ("apple tag", "none"), "");
}

// Cue, label, loop, marker and comment lists become several metadata strings per entry in JUCE's
// readers, and nothing of them is used: a WAV file of 1.5 MB holding 60,000 such entries took close
// to a minute to open, twice per load, and each marker chunk of an AIFF file three seconds. The
// source reader keeps JUCE's readers from every metadata chunk.
TEST (SourceFileReader, AFileFullOfCuePointsLabelsLoopsAndMarkersOpensWithoutReadingThem)
{
    constexpr uint32_t entries = 20'000, aiffEntries = 65'535;

    // A list's head, then the entry words for each index (0xFFFFFFFF is the index itself).
    const auto list = [] (std::initializer_list<uint32_t> head, std::initializer_list<uint32_t> entry, uint32_t count, bool bigEndian)
    {
        juce::MemoryOutputStream out;
        const auto write = [&] (uint32_t word) { bigEndian ? out.writeIntBigEndian ((int) word) : out.writeInt ((int) word); };

        for (auto word : head)
            write (word);

        for (uint32_t i = 0; i < count; ++i)
            for (auto word : entry)
                write (word == 0xFFFFFFFF ? i : word);

        return out.getMemoryBlock();
    };

    // AIFF lists count in 16 bits; each entry here is the index as its identifier between the given
    // bytes.
    const auto aiffList = [] (std::initializer_list<uint8_t> before, std::initializer_list<uint8_t> after)
    {
        juce::MemoryOutputStream out;
        out.writeShortBigEndian ((short) aiffEntries);

        for (uint32_t i = 0; i < aiffEntries; ++i)
        {
            for (auto byte : before)
                out.writeByte ((char) byte);

            out.writeShortBigEndian ((short) i);

            for (auto byte : after)
                out.writeByte ((char) byte);
        }

        return out.getMemoryBlock();
    };

    struct Row
    {
        const char* what;
        bool aiff;
        const char* chunkType;
        juce::MemoryBlock contents;
        const char* firstEntryKey;
    };

    const Row rows[] {
        { "WAV cue points", false, "cue ", list ({ entries }, { 0xFFFFFFFF, 9, 0x61746164 /* "data" */, 0, 0, 20 }, entries, false),
          "Cue0Identifier" },
        { "WAV labels", false, "LIST",
          list ({ 0x6c746461 /* "adtl" */ }, { 0x6c62616c /* "labl" */, 8, 0xFFFFFFFF, 0x00786f62 /* "box" */ }, entries, false),
          "CueLabel0Text" },
        { "WAV sampler loops", false, "smpl",
          list ({ 0, 0, 125'000, 60, 0, 0, 0, entries, 0 }, { 0xFFFFFFFF, 0, 10, 300, 0, 0 }, entries, false), "Loop0Identifier" },
        // Markers: identifier, offset, then the Pascal string "abc" (even with its length byte).
        { "AIFF markers", true, "MARK", aiffList ({}, { 0, 0, 0, 10, 3, 'a', 'b', 'c' }), "Cue0Identifier" },
        // Comments: time stamp, identifier, text length, then "ab".
        { "AIFF comments", true, "COMT", aiffList ({ 0, 0, 0, 0 }, { 0, 2, 'a', 'b' }), "CueNote0Text" },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        const auto length = (uint32_t) row.contents.getSize();
        const auto decoded = openAndDecode (row.aiff ? writeAiffEndingInChunk ("many-entries.aif", row.chunkType, length, row.contents)
                                                     : writeWavEndingInChunk ("many-entries.wav", row.chunkType, length, row.contents));
        EXPECT_TRUE (isTheWholeFixture (decoded));

        // The reader finds each chunk empty: at most the fixed fields of its header, no entry.
        EXPECT_LT (decoded.metadata.size(), 16);
        EXPECT_FALSE (decoded.metadata.containsKey (row.firstEntryKey));
    }
}

// JUCE's readers make a dozen metadata strings of every metadata chunk, even an empty one: a WAV file
// of a million empty sampler chunks (9 MB) took 3 s to open, one of 80 MB half a minute, and the
// message thread opens a source to check its header. Writers put a handful in a file; a file holding
// more than the screen allows is refused before any reader walks it, whichever way it is loaded, and
// one holding as many as that opens whole.
TEST (SourceFileReader, AFileOfMoreMetadataChunksThanAnyWriterMakesIsRefusedUnread)
{
    constexpr auto allowed = (int) MetadataChunkScreen::maximumMetadataChunks;
    const auto header = "Vortisane could not read this audio file header.";

    struct Row
    {
        const char* what;
        bool aiff;
        const char* chunkType;
        juce::MemoryBlock contents;
    };

    const Row rows[] {
        { "WAV, empty sampler chunks", false, "smpl", {} },
        { "WAV, cue lists of no point", false, "cue ", littleEndianWords ({ 0 }) },
        { "AIFF, comment lists of no comment", true, "COMT", juce::MemoryBlock (2, true) },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        const auto name = juce::String ("many-chunks") + (row.aiff ? ".aif" : ".wav");
        const auto size = (uint32_t) row.contents.getSize();
        const auto file = row.aiff ? writeAiffEndingInChunk (name, row.chunkType, size, row.contents)
                                   : writeWavEndingInChunk (name, row.chunkType, size, row.contents);

        withChunksAppended (file, row.chunkType, allowed - 1, row.contents);
        EXPECT_TRUE (isTheWholeFixture (openAndDecode (file)));

        withChunksAppended (file, row.chunkType, 1, row.contents);
        EXPECT_EQ (openAndDecode (file).opened, SourceFileReader::OpenResult::unreadableHeader);

        auto processor = makeStandaloneProcessor();
        juce::String error;
        EXPECT_EQ (processor->probeSampleFile (file, error).verdict, DecodeEstimate::refuse);
        EXPECT_EQ (error, header);
        EXPECT_FALSE (processor->startSourcePreparation (file, error, false));
        EXPECT_EQ (error, header);

        // A project's source is opened by the preparation job alone.
        auto project = makeFullProject (file);
        project.sourceFingerprint = fingerprintSourceFile (file);
        const auto projectFile = fixtureFolder().getChildFile ("many-chunks.vortisaneproject");
        ASSERT_TRUE (saveCreatorProjectFile (projectFile, project, error)) << error;
        ASSERT_TRUE (processor->startProjectPreparation (projectFile, {}, error)) << error;
        const auto status = waitForPreparation (*processor);
        EXPECT_EQ (status.state, (int) SourcePreparationState::failed);
        EXPECT_EQ (status.message, header);
        EXPECT_FALSE (processor->hasLoadedSample());
    }
}

// An AIFF marker or comment list starts with its count. In a chunk too short to hold the count, JUCE's
// reader took it from the bytes that follow and read that many entries out of the chunks behind, so
// a file of 200 KB holding 400 empty marker chunks took 20 s to open. A list ends with its chunk.
TEST (SourceFileReader, AnAiffListEndsWithItsChunk)
{
    const auto file = writeAiffEndingInChunk ("short-lists.aif", "MARK", 0, {});
    withChunksAppended (file, "COMT", 1, {});
    withChunksAppended (file, "xxxx", 1, juce::MemoryBlock (65'536, true));

    EXPECT_TRUE (isTheWholeFixture (openAndDecode (file)));

    const auto metadata = metadataJuceReads (file);
    EXPECT_FALSE (metadata.containsKey ("Cue0Identifier"));
    EXPECT_FALSE (metadata.containsKey ("CueNote0Text"));
}

// JUCE's WAV reader parses a file's iXML and axml chunks as it opens it, with a parser that never
// returns from an instruction inside an element, recurses once per level (and once more per unknown
// entity whose name holds a close tag) until the stack overflows, and reads text that is not UTF-8
// past its end. Whatever those chunks hold, the file opens at once with its audio whole.
TEST (SourceFileReader, XmlMetadataChunksCannotStopTheAudioOpening)
{
    // Chunks of odd length are padded, as the walk over the chunks expects.
    const auto evenLength = [] (const void* data, size_t size)
    {
        juce::MemoryBlock block (data, size);

        if ((size & 1) != 0)
            block.append (" ", 1);

        return block;
    };

    const auto bytes = [&evenLength] (const juce::String& xml) { return evenLength (xml.toRawUTF8(), xml.getNumBytesAsUTF8()); };
    const char notUtf8[] = "<BWFXML><NOTE a=\"\xC0\x8C\xE0\x80\xAF\">\xED\xA0\x80</NOTE>\xF4\x90\x80\x80\xE2\x82";

    struct Row
    {
        const char* what;
        const char* chunkType;
        juce::MemoryBlock xml;
        bool rf64;
    };

    const Row rows[] {
        { "nested 300,000 deep", "iXML", bytes ("<BWFXML>" + juce::String::repeatedString ("<a>", 300'000)), false },
        { "an instruction inside an element", "iXML", bytes ("<BWFXML><NOTE><?x?>b</NOTE></BWFXML>"), false },
        { "the same in an RF64 file", "iXML", bytes ("<BWFXML><NOTE><?x?>b</NOTE></BWFXML>"), true },
        { "unknown entities holding close tags", "axml",
          bytes ("<ebucore:ebuCoreMain>" + juce::String::repeatedString ("<a>&</a>;", 100'000) + "</ebucore:ebuCoreMain>"), false },
        { "text that is not UTF-8", "iXML", evenLength (notUtf8, sizeof (notUtf8) - 1), false },
        { "metadata as files carry it", "iXML",
          bytes ("<?xml version=\"1.0\"?><BWFXML><IXML_VERSION>2.10</IXML_VERSION><NOTE text=\"a > b\"/></BWFXML>"), false },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        EXPECT_TRUE (isTheWholeFixture (
                openAndDecode (writeWavEndingInChunk ("xml.wav", row.chunkType, (uint32_t) row.xml.getSize(), row.xml, row.rf64))));
    }
}

// A file whose intensity-coded stereo frames have right-channel values up to the last band: the
// decoder's intensity stereo once started past its band tables and wrote beyond the spectrum (seen
// by the sanitizers' bounds checks).
TEST (SourceFileReader, AnMp3WhoseRightChannelReachesTheLastBandIsReadWithinItsSpectrum)
{
    juce::MemoryOutputStream bytes;
    ASSERT_TRUE (juce::Base64::convertFromBase64 (bytes,
        "SUQzBAAAAAAAI1RTU0UAAAAPAAADTGF2ZjU5LjI3LjEwMAAA2AEAAAAAAAAA/+M4wAAAAAAAAAAAAEluZm8AAAAPAAAABAAAAfgA"
        "kpKSkpKSkpKSkpKSkpKSkpKSkpKSkpKStra2tra2tra2tra2tra2tra2tra2tra2ttvb29vb29vb29vb29vb29vb29vb2zrb29v/"
        "////////////////////////////////AAAAAExhdmM1OS4zNwAAAAAAAAAAAAAAACQDoAAAAAAAAAH4OEpbLwAAAAAAAAAAAAAA"
        "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA/+MYxAAK8AbVuUEAAv9HcNtgBg+D4PvUCAIHIAjCfxOD4PoggcRB"
        "8H34IOu/wxwG/SGOXfznT7ulJoc3WcQ3/GVEJRyhC3+D/+MYxA8QmUKQAZRQAG8H6ge5ABlxEnAPiYDmR1gd6mHvgGgCQCorCKC6"
        "//IR6KpEPh8ab//5CgNCUJA134lOg0oEAAAAAAAjVFNTRQAAAA8AAANMYXZmNTkuMjcuMTAwAADYAQAAAAAAAAD/41VVVVVVVVVV"
        "VVVVVQ=="));
    const auto file = fixtureFolder().getChildFile ("last-band.mp3");
    ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getDataSize()));

    // Its later frames are damaged: the decode stops there as a failed one (the source is kept).
    const auto decoded = openAndDecode (file);
    ASSERT_EQ (decoded.opened, SourceFileReader::OpenResult::opened);
    EXPECT_EQ (decoded.result, SourceFileReader::DecodeResult::failed);
}

TEST (SourceFileReader, AHeaderWithoutItsDataIsRefused)
{
    // 16-bit stereo at 48 kHz claiming two seconds, and nothing behind the header.
    const auto file = writeWavHeader ("headeronly.wav", 2, 48000, 16, 384'000u);
    EXPECT_EQ (openAndDecode (file).result, SourceFileReader::DecodeResult::unreadableHeader);

    auto processor = makeStandaloneProcessor();
    juce::String error;
    EXPECT_EQ (processor->probeSampleFile (file, error).verdict, DecodeEstimate::refuse);
    EXPECT_EQ (error, "Vortisane could not read this audio file header.");
    EXPECT_FALSE (processor->startSourcePreparation (file, error, false));
    EXPECT_EQ (error, "Vortisane could not read this audio file header.");
    EXPECT_FALSE (processor->hasLoadedSample());
}
