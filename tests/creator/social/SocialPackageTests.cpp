/*
 * Runs the package export from start to finish, once as the bare writeSocialPackage call and
 * otherwise as a job, and checks the messages, progress, file lists and contents that result.
 * PackageRun supplies the scratch folder, the tone and the job for most tests. PATH decides which
 * ffmpeg is found: an empty folder for none, a shell script that acts out success, failure or a
 * hang, or the installed program. The job builds in a ".partial" folder and renames it when done,
 * so the tests look beside the destination as well as inside it.
 */
#include "creator/social/SocialExporter.h"
#include "creator/social/SocialPackage.h"
#include "creator/social/TeaserVideo.h"
#include "tests/creator/ScratchFolder.h"
#include "tests/creator/social/SocialTestSupport.h"
#include "tests/support/WavFileInspection.h"

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <csignal>
#include <limits>

using namespace vortisane;
using vortisane::testing::FakeFfmpeg;
using vortisane::testing::writeFinishedMp4;
using vortisane::testing::ScopedPath;
using vortisane::testing::ScratchFolder;

namespace
{
const char* const noFfmpegMessage = "Created the 9:16 / Quarn Rings / 15.0 s interactive preview, cover, DNA metadata, and "
                                    "level-preserving WAV. Install ffmpeg and export again to also create MP4.";
const char* const ffmpegFailedMessage = "ffmpeg could not assemble the MP4; the preview, cover, and WAV were preserved.";
// The names stand in the order and with the separator that packageListing produces, so the two can
// be compared as plain text.
const char* const fourFiles = "preview.html, vortisane-cover.png, vortisane-result.json, vortisane-teaser.wav";
const char* const fiveFiles = "preview.html, vortisane-cover.png, vortisane-result.json, vortisane-teaser.mp4, vortisane-teaser.wav";

SocialExportOptions portraitOptions()
{
    SocialExportOptions options;
    // Title and creator hold HTML and shell syntax. The page must show the title as text, and the
    // creator must reach the page and the JSON literally.
    options.title = "<script>alert(1)</script>";
    options.creator = "$(rm -rf ~)";
    options.effectedOnly = true;
    options.sourceRangeStart = 0.25;
    options.sourceRangeEnd = 0.75;
    options.sourceRangeLoopEnabled = false;
    return options;
}

// A package job over 20 s of effected stereo audio at 48 kHz, started; returns once it is final.
struct PackageRun
{
    // The order of the members matters. destination is made from scratch, so scratch has to be
    // initialised first, and since destruction runs backwards the job is released before its
    // folder goes away.
    ScratchFolder scratch;
    juce::File destination = scratch.child ("Result");
    JobPtr<CreatorExportJob> job;

    // Creates the job without starting it, so a test can still change the disk first. 960000
    // frames are 20 s at 48 kHz, enough for the 15 s teaser.
    explicit PackageRun (SocialExportOptions options = portraitOptions(), int frames = 960000)
    {
        // The job refuses to start when this file is missing. It lies outside the destination, so
        // it shows up in listings of the scratch folder but not of the package.
        const auto required = scratch.child ("required.txt");
        required.replaceWithText ("x");
        job = SocialExporter::createJob (destination, required, vortisane::testing::makeTone (2, frames, 48000.0), 48000.0,
                                         ScopeVisualInputs(), options);
    }

    CreatorExportProgress runToEnd()
    {
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and this
        // function has to return one.
        EXPECT_TRUE (job->start());
        return waitForEnd();
    }

    // Polls the job every 5 ms. On a timeout it returns the progress as it stands, without a
    // failure of its own, so the caller has to check the state.
    CreatorExportProgress waitForEnd (int timeoutMs = 120000)
    {
        const auto until = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

        while (! CreatorExportJob::isFinalState (job->getProgress().state) && juce::Time::getMillisecondCounter() < until)
            juce::Thread::sleep (5);

        return job->getProgress();
    }

    // Searches subfolders too but lists bare names, so a stray file or folder anywhere in the
    // package changes the text.
    juce::String packageListing() const
    {
        juce::StringArray names;

        for (const auto& f : destination.findChildFiles (juce::File::findFilesAndDirectories, true, "*"))
            names.add (f.getFileName());

        // The file system gives no fixed order, so the names are sorted, with case taken into
        // account.
        names.sort (false);
        return names.joinIntoString (", ");
    }
};

struct ErrorCase
{
    const char* label;
    // The buffer is allocated with this shape but never filled, as these cases are refused on
    // length, rate or duration alone.
    int channels, frames;
    double sampleRate;
    int duration;
    bool effectedOnly;
    const char* expected;
};

TEST (SocialPackage, RefusesBadInputInOrderAndWritesNothing)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The first four rows lack usable audio or a usable rate. In the next two a part is too short:
    // 20 s of Before/After is 10 s a part for 15 s, and 40 s is 20 s a part for 30 s. The last has
    // plenty of audio, so its message can only be about the duration choice.
    const ErrorCase cases[] {
        { "empty audio", 0, 0, 48000.0, 2, true, "Capture and export audio before creating a teaser." },
        { "no samples", 2, 0, 48000.0, 2, true, "Capture and export audio before creating a teaser." },
        { "rate 7999", 2, 7999 * 20, 7999.0, 2, true, "Capture and export audio before creating a teaser." },
        { "NaN rate", 2, 1000, nan, 2, true, "Capture and export audio before creating a teaser." },
        { "Before/After 20 s for 15 s", 1, 8000 * 20, 8000.0, 0, false,
          "The sample is shorter than the selected duration. Select FULL to export the full sample." },
        { "40 s effected for 30 s passes, 40 s Before/After does not", 1, 8000 * 40, 8000.0, 1, false,
          "The sample is shorter than the selected duration. Select FULL to export the full sample." },
        { "unknown duration", 1, 8000 * 40, 8000.0, 4, true, "The selected audio duration or sample rate cannot be exported." },
    };

    for (const auto& c : cases)
    {
        ScratchFolder scratch;
        auto options = portraitOptions();
        options.duration = c.duration;
        options.effectedOnly = c.effectedOnly;

        const auto result = writeSocialPackage (scratch.child ("package"), juce::AudioBuffer<float> (c.channels, c.frames), c.sampleRate,
                                                ScopeVisualInputs(), options);
        EXPECT_FALSE (result.succeeded) << c.label;
        EXPECT_EQ (result.message, juce::String (c.expected)) << c.label;
        // Nothing at all may be there, not even the package folder, so the refusal has to come
        // before it is created.
        EXPECT_EQ (scratch.listing(), "") << c.label;
    }
}

TEST (SocialPackage, CancelBeforeWritingStopsAfterTheFolder)
{
    ScratchFolder scratch;
    // Already set when the call begins, so the export stops at its first look at the flag. By then
    // the folder exists, and the bare call leaves it behind.
    std::atomic<bool> cancel { true };
    std::atomic<float> progress { 0.0f };
    const auto result = writeSocialPackage (scratch.child ("package"), vortisane::testing::makeTone (1, 8000 * 20, 8000.0), 8000.0,
                                            ScopeVisualInputs(), portraitOptions(), &progress, &cancel);
    EXPECT_FALSE (result.succeeded);
    EXPECT_EQ (result.message, "Social export cancelled.");
    EXPECT_EQ (scratch.listing(), "package/");
}

TEST (SocialPackage, WithoutFfmpegPublishesFourFilesWithEscapedUserText)
{
    // A PATH with nothing but this empty folder hides an installed ffmpeg, so the result does not
    // depend on the machine.
    ScratchFolder emptyBin;
    const ScopedPath path (emptyBin.root().getFullPathName());
    PackageRun run;

    const auto outcome = run.runToEnd();
    ASSERT_EQ (outcome.state, CreatorExportJob::stateCompleted) << outcome.message;
    EXPECT_EQ (outcome.message, juce::String (noFfmpegMessage));
    EXPECT_EQ (outcome.progress, 1.0f);
    EXPECT_EQ (run.packageListing(), fourFiles);
    // The scratch folder is listed as well, because a leftover ".partial" folder would lie beside
    // the destination.
    EXPECT_EQ (run.scratch.listing(),
               "Result/, Result/preview.html, Result/vortisane-cover.png, Result/vortisane-result.json, "
               "Result/vortisane-teaser.wav, required.txt");

    // The teaser: 15 s of the 20 s, 24-bit, with the range comment.
    vortisane::testing::WavReadBack wav;
    ASSERT_TRUE (vortisane::testing::readWav (run.destination.getChildFile ("vortisane-teaser.wav"), wav));
    // 15 s x 48000 = 720000 samples of the 960000 that went in.
    EXPECT_EQ (wav.length, 720000);
    EXPECT_EQ (wav.bitsPerSample, 24u);
    EXPECT_EQ (wav.channels, 2);
    EXPECT_EQ (wav.metadata["CMNT"], "Vortisane sourceRangeStart=0.250000000; sourceRangeEnd=0.750000000; sourceRangeMode=one-shot");

    const auto page = run.destination.getChildFile ("preview.html").loadFileAsString();
    EXPECT_TRUE (page.contains ("<title>&lt;script&gt;alert(1)&lt;/script&gt;</title>"));
    EXPECT_TRUE (page.contains ("<p>$(rm -rf ~)</p>"));
    // One analysis frame per 0.1 s makes 150 for the 15 s teaser, not 200 for the 20 s of input.
    EXPECT_TRUE (page.contains ("const analysisHop=0.100000000000,analysisFrames=150,"));
    // If the title's tag were copied unescaped, the first and the last position would differ.
    EXPECT_EQ (page.indexOf ("<script"), page.lastIndexOf ("<script")); // the page's own script only

    const auto jsonBytes = run.destination.getChildFile ("vortisane-result.json").loadFileAsString();
    EXPECT_FALSE (jsonBytes.startsWithChar ((juce::juce_wchar) 0xfeff));
    const auto json = juce::JSON::parse (jsonBytes);
    EXPECT_EQ (json["creator"].toString(), "$(rm -rf ~)");
    // 15 x 3145728 + 4 x (1080 x 1920 + 720000 x 2 x 3 + 8388608) = 106314752, for 15 s of stereo.
    EXPECT_EQ ((juce::int64) json["predictedTemporaryBytes"], 106314752);

    const auto cover = juce::ImageFileFormat::loadFrom (run.destination.getChildFile ("vortisane-cover.png"));
    ASSERT_TRUE (cover.isValid());
    EXPECT_EQ (cover.getWidth(), 1080);
    EXPECT_EQ (cover.getHeight(), 1920);
    // This pixel lies on the accent bar, which shows that the PNG holds the finished cover and not
    // just an image of the right size.
    EXPECT_EQ (cover.getPixelAt (540, 1768).getARGB(), 0xFFFF23C5u);
}

TEST (SocialPackage, ExistingDestinationOrMissingRequiredFileIsRefusedUpFront)
{
    PackageRun existing;
    // Made after the job was created, so the refusal has to come from start.
    existing.destination.createDirectory();
    EXPECT_FALSE (existing.job->start());
    EXPECT_EQ (existing.job->getProgress().message, "Choose a new destination folder so an existing export is never overwritten.");

    ScratchFolder scratch;
    const auto missing = scratch.child ("missing.wav");
    auto job = SocialExporter::createJob (scratch.child ("Result"), missing, vortisane::testing::makeTone (1, 8000 * 20, 8000.0), 8000.0,
                                          ScopeVisualInputs(), portraitOptions());
    EXPECT_FALSE (job->start());
    EXPECT_EQ (job->getProgress().message, "Required export dependency is missing: " + missing.getFullPathName());
    // Neither the destination nor a ".partial" folder may exist after the refusal.
    EXPECT_EQ (scratch.listing(), "");
}

TEST (TeaserVideo, FilterGraphsAndArgumentVector)
{
    SocialExportProfile portrait;
    portrait.width = 1080;
    portrait.height = 1920;
    // The still background needs the audio twice, once for the output and once for the wave. The
    // two reactive backgrounds take a third copy for their picture and blend it over the cover
    // before the wave is laid on top.
    EXPECT_EQ (buildTeaserFilterGraph (portrait, 0),
               "[1:a]asplit=2[aout][waveaudio];[waveaudio]showwaves=s=1080x480:mode=cline:colors=0x12e5ed@0.80:rate=30,format=rgba[wave];"
               "[0:v][wave]overlay=0:H-h:shortest=1,format=yuv420p[v]");

    SocialExportProfile landscape;
    landscape.width = 1920;
    landscape.height = 1080;
    EXPECT_EQ (buildTeaserFilterGraph (landscape, 1),
               "[1:a]asplit=3[aout][reactive][waveaudio];[reactive]showspectrum=s=1920x1080:mode=combined:color=rainbow:scale=sqrt:"
               "slide=scroll:fps=30:legend=0,format=yuv444p[spectrum];[0:v]format=yuv444p[base];[base][spectrum]blend=all_mode=screen:"
               "all_opacity=0.48[mixed];[waveaudio]showwaves=s=1920x270:mode=cline:colors=0x12e5ed@0.80:rate=30,format=rgba[wave];"
               "[mixed][wave]overlay=0:H-h:shortest=1,format=yuv420p[v]");

    // The wave strip is a quarter of the height in the larger sizes, 1920 / 4 = 480 and 1080 / 4 =
    // 270. Here a quarter would be 90, but the strip is 180 high, so this size checks the lower
    // limit.
    SocialExportProfile small;
    small.width = 640;
    small.height = 360;
    EXPECT_EQ (buildTeaserFilterGraph (small, 2),
               "[1:a]asplit=3[aout][reactive][waveaudio];[reactive]avectorscope=s=640x360:r=30:mode=lissajous:draw=aaline:scale=sqrt:"
               "zoom=1.45:rc=255:gc=229:bc=237:rf=5:gf=3:bf=6,format=yuv444p[vector];[0:v]format=yuv444p[base];[base][vector]blend="
               "all_mode=screen:all_opacity=0.62[mixed];[waveaudio]showwaves=s=640x180:mode=cline:colors=0x12e5ed@0.80:rate=30,"
               "format=rgba[wave];[mixed][wave]overlay=0:H-h:shortest=1,format=yuv420p[v]");

    // A blank and shell syntax in the path must stay inside one argument. The list goes to the
    // process as separate strings, so nothing may be quoted or split.
    const juce::File folder ("/tmp/a b/$(x)");
    const auto args = buildTeaserFfmpegArguments ("ffmpeg", "30", folder.getChildFile ("c.png"), folder.getChildFile ("t.wav"), "GRAPH",
                                                  "15.000000000", folder.getChildFile ("t.mp4"));
    // -loop 1 repeats the single cover image, which is why -t has to set the length. -pattern_type
    // none makes ffmpeg take the image path literally and not as a numbered sequence.
    const juce::StringArray expected { "ffmpeg",
                                       "-y",
                                       "-loglevel",
                                       "error",
                                       "-loop",
                                       "1",
                                       "-framerate",
                                       "30",
                                       "-f",
                                       "image2",
                                       "-pattern_type",
                                       "none",
                                       "-i",
                                       "/tmp/a b/$(x)/c.png",
                                       "-i",
                                       "/tmp/a b/$(x)/t.wav",
                                       "-filter_complex",
                                       "GRAPH",
                                       "-map",
                                       "[v]",
                                       "-map",
                                       "[aout]",
                                       "-t",
                                       "15.000000000",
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
                                       "/tmp/a b/$(x)/t.mp4" };
    EXPECT_EQ (args.size(), 37);
    EXPECT_EQ (args, expected);
}

struct FakeCase
{
    const char* label;
    // Shell code for the version call with which the export finds out whether ffmpeg works;
    // encodeBody runs for the real encode.
    const char* versionBody;
    std::string encodeBody;
    int state;
    // A null pointer stands for noFfmpegMessage.
    const char* message;
    const char* listing;
};

// A fake ffmpeg first on PATH: it records its arguments and behaves as the case asks.
TEST (TeaserVideo, FakeFfmpegOutcomes)
{
    const char* const written = "Created a 1080 x 1920 H.264/AAC effected result, level-preserving WAV, cover, DNA metadata, and preview.";
    // A video that fails does not fail the package: each case completes, and what differs is the
    // message and whether the MP4 is listed. Exit code 0 alone is not enough, as the unfinished
    // MP4 and the killed encoder show. The megabyte on both streams is more than a pipe holds, so
    // an encoder whose output nobody read would block. In the last case the encode would have
    // succeeded, so the missing MP4 shows that a failed probe rules it out.
    const FakeCase cases[] {
        { "encode succeeds", "exit 0", std::string (writeFinishedMp4) + "; exit 0", CreatorExportJob::stateCompleted, written, fiveFiles },
        { "partial MP4 then exit 1", "exit 0", "printf partial > \"$last\"; exit 1", CreatorExportJob::stateCompleted, ffmpegFailedMessage,
          fourFiles },
        { "exit 0 without MP4", "exit 0", "exit 0", CreatorExportJob::stateCompleted, ffmpegFailedMessage, fourFiles },
        { "exit 0 with an unfinished MP4", "exit 0", "printf partial > \"$last\"; exit 0", CreatorExportJob::stateCompleted,
          ffmpegFailedMessage, fourFiles },
        // A signal's death reads as exit code 0 through the child process API.
        { "killed by a signal after a partial MP4", "exit 0", "printf partial > \"$last\"; kill -KILL $$", CreatorExportJob::stateCompleted,
          ffmpegFailedMessage, fourFiles },
        { "1 MB on stderr", "exit 0",
          "head -c 1048576 /dev/zero >&2; head -c 1048576 /dev/zero; " + std::string (writeFinishedMp4) + "; exit 0",
          CreatorExportJob::stateCompleted, written, fiveFiles },
        { "probe fails", "exit 3", std::string (writeFinishedMp4) + "; exit 0", CreatorExportJob::stateCompleted, nullptr, fourFiles },
    };

    for (const auto& c : cases)
    {
        ScratchFolder bin;
        const FakeFfmpeg fake (bin.root(), c.versionBody, c.encodeBody);
        const ScopedPath path (fake.path());
        PackageRun run;

        const auto outcome = run.runToEnd();
        EXPECT_EQ (outcome.state, c.state) << c.label << ": " << outcome.message;
        EXPECT_EQ (outcome.message, juce::String (c.message != nullptr ? c.message : noFfmpegMessage)) << c.label;
        EXPECT_EQ (run.packageListing(), c.listing) << c.label;
        EXPECT_EQ (outcome.progress, 1.0f) << c.label; // a published package

        // The body itself leaves its progress where ffmpeg started when the video failed.
        if (c.message == ffmpegFailedMessage)
        {
            // The condition compares pointers, not texts. That works because the failing cases
            // store ffmpegFailedMessage itself; a case with an equal text of its own might be
            // passed over.
            ScratchFolder direct;
            std::atomic<float> progress { 0.0f };
            const std::atomic<bool> cancel { false };
            // Calls the export directly, since a job reports 1 after publishing and would hide the
            // value at which the body stopped.
            const auto result = writeSocialPackage (direct.child ("p"), vortisane::testing::makeTone (1, 8000 * 20, 8000.0), 8000.0,
                                                    ScopeVisualInputs(), portraitOptions(), &progress, &cancel);
            EXPECT_TRUE (result.succeeded) << c.label;
            EXPECT_EQ (progress.load(), 0.25f) << c.label;
            // Some of these encoders leave part of an MP4 behind, and it must be gone from the
            // folder.
            EXPECT_FALSE (direct.child ("p/vortisane-teaser.mp4").exists()) << c.label;
        }
    }
}

TEST (TeaserVideo, FfmpegReceivesTheExactArgumentVector)
{
    ScratchFolder bin;
    const FakeFfmpeg fake (bin.root(), "exit 0", std::string (writeFinishedMp4) + "; exit 0");
    const ScopedPath path (fake.path());
    PackageRun run;
    ASSERT_EQ (run.runToEnd().state, CreatorExportJob::stateCompleted);

    // The package was built in the ".partial" folder and renamed afterwards.
    const auto built = run.destination.getSiblingFile ("Result.partial");
    SocialExportProfile profile;
    // The filter graph for this background needs just the size, so the rest of the profile keeps
    // its defaults.
    profile.width = 1080;
    profile.height = 1920;
    // ffmpeg ran before the rename, so the recorded paths have to point into the ".partial" folder
    // and not to the destination.
    auto expected = buildTeaserFfmpegArguments ("ffmpeg", "30", built.getChildFile ("vortisane-cover.png"),
                                                built.getChildFile ("vortisane-teaser.wav"), buildTeaserFilterGraph (profile, 0),
                                                "15.000000000", built.getChildFile ("vortisane-teaser.mp4"));
    expected.remove (0); // a script sees its own path as $0

    juce::StringArray recorded;
    // The script writes one argument per line, so splitting at line ends gives the vector back.
    // The empty string after the last line end is dropped.
    recorded.addLines (fake.argvFile().loadFileAsString());
    recorded.removeEmptyStrings (false);
    EXPECT_EQ (recorded, expected);
}

TEST (TeaserVideo, HangingProbeIsDroppedAfterThreeSeconds)
{
    ScratchFolder bin;
    // The version call never answers. The shell writes its pid first and then becomes sleep
    // through exec, so the file names the process that has to be ended.
    const FakeFfmpeg fake (bin.root(), "echo $$ > '" + bin.child ("probe.pid").getFullPathName() + "'; exec sleep 60", "exit 0");
    const ScopedPath path (fake.path());

    const auto started = juce::Time::getMillisecondCounterHiRes();
    EXPECT_FALSE (probeFfmpeg());
    const auto elapsed = juce::Time::getMillisecondCounterHiRes() - started;
    // The lower bound leaves 100 ms for timer differences. The upper one is wide for a busy
    // machine, yet far below the 60 s the probe would sleep if nobody ended it.
    EXPECT_GE (elapsed, 2900.0);
    EXPECT_LT (elapsed, 20000.0);

    // The hung probe was ended and reaped, not left running.
    const int pid = bin.child ("probe.pid").loadFileAsString().trim().getIntValue();
    ASSERT_GT (pid, 0);
    // Signal 0 sends nothing and just asks whether the process exists. A dead child that was not
    // waited for still exists, so a failure here also proves that it was reaped.
    EXPECT_NE (::kill (pid, 0), 0);
}

TEST (TeaserVideo, CancelWhileEncodingEndsFfmpegAndLeavesNothing)
{
    ScratchFolder bin;
    const FakeFfmpeg fake (bin.root(), "exit 0", "printf partial > \"$last\"; exec sleep 60");
    const ScopedPath path (fake.path());
    PackageRun run;
    ASSERT_TRUE (run.job->start());

    const auto until = juce::Time::getMillisecondCounter() + 60000;

    // The cancel is meant to hit a running encoder, and the pid file is the sign that it has
    // started.
    while (! fake.pidFile().existsAsFile() && juce::Time::getMillisecondCounter() < until)
        juce::Thread::sleep (5);

    ASSERT_TRUE (fake.pidFile().existsAsFile());
    juce::Thread::sleep (100); // the script has replaced itself by sleep
    const int pid = fake.pidFile().loadFileAsString().trim().getIntValue();
    ASSERT_GT (pid, 0);
    // Progress stands at 0.25 when ffmpeg begins, and the sleeping script never moves it on.
    EXPECT_EQ (run.job->getProgress().progress, 0.25f);

    run.job->cancel();
    // Ten seconds is well below the sleep of 60, so the job can end in time only by stopping the
    // encoder, not by waiting for it.
    const auto outcome = run.waitForEnd (10000);
    EXPECT_EQ (outcome.state, CreatorExportJob::stateCancelled);
    // The job removes its ".partial" folder after a cancel, so just the file made by PackageRun is
    // left.
    EXPECT_EQ (run.scratch.listing(), "required.txt");
    EXPECT_NE (::kill (pid, 0), 0);
}

// Debian's ffmpeg: five files and an MP4 as the profile asks.
TEST (TeaserVideo, RealFfmpegWritesTheTeaserVideo)
{
    if (! juce::File ("/usr/bin/ffmpeg").existsAsFile() || ! juce::File ("/usr/bin/ffprobe").existsAsFile())
        GTEST_SKIP() << "ffmpeg and ffprobe are not installed (apt-get install ffmpeg)";

    // Limits the search to the system folders, where the check above found the two programs.
    const ScopedPath path ("/usr/bin:/bin");
    auto options = portraitOptions();
    // With Before/After the input holds two parts, so the 30 s below give 15 s each, just enough
    // for the 15 s teaser.
    options.effectedOnly = false;
    options.background = 1;
    PackageRun run (options, 48000 * 30);

    const auto outcome = run.runToEnd();
    ASSERT_EQ (outcome.state, CreatorExportJob::stateCompleted) << outcome.message;
    EXPECT_EQ (outcome.message,
               "Created a 1080 x 1920 H.264/AAC Before/After result, level-preserving WAV, cover, DNA metadata, and preview.");
    EXPECT_EQ (run.packageListing(), fiveFiles);

    const auto mp4 = run.destination.getChildFile ("vortisane-teaser.mp4");
    juce::ChildProcess probe;
    // Asks ffprobe for the chosen fields as plain key=value lines, without section markers, so the
    // report can be searched as text.
    ASSERT_TRUE (probe.start (juce::StringArray { "ffprobe", "-v", "error", "-show_entries",
                                                  "stream=codec_name,pix_fmt,width,height,r_frame_rate,bit_rate:format=duration", "-of",
                                                  "default=noprint_wrappers=1", mp4.getFullPathName() }));
    const auto report = probe.readAllProcessOutput();

    EXPECT_TRUE (report.contains ("codec_name=h264")) << report;
    EXPECT_TRUE (report.contains ("pix_fmt=yuv420p")) << report;
    EXPECT_TRUE (report.contains ("width=1080")) << report;
    EXPECT_TRUE (report.contains ("height=1920")) << report;
    EXPECT_TRUE (report.contains ("r_frame_rate=30/1")) << report;
    EXPECT_TRUE (report.contains ("codec_name=aac")) << report;

    // The number is read up to the first character that does not belong to it. The tolerance of
    // 0.2 s allows for whole video and audio frames at the end.
    const auto duration = report.fromLastOccurrenceOf ("duration=", false, false).getDoubleValue();
    EXPECT_NEAR (duration, 15.0, 0.2) << report;

    juce::StringArray lines;
    lines.addLines (report);
    // Stays 0 when the audio stream or its rate is not reported, and the check below then fails.
    double audioBitRate = 0.0;

    // More than one stream can have a bit_rate line. The search starts after codec_name=aac and
    // ends at the next codec_name, so the video's rate is not taken by mistake.
    for (int i = 0; i < lines.size(); ++i)
        if (lines[i] == "codec_name=aac")
            for (int j = i + 1; j < lines.size() && ! lines[j].startsWith ("codec_name="); ++j)
                if (lines[j].startsWith ("bit_rate="))
                    audioBitRate = lines[j].fromFirstOccurrenceOf ("=", false, false).getDoubleValue();

    // The 192k given to the encoder is a target, so the measured rate may differ by 20 kbit/s.
    EXPECT_NEAR (audioBitRate, 192000.0, 20000.0) << report;

    // Fast start: the index comes before the media data.
    juce::MemoryBlock bytes;
    ASSERT_TRUE (mp4.loadFileAsData (bytes));
    const auto* data = static_cast<const char*> (bytes.getData());
    // Returns the offset of the first match in the raw bytes, or -1. Writing the bound as i + 4
    // avoids a subtraction that would wrap around for a file shorter than four bytes.
    const auto find = [&] (const char* tag)
    {
        for (size_t i = 0; i + 4 <= bytes.getSize(); ++i)
            if (std::memcmp (data + i, tag, 4) == 0)
                return (long long) i;

        return -1LL;
    };
    // Checked first because an absent "moov" gives -1, which would pass as coming before "mdat".
    EXPECT_GE (find ("moov"), 0);
    EXPECT_LT (find ("moov"), find ("mdat"));
}

// Debian's ffmpeg draws every background: its vector scope knows no anti-aliased lines, and a graph
// that asks for them is refused whole, which left every "Vector Bloom" package without its video.
TEST (TeaserVideo, RealFfmpegEncodesEveryBackground)
{
    if (! juce::File ("/usr/bin/ffmpeg").existsAsFile())
        GTEST_SKIP() << "ffmpeg is not installed (apt-get install ffmpeg)";

    const ScopedPath path ("/usr/bin:/bin");

    for (int background = 0; background < 3; ++background)
    {
        auto options = portraitOptions();
        options.aspect = 2;
        // FULL keeps the whole 2 s of input, so the three encodes stay short.
        options.duration = 2;
        options.background = background;
        PackageRun run (options, 48000 * 2);

        const auto outcome = run.runToEnd();
        EXPECT_EQ (outcome.state, CreatorExportJob::stateCompleted) << background << ": " << outcome.message;
        // The message with the size appears when ffmpeg accepted the graph and finished the file;
        // a refused graph would give the message about the failed MP4 instead, while the state
        // would still be completed.
        EXPECT_EQ (outcome.message, "Created a 1920 x 1080 H.264/AAC effected result, level-preserving WAV, cover, DNA metadata, and preview.")
                << background;
        EXPECT_EQ (run.packageListing(), fiveFiles) << background;
    }
}

// The vector scope draws anti-aliased lines only where the ffmpeg says it can.
TEST (TeaserVideo, VectorBloomAsksFfmpegHowItDrawsLines)
{
    struct HelpCase
    {
        const char* label;
        // Shell code for the help call, ending in its own exit so that the script does not run on
        // into the encode part.
        const char* helpBody;
        // The colon at the end belongs to the check: it marks the end of the option's value in the
        // graph.
        const char* expectedDraw;
    };

    // The last case prints aaline but exits with 1, so the exit code has to be looked at along
    // with the text. When in doubt the plain line is expected.
    const HelpCase cases[] {
        { "knows aaline", "echo '  draw <int> set draw mode'; echo '     dot'; echo '     line'; echo '     aaline'; exit 0", "draw=aaline:" },
        { "knows dot and line only", "echo '  draw <int> set draw mode'; echo '     dot'; echo '     line'; exit 0", "draw=line:" },
        { "help fails", "echo aaline; exit 1", "draw=line:" },
    };

    for (const auto& c : cases)
    {
        ScratchFolder bin;
        const auto argv = bin.child ("argv.txt");
        const auto script = bin.child ("ffmpeg");
        // Answers three kinds of call: -version succeeds at once, -h as the second argument runs
        // the case's help text, and anything else is the encode, which records its arguments and
        // writes a finished MP4. The empty for loop leaves the last argument, the output path, in
        // $last. The script sets its own PATH because the test's PATH holds nothing but this
        // folder. Plain "\n" line ends are asked for, since a carriage return after #!/bin/sh
        // would keep the script from starting.
        script.replaceWithText (juce::String ("#!/bin/sh\nPATH=/usr/bin:/bin\n") + "if [ \"$1\" = \"-version\" ]; then exit 0; fi\n"
                                        + "if [ \"$2\" = \"-h\" ]; then " + c.helpBody + "; fi\n" + "printf '%s\\n' \"$@\" > '"
                                        + argv.getFullPathName() + "'\nfor last; do :; done\n" + writeFinishedMp4 + "; exit 0\n",
                                false, false, "\n");
        // Without the execute permission the script could not be started as ffmpeg.
        script.setExecutePermission (true);
        const ScopedPath path (bin.root().getFullPathName());

        auto options = portraitOptions();
        // Vector Bloom, the one background whose graph contains avectorscope.
        options.background = 2;
        PackageRun run (options);
        const auto outcome = run.runToEnd();
        EXPECT_EQ (outcome.state, CreatorExportJob::stateCompleted) << c.label;
        EXPECT_EQ (run.packageListing(), fiveFiles) << c.label;

        // The probe and help calls exit before the recording line, so the file holds the arguments
        // of the encode.
        const auto recorded = argv.loadFileAsString();
        EXPECT_TRUE (recorded.contains ("avectorscope=s=1080x1920:r=30:mode=lissajous:" + juce::String (c.expectedDraw))) << c.label << "\n"
                                                                                                                          << recorded;
    }
}
} // namespace
