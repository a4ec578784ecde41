#include "creator/presets/PresetFile.h"
#include "tests/creator/ScratchFolder.h"
#include "tests/support/TestProcessors.h"

#include <gtest/gtest.h>

#include <random>
#include <set>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace vortisane::testing;

// A process killed at any moment while it saves a preset over and over must leave the preset file
// complete: either the version before the interrupted save or the one it was writing.
TEST (PresetCrash, KilledWhileSavingLeavesACompleteVersion)
{
    ScratchFolder scratch;
    auto processor = makePluginProcessor();

    setPlainValue (*processor, "drive", 20.0f);
    const auto first = processor->captureStateSnapshot();
    setPlainValue (*processor, "drive", 90.0f);
    const auto second = processor->captureStateSnapshot();

    const auto file = scratch.child ("Crash.vortisane");
    juce::String message;
    ASSERT_TRUE (writePresetFile (file, first, processor->getParameterState(), message)) << message;

    std::mt19937 random (0xC0FFEEu);
    std::set<double> versionsSeen;

    for (int round = 0; round < 40; ++round)
    {
        const auto child = fork();
        ASSERT_GE (child, 0);

        if (child == 0)
        {
            // The child only writes files until it is killed; it never returns into the test.
            juce::String childMessage;

            for (uint64_t i = 0;; ++i)
                writePresetFile (file, (i & 1) == 0 ? second : first, processor->getParameterState(), childMessage);
        }

        usleep (static_cast<useconds_t> (std::uniform_int_distribution<int> (1000, 25000) (random)));
        kill (child, SIGKILL);
        int status = 0;
        ASSERT_EQ (waitpid (child, &status, 0), child);
        ASSERT_TRUE (WIFSIGNALED (status));

        auto loader = makePluginProcessor();
        ASSERT_TRUE (loader->loadPresetFile (file, message)) << "round " << round << ": " << message;
        const auto drive = nodeValue (loader->getParameterState().copyState(), "drive");
        ASSERT_TRUE (drive == 20.0 || drive == 90.0) << drive;
        versionsSeen.insert (drive);
    }

    EXPECT_EQ (versionsSeen.size(), 2u) << "the child processes did replace the file";
}
