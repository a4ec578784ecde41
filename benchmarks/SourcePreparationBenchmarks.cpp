#include "benchmarks/BenchmarkSupport.h"

#include "processor/source/MetadataChunkScreen.h"
#include "processor/source/SourceFileReader.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace
{
// Ten minutes of 48 kHz stereo 24-bit audio. VORTISANE_BENCHMARK_SOURCE names an existing file to
// prepare instead (for comparing with other tools on the very same file); otherwise one is written
// to the temporary folder for the run and deleted afterwards.
class TenMinuteSource
{
public:
    TenMinuteSource()
    {
        if (const auto* given = std::getenv ("VORTISANE_BENCHMARK_SOURCE"))
        {
            file = juce::File (given);
            return;
        }

        file = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("vortisane-benchmark-source", ".wav");
        owned = true;

        juce::WavAudioFormat wav;
        std::unique_ptr<juce::OutputStream> stream (file.createOutputStream().release());
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), 48000.0, 2, 24, {}, 0));

        if (writer == nullptr)
            return;

        stream.release();
        constexpr int chunk = 48000;
        juce::AudioBuffer<float> buffer (2, chunk);

        for (int second = 0; second < 600; ++second)
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < chunk; ++i)
                    buffer.setSample (c, i, 0.5f * std::sin (0.0576f * (float) (c + 1) * (float) i));

            writer->writeFromAudioSampleBuffer (buffer, 0, chunk);
        }
    }

    ~TenMinuteSource()
    {
        if (owned)
            file.deleteFile();
    }

    juce::File file;

private:
    bool owned = false;
};

TenMinuteSource& tenMinuteSource()
{
    static TenMinuteSource source;
    return source;
}
} // namespace

// A whole preparation job on a ten-minute source: header check, budget, fingerprint, decode in
// blocks, analysis, moment ranking and publication, measured from the request to the published
// sample. The CPU column is the whole process's (the job runs on its own thread), which a busy
// machine disturbs less than the wall clock.
static void prepareTenMinuteSource (benchmark::State& state)
{
    const auto& file = tenMinuteSource().file;
    auto owner = vortisane::benchmarks::makeProcessor (juce::AudioProcessor::wrapperType_Standalone);
    auto& processor = *owner;

    for (auto _ : state)
    {
        juce::String error;

        if (! processor.startSourcePreparation (file, error, false))
        {
            state.SkipWithError (error.toRawUTF8());
            return;
        }

        auto status = processor.getSourcePreparationStatus();

        while (! isFinalPreparationState (status.state))
        {
            std::this_thread::sleep_for (std::chrono::microseconds (200));
            status = processor.getSourcePreparationStatus();
        }

        if (status.state != (int) SourcePreparationState::done)
        {
            state.SkipWithError (status.message.toRawUTF8());
            return;
        }
    }

    const auto info = processor.loadedSampleInfo();
    state.counters["seconds"] = info.lengthSeconds;
    state.counters["decodedMB"] = (double) info.bytes / 1048576.0;
}
BENCHMARK (prepareTenMinuteSource)->Unit (benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime()->Iterations (5);

// The decode alone, into a fresh buffer each time as the job does: argument 1 reads the data chunk
// directly, 0 goes through JUCE's reader.
static void decodeTenMinuteSource (benchmark::State& state)
{
    const auto& file = tenMinuteSource().file;
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();

    for (auto _ : state)
    {
        SourceFileReader reader;

        if (reader.open (formats, file) != SourceFileReader::OpenResult::opened)
        {
            state.SkipWithError ("The source did not open.");
            return;
        }

        if (state.range (0) == 0)
            reader.useReaderOnly();

        juce::AudioBuffer<float> samples ((int) juce::jmin (2u, reader.getReader()->numChannels), (int) reader.getFramesPresent());

        if (reader.decode (samples) != SourceFileReader::DecodeResult::decoded)
        {
            state.SkipWithError ("The source did not decode.");
            return;
        }

        benchmark::DoNotOptimize (samples.getReadPointer (0));
    }
}
BENCHMARK (decodeTenMinuteSource)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (5);

// Opening a source whose header walks many chunks, as the message thread does to check a header:
// argument 0 is a WAV file of a million small chunks of a kind no reader knows (10 MB) before its
// audio, 1 one of as many empty metadata chunks as a file may hold (the reader walks each one).
static void openSourceOfManyChunks (benchmark::State& state)
{
    const auto unknown = state.range (0) == 0;
    const auto count = unknown ? 1'000'000 : (int) MetadataChunkScreen::maximumMetadataChunks;
    juce::MemoryOutputStream out;
    out.write ("RIFF", 4);
    out.writeInt (0);
    out.write ("WAVEfmt ", 8);
    out.writeInt (16);
    out.writeShort (1);
    out.writeShort (1);
    out.writeInt (48000);
    out.writeInt (96000);
    out.writeShort (2);
    out.writeShort (16);

    for (int i = 0; i < count; ++i)
    {
        out.write (unknown ? "abcd" : "smpl", 4);
        out.writeInt (unknown ? 2 : 0);

        if (unknown)
            out.writeShort (0);
    }

    out.write ("data", 4);
    out.writeInt (96000);
    out.writeRepeatedByte (0, 96000);
    juce::MemoryBlock bytes (out.getData(), out.getDataSize());
    const auto riffLength = (uint32_t) bytes.getSize() - 8;
    std::memcpy (static_cast<char*> (bytes.getData()) + 4, &riffLength, 4);

    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("vortisane-benchmark-chunks", ".wav");
    file.replaceWithData (bytes.getData(), bytes.getSize());
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();

    for (auto _ : state)
    {
        SourceFileReader reader;

        if (reader.open (formats, file) != SourceFileReader::OpenResult::opened)
        {
            state.SkipWithError ("The source did not open.");
            break;
        }

        benchmark::DoNotOptimize (reader.getFramesPresent());
    }

    file.deleteFile();
}
BENCHMARK (openSourceOfManyChunks)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond)->UseRealTime();
