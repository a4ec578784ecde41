#pragma once

#include "processor/source/PlainPcmDecoder.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

// Opens one source file for decoding and decodes it block by block into a float buffer, refusing
// headers that promise more than the reader can deliver. Plain PCM WAV and AIFF data is read and
// converted straight into the buffer; every other file goes through JUCE's reader. Both give the
// same samples. JUCE's WAV and AIFF readers see a file's metadata chunks as empty
// (MetadataChunkScreen).
//
// Threads: one object belongs to one thread at a time: the message thread probes a header with it,
// a preparation job opens and decodes with its own. Nothing is shared.
class SourceFileReader
{
public:
    // Frames decoded per pass; a cancel or a newer request is noticed between passes.
    static constexpr int decodeBlockFrames = 65'536;

    // Far above any real recording (third-order ambisonics is 16, seventh-order 64), far below
    // where JUCE's PCM readers stop making progress (a frame wider than their 5,760-byte buffer).
    static constexpr int maximumChannels = 256;
    static constexpr int maximumBytesPerFrame = 5'760;

    static constexpr const char* unreadableHeaderText = "Vortisane could not read this audio file header.";
    static constexpr const char* undecodableText = "Vortisane could not decode this audio file; the current source was preserved.";
    static constexpr const char* notRegularFileText = "The selected sample is not a regular file.";
    static constexpr const char* noUsableAudioText =
            "Every sample of this audio file is NaN or infinite; the current source was preserved.";

    enum class OpenResult
    {
        opened,
        noReader,        // no registered format reads the file
        unreadableHeader // a header that lies: no data behind it, a frame no reader can decode, or more
                         // metadata chunks than any writer makes (then no reader is left)
    };

    enum class DecodeResult
    {
        decoded,
        cancelled,
        failed,           // a read failed or made no progress (undecodableText)
        unreadableHeader, // nothing but the header turned out to be there (unreadableHeaderText)
        noUsableAudio     // every decoded sample was NaN or infinite (noUsableAudioText)
    };

    // Opens file with the formats of manager. A header that claims frames and stores none counts as
    // opened (claimedFrames > 0, framesPresent 0): the size check on the claim goes first. Anything but
    // a regular file (after links) is noReader without being opened.
    OpenResult open (juce::AudioFormatManager& manager, const juce::File& file);

    juce::AudioFormatReader* getReader() const noexcept { return reader.get(); }

    // What the header says, and how many of those frames the file actually holds. For PCM formats the
    // second comes from the bytes behind the header; for compressed ones it is the claim until the
    // decode shows otherwise.
    int64_t getClaimedFrames() const noexcept { return claimedFrames; }
    int64_t getFramesPresent() const noexcept { return framesPresent; }

    // What a decode tells whoever runs it, and asks of it, between blocks. Any may be empty. Plain
    // functions rather than an interface the caller implements, so the reader never calls into the
    // code that drives it.
    struct DecodeCallbacks
    {
        std::function<bool()> stopRequested;         // true ends the decode as cancelled
        std::function<void (int64_t)> blockStarting; // with the block's first frame
        std::function<void (float)> decodedFraction; // after each block
    };

    // A format whose header only estimates its length (MP3) is measured by walking its frames once,
    // so that the budget and the decode see every frame the file holds; the other formats are left
    // as they are. Reads the whole file: for the preparation job, not the message thread's probe.
    // stop, when set, ends the walk (the estimate then stays).
    void measureEstimatedLength (const std::atomic<bool>* stop = nullptr);

    // Decodes getFramesPresent() frames (at most two channels, the first two) into destination, which
    // must hold at least that many frames and is shortened to the frames that turned out to be there.
    // Non-finite samples become 0.
    DecodeResult decode (juce::AudioBuffer<float>& destination, const DecodeCallbacks& callbacks = {});

    // Replaces every infinity and NaN in buffer by 0; returns how many there were.
    static int64_t zeroNonFiniteSamples (juce::AudioBuffer<float>& buffer) noexcept;

    // After a decode: the file held fewer frames than its header claims. Exact for PCM; a compressed
    // file counts as short when more than a hundredth of the claim (and 50 ms) is missing, so that
    // a decoder's rounding at the end is not taken for a cut.
    bool endedBeforeItsHeaderSaid() const noexcept;

    // Whether decode reads the file's data itself rather than through JUCE's reader.
    bool readsDataDirectly() const noexcept { return direct; }

    // Makes the next decode go through JUCE's reader whatever the file (call after open; for comparing both ways).
    void useReaderOnly() noexcept { direct = false; }

    // Bytes the direct read takes from the file at a time.
    static constexpr int directReadBytes = 1 << 20;

private:
    class MeasuredStream;

    DecodeResult decodeWithReader (juce::AudioBuffer<float>& destination, const DecodeCallbacks& callbacks);
    DecodeResult decodeDirectly (juce::AudioBuffer<float>& destination, const DecodeCallbacks& callbacks);
    bool readerAgreesWith (const juce::AudioBuffer<float>& decoded, int frames);

    MeasuredStream* stream = nullptr; // owned by reader
    std::unique_ptr<juce::AudioFormatReader> reader;
    DecodeResult judgeFiniteness (const juce::AudioBuffer<float>& decoded) const noexcept;

    int64_t claimedFrames = 0;
    int64_t framesPresent = 0;
    int64_t nonFiniteSamples = 0; // of the last decode
    bool pcm = false;
    bool lengthEstimated = false; // the reader's length is a guess (an MP3 by name)

    juce::File sourceFile;
    PlainPcmDecoder plainPcm;
    int64_t dataStart = 0;
    bool direct = false;
};
