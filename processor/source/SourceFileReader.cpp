#include "processor/source/SourceFileReader.h"

#include "processor/source/FfmpegSourceReader.h"

#include <cmath>
#include <cstring>

// Wraps the file stream so that the reader's use of it can be watched: where the PCM readers seek
// for a frame tells where the audio data starts, and a decoder that finds the end (a read that
// returns nothing, or a question that is answered "exhausted") wanted more than the file holds.
class SourceFileReader::MeasuredStream : public juce::InputStream
{
public:
    explicit MeasuredStream (std::unique_ptr<juce::InputStream> source) : input (std::move (source)) {}

    juce::int64 getTotalLength() override { return input->getTotalLength(); }
    bool isExhausted() override
    {
        const auto exhausted = input->isExhausted();
        ranDry = ranDry || exhausted;
        return exhausted;
    }
    juce::int64 getPosition() override { return input->getPosition(); }

    bool setPosition (juce::int64 newPosition) override
    {
        lastSeek = newPosition;
        return input->setPosition (newPosition);
    }

    int read (void* destBuffer, int maxBytesToRead) override
    {
        const auto got = input->read (destBuffer, maxBytesToRead);

        if (got > 0)
            bytesRead += got;

        if (maxBytesToRead > 0 && got <= 0)
            ranDry = true;

        return got;
    }

    juce::int64 lastSeek = -1;
    juce::int64 bytesRead = 0;
    bool ranDry = false;

private:
    std::unique_ptr<juce::InputStream> input;
};

SourceFileReader::OpenResult SourceFileReader::open (juce::AudioFormatManager& manager, const juce::File& file)
{
    reader.reset();
    stream = nullptr;
    claimedFrames = framesPresent = 0;
    pcm = false;

    auto fileStream = std::make_unique<juce::FileInputStream> (file);

    if (! fileStream->openedOk())
        return OpenResult::noReader;

    // Formats JUCE cannot decode here go to the system's ffmpeg. Its reader holds an empty watched
    // stream only to report a decode that found less audio than promised.
    if (FfmpegSourceReader::handles (file))
    {
        auto empty = std::make_unique<MeasuredStream> (std::make_unique<juce::MemoryInputStream> (juce::MemoryBlock(), true));
        auto* const watchedEmpty = empty.get();
        auto decoded = FfmpegSourceReader::open (file, empty.release());

        if (decoded == nullptr)
            return OpenResult::noReader;

        stream = watchedEmpty;
        reader = std::move (decoded);
        claimedFrames = framesPresent = reader->lengthInSamples;
        return OpenResult::opened;
    }

    // The PCM readers ask for a few kilobytes at a time; one large buffer saves a system call each.
    auto buffered = std::make_unique<juce::BufferedInputStream> (fileStream.release(), 1 << 20, true);

    // The format named by the extension is tried first, as the manager does for a file.
    auto measured = std::make_unique<MeasuredStream> (std::move (buffered));
    auto* const watched = measured.get();
    std::unique_ptr<juce::AudioFormatReader> opened;

    if (auto* format = manager.findFormatForFileExtension (file.getFileExtension()))
    {
        opened.reset (format->createReaderFor (watched, false));

        if (opened == nullptr)
            watched->setPosition (0);
    }

    if (opened == nullptr)
    {
        for (auto* format : manager)
        {
            opened.reset (format->createReaderFor (watched, false));

            if (opened != nullptr)
                break;

            watched->setPosition (0);
        }
    }

    if (opened == nullptr)
        return OpenResult::noReader;

    measured.release(); // the reader owns it now
    stream = watched;
    reader = std::move (opened);
    claimedFrames = reader->lengthInSamples;

    if (claimedFrames <= 0 || reader->numChannels <= 0)
        return OpenResult::opened; // the budget names what is wrong with the header

    const auto channels = (int64_t) reader->numChannels;
    const auto bits = (int64_t) juce::jmax (1u, reader->bitsPerSample);

    if (channels > maximumChannels || bits > 64 || channels * ((bits + 7) / 8) > maximumBytesPerFrame)
        return OpenResult::unreadableHeader;

    framesPresent = claimedFrames;
    pcm = reader->getFormatName() == "WAV file" || reader->getFormatName() == "AIFF file";

    if (pcm)
    {
        // The readers seek to dataStart + frame * bytesPerFrame before every read, so two one-frame
        // reads give both numbers without knowing the file's chunk layout.
        juce::AudioBuffer<float> probe ((int) juce::jmin<int64_t> (channels, 2), 1);
        reader->read (&probe, 0, 1, 0, true, true);
        const auto firstFrame = stream->lastSeek;
        auto bytesPerFrame = (int64_t) 0;

        if (claimedFrames > 1)
        {
            reader->read (&probe, 0, 1, 1, true, true);
            bytesPerFrame = stream->lastSeek - firstFrame;
        }
        else
        {
            bytesPerFrame = channels * ((bits + 7) / 8);
        }

        if (firstFrame >= 0 && bytesPerFrame > 0)
            framesPresent = juce::jlimit<int64_t> (0, claimedFrames, (stream->getTotalLength() - firstFrame) / bytesPerFrame);
    }

    stream->ranDry = false;
    return OpenResult::opened;
}

SourceFileReader::DecodeResult SourceFileReader::decode (juce::AudioBuffer<float>& destination, const std::function<bool()>& shouldStop,
                                                         const std::function<void (int64_t)>& beforeBlock,
                                                         const std::function<void (float)>& progress)
{
    const auto frames = framesPresent;
    stream->ranDry = false;
    auto ranDryAt = (int64_t) -1;

    for (int64_t offset = 0; offset < frames; offset += decodeBlockFrames)
    {
        if (beforeBlock)
            beforeBlock (offset);

        if (shouldStop && shouldStop())
            return DecodeResult::cancelled;

        const auto count = (int) juce::jmin<int64_t> (decodeBlockFrames, frames - offset);
        const auto bytesBefore = stream->bytesRead;

        if (! reader->read (&destination, (int) offset, count, offset, true, true))
            return DecodeResult::failed;

        // Every PCM pass must take its frames from the file; one that took nothing is not decoding.
        if (pcm && stream->bytesRead == bytesBefore)
            return DecodeResult::failed;

        if (stream->ranDry && ranDryAt < 0)
            ranDryAt = offset + count;

        if (progress)
            progress ((float) (offset + count) / (float) frames);
    }

    auto kept = frames;

    // A decoder looks for input past the end of a whole file only while it finishes the last block.
    // One that asked earlier found the file cut short, and the reader filled the rest with silence
    // that is not part of the file.
    if (! pcm && ranDryAt >= 0 && ranDryAt < frames)
    {
        kept = 0;

        for (int c = 0; c < destination.getNumChannels(); ++c)
        {
            const auto* x = destination.getReadPointer (c);

            for (auto i = frames - 1; i >= kept; --i)
            {
                if (x[i] != 0.0f)
                {
                    kept = i + 1;
                    break;
                }
            }
        }
    }

    if (kept <= 0)
        return DecodeResult::unreadableHeader;

    zeroNonFiniteSamples (destination);

    if (kept < destination.getNumSamples())
        destination.setSize (destination.getNumChannels(), (int) kept, true, false, true);

    framesPresent = kept;
    return DecodeResult::decoded;
}

void SourceFileReader::zeroNonFiniteSamples (juce::AudioBuffer<float>& buffer) noexcept
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
    {
        auto* x = buffer.getWritePointer (c);
        const auto n = buffer.getNumSamples();

        for (int i = 0; i < n; ++i)
            x[i] = std::isfinite (x[i]) ? x[i] : 0.0f;
    }
}
