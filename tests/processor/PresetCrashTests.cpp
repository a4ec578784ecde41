#include "creator/presets/PresetFile.h"
#include "tests/creator/ScratchFolder.h"
#include "tests/support/TestProcessors.h"

#include <gtest/gtest.h>

#include <random>

#include <poll.h>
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

    for (int round = 0; round < 40; ++round)
    {
        int progress[2];
        ASSERT_EQ (pipe (progress), 0);
        const auto child = fork();
        ASSERT_GE (child, 0);

        if (child == 0)
        {
            // The child only writes files until it is killed; it never returns into the test. It
            // starts with the other version each round and reports its first finished save.
            close (progress[0]);
            juce::String childMessage;

            for (uint64_t i = 0;; ++i)
            {
                writePresetFile (file, ((i + (uint64_t) round) & 1) == 0 ? second : first, processor->getParameterState(), childMessage);

                if (i == 0)
                {
                    const char byte = 1;
                    [[maybe_unused]] const auto written = write (progress[1], &byte, 1);
                    close (progress[1]);
                }
            }
        }

        close (progress[1]);
        pollfd waitForFirstSave { progress[0], POLLIN, 0 };
        const auto ready = poll (&waitForFirstSave, 1, 20000);
        close (progress[0]);

        if (ready == 1)
            usleep (static_cast<useconds_t> (std::uniform_int_distribution<int> (0, 20000) (random)));

        kill (child, SIGKILL);
        int status = 0;
        ASSERT_EQ (waitpid (child, &status, 0), child);
        ASSERT_TRUE (WIFSIGNALED (status));
        ASSERT_EQ (ready, 1) << "round " << round << ": the child never finished a save";

        auto loader = makePluginProcessor();
        ASSERT_TRUE (loader->loadPresetFile (file, message)) << "round " << round << ": " << message;
        const auto drive = nodeValue (loader->getParameterState().copyState(), "drive");
        ASSERT_TRUE (drive == 20.0 || drive == 90.0) << drive;
    }
}
