/*
 * Decides whether a WAV or AIFF file holds samples this code can convert itself, then turns its
 * interleaved bytes into float channels. describe settles the encoding, byte order and frame
 * layout, walking the AIFF chunk list because that container allows either byte order; it must
 * have returned true before convert is used. convert picks the encoding and convertInOrder the
 * byte order once a call, so the sample loops are compiled for one fixed format and test neither
 * again. Every sample then goes through sampleAt, which brings integers of all sizes to one 32-bit
 * scale.
 */
#include "processor/source/PlainPcmDecoder.h"

#include <cstring>

namespace
{
using Encoding = PlainPcmDecoder::Encoding;

// JUCE widens every integer sample to 32 bits and multiplies by this; as a float it is exactly 2^-31.
constexpr float integerScale = 1.0f / static_cast<float> (0x7fffffff);

// Bounds the chunk walk, so a header made of countless tiny chunks ends in a refusal instead of a
// long scan.
constexpr int mostAiffChunks = 4096;

bool isChunk (const char* id, const char* name)
{
    return std::memcmp (id, name, 4) == 0;
}

// The byte order of an AIFF or AIFC file's samples, as its first COMM chunk gives it: "sowt" is
// little-endian, "NONE", "twos" and "fl32" (or a COMM too short to name one) big-endian.
bool readAiffByteOrder (juce::InputStream& in, bool floatingPoint, bool& littleEndian)
{
    char id[4] {};

    if (! in.setPosition (0) || in.read (id, 4) != 4 || ! isChunk (id, "FORM"))
        return false;

    // The FORM size is read only to step over its four bytes; the walk ends at the stream's end or
    // the chunk limit.
    in.readIntBigEndian();

    if (in.read (id, 4) != 4 || ! (isChunk (id, "AIFF") || isChunk (id, "AIFC")))
        return false;

    for (int chunk = 0; chunk < mostAiffChunks && ! in.isExhausted(); ++chunk)
    {
        // Every seek is computed from here, however much of the chunk was read. With a chunk at
        // 12, a length of 5 leads to (12 + 8 + 5 + 1) = 26, and a length of 4 gives 25, rounded
        // down to 24.
        const auto chunkStart = in.getPosition();

        if (in.read (id, 4) != 4)
            return false;

        // Going through uint32_t keeps a length of 2^31 or more positive; sign-extended, it would
        // send the walk backwards.
        const auto length = (int64_t) (uint32_t) in.readIntBigEndian();

        if (isChunk (id, "COMM"))
        {
            // Channel count (2 bytes), frame count (4), sample size (2) and rate (10) fill 18
            // bytes, so a COMM this short has no compression type. Its samples are taken as
            // integers, and a caller expecting floats is refused.
            if (length <= 18)
            {
                littleEndian = false;
                return ! floatingPoint;
            }

            char compression[4] {};

            if (! in.setPosition (chunkStart + 8 + 18) || in.read (compression, 4) != 4)
                return false;

            littleEndian = isChunk (compression, "sowt");
            const auto isFloat = isChunk (compression, "fl32") || isChunk (compression, "FL32");

            // The caller and the header must agree on floats or integers, or the bits would be
            // read as the wrong kind of number.
            if (isFloat != floatingPoint)
                return false;

            return littleEndian || isFloat || isChunk (compression, "NONE") || isChunk (compression, "twos");
        }

        // Chunks are padded to an even length.
        if (! in.setPosition ((chunkStart + 8 + length + 1) & ~(int64_t) 1))
            return false;
    }

    return false;
}

// One sample as JUCE's readers give it. With `wide`, a 24-bit sample is fetched as four bytes, the
// last of which belongs to whatever follows it (the caller makes sure something does).
template <Encoding encoding, bool littleEndian, bool wide>
inline float sampleAt (const uint8_t* p) noexcept
{
    if constexpr (encoding == Encoding::float32)
    {
        const auto bits = littleEndian ? juce::ByteOrder::littleEndianInt (p) : juce::ByteOrder::bigEndianInt (p);
        float value;
        // Copying the bit pattern avoids an aliasing cast and lets infinities and NaNs through as
        // they are.
        std::memcpy (&value, &bits, sizeof (value));
        return value;
    }
    else
    {
        // Each integer goes to the top of the word, so its sign bit lands in bit 31 and one scale
        // fits every size: 16-bit 0x4000 becomes 0x40000000, which is 0.5. Flipping the top bit of
        // an unsigned byte moves its centre to zero: 0x80 gives 0 and 0x00 gives -1. The wide
        // 24-bit fetch shifts or masks away its fourth byte.
        uint32_t widened = 0;

        if constexpr (encoding == Encoding::unsigned8)
            widened = (uint32_t) (p[0] ^ 0x80u) << 24;
        else if constexpr (encoding == Encoding::signed8)
            widened = (uint32_t) p[0] << 24;
        else if constexpr (encoding == Encoding::signed16)
            widened = (uint32_t) (littleEndian ? juce::ByteOrder::littleEndianShort (p) : juce::ByteOrder::bigEndianShort (p)) << 16;
        else if constexpr (encoding == Encoding::signed24 && wide)
            widened = littleEndian ? juce::ByteOrder::littleEndianInt (p) << 8 : juce::ByteOrder::bigEndianInt (p) & 0xffffff00u;
        else if constexpr (encoding == Encoding::signed24)
            widened = ((uint32_t) p[littleEndian ? 2 : 0] << 24) | ((uint32_t) p[1] << 16) | ((uint32_t) p[littleEndian ? 0 : 2] << 8);
        else
            widened = littleEndian ? juce::ByteOrder::littleEndianInt (p) : juce::ByteOrder::bigEndianInt (p);

        // The lowest value gives exactly -1; 0x7fffffff rounds up to 2^31 as a float and so gives
        // exactly 1.
        return static_cast<float> (static_cast<int32_t> (widened)) * integerScale;
    }
}

// Converts all frames but the last with the wide fetch and the last with the exact one. For four
// mono 24-bit frames (12 bytes), the wide fetches start at 0, 3 and 6 and end at byte 9; the last
// frame reads bytes 9 to 11.
template <Encoding encoding, bool littleEndian>
void convertFrames (const uint8_t* source, int frames, int bytesPerFrame, int bytesPerSample, float* const* destination,
                    int destinationChannels) noexcept
{
    // Without this, zero frames would make wideFrames -1 and the last-frame step would write
    // before the buffers.
    if (frames <= 0)
        return;

    // Every frame but the last has a following frame for the wide fetch to run into.
    const int wideFrames = frames - 1;

    // This counts the channels wanted, not those in the file: stepping by bytesPerFrame skips the
    // rest.
    if (destinationChannels == 1)
    {
        auto* left = destination[0];

        for (int i = 0; i < wideFrames; ++i)
            left[i] = sampleAt<encoding, littleEndian, true> (source + (size_t) i * (size_t) bytesPerFrame);
    }
    else if (destinationChannels == 2)
    {
        auto* left = destination[0];
        auto* right = destination[1];

        for (int i = 0; i < wideFrames; ++i)
        {
            const auto* frame = source + (size_t) i * (size_t) bytesPerFrame;
            left[i] = sampleAt<encoding, littleEndian, true> (frame);
            right[i] = sampleAt<encoding, littleEndian, true> (frame + bytesPerSample);
        }
    }
    else
    {
        for (int c = 0; c < destinationChannels; ++c)
            for (int i = 0; i < wideFrames; ++i)
                destination[c][i] = sampleAt<encoding, littleEndian, true> (source + (size_t) i * (size_t) bytesPerFrame
                                                                            + (size_t) (c * bytesPerSample));
    }

    const auto* last = source + (size_t) wideFrames * (size_t) bytesPerFrame;

    for (int c = 0; c < destinationChannels; ++c)
        destination[c][wideFrames] = sampleAt<encoding, littleEndian, false> (last + c * bytesPerSample);
}

// Turns the runtime byte order into a template argument. For 8-bit encodings both branches give
// the same values.
template <Encoding encoding>
void convertInOrder (bool littleEndian, const uint8_t* source, int frames, int bytesPerFrame, int bytesPerSample, float* const* destination,
                     int destinationChannels) noexcept
{
    if (littleEndian)
        convertFrames<encoding, true> (source, frames, bytesPerFrame, bytesPerSample, destination, destinationChannels);
    else
        convertFrames<encoding, false> (source, frames, bytesPerFrame, bytesPerSample, destination, destinationChannels);
}
} // namespace

bool PlainPcmDecoder::describe (juce::InputStream& header, const juce::String& formatName, int numChannels, int bitsPerSample,
                                bool floatingPoint)
{
    // Set again only on success, so a refused file reports no channels and zero bytes per frame.
    channels = 0;

    const auto wav = formatName == "WAV file";

    if (numChannels <= 0 || ! (wav || formatName == "AIFF file"))
        return false;

    // JUCE reads 32-bit samples as floats when the header says so and every other size as integers
    // whatever it says; only the combinations that give numbers are taken here.
    if (floatingPoint && bitsPerSample != 32)
        return false;

    switch (bitsPerSample)
    {
        case 8: encoding = wav ? Encoding::unsigned8 : Encoding::signed8; break;
        case 16: encoding = Encoding::signed16; break;
        case 24: encoding = Encoding::signed24; break;
        case 32: encoding = floatingPoint ? Encoding::float32 : Encoding::signed32; break;
        default: return false;
    }

    // Stands for WAV, whose header stream is not touched; for AIFF the lookup below replaces it
    // and moves the stream.
    littleEndian = true;

    if (! wav && ! readAiffByteOrder (header, floatingPoint, littleEndian))
        return false;

    bytesPerSample = bitsPerSample / 8;
    channels = numChannels;
    return true;
}

void PlainPcmDecoder::convert (const uint8_t* source, int frames, float* const* destination, int destinationChannels) const noexcept
{
    // A higher channel index would address bytes of the following frame.
    jassert (destinationChannels <= channels);
    const auto bytesPerFrame = getBytesPerFrame();

    switch (encoding)
    {
        case Encoding::unsigned8:
            convertInOrder<Encoding::unsigned8> (littleEndian, source, frames, bytesPerFrame, bytesPerSample, destination,
                                                 destinationChannels);
            break;
        case Encoding::signed8:
            convertInOrder<Encoding::signed8> (littleEndian, source, frames, bytesPerFrame, bytesPerSample, destination,
                                               destinationChannels);
            break;
        case Encoding::signed16:
            convertInOrder<Encoding::signed16> (littleEndian, source, frames, bytesPerFrame, bytesPerSample, destination,
                                                destinationChannels);
            break;
        case Encoding::signed24:
            convertInOrder<Encoding::signed24> (littleEndian, source, frames, bytesPerFrame, bytesPerSample, destination,
                                                destinationChannels);
            break;
        case Encoding::signed32:
            convertInOrder<Encoding::signed32> (littleEndian, source, frames, bytesPerFrame, bytesPerSample, destination,
                                                destinationChannels);
            break;
        case Encoding::float32:
            convertInOrder<Encoding::float32> (littleEndian, source, frames, bytesPerFrame, bytesPerSample, destination,
                                               destinationChannels);
            break;
    }
}
