#pragma once

#include "core/ChildProcessRunner.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdint>
#include <memory>

// Reads .m4a, .aac and .opus sources, which JUCE cannot decode on Linux, through the system's
// ffmpeg: ffprobe tells the header, and one ffmpeg process decodes the audio as 32-bit float into a
// pipe that the reader consumes in order. Both run from an argument vector, never a shell; the file
// is passed as a "file:" URL with the demuxer fixed by the extension and only the file protocol
// allowed, so neither the name nor the content can make ffmpeg reach anything else.
//
// Both processes read /dev/null as their input and write nothing to the program's terminal; each
// is ended and reaped when it overruns its time limit, and the decoder when its reader goes.
//
// Threads: one object belongs to one thread at a time, a preparation job's: starting ffprobe and
// waiting for it has no place on the message thread. A cancelled job destroys the reader, which
// ends its ffmpeg process.
class FfmpegSourceReader : public juce::AudioFormatReader
{
public:
    ~FfmpegSourceReader() override;

    // True for the extensions this reader is for (any letter case).
    static bool handles (const juce::File& file);

    // The reader for file, or null when ffmpeg is missing or cannot read it. stream (owned from here
    // on, also on failure) is the reader's input stream; it holds no data: a read from it marks the
    // point where the decoder found less audio than the header promised.
    // ffprobe runs with a time limit of ten seconds from its start; call it off the message thread.
    static std::unique_ptr<FfmpegSourceReader> open (const juce::File& file, juce::InputStream* stream);

    // How long ffprobe may run, from its start; ten seconds unless a test shortens it.
    static void setProbeTimeLimit (int milliseconds);

    // True when both ffprobe and ffmpeg are in the tool folder; asks the file system only.
    static bool toolsPresent();

    // Where ffmpeg and ffprobe are looked for; the system's /usr/bin by default. Tests point it at
    // an empty folder to see the program without ffmpeg.
    static void setToolFolder (const juce::File& folder);
    static juce::File getToolFolder();

    bool readSamples (int* const* destSamples, int numDestChannels, int startOffsetInDestBuffer, juce::int64 startSampleInFile,
                      int numSamples) override;

private:
    FfmpegSourceReader (juce::InputStream* stream, const juce::File& file, const juce::String& demuxer);
    bool startDecoder (juce::int64 startFrame);
    void stopDecoder();

    juce::File file;
    juce::String demuxer;
    std::unique_ptr<vortisane::ChildProcessRunner> decoder;
    juce::int64 decoderPosition = 0; // the next frame the pipe delivers
    bool decoderEnded = false;
    juce::HeapBlock<float> interleaved;
    int interleavedCapacity = 0;
};
