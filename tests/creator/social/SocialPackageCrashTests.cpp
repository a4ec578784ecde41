/*
 * Kills a package export in mid-work and checks what is left on disk. The kill needs a process of
 * its own, so the test starts its own executable again with a filter for the helper test and hands
 * over the destination in an environment variable. A fake ffmpeg that stalls marks the moment to
 * strike by writing its pid file. Afterwards a normal export to the same destination must succeed
 * beside the leftover folder.
 */
#include "creator/social/SocialExporter.h"
#include "tests/creator/ScratchFolder.h"
#include "tests/creator/social/SocialTestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>

using namespace vortisane;
using vortisane::testing::FakeFfmpeg;
using vortisane::testing::ScopedPath;
using vortisane::testing::ScratchFolder;

namespace
{
// Unset in a normal run of the tests, which makes the helper test skip itself instead of looping
// for ever.
const char* const destinationVariable = "VORTISANE_SOCIAL_CRASH_DESTINATION";

// Used by the killed process and by the later export. The required file has to exist or the job
// refuses to start, and 16 s of audio is enough for a 15 s teaser.
JobPtr<CreatorExportJob> startPackage (const juce::File& destination)
{
    const auto required = destination.getSiblingFile ("required.txt");
    required.replaceWithText ("x");
    SocialExportOptions options;
    options.effectedOnly = true;
    auto job = SocialExporter::createJob (destination, required, vortisane::testing::makeTone (2, 48000 * 16, 48000.0), 48000.0,
                                          ScopeVisualInputs(), options);
    EXPECT_TRUE (job->start());
    return job;
}

// Runs only inside the process the crash test starts (and kills): a package export that stalls in
// its video step, so the kill lands while the ".partial" folder is being filled.
TEST (SocialPackageCrashHelper, ExportUntilKilled)
{
    const char* destination = std::getenv (destinationVariable);

    if (destination == nullptr)
        GTEST_SKIP() << "only run by SocialPackageCrash.KillDuringExportLeavesOnlyThePartialFolder";

    const auto job = startPackage (juce::File (destination));

    // Keeps the job and the process alive until the kill; there is no other way out.
    for (;;)
        juce::Thread::sleep (100);
}

TEST (SocialPackageCrash, KillDuringExportLeavesOnlyThePartialFolder)
{
    ScratchFolder scratch;
    const auto destination = scratch.child ("Result");
    // The version call succeeds, so the export goes on to encode. exec replaces the shell by
    // sleep, which keeps the recorded pid valid for the encoder.
    const FakeFfmpeg fake (scratch.child ("bin"), "exit 0", "printf partial > \"$last\"; exec sleep 60");

    {
        const ScopedPath path (fake.path());
        ::setenv (destinationVariable, destination.getFullPathName().toRawUTF8(), 1);
        // The child copies the environment when it starts, so PATH and the variable are set before
        // that, and the variable is removed again right after.
        juce::ChildProcess exporter;
        const bool started = exporter.start (
                juce::StringArray { juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName(),
                                    "--gtest_filter=SocialPackageCrashHelper.ExportUntilKilled" },
                0);
        ::unsetenv (destinationVariable);
        ASSERT_TRUE (started);

        const auto until = juce::Time::getMillisecondCounter() + 60000;

        // The pid file appears once the fake encoder runs, and that is the stage the kill has to
        // hit.
        while (! fake.pidFile().existsAsFile() && juce::Time::getMillisecondCounter() < until)
            juce::Thread::sleep (10);

        ASSERT_TRUE (fake.pidFile().existsAsFile());
        exporter.kill(); // SIGKILL: no destructor, no clean-up runs
        exporter.waitForProcessToFinish (10000);

        juce::Thread::sleep (100);
        ::kill (fake.pidFile().loadFileAsString().trim().getIntValue(), SIGKILL); // the orphaned encoder
    }

    EXPECT_FALSE (destination.exists());
    EXPECT_TRUE (destination.getSiblingFile ("Result.partial").isDirectory());

    // A new export beside the leftover succeeds and leaves the leftover alone.
    fake.pidFile().deleteFile();
    // With an empty folder as PATH no ffmpeg is found, so this export finishes without a video.
    ScratchFolder emptyBin;
    const ScopedPath path (emptyBin.root().getFullPathName());
    const auto job = startPackage (destination);
    const auto until = juce::Time::getMillisecondCounter() + 60000;

    while (! CreatorExportJob::isFinalState (job->getProgress().state) && juce::Time::getMillisecondCounter() < until)
        juce::Thread::sleep (5);

    EXPECT_EQ (job->getProgress().state, CreatorExportJob::stateCompleted) << job->getProgress().message;
    EXPECT_TRUE (destination.getChildFile ("vortisane-teaser.wav").existsAsFile());
    EXPECT_TRUE (destination.getSiblingFile ("Result.partial").isDirectory());
}
} // namespace
