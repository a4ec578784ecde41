#pragma once

// Reading back the WAV files the program writes: the audio through JUCE's reader, and the RIFF
// chunks straight from the bytes (JUCE's reader does not show which chunk a comment came from).

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace vortisane::testing
{
struct WavReadBack
{
    unsigned int bitsPerSample = 0;
    bool floatingPoint = true;
    double sampleRate = 0.0;
    juce::int64 length = 0;
    int channels = 0;
    juce::AudioBuffer<float> audio;
    juce::StringPairArray metadata;
};

inline bool readWav (const juce::File& file, WavReadBack& result)
{
    juce::WavAudioFormat format;
    std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (file.createInputStream().release(), true));

    if (reader == nullptr)
        return false;

    result.bitsPerSample = reader->bitsPerSample;
    result.floatingPoint = reader->usesFloatingPointData;
    result.sampleRate = reader->sampleRate;
    result.length = reader->lengthInSamples;
    result.channels = static_cast<int> (reader->numChannels);
    result.metadata = reader->metadataValues;
    result.audio.setSize (result.channels, static_cast<int> (result.length));
    return reader->read (&result.audio, 0, static_cast<int> (result.length), 0, true, true);
}

struct RiffChunk
{
    juce::String id;
    juce::MemoryBlock data;
};

inline juce::uint32 le32 (const void* p)
{
    return juce::ByteOrder::littleEndianInt (p);
}
inline juce::uint16 le16 (const void* p)
{
    return juce::ByteOrder::littleEndianShort (p);
}

// The top-level chunks of a RIFF WAVE file, read straight from its bytes. Fails the test when the file
// is not a well-formed RIFF WAVE file whose size field covers exactly the file.
inline std::vector<RiffChunk> readRiffChunks (const juce::File& file)
{
    juce::MemoryBlock bytes;
    EXPECT_TRUE (file.loadFileAsData (bytes));
    const auto* data = static_cast<const char*> (bytes.getData());
    const auto size = bytes.getSize();

    std::vector<RiffChunk> chunks;

    if (size < 12 || juce::String (data, 4) != "RIFF" || juce::String (data + 8, 4) != "WAVE")
    {
        ADD_FAILURE() << "not a RIFF WAVE file";
        return chunks;
    }

    EXPECT_EQ (static_cast<size_t> (le32 (data + 4)) + 8, size) << "RIFF size does not match the file";

    for (size_t position = 12; position + 8 <= size;)
    {
        const auto chunkSize = static_cast<size_t> (le32 (data + position + 4));

        if (position + 8 + chunkSize > size)
        {
            ADD_FAILURE() << "chunk runs past the end of the file";
            break;
        }

        chunks.push_back ({ juce::String (data + position, 4), juce::MemoryBlock (data + position + 8, chunkSize) });
        position += 8 + chunkSize + (chunkSize & 1);
    }

    return chunks;
}

inline const RiffChunk* findChunk (const std::vector<RiffChunk>& chunks, const char* id)
{
    for (const auto& chunk : chunks)
        if (chunk.id == id)
            return &chunk;

    return nullptr;
}

// The text of the "CMNT" entry inside the LIST/INFO chunk, or an empty string when there is none.
inline juce::String infoComment (const std::vector<RiffChunk>& chunks)
{
    for (const auto& chunk : chunks)
    {
        if (chunk.id != "LIST" || chunk.data.getSize() < 4)
            continue;

        const auto* data = static_cast<const char*> (chunk.data.getData());

        if (juce::String (data, 4) != "INFO")
            continue;

        for (size_t position = 4; position + 8 <= chunk.data.getSize();)
        {
            const auto entrySize = static_cast<size_t> (le32 (data + position + 4));

            if (juce::String (data + position, 4) == "CMNT")
                return juce::String::fromUTF8 (data + position + 8, static_cast<int> (::strnlen (data + position + 8, entrySize)));

            position += 8 + entrySize + (entrySize & 1);
        }
    }

    return {};
}
} // namespace vortisane::testing
