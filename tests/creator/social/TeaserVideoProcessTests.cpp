#include "creator/social/Mp4Structure.h"
#include "creator/social/SocialPackage.h"
#include "creator/social/TeaserVideo.h"
#include "tests/creator/ScratchFolder.h"
#include "tests/creator/social/SocialTestSupport.h"
#include "tests/support/ScopedInputPipe.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <limits>
#include <unistd.h>

using namespace vortisane;
using vortisane::testing::FakeFfmpeg;
using vortisane::testing::ScopedInputPipe;
using vortisane::testing::ScopedPath;
using vortisane::testing::ScratchFolder;
using vortisane::testing::writeFinishedMp4;

namespace
{
const char* const writtenMessage =
        "Created a 1080 x 1920 H.264/AAC effected result, level-preserving WAV, cover, DNA metadata, and preview.";
const char* const failedMessage = "ffmpeg could not assemble the MP4; the preview, cover, and WAV were preserved.";

SocialExportOptions effectedPortrait()
{
    SocialExportOptions options;
    options.effectedOnly = true;
    return options;
}

// Signal 0 delivers nothing and just asks whether the process exists. A killed child that nobody
// has waited for still exists as a zombie, so ESRCH proves that it was reaped too. An empty or
// absent pid file reads as 0, and kill with 0 would address the test's own process group, hence
// the first check.
bool processGone (int pid)
{
    return pid > 0 && ::kill (pid, 0) != 0 && errno == ESRCH;
}
} // namespace

// Both the version probe and the encode read /dev/null and write their errors to /dev/null, whatever
// the program's own standard input is.
TEST (TeaserVideoProcess, FfmpegNeverSharesTheProgramsInput)
{
    ScratchFolder bin;
    const auto probeInput = bin.child ("probe-stdin.txt");
    const auto encodeInput = bin.child ("encode-stdin.txt");
    const FakeFfmpeg fake (bin.root(), "readlink /proc/self/fd/0 > '" + probeInput.getFullPathName() + "'; exit 0",
                           "readlink /proc/self/fd/0 > '" + encodeInput.getFullPathName() + "'; readlink /proc/self/fd/2 >> '"
                                   + encodeInput.getFullPathName() + "'; " + writeFinishedMp4 + "; exit 0");
    const ScopedPath path (fake.path());
    // With a pipe as the test's own input, a child that inherited it would report a pipe. Without
    // this, a run started with /dev/null as its input would pass whatever the code did.
    const ScopedInputPipe input;
    ASSERT_TRUE (input.made);

    ScratchFolder out;
    const auto result = writeSocialPackage (out.child ("package"), vortisane::testing::makeTone (1, 8000 * 20, 8000.0), 8000.0,
                                            ScopeVisualInputs(), effectedPortrait());
    EXPECT_TRUE (result.succeeded);
    EXPECT_EQ (result.message, writtenMessage);
    EXPECT_EQ (probeInput.loadFileAsString().trim(), "/dev/null");
    EXPECT_EQ (encodeInput.loadFileAsString().trim(), "/dev/null\n/dev/null");
}

// An encode that never ends is killed and reaped at its time limit; the package goes on without video.
TEST (TeaserVideoProcess, AnEncodePastItsTimeLimitIsKilledAndReaped)
{
    ScratchFolder bin;
    // exec turns the shell itself into sleep under the same pid, so killing that pid leaves no
    // sleeping grandchild behind.
    const FakeFfmpeg fake (bin.root(), "exit 0", "printf partial > \"$last\"; exec sleep 60");
    const ScopedPath path (fake.path());

    ScratchFolder out;
    SocialExportProfile profile;
    profile.width = 1080;
    profile.height = 1920;
    profile.durationSeconds = 15.0;
    std::atomic<float> progress { 0.0f };

    const auto started = juce::Time::getMillisecondCounterHiRes();
    const auto outcome = writeTeaserVideo (out.root(), profile, 0, &progress, nullptr, 300);
    const auto elapsed = juce::Time::getMillisecondCounterHiRes() - started;

    EXPECT_EQ (outcome, TeaserVideoOutcome::failed);
    // The lower bound allows 10 ms of timer slack under the 300 ms limit. The upper one is
    // generous for a busy machine, yet far below the 60 s that waiting for the child to end would
    // take.
    EXPECT_GE (elapsed, 290.0);
    EXPECT_LT (elapsed, 20000.0);
    EXPECT_FALSE (out.child ("vortisane-teaser.mp4").exists());
    EXPECT_TRUE (processGone (fake.pidFile().loadFileAsString().trim().getIntValue()));

    // The limit a package gets: a minute plus twenty times the teaser, finite for any duration.
    const std::pair<double, int> limits[] { { 15.0, 360000 },
                                            { 30.0, 660000 },
                                            { 0.0, 60000 },
                                            { std::numeric_limits<double>::quiet_NaN(), 60000 },
                                            { 1.0e12, 60000 + 72000000 } };

    // For 15 s the sum is 60000 + 20 x 15000 = 360000. NaN counts as no duration, and 1.0e12 stops
    // at 72000000 extra, twenty times an hour, so the result still fits an int.
    for (const auto& [seconds, limit] : limits)
        EXPECT_EQ (teaserEncodeTimeLimitMilliseconds (seconds), limit) << seconds;
}

// Debian's ffmpeg with a package folder whose path holds image-sequence and glob patterns: the cover
// is read as the one file it is, and the package has its video.
TEST (TeaserVideoProcess, RealFfmpegReadsACoverWhosePathHoldsPatterns)
{
    if (! juce::File ("/usr/bin/ffmpeg").existsAsFile())
        GTEST_SKIP() << "ffmpeg is not installed (apt-get install ffmpeg)";

    const ScopedPath path ("/usr/bin:/bin");
    ScratchFolder out;
    const auto folder = out.child ("take %d %03d * [1]/package");
    // Makes the oddly named parent; the package folder itself is left to writeSocialPackage.
    ASSERT_TRUE (folder.getParentDirectory().createDirectory());

    const auto result = writeSocialPackage (folder, vortisane::testing::makeTone (2, 48000 * 20, 48000.0), 48000.0, ScopeVisualInputs(),
                                            effectedPortrait());
    EXPECT_TRUE (result.succeeded);
    EXPECT_EQ (result.message, writtenMessage);
    EXPECT_TRUE (isCompleteMp4 (folder.getChildFile ("vortisane-teaser.mp4")));
    EXPECT_NE (result.message, failedMessage);
}
