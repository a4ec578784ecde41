#include "processor/source/FfmpegSourceReader.h"

#include "core/ChildProcessRunner.h"
#include "core/RegularFile.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>

namespace
{
// ffprobe reads a header and a few packets; ten seconds from its start is far beyond that.
std::atomic<int> probeTimeLimitMilliseconds { 10000 };
constexpr size_t maximumProbeOutputBytes = 65536;

// A decoder that sends nothing for this long while the file holds more audio has stalled; it is
// ended and the read fails.
constexpr int decoderStallLimitMilliseconds = 30000;

std::mutex toolFolderMutex;
juce::File toolFolder ("/usr/bin");

// The demuxer each extension is read with; nothing else is ever tried.
juce::String demuxerFor (const juce::File& file)
{
    const auto extension = file.getFileExtension().toLowerCase();
    if (extension == ".m4a")
        return "mov";
    if (extension == ".aac")
        return "aac";
    if (extension == ".opus")
        return "ogg";
    return {};
}

juce::StringArray inputArguments (const juce::String& demuxer, const juce::File& file)
{
    return { "-protocol_whitelist", "file", "-f", demuxer, "-i", "file:" + file.getFullPathName() };
}

double numberAfter (const juce::StringArray& lines, const juce::String& key)
{
    for (const auto& line : lines)
        if (line.startsWith (key + "=") && line.fromFirstOccurrenceOf ("=", false, false).containsAnyOf ("0123456789"))
            return line.fromFirstOccurrenceOf ("=", false, false).getDoubleValue();
    return 0.0;
}
} // namespace

void FfmpegSourceReader::setToolFolder (const juce::File& folder)
{
    const std::lock_guard<std::mutex> lock (toolFolderMutex);
    toolFolder = folder;
}

juce::File FfmpegSourceReader::getToolFolder()
{
    const std::lock_guard<std::mutex> lock (toolFolderMutex);
    return toolFolder;
}

bool FfmpegSourceReader::handles (const juce::File& file)
{
    return demuxerFor (file).isNotEmpty();
}

void FfmpegSourceReader::setProbeTimeLimit (int milliseconds)
{
    probeTimeLimitMilliseconds = milliseconds;
}

bool FfmpegSourceReader::toolsPresent()
{
    const auto folder = getToolFolder();
    return folder.getChildFile ("ffprobe").existsAsFile() && folder.getChildFile ("ffmpeg").existsAsFile();
}

FfmpegSourceReader::FfmpegSourceReader (juce::InputStream* stream, const juce::File& f, const juce::String& d)
    : juce::AudioFormatReader (stream, "ffmpeg " + d), file (f), demuxer (d)
{
}

FfmpegSourceReader::~FfmpegSourceReader()
{
    stopDecoder();
}

void FfmpegSourceReader::stopDecoder()
{
    // A cancelled job ends its decoder here; the runner also reaps the process.
    decoder.reset();
}

std::unique_ptr<FfmpegSourceReader> FfmpegSourceReader::open (const juce::File& file, juce::InputStream* stream)
{
    std::unique_ptr<juce::InputStream> ownedStream (stream);
    const auto demuxer = demuxerFor (file);
    const auto ffprobe = getToolFolder().getChildFile ("ffprobe");

    if (demuxer.isEmpty() || ! vortisane::isRegularFile (file) || ! toolsPresent())
        return nullptr;

    juce::StringArray arguments { ffprobe.getFullPathName(), "-v", "error", "-hide_banner" };
    arguments.addArray (inputArguments (demuxer, file));
    arguments.addArray ({ "-select_streams", "a:0", "-show_entries", "stream=sample_rate,channels,duration:format=duration", "-of",
                          "default=noprint_wrappers=1" });

    // The limit counts from the start, reading included: a probe that never ends is killed and reaped.
    const auto probe = vortisane::ChildProcessRunner::run (arguments, probeTimeLimitMilliseconds.load(), maximumProbeOutputBytes);

    if (! probe.succeeded())
        return nullptr;

    const auto lines = juce::StringArray::fromLines (probe.output.toString());
    const auto rate = numberAfter (lines, "sample_rate");
    const auto channels = juce::roundToInt (numberAfter (lines, "channels"));
    auto duration = numberAfter (lines, "duration");

    if (rate < 1000.0 || rate > 768000.0 || channels <= 0 || ! std::isfinite (duration) || duration <= 0.0)
        return nullptr;

    std::unique_ptr<FfmpegSourceReader> reader (new FfmpegSourceReader (ownedStream.release(), file, demuxer));
    reader->sampleRate = rate;
    reader->numChannels = (unsigned int) juce::jmin (channels, 2); // the source keeps the first two anyway
    reader->bitsPerSample = 32;
    reader->usesFloatingPointData = true;
    reader->lengthInSamples = (juce::int64) std::ceil (duration * rate);
    return reader;
}

bool FfmpegSourceReader::startDecoder (juce::int64 startFrame)
{
    stopDecoder();

    juce::StringArray arguments { getToolFolder().getChildFile ("ffmpeg").getFullPathName(), "-nostdin", "-v", "error", "-hide_banner" };
    if (startFrame > 0)
        arguments.addArray ({ "-ss", juce::String ((double) startFrame / sampleRate, 6) });
    arguments.addArray (inputArguments (demuxer, file));
    arguments.addArray ({ "-map", "0:a:0", "-vn", "-f", "f32le", "-acodec", "pcm_f32le", "-ac", juce::String ((int) numChannels), "-ar",
                          juce::String (juce::roundToInt (sampleRate)), "pipe:1" });

    decoder = std::make_unique<vortisane::ChildProcessRunner>();
    decoderEnded = false;
    decoderPosition = startFrame;

    if (! decoder->start (arguments, vortisane::ChildProcessRunner::Output::capture))
    {
        decoder.reset();
        return false;
    }

    return true;
}

bool FfmpegSourceReader::readSamples (int* const* destSamples, int numDestChannels, int startOffsetInDestBuffer,
                                      juce::int64 startSampleInFile, int numSamples)
{
    // The pipe only goes forwards: a read elsewhere starts the decoder again at that frame.
    if (decoder == nullptr || startSampleInFile != decoderPosition)
        if (! startDecoder (startSampleInFile))
            return false;

    const auto channels = (int) numChannels;
    const auto needed = numSamples * channels;
    if (interleavedCapacity < needed)
    {
        interleaved.realloc ((size_t) needed);
        interleavedCapacity = needed;
    }

    auto gotBytes = 0;
    const auto wantedBytes = needed * (int) sizeof (float);
    auto* bytes = reinterpret_cast<char*> (interleaved.get());

    while (! decoderEnded && gotBytes < wantedBytes)
    {
        const auto got = decoder->readOutput (bytes + gotBytes, wantedBytes - gotBytes, decoderStallLimitMilliseconds);

        if (got < 0)
        {
            // Stalled: ended and reaped, and the read fails rather than pass silence off as audio.
            decoder.reset();
            return false;
        }

        if (got == 0)
            decoderEnded = true;
        else
            gotBytes += got;
    }

    const auto framesGot = gotBytes / (int) (sizeof (float) * (size_t) channels);
    decoderPosition += framesGot;

    // Less audio than the header promised: touching the empty input marks the shortfall for the
    // caller, which trims the silence that fills the rest.
    if (framesGot < numSamples)
    {
        char probeByte = 0;
        input->read (&probeByte, 1);
    }

    for (int c = 0; c < numDestChannels; ++c)
    {
        if (destSamples[c] == nullptr)
            continue;

        auto* out = reinterpret_cast<float*> (destSamples[c] + startOffsetInDestBuffer);
        const auto source = juce::jmin (c, channels - 1);

        for (int i = 0; i < framesGot; ++i)
            out[i] = interleaved[(size_t) (i * channels + source)];

        std::fill (out + framesGot, out + numSamples, 0.0f);
    }

    return true;
}
