#include "creator/presets/PresetFile.h"
#include "tests/creator/ScratchFolder.h"
#include "tests/support/KilledChild.h"
#include "tests/support/TestProcessors.h"

#include <gtest/gtest.h>

#include <random>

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
        // The child only writes files until it is killed. It starts with the other version each
        // round and reports its first finished save.
        ASSERT_TRUE (runChildUntilKilled (
                [&] (const std::function<void()>& reportReady)
                {
                    juce::String childMessage;

                    for (uint64_t i = 0;; ++i)
                    {
                        writePresetFile (file, ((i + (uint64_t) round) & 1) == 0 ? second : first, processor->getParameterState(),
                                         childMessage);
                        reportReady();
                    }
                },
                random, 20000))
                << "round " << round << ": the child never finished a save";

        auto loader = makePluginProcessor();
        ASSERT_TRUE (loader->loadPresetFile (file, message)) << "round " << round << ": " << message;
        const auto drive = nodeValue (loader->getParameterState().copyState(), "drive");
        ASSERT_TRUE (drive == 20.0 || drive == 90.0) << drive;
    }
}
