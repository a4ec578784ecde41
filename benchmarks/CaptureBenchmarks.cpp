#include "benchmarks/BenchmarkSupport.h"

#include <cmath>

namespace
{
// A 60-second stereo capture at 48 kHz exported through the processor, as the release self-check
// exports one: the matched copy of the capture with its loudness match, the scan and 24-bit encoding
// into a temporary file beside the target, and the replacement of the previous export.
void exportCaptureWavSixtySecondsStereo (benchmark::State& state)
{
    using namespace vortisane::benchmarks;
    auto owner = makeProcessor (juce::AudioProcessor::wrapperType_Standalone);
    auto& processor = *owner;

    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;
    processor.prepareToPlay (sampleRate, blockSize);
    setPlain (processor, "standaloneTempo", 64.0f); // 16 bars at 64 BPM are 60 seconds

    auto sample = std::make_shared<VortisaneAudioProcessor::LoadedSample>();
    sample->samples.setSize (2, 10 * 48000);
    sample->sampleRate = sampleRate;

    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < sample->samples.getNumSamples(); ++i)
            sample->samples.setSample (channel, i, 0.6f * static_cast<float> (std::sin (0.0131 * i + 0.7 * channel)));

    processor.publishLoadedSample (std::move (sample));

    juce::String message;

    if (! processor.startCapture (16, false, message))
    {
        state.SkipWithError (message.toRawUTF8());
        return;
    }

    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;

    while (processor.isCapturing())
    {
        block.clear();
        processor.processBlock (block, midi);
    }

    const auto frames = processor.buildMatchedCapture().getNumSamples();
    const auto folder = juce::File::createTempFile ("vortisane-capture-benchmark");
    folder.createDirectory();
    const auto target = folder.getChildFile ("capture.wav");

    for (auto _ : state)
    {
        if (! processor.exportCaptureWav (target, message))
        {
            state.SkipWithError (message.toRawUTF8());
            break;
        }
    }

    state.counters["frames"] = frames;
    state.SetBytesProcessed (static_cast<int64_t> (state.iterations()) * int64_t { frames } * 2 * 3);
    folder.deleteRecursively();
}
} // namespace

BENCHMARK (exportCaptureWavSixtySecondsStereo)->Unit (benchmark::kMillisecond)->UseRealTime();
