#include "creator/projects/CreatorProjectFile.h"
#include "creator/recovery/CrashRecovery.h"
#include "tests/creator/ScratchFolder.h"
#include "tests/support/KilledChild.h"
#include "tests/support/TestProcessors.h"

#include <gtest/gtest.h>

#include <random>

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
        // The child never returns into the test. Its clock moves 30 s per poll, so every finished
        // generation is followed by a new one at once; it reports once the first generation exists.
        ASSERT_TRUE (runChildUntilKilled (
                [&] (const std::function<void()>& reportReady)
                {
                    auto processor = makeStandaloneProcessor();
                    int64_t clock = 0;
                    CrashRecovery recovery (recoveryFolder,
                                            { [&] { return processor->snapshotCreatorProject (true); }, [] { return true; },
                                              [&] { return clock += 30'000; } });
                    recovery.checkAtStartup();
                    juce::String message;

                    for (uint64_t i = 0;; ++i)
                    {
                        setPlainValue (*processor, "drive", drives[(size_t) (i & 1)]);
                        saveCreatorProjectFile (projectFile, processor->snapshotCreatorProject (false), message);
                        recovery.autosaveIfNeeded (message);

                        if (recovery.getNewestFile().existsAsFile())
                            reportReady();
                    }
                },
                random, 30000))
                << "round " << round << ": the child never finished an autosave";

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
