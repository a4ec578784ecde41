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

    auto stream = std::make_unique<juce::FileOutputStream> (target, 32768);

    // A file output stream appends; an existing, longer file must not keep its old tail.
    if (! stream->openedOk() || ! stream->setPosition (0) || stream->truncate().failed())
    {
        message = "Could not create the WAV output file.";
        return false;
    }

    juce::StringPairArray metadata;

    if (comment.isNotEmpty())
        metadata.set (juce::WavAudioFormat::riffInfoComment, comment);

    juce::WavAudioFormat format;
    std::unique_ptr<juce::AudioFormatWriter> writer (
            format.createWriterFor (stream.get(), sampleRate, static_cast<unsigned int> (audio.getNumChannels()), 24, metadata, 0));

    if (writer == nullptr)
    {
        message = "Could not initialise the 24-bit WAV encoder.";
        return false;
    }

    // The writer owns the stream from here on.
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

    // Closing the writer completes the RIFF and data chunk sizes in the header.
    writer.reset();
    return true;
}
