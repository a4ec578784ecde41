#include "creator/social/TeaserVideo.h"

#include "core/ChildProcessRunner.h"
#include "creator/social/Mp4Structure.h"

#include <cmath>

namespace
{
constexpr int probeTimeoutMilliseconds = 3000;
constexpr int pollMilliseconds = 50;

// The help text of one filter is a few kilobytes.
constexpr size_t filterHelpBytes = 65536;

juce::String waveformChain (int width, int stripHeight)
{
    return "showwaves=s=" + juce::String (width) + "x" + juce::String (stripHeight)
            + ":mode=cline:colors=0x12e5ed@0.80:rate=30,format=rgba";
}
} // namespace

namespace vortisane
{
bool probeFfmpeg()
{
    // A probe that hangs is killed and reaped at the limit, not left running behind the package.
    return ChildProcessRunner::run ({ "ffmpeg", "-version" }, probeTimeoutMilliseconds).succeeded();
}

bool ffmpegDrawsAntialiasedVectorLines()
{
    const auto help = ChildProcessRunner::run ({ "ffmpeg", "-hide_banner", "-h", "filter=avectorscope" }, probeTimeoutMilliseconds,
                                               filterHelpBytes);
    return help.succeeded() && help.output.toString().contains ("aaline");
}

int teaserEncodeTimeLimitMilliseconds (double durationSeconds)
{
    const auto seconds = std::isfinite (durationSeconds) ? juce::jlimit (0.0, 3600.0, durationSeconds) : 0.0;
    return 60000 + (int) (20000.0 * seconds);
}

juce::String buildTeaserFilterGraph (const SocialExportProfile& profile, int background, bool antialiasedVectorLines)
{
    const auto w = juce::String (profile.width), h = juce::String (profile.height);
    const auto wave = waveformChain (profile.width, juce::jmax (180, profile.height / 4));

    if (background == 1)
        return "[1:a]asplit=3[aout][reactive][waveaudio];[reactive]showspectrum=s=" + w + "x" + h
                + ":mode=combined:color=rainbow:scale=sqrt:slide=scroll:fps=30:legend=0,format=yuv444p[spectrum];[0:v]format=yuv444p[base];"
                  "[base][spectrum]blend=all_mode=screen:all_opacity=0.48[mixed];[waveaudio]"
                + wave + "[wave];[mixed][wave]overlay=0:H-h:shortest=1,format=yuv420p[v]";

    if (background == 2)
        return "[1:a]asplit=3[aout][reactive][waveaudio];[reactive]avectorscope=s=" + w + "x" + h
                + ":r=30:mode=lissajous:draw=" + (antialiasedVectorLines ? "aaline" : "line")
                + ":scale=sqrt:zoom=1.45:rc=255:gc=229:bc=237:rf=5:gf=3:bf=6,format=yuv444p[vector];"
                  "[0:v]format=yuv444p[base];[base][vector]blend=all_mode=screen:all_opacity=0.62[mixed];[waveaudio]"
                + wave + "[wave];[mixed][wave]overlay=0:H-h:shortest=1,format=yuv420p[v]";

    return "[1:a]asplit=2[aout][waveaudio];[waveaudio]" + wave + "[wave];[0:v][wave]overlay=0:H-h:shortest=1,format=yuv420p[v]";
}

juce::StringArray buildTeaserFfmpegArguments (const juce::String& executable, const juce::String& frameRate, const juce::File& cover,
                                              const juce::File& wav, const juce::String& filterGraph, const juce::String& duration,
                                              const juce::File& mp4)
{
    // The cover is read by the image demuxer as one file by its literal name ("-f image2
    // -pattern_type none"): otherwise a "%d" anywhere in the path makes ffmpeg read it as a numbered
    // image sequence, and with no pattern it picks a demuxer that does not know the option.
    return { executable,
             "-y",
             "-loglevel",
             "error",
             "-loop",
             "1",
             "-framerate",
             frameRate,
             "-f",
             "image2",
             "-pattern_type",
             "none",
             "-i",
             cover.getFullPathName(),
             "-i",
             wav.getFullPathName(),
             "-filter_complex",
             filterGraph,
             "-map",
             "[v]",
             "-map",
             "[aout]",
             "-t",
             duration,
             "-c:v",
             "libx264",
             "-preset",
             "veryfast",
             "-pix_fmt",
             "yuv420p",
             "-c:a",
             "aac",
             "-b:a",
             "192k",
             "-movflags",
             "+faststart",
             mp4.getFullPathName() };
}

TeaserVideoOutcome writeTeaserVideo (const juce::File& folder, const SocialExportProfile& profile, int background,
                                     std::atomic<float>* progress, const std::atomic<bool>* cancel, int timeLimitMilliseconds)
{
    if (timeLimitMilliseconds < 0)
        timeLimitMilliseconds = teaserEncodeTimeLimitMilliseconds (profile.durationSeconds);

    const auto mp4 = folder.getChildFile ("vortisane-teaser.mp4");
    const auto antialiasedVectorLines = background != 2 || ffmpegDrawsAntialiasedVectorLines();
    const auto arguments = buildTeaserFfmpegArguments (
            "ffmpeg", "30", folder.getChildFile ("vortisane-cover.png"), folder.getChildFile ("vortisane-teaser.wav"),
            buildTeaserFilterGraph (profile, background, antialiasedVectorLines), juce::String (profile.durationSeconds, 9), mp4);

    if (progress != nullptr)
        progress->store (0.25f);

    // ffmpeg reads /dev/null, not the program's terminal, and writes nothing to it; past the time
    // limit it is killed and reaped, and the package goes out without a video.
    const auto run = ChildProcessRunner::run (arguments, timeLimitMilliseconds, 0, cancel, pollMilliseconds);

    if (run.ending == ChildProcessRunner::Ending::cancelled)
    {
        mp4.deleteFile();
        return TeaserVideoOutcome::cancelled;
    }

    // A killed ffmpeg may still leave a file that looks finished by its boxes; only a clean exit
    // with a complete MP4 counts.
    const auto succeeded = run.succeeded() && isCompleteMp4 (mp4);

    // A failed encode may leave a truncated file; the package is published without any video then.
    if (! succeeded)
        mp4.deleteFile();

    return succeeded ? TeaserVideoOutcome::written : TeaserVideoOutcome::failed;
}
} // namespace vortisane
