#include "creator/projects/CreatorProjectFile.h"
#include "creator/recovery/CrashRecovery.h"
#include "tests/creator/ScratchFolder.h"
#include "tests/support/TestProcessors.h"

#include <gtest/gtest.h>

#include <random>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace vortisane::testing;

// A standalone process killed at any moment while it saves its project and autosaves over and over
// must leave a project file that is one complete version, and a last complete autosave generation
// that the next start offers; never a damaged one.
TEST (ProjectCrash, KilledWhileSavingAndAutosavingLeavesCompleteVersions)
{
    ScratchFolder scratch;
    const auto projectFile = scratch.child ("Work.vortisaneproject");
    const auto recoveryFolder = scratch.child ("Recovery");
    const std::array<float, 2> drives { 20.0f, 90.0f };
    std::mt19937 random (0xBADC0DEu);

    for (int round = 0; round < 12; ++round)
    {
        recoveryFolder.deleteRecursively();
        int progress[2];
        ASSERT_EQ (pipe (progress), 0);
        const auto child = fork();
        ASSERT_GE (child, 0);

        if (child == 0)
        {
            // The child never returns into the test. Its clock moves 30 s per poll, so every
            // finished generation is followed by a new one at once.
            close (progress[0]);
            auto processor = makeStandaloneProcessor();
            int64_t clock = 0;
            CrashRecovery recovery (
                    recoveryFolder,
                    { [&] { return processor->snapshotCreatorProject (true); }, [] { return true; }, [&] { return clock += 30'000; } });
            recovery.checkAtStartup();
            bool reported = false;
            juce::String message;

            for (uint64_t i = 0;; ++i)
            {
                setPlainValue (*processor, "drive", drives[(size_t) (i & 1)]);
                saveCreatorProjectFile (projectFile, processor->snapshotCreatorProject (false), message);
                recovery.autosaveIfNeeded (message);

                if (! reported && recovery.getNewestFile().existsAsFile())
                {
                    reported = true;
                    const char byte = 1;
                    [[maybe_unused]] const auto written = write (progress[1], &byte, 1);
                    close (progress[1]);
                }
            }
        }

        close (progress[1]);
        pollfd waitForFirstGeneration { progress[0], POLLIN, 0 };
        const auto ready = poll (&waitForFirstGeneration, 1, 20000);
        close (progress[0]);

        if (ready == 1)
            usleep (static_cast<useconds_t> (std::uniform_int_distribution<int> (0, 30000) (random)));

        kill (child, SIGKILL);
        int status = 0;
        ASSERT_EQ (waitpid (child, &status, 0), child);
        ASSERT_TRUE (WIFSIGNALED (status));
        ASSERT_EQ (ready, 1) << "round " << round << ": the child never finished an autosave";

        CreatorProject project;
        juce::String error;
        ASSERT_TRUE (readCreatorProjectFile (projectFile, project, error)) << "round " << round << ": " << error;
        const auto drive = nodeValue (project.parameterState, "drive");
        EXPECT_TRUE (drive == 20.0 || drive == 90.0) << drive;

        CrashRecovery next (recoveryFolder, { [] { return CreatorProject(); }, [] { return false; }, {} });
        next.checkAtStartup();
        const auto offer = next.getOffer();
        ASSERT_TRUE (offer.available) << "round " << round << ": " << offer.message;
        CreatorProject generation;
        ASSERT_TRUE (readCreatorProjectFile (offer.autosaveFile, generation, error)) << "round " << round << ": " << error;
        EXPECT_TRUE (generation.autosave);
    }
}
