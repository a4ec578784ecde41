#include "processor/source/Mp3FrameWalk.h"

namespace
{
struct FrameHeader
{
    bool valid = false;
    int layer = 0;
    bool lsf = false;
    bool mpeg25 = false;
    int sampleRateIndex = 0;
    int channels = 0;
    int bytes = 0;   // the whole frame, header included
    int samples = 0; // per channel, as the reader decodes it
    bool mono = false;

    bool sameStreamAs (const FrameHeader& other) const noexcept
    {
        return layer == other.layer && lsf == other.lsf && mpeg25 == other.mpeg25 && sampleRateIndex == other.sampleRateIndex
               && channels == other.channels;
    }
};

// The reader's own reading of a header: the same validity test, version, rate and size formulas.
FrameHeader parse (uint32_t h) noexcept
{
    FrameHeader f;
    const auto layerBits = (int) ((h >> 17) & 3);
    const auto bitrateIndex = (int) ((h >> 12) & 15);
    const auto rateBits = (int) ((h >> 10) & 3);

    if ((h & 0xffe00000u) != 0xffe00000u || layerBits == 0 || bitrateIndex == 15 || bitrateIndex == 0 || rateBits == 3 || (h & 3) == 2)
        return f;

    static constexpr int frequencies[] = { 44100, 48000, 32000, 22050, 24000, 16000, 11025, 12000, 8000 };
    static constexpr int kilobits[2][3][16] = {
        { { 0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448 },
          { 0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384 },
          { 0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320 } },
        { { 0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256 },
          { 0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160 },
          { 0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160 } }
    };

    f.mpeg25 = (h & (1u << 20)) == 0;
    f.lsf = f.mpeg25 || (h & (1u << 19)) == 0;
    f.layer = 4 - layerBits;
    f.sampleRateIndex = rateBits + (f.mpeg25 ? 6 : (f.lsf ? 3 : 0));
    f.mono = ((h >> 6) & 3) == 3;
    f.channels = f.mono ? 1 : 2;

    const auto lsf = f.lsf ? 1 : 0;
    const auto frequency = frequencies[f.sampleRateIndex];
    const auto padding = (int) ((h >> 9) & 1);
    const auto rate = kilobits[lsf][f.layer - 1][bitrateIndex];

    switch (f.layer)
    {
        case 1: f.bytes = ((rate * 12000) / frequency + padding) * 4; f.samples = 384; break;
        case 2: f.bytes = (rate * 144000) / frequency + padding; f.samples = 1152; break;
        default: f.bytes = (rate * 144000) / (frequency << lsf) + padding; f.samples = f.lsf ? 576 : 1152; break;
    }

    f.valid = f.bytes > 4;
    return f;
}

bool readHeader (juce::InputStream& stream, juce::int64 position, uint32_t& header)
{
    uint8_t b[4];

    if (! stream.setPosition (position) || stream.read (b, 4) != 4)
        return false;

    header = ((uint32_t) b[0] << 24) | ((uint32_t) b[1] << 16) | ((uint32_t) b[2] << 8) | (uint32_t) b[3];
    return true;
}

// A Layer III frame that carries a VBR tag ("Xing" or "Info") where its side information would be;
// the reader decodes no audio from it.
bool holdsVbrTag (juce::InputStream& stream, juce::int64 position, const FrameHeader& f)
{
    if (f.layer != 3)
        return false;

    const auto offset = ! f.lsf ? (f.mono ? 21 : 36) : (f.mono ? 13 : 21);
    char tag[4];

    if (! stream.setPosition (position + offset) || stream.read (tag, 4) != 4)
        return false;

    return (tag[0] == 'X' && tag[1] == 'i' && tag[2] == 'n' && tag[3] == 'g') || (tag[0] == 'I' && tag[1] == 'n' && tag[2] == 'f' && tag[3] == 'o');
}

// An ID3v2 tag at the start: its header, body and optional footer.
juce::int64 leadingTagBytes (juce::InputStream& stream)
{
    uint8_t b[10];

    if (! stream.setPosition (0) || stream.read (b, 10) != 10 || b[0] != 'I' || b[1] != 'D' || b[2] != '3' || b[3] == 0xff
        || ((b[6] | b[7] | b[8] | b[9]) & 0x80) != 0)
        return 0;

    const auto body = ((juce::int64) b[6] << 21) | ((juce::int64) b[7] << 14) | ((juce::int64) b[8] << 7) | (juce::int64) b[9];
    return 10 + body + ((b[5] & 0x10) != 0 ? 10 : 0);
}

// The next position at or after from (within the resync window) where a frame of the stream
// begins: any valid frame when first is null, else one of the same stream.
juce::int64 findFrame (juce::InputStream& stream, juce::int64 from, juce::int64 total, const FrameHeader* first)
{
    const auto last = juce::jmin (total - 4, from + Mp3FrameWalk::resyncWindowBytes);

    if (last < from || ! stream.setPosition (from))
        return -1;

    uint32_t header = 0;
    auto position = from - 4;

    for (;;)
    {
        uint8_t byte = 0;

        if (stream.read (&byte, 1) != 1)
            return -1;

        header = (header << 8) | byte;
        ++position;

        if (position >= from)
        {
            const auto f = parse (header);

            if (f.valid && (first == nullptr || f.sameStreamAs (*first)))
                return position;
        }

        if (position >= last)
            return -1;
    }
}
} // namespace

int64_t Mp3FrameWalk::countSamples (juce::InputStream& stream, const std::atomic<bool>* stop)
{
    const auto total = stream.getTotalLength();

    if (total < 4)
        return 0;

    auto position = findFrame (stream, leadingTagBytes (stream), total, nullptr);

    if (position < 0)
        return 0;

    uint32_t header = 0;
    readHeader (stream, position, header);
    const auto first = parse (header);

    int64_t samples = 0;
    int64_t frames = 0;
    auto afterGap = true;

    while (position >= 0 && position + 4 <= total)
    {
        if (stop != nullptr && (++frames & 4095) == 0 && stop->load())
            return 0;

        auto f = FrameHeader();

        if (readHeader (stream, position, header))
            f = parse (header);

        if (! f.valid || ! f.sameStreamAs (first))
        {
            // Something between frames (a tag between joined files, stray bytes): the reader looks
            // ahead for the next frame of the same stream.
            position = findFrame (stream, position + 1, total, &first);
            afterGap = true;
            continue;
        }

        if (position + f.bytes > total)
            break; // a frame cut off at the end holds no whole frame of audio

        if (! (afterGap && holdsVbrTag (stream, position, f)))
            samples += f.samples;

        afterGap = false;
        position += f.bytes;
    }

    return samples;
}
