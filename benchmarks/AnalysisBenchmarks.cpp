#include "processor/source/SourceAnalysis.h"
#include "processor/source/SourceMoments.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
constexpr double benchmarkRate = 48000.0;

// Ten minutes of stereo at 48 kHz: a bass line and a wide noise bed whose level changes every few
// seconds, so that every window is measured in earnest. Built once; only the passes are timed.
const juce::AudioBuffer<float>& tenMinuteStereoSource()
{
    static const auto source = []
    {
        const int frames = static_cast<int> (600.0 * benchmarkRate);
        juce::AudioBuffer<float> buffer (2, frames);
        juce::Random random (20240611);

        for (int i = 0; i < frames; ++i)
        {
            const float section = 0.2f + 0.6f * static_cast<float> ((i / 150000) % 4) / 3.0f;
            const auto bass = 0.3f * static_cast<float> (std::sin (juce::MathConstants<double>::twoPi * 55.0 * i / benchmarkRate));
            buffer.setSample (0, i, bass + section * 0.4f * (2.0f * random.nextFloat() - 1.0f));
            buffer.setSample (1, i, bass + section * 0.4f * (2.0f * random.nextFloat() - 1.0f));
        }

        return buffer;
    }();

    return source;
}
} // namespace

static void analyseTenMinutesOfStereo (benchmark::State& state)
{
    const auto& source = tenMinuteStereoSource();

    for (auto _ : state)
    {
        benchmark::DoNotOptimize (analyseSource (source, benchmarkRate, nullptr));
        benchmark::DoNotOptimize (rankSourceMoments (source, benchmarkRate, nullptr));
    }
}
BENCHMARK (analyseTenMinutesOfStereo)->Unit (benchmark::kMillisecond);

static void analysisPassOnly (benchmark::State& state)
{
    const auto& source = tenMinuteStereoSource();

    for (auto _ : state)
        benchmark::DoNotOptimize (analyseSource (source, benchmarkRate, nullptr));
}
BENCHMARK (analysisPassOnly)->Unit (benchmark::kMillisecond);

static void momentRankingOnly (benchmark::State& state)
{
    const auto& source = tenMinuteStereoSource();

    for (auto _ : state)
        benchmark::DoNotOptimize (rankSourceMoments (source, benchmarkRate, nullptr));
}
BENCHMARK (momentRankingOnly)->Unit (benchmark::kMillisecond);

// A million frames read in full: the most a single analysis pass ever reads.
static void analyseOneMillionFrames (benchmark::State& state)
{
    juce::AudioBuffer<float> source (2, 1000000);
    juce::Random random (7);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < source.getNumSamples(); ++i)
            source.setSample (channel, i, 0.5f * (2.0f * random.nextFloat() - 1.0f));

    for (auto _ : state)
        benchmark::DoNotOptimize (analyseSource (source, benchmarkRate, nullptr));
}
BENCHMARK (analyseOneMillionFrames)->Unit (benchmark::kMillisecond);
