#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

// Turns the interleaved sample bytes of an uncompressed WAV or AIFF data chunk into float channels,
// giving bit for bit the values JUCE's own readers give for the same bytes (integers scaled by
// 1 / 0x7fffffff after widening to 32 bits, floats copied), without their small intermediate
// buffers: a long source then decodes at close to the speed of reading the file.
//
// Threads: pure; any thread. Each object describes one file and is not changed after describe().
class PlainPcmDecoder
{
public:
    enum class Encoding
    {
        unsigned8, // WAV's 8-bit samples, centred on 128
        signed8,
        signed16,
        signed24,
        signed32,
        float32
    };

    // Describes a file whose data is plain interleaved PCM: its container ("WAV file" or "AIFF file",
    // the names JUCE gives its readers), channel count, sample size and whether it holds floats.
    // Byte order comes from the header (an AIFC file may store little-endian "sowt" data). False for
    // any other layout; such a file is left to JUCE's reader.
    bool describe (juce::InputStream& header, const juce::String& formatName, int channels, int bitsPerSample, bool floatingPoint);

    int getBytesPerFrame() const noexcept { return channels * bytesPerSample; }
    int getChannels() const noexcept { return channels; }
    bool isFloatingPoint() const noexcept { return encoding == Encoding::float32; }

    // Converts frames whole frames of source into the first destinationChannels channels (at most the
    // file's), written from destination[c][0]. Reads no byte past the last frame. Float data is
    // copied as it is (non-finite values included).
    void convert (const uint8_t* source, int frames, float* const* destination, int destinationChannels) const noexcept;

private:
    Encoding encoding = Encoding::signed16;
    bool littleEndian = true;
    int channels = 0;
    int bytesPerSample = 0;
};
