#include "creator/export/ProcessedWavWriter.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>

namespace
{
// Scan and write granularity: a cancel is noticed within this many samples.
constexpr int blockSamples = 4096;

constexpr double minimumSampleRate = 8000.0;

bool isCancelled (const std::atomic<bool>* cancel)
{
    return cancel != nullptr && cancel->load();
}

void report (std::atomic<float>* progress, float value)
{
    if (progress != nullptr)
        progress->store (value);
}

// Tested on the bits rather than with std::isfinite so that the check survives any floating-point
// relaxation a build might switch on.
bool isNonFinite (float sample)
{
    std::uint32_t bits = 0;
    std::memcpy (&bits, &sample, sizeof (bits));
    return (bits & 0x7f800000u) == 0x7f800000u;
}

enum class ScanResult
{
    finite,
    nonFinite,
    cancelled
};

ScanResult scanForPeak (const juce::AudioBuffer<float>& audio, const std::atomic<bool>* cancel, float& peak)
{
    peak = 0.0f;
    const auto length = audio.getNumSamples();

    for (int channel = 0; channel < audio.getNumChannels(); ++channel)
    {
        const auto* samples = audio.getReadPointer (channel);

        for (int blockStart = 0; blockStart < length; blockStart += blockSamples)
        {
            if (isCancelled (cancel))
                return ScanResult::cancelled;

            const auto blockEnd = juce::jmin (length, blockStart + blockSamples);

            for (int i = blockStart; i < blockEnd; ++i)
            {
                if (isNonFinite (samples[i]))
                    return ScanResult::nonFinite;

                peak = juce::jmax (peak, std::abs (samples[i]));
            }
        }
    }

    return ScanResult::finite;
}

// What happened to the file through the writer's stream. JUCE's writer completes the header while it
// is destroyed, and its file stream drops the result of some flushes (a short write on a full disk
// among them), so every outcome is recorded here, with how far the file has to reach, for the check
// after the writer is gone.
struct WriteOutcome
{
    juce::int64 extent = 0;
    bool failed = false;
};

// Stands between the WAV writer, which owns and deletes it, and the file stream, which outlives both.
class CheckedFileStream final : public juce::OutputStream
{
public:
    CheckedFileStream (juce::FileOutputStream& fileToWrite, WriteOutcome& outcomeToRecord) : file (fileToWrite), outcome (outcomeToRecord)
    {
    }

    bool write (const void* data, size_t numBytes) override
    {
        const auto ok = note (file.write (data, numBytes));
        outcome.extent = juce::jmax (outcome.extent, file.getPosition());
        return ok;
    }

    bool setPosition (juce::int64 position) override { return note (file.setPosition (position)); }
    juce::int64 getPosition() override { return file.getPosition(); }
    void flush() override { file.flush(); }

private:
    bool note (bool ok)
    {
        outcome.failed = outcome.failed || ! ok;
        return ok;
    }

    juce::FileOutputStream& file;
    WriteOutcome& outcome;
};

// Flushes and syncs what is still buffered; true when every write reached the file completely.
bool reachedTheFile (juce::FileOutputStream& file, const WriteOutcome& outcome)
{
    file.flush();
    return ! outcome.failed && file.getStatus().wasOk() && file.getFile().getSize() == outcome.extent;
}
} // namespace

bool writeProcessedWav24 (const juce::File& target, juce::AudioBuffer<float> audio, double sampleRate, std::atomic<float>* progress,
                          const std::atomic<bool>* cancel, juce::String& message, const juce::String& comment)
{
    message.clear();

    // A NaN rate would slip past a plain "below the minimum" test and end up in the file's header.
    if (audio.getNumChannels() < 1 || audio.getNumSamples() < 1 || ! std::isfinite (sampleRate) || sampleRate < minimumSampleRate)
    {
        message = "Capture audio before exporting.";
        return false;
    }

    float peak = 0.0f;

    switch (scanForPeak (audio, cancel, peak))
    {
        case ScanResult::cancelled: return false;

        case ScanResult::nonFinite: message = "The capture contains non-finite audio."; return false;

        case ScanResult::finite: break;
    }

    report (progress, 0.35f);

    // -1 dBFS leaves headroom for the reconstruction peaks of players and encoders downstream.
    const auto limit = std::pow (10.0, -0.05);

    if (static_cast<double> (peak) > limit)
        audio.applyGain (static_cast<float> (limit / static_cast<double> (peak)));

    juce::FileOutputStream fileStream (target, 32768);

    // A file output stream appends; an existing, longer file must not keep its old tail.
    if (! fileStream.openedOk() || ! fileStream.setPosition (0) || fileStream.truncate().failed())
    {
        message = "Could not create the WAV output file.";
        return false;
    }

    juce::StringPairArray metadata;

    if (comment.isNotEmpty())
        metadata.set (juce::WavAudioFormat::riffInfoComment, comment);

    WriteOutcome outcome;
    auto stream = std::make_unique<CheckedFileStream> (fileStream, outcome);

    juce::WavAudioFormat format;
    std::unique_ptr<juce::AudioFormatWriter> writer (
            format.createWriterFor (stream.get(), sampleRate, static_cast<unsigned int> (audio.getNumChannels()), 24, metadata, 0));

    if (writer == nullptr)
    {
        message = "Could not initialise the 24-bit WAV encoder.";
        return false;
    }

    stream.release();

    const auto total = audio.getNumSamples();

    for (int written = 0; written < total;)
    {
        if (isCancelled (cancel))
            return false;

        const auto count = juce::jmin (blockSamples, total - written);

        if (! writer->writeFromAudioSampleBuffer (audio, written, count))
        {
            message = "Could not encode the processed WAV file.";
            return false;
        }

        written += count;
        report (progress,
                written == total ? 1.0f : static_cast<float> (0.35 + 0.65 * static_cast<double> (written) / static_cast<double> (total)));
    }

    // Closing the writer completes the RIFF and data chunk sizes in the header; only then can the
    // file be checked as a whole.
    writer.reset();

    if (! reachedTheFile (fileStream, outcome))
    {
        message = "Could not encode the processed WAV file.";
        return false;
    }

    return true;
}
