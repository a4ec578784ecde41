#include "processor/source/SourceFileReader.h"

#include "core/RegularFile.h"
#include "processor/source/FfmpegSourceReader.h"
#include "processor/source/MetadataChunkScreen.h"
#include "processor/source/Mp3FrameWalk.h"

#include <cmath>
#include <cstring>
#include <vector>

#if JUCE_LINUX
#include <sys/mman.h>
#endif

namespace
{
// A long source's buffer is hundreds of megabytes written once from start to end. In 4 KiB pages
// the first write to each costs a fault, which on a virtual machine is most of the decode time;
// asking for 2 MiB pages makes that a few hundred faults. Only a request: the kernel may refuse it.
void preferLargePages (juce::AudioBuffer<float>& buffer) noexcept
{
#if JUCE_LINUX && defined(MADV_HUGEPAGE)
    constexpr uintptr_t page = 4096;
    constexpr int worthwhileSamples = 1 << 20;

    if (buffer.getNumSamples() < worthwhileSamples)
        return;

    for (int c = 0; c < buffer.getNumChannels(); ++c)
    {
        const auto start = reinterpret_cast<uintptr_t> (buffer.getWritePointer (c));
        const auto end = start + (uintptr_t) buffer.getNumSamples() * sizeof (float);
        const auto first = (start + page - 1) & ~(page - 1);
        const auto last = end & ~(page - 1);

        if (last > first)
        {
            madvise (reinterpret_cast<void*> (first), last - first, MADV_HUGEPAGE);
#if defined(MADV_POPULATE_WRITE)
            // Maps the whole buffer in one call rather than one fault per page as the decode first
            // writes it. A kernel without it refuses (EINVAL) and the decode faults the pages in.
            madvise (reinterpret_cast<void*> (first), last - first, MADV_POPULATE_WRITE);
#endif
        }
    }
#else
    juce::ignoreUnused (buffer);
#endif
}

int zeroNonFinite (float* x, int n) noexcept
{
    int replaced = 0;

    for (int i = 0; i < n; ++i)
    {
        const auto finite = std::isfinite (x[i]);
        replaced += finite ? 0 : 1;
        x[i] = finite ? x[i] : 0.0f;
    }

    return replaced;
}
} // namespace

// Wraps the file stream so that the reader's use of it can be watched: where the PCM readers seek
// for a frame tells where the audio data starts, and a decoder that finds the end (a read that
// returns nothing, or a question that is answered "exhausted") wanted more than the file holds.
class SourceFileReader::MeasuredStream : public juce::InputStream
{
public:
    // The file's length is asked once: a file stream asks the file system each time, and the readers
    // ask once per chunk while they walk the header.
    explicit MeasuredStream (std::unique_ptr<juce::InputStream> source)
        : input (std::move (source)), totalLength (input->getTotalLength()) {}

    juce::int64 getTotalLength() override { return totalLength; }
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
    juce::int64 totalLength;
};

SourceFileReader::OpenResult SourceFileReader::open (juce::AudioFormatManager& manager, const juce::File& file)
{
    reader.reset();
    stream = nullptr;
    claimedFrames = framesPresent = 0;
    pcm = false;
    lengthEstimated = false;
    direct = false;
    dataStart = 0;
    sourceFile = file;

    if (! vortisane::isRegularFile (file))
        return OpenResult::noReader;

    auto fileStream = std::make_unique<juce::FileInputStream> (file);

    if (! fileStream->openedOk())
        return OpenResult::noReader;

    // Formats JUCE cannot decode here go to the system's ffmpeg. Its reader holds an empty watched
    // stream only to report a decode that found less audio than promised.
    if (FfmpegSourceReader::handles (file))
    {
        auto empty = std::make_unique<MeasuredStream> (std::make_unique<juce::MemoryInputStream> (nullptr, 0, false));
        auto* const watchedEmpty = empty.get();
        auto decoded = FfmpegSourceReader::open (file, empty.release());

        if (decoded == nullptr)
            return OpenResult::noReader;

        stream = watchedEmpty;
        reader = std::move (decoded);
        claimedFrames = framesPresent = reader->lengthInSamples;
        return OpenResult::opened;
    }

    // JUCE's WAV and AIFF readers would parse the metadata chunks as they open the file; they are read
    // as empty.
    std::vector<juce::Range<juce::int64>> metadataChunks;
    {
        juce::BufferedInputStream scan (*fileStream, 1 << 16);
        metadataChunks = MetadataChunkScreen::findMetadataChunks (scan);
    }

    if (metadataChunks.size() > MetadataChunkScreen::maximumMetadataChunks)
        return OpenResult::unreadableHeader;

    std::unique_ptr<juce::InputStream> raw = std::move (fileStream);

    if (! metadataChunks.empty())
        raw = std::make_unique<MetadataChunkScreen> (std::move (raw), std::move (metadataChunks));

    if (! raw->setPosition (0))
        return OpenResult::noReader;

    // The PCM readers ask for a few kilobytes at a time; one large buffer saves a system call each.
    auto buffered = std::make_unique<juce::BufferedInputStream> (raw.release(), 1 << 20, true);

    // The format named by the extension is tried first, as the manager does for a file.
    auto measured = std::make_unique<MeasuredStream> (std::move (buffered));
    auto* const watched = measured.get();
    std::unique_ptr<juce::AudioFormatReader> opened;
    auto openedByExtension = false;

    if (auto* format = manager.findFormatForFileExtension (file.getFileExtension()))
    {
        opened.reset (format->createReaderFor (watched, false));
        openedByExtension = opened != nullptr;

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
    // Only a file that is an MP3 by name: the MP3 reader also finds frame patterns in the data of
    // files that are not MP3 at all, and such a file is read as before.
    lengthEstimated = openedByExtension && reader->getFormatName() == "MP3 file";

    // JUCE's WAV and AIFF readers convert 8, 16, 24 and 32-bit samples only: for any other size
    // (a 20-bit or 64-bit header) they leave the destination as it was, which would play as noise.
    if (pcm && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return OpenResult::unreadableHeader;

    if (pcm)
    {
        // The readers seek to dataStart + frame * bytesPerFrame before every read, so two one-frame
        // reads give both numbers without knowing the file's chunk layout.
        juce::AudioBuffer<float> oneFrame ((int) juce::jmin<int64_t> (channels, 2), 1);
        reader->read (&oneFrame, 0, 1, 0, true, true);
        const auto firstFrame = stream->lastSeek;
        auto bytesPerFrame = (int64_t) 0;

        if (claimedFrames > 1)
        {
            reader->read (&oneFrame, 0, 1, 1, true, true);
            bytesPerFrame = stream->lastSeek - firstFrame;
        }
        else
        {
            bytesPerFrame = channels * ((bits + 7) / 8);
        }

        if (firstFrame >= 0 && bytesPerFrame > 0)
        {
            framesPresent = juce::jlimit<int64_t> (0, claimedFrames, (stream->getTotalLength() - firstFrame) / bytesPerFrame);

            // The data is read directly only where the header's description matches what the reader does.
            juce::FileInputStream header (file);
            direct = header.openedOk()
                    && plainPcm.describe (header, reader->getFormatName(), (int) channels, (int) bits, reader->usesFloatingPointData)
                    && plainPcm.getBytesPerFrame() == bytesPerFrame;
            dataStart = firstFrame;
        }
    }

    stream->ranDry = false;
    return OpenResult::opened;
}

void SourceFileReader::measureEstimatedLength (const std::atomic<bool>* stop)
{
    if (! lengthEstimated || reader == nullptr)
        return;

    juce::FileInputStream file (sourceFile);

    if (! file.openedOk())
        return;

    juce::BufferedInputStream buffered (file, 1 << 16);
    const auto samples = Mp3FrameWalk::countSamples (buffered, stop);

    if (samples > 0)
        claimedFrames = framesPresent = reader->lengthInSamples = samples;
}

SourceFileReader::DecodeResult SourceFileReader::decode (juce::AudioBuffer<float>& destination, const DecodeCallbacks& callbacks)
{
    preferLargePages (destination);
    nonFiniteSamples = 0;

    if (direct && destination.getNumChannels() <= plainPcm.getChannels())
    {
        const auto result = decodeDirectly (destination, callbacks);

        if (direct)
            return result == DecodeResult::decoded ? judgeFiniteness (destination) : result;

        nonFiniteSamples = 0;
    }

    const auto result = decodeWithReader (destination, callbacks);
    return result == DecodeResult::decoded ? judgeFiniteness (destination) : result;
}

SourceFileReader::DecodeResult SourceFileReader::judgeFiniteness (const juce::AudioBuffer<float>& decoded) const noexcept
{
    // Silence that was NaN or infinity in the file is no source: one with nothing else is refused.
    const auto samples = (int64_t) decoded.getNumChannels() * decoded.getNumSamples();
    return samples > 0 && nonFiniteSamples >= samples ? DecodeResult::noUsableAudio : DecodeResult::decoded;
}

bool SourceFileReader::endedBeforeItsHeaderSaid() const noexcept
{
    const auto missing = claimedFrames - framesPresent;

    if (missing <= 0)
        return false;

    if (pcm)
        return true;

    const auto rate = reader != nullptr ? reader->sampleRate : 0.0;
    return (double) missing > juce::jmax ((double) claimedFrames / 100.0, rate * 0.05);
}

SourceFileReader::DecodeResult SourceFileReader::decodeDirectly (juce::AudioBuffer<float>& destination, const DecodeCallbacks& callbacks)
{
    const auto frames = framesPresent;
    const auto bytesPerFrame = plainPcm.getBytesPerFrame();
    const auto channels = destination.getNumChannels();
    const auto chunkFrames = juce::jlimit (1, decodeBlockFrames, directReadBytes / bytesPerFrame);

    juce::FileInputStream in (sourceFile);

    if (! in.openedOk() || ! in.setPosition (dataStart))
        return DecodeResult::failed;

    juce::HeapBlock<uint8_t> bytes ((size_t) chunkFrames * (size_t) bytesPerFrame);
    auto* const* output = destination.getArrayOfWritePointers();
    std::vector<float*> into ((size_t) channels);
    bool checked = false;

    for (int64_t offset = 0; offset < frames; offset += decodeBlockFrames)
    {
        if (callbacks.blockStarting)
            callbacks.blockStarting (offset);

        if (callbacks.stopRequested && callbacks.stopRequested())
            return DecodeResult::cancelled;

        const auto count = (int) juce::jmin<int64_t> (decodeBlockFrames, frames - offset);

        for (int done = 0; done < count;)
        {
            const auto n = juce::jmin (chunkFrames, count - done);
            const auto wanted = n * bytesPerFrame;
            const auto got = in.read (bytes.get(), wanted);

            // Like the reader: a short read ends in silence, a read that gets nothing is a failure.
            if (got <= 0)
                return DecodeResult::failed;

            if (got < wanted)
                std::memset (bytes.get() + got, 0, (size_t) (wanted - got));

            for (int c = 0; c < channels; ++c)
                into[(size_t) c] = output[c] + offset + done;

            plainPcm.convert (bytes.get(), n, into.data(), channels);

            if (plainPcm.isFloatingPoint())
                for (int c = 0; c < channels; ++c)
                    nonFiniteSamples += zeroNonFinite (into[(size_t) c], n);

            // A layout read wrongly from the header shows at once; the reader then decodes instead.
            if (! checked)
            {
                checked = true;

                if (! readerAgreesWith (destination, n))
                {
                    direct = false;
                    return DecodeResult::failed;
                }
            }

            done += n;
        }

        if (callbacks.decodedFraction)
            callbacks.decodedFraction ((float) (offset + count) / (float) frames);
    }

    if (frames <= 0)
        return DecodeResult::unreadableHeader;

    if (frames < destination.getNumSamples())
        destination.setSize (destination.getNumChannels(), (int) frames, true, false, true);

    return DecodeResult::decoded;
}

bool SourceFileReader::readerAgreesWith (const juce::AudioBuffer<float>& decoded, int frames)
{
    constexpr int comparedFrames = 256;
    const auto n = juce::jmin (frames, comparedFrames);
    juce::AudioBuffer<float> expected (decoded.getNumChannels(), n);

    if (! reader->read (&expected, 0, n, 0, true, true))
        return false;

    zeroNonFiniteSamples (expected);

    for (int c = 0; c < decoded.getNumChannels(); ++c)
        if (std::memcmp (expected.getReadPointer (c), decoded.getReadPointer (c), (size_t) n * sizeof (float)) != 0)
            return false;

    return true;
}

SourceFileReader::DecodeResult SourceFileReader::decodeWithReader (juce::AudioBuffer<float>& destination, const DecodeCallbacks& callbacks)
{
    const auto frames = framesPresent;
    stream->ranDry = false;
    auto ranDryAt = (int64_t) -1;

    for (int64_t offset = 0; offset < frames; offset += decodeBlockFrames)
    {
        if (callbacks.blockStarting)
            callbacks.blockStarting (offset);

        if (callbacks.stopRequested && callbacks.stopRequested())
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

        if (callbacks.decodedFraction)
            callbacks.decodedFraction ((float) (offset + count) / (float) frames);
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

    if (kept < destination.getNumSamples())
        destination.setSize (destination.getNumChannels(), (int) kept, true, false, true);

    nonFiniteSamples = zeroNonFiniteSamples (destination);

    framesPresent = kept;
    return DecodeResult::decoded;
}

int64_t SourceFileReader::zeroNonFiniteSamples (juce::AudioBuffer<float>& buffer) noexcept
{
    int64_t replaced = 0;

    for (int c = 0; c < buffer.getNumChannels(); ++c)
        replaced += zeroNonFinite (buffer.getWritePointer (c), buffer.getNumSamples());

    return replaced;
}
