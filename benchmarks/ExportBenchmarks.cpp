#include "creator/export/ProcessedWavWriter.h"

#include <benchmark/benchmark.h>

#include <cmath>

// A 60-second stereo capture at 48 kHz written as a 24-bit WAV, as the WAV export does it: a full
// scan, the -1 dBFS limit (the capture peaks above it) and the 24-bit encoding to disk.
static void writeProcessedWav24SixtySecondsStereo (benchmark::State& state)
{
    constexpr double sampleRate = 48000.0;
    constexpr int frames = 60 * 48000;

    juce::AudioBuffer<float> capture (2, frames);

    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < frames; ++i)
            capture.setSample (channel, i, 1.1f * static_cast<float> (std::sin (0.0131 * i + 0.7 * channel)));

    const auto folder = juce::File::createTempFile ("vortisane-export-benchmark");
    folder.createDirectory();
    const auto target = folder.getChildFile ("capture.wav");

    std::atomic<float> progress { 0.0f };
    const std::atomic<bool> cancel { false };
    juce::String message;

    for (auto _ : state)
    {
        if (! writeProcessedWav24 (target, capture, sampleRate, &progress, &cancel, message, "Vortisane benchmark"))
        {
            state.SkipWithError (message.toRawUTF8());
            break;
        }
    }

    state.SetBytesProcessed (static_cast<int64_t> (state.iterations()) * int64_t { frames } * 2 * 3);
    folder.deleteRecursively();
}
BENCHMARK (writeProcessedWav24SixtySecondsStereo)->Unit (benchmark::kMillisecond)->UseRealTime();
