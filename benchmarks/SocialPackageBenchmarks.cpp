/*
 * Times three export jobs on generated sine audio: drawing a cover, rendering a source video
 * offline and writing a whole social package. Each benchmark builds its audio before the timed
 * loop, so the figures leave that work out. The package benchmark has a second mode that writes
 * one package untimed, then times ffmpeg on the cover and WAV left in the folder. A failed
 * preparation or a missing ffmpeg skips the run with an error.
 */
#include "creator/social/SocialCover.h"
#include "creator/social/SocialExportProfile.h"
#include "creator/social/SocialPackage.h"
#include "creator/social/TeaserVideo.h"
#include "processor/render/SourceVideoRender.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <string>

namespace
{
juce::AudioBuffer<float> makeTone (int channels, int frames)
{
    juce::AudioBuffer<float> buffer (channels, frames);

    // A step of 0.0287 radians a frame is about 219 Hz at 48 kHz (0.0287 * 48000 / 2 pi), and 0.3
    // radians of phase keeps the channels different. The phase stays in double until after the
    // sine: frame numbers reach 28.8 million here, beyond the 16.7 million up to which float holds
    // every integer.
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < frames; ++i)
            buffer.setSample (c, i, 0.5f * (float) std::sin (0.0287 * i + 0.3 * c));

    return buffer;
}

bool ffmpegInstalled()
{
    return juce::File ("/usr/bin/ffmpeg").existsAsFile();
}
} // namespace

// The cover of a portrait Quarn Rings package.
static void socialCoverPortrait (benchmark::State& state)
{
    const auto audio = makeTone (2, 48000 * 15);
    vortisane::SocialExportOptions options;
    options.title = "Night Shift";
    options.creator = "Vortisane";

    for (auto _ : state)
        benchmark::DoNotOptimize (vortisane::renderSocialCover (audio, 48000.0, vortisane::ScopeVisualInputs(), options));
}
BENCHMARK (socialCoverPortrait)->Unit (benchmark::kMillisecond)->UseRealTime();

// Offline renders of a 10-minute stereo source at 48 kHz (effected only: a FULL Before/After of 10
// minutes is over the memory budget): 15 s, 30 s and FULL.
// Items are source frames, so the rate over 48000 is the speed against real time.
static void sourceVideoRender (benchmark::State& state)
{
    auto sample = std::make_shared<LoadedSample>();
    sample->samples = makeTone (2, 48000 * 600);
    sample->sampleRate = 48000.0;

    juce::String message;
    const auto prepared = vortisane::prepareSourceVideoRender (sample, 0.0, 1.0, (double) state.range (0), EngineParameters(), 120.0,
                                                               message);

    if (prepared.render == nullptr)
    {
        state.SkipWithError (message.toRawUTF8());
        return;
    }

    std::atomic<float> progress { 0.0f };
    const std::atomic<bool> cancel { false };

    for (auto _ : state)
        benchmark::DoNotOptimize (prepared.render (true, progress, cancel, message));

    // The prepared length is used rather than the argument, since 0 stands for FULL: a 15 s render
    // counts 15 * 48000 = 720000 items per iteration.
    state.SetItemsProcessed ((int64_t) state.iterations() * (int64_t) std::llround (prepared.durationSeconds * 48000.0));
    state.counters["xRealTime"] = benchmark::Counter ((double) state.iterations() * prepared.durationSeconds, benchmark::Counter::kIsRate);
}
BENCHMARK (sourceVideoRender)->Arg (15)->Arg (30)->Arg (0)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (1);

// A whole portrait 15 s Before/After package with Debian's ffmpeg (0), and ffmpeg alone with the
// same 33 arguments on the package's cover and WAV (1).
static void socialPackageWithFfmpeg (benchmark::State& state)
{
    if (! ffmpegInstalled())
    {
        state.SkipWithError ("ffmpeg is not installed");
        return;
    }

    const auto audio = makeTone (2, 48000 * 30);
    vortisane::SocialExportOptions options;
    const auto folder = juce::File::createTempFile ("vortisane-social-benchmark");
    const bool ffmpegOnly = state.range (0) == 1;

    if (ffmpegOnly)
    {
        const auto prepared = vortisane::writeSocialPackage (folder, audio, 48000.0, vortisane::ScopeVisualInputs(), options);
        // Leaves the cover and WAV as ffmpeg's inputs, with no teaser in place when timing starts.
        folder.getChildFile ("vortisane-teaser.mp4").deleteFile();

        if (! prepared.succeeded)
        {
            state.SkipWithError (prepared.message.toRawUTF8());
            return;
        }
    }

    for (auto _ : state)
    {
        if (ffmpegOnly)
        {
            // Building the profile and the filter graph is timed too, along with starting the
            // process.
            const auto profile = vortisane::makeSocialExportProfile (audio, 48000.0, options);
            juce::ChildProcess ffmpeg;
            ffmpeg.start (vortisane::buildTeaserFfmpegArguments ("ffmpeg", "30", folder.getChildFile ("vortisane-cover.png"),
                                                                 folder.getChildFile ("vortisane-teaser.wav"),
                                                                 vortisane::buildTeaserFilterGraph (profile, 0), "15.000000000",
                                                                 folder.getChildFile ("vortisane-teaser.mp4")),
                          0);
            // The stream flags of 0 above capture no output, so no pipe can fill up and stall this
            // unlimited wait.
            ffmpeg.waitForProcessToFinish (-1);
        }
        else
        {
            // createTempFile only picks an unused name, so the first pass finds nothing to delete;
            // the next one removes the previous package inside the timed region.
            folder.deleteRecursively();
            benchmark::DoNotOptimize (vortisane::writeSocialPackage (folder, audio, 48000.0, vortisane::ScopeVisualInputs(), options));
        }
    }

    folder.deleteRecursively();
}
BENCHMARK (socialPackageWithFfmpeg)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (2);
