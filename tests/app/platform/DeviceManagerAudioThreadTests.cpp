// JUCE's audio device manager under the standalone program, driven by the stand-in JACK server of
// tests/support/FakeJackLibrary.cpp: with the two callbacks the program attaches (the processor's
// player and the window's audio heartbeat), no process cycle may allocate or free memory, neither
// the first ones after the device starts nor the one in which the test sound of the audio settings
// plays to its end. Runs in the executable of the stand-in JACK library.

#include "tests/support/FakeJackLibrary.h"
#include "tests/support/HeapAndLockCounter.h"
#include "tests/support/RecordingDeviceCallback.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace vortisane::testing;

namespace
{
// The server's buffer size (see FakeJackLibrary.cpp) and rate: one second of cycles and a few more
// outlasts the test sound, which is one second long.
constexpr int cyclesPastTheTestSound = 48000 / 256 + 4;

// Runs server cycles on this thread and returns the heap calls they made.
uint64_t heapCallsOfCycles (int cycles)
{
    const ScopedCount count;

    for (int cycle = 0; cycle < cycles; ++cycle)
        vortisaneFakeJackRunCycle();

    return count.counts().heapCalls;
}
} // namespace

TEST (DeviceManagerAudioThread, NoCycleAllocatesOrFreesFromTheFirstOnNorWhenTheTestSoundEnds)
{
    if (! countingAvailable())
        GTEST_SKIP() << "heap counting is not available in sanitizer builds";

    juce::AudioDeviceManager manager;
    manager.addAudioDeviceType (std::unique_ptr<juce::AudioIODeviceType> (juce::AudioIODeviceType::createAudioIODeviceType_JACK()));
    manager.setCurrentAudioDeviceType ("JACK", true);

    // As in the program: the processor's callback is attached before the device starts, the
    // heartbeat once the window is open.
    RecordingDeviceCallback processor, heartbeat;
    manager.addAudioCallback (&processor);

    auto setup = manager.getAudioDeviceSetup();
    setup.outputDeviceName = "system";
    setup.inputDeviceName = {};
    setup.useDefaultOutputChannels = true;
    setup.sampleRate = 48000.0;
    setup.bufferSize = 256;
    ASSERT_EQ (manager.setAudioDeviceSetup (setup, true), "");
    ASSERT_NE (manager.getCurrentAudioDevice(), nullptr);
    manager.addAudioCallback (&heartbeat);

    const struct
    {
        const char* what;
        std::function<void()> before;
        int cycles;
    } cases[] {
        { "the first cycles after the device started", [] {}, 4 },
        { "the cycles in which the test sound plays to its end", [&] { manager.playTestSound(); }, cyclesPastTheTestSound },
        { "a test sound played again", [&] { manager.playTestSound(); }, cyclesPastTheTestSound },
    };

    for (const auto& c : cases)
    {
        c.before();
        const auto callsBefore = heartbeat.calls.load();
        EXPECT_EQ (heapCallsOfCycles (c.cycles), 0u) << c.what << "\n" << describe (recentCallers());
        // Both callbacks were really called in every cycle.
        EXPECT_EQ (heartbeat.calls.load(), callsBefore + c.cycles) << c.what;
    }

    EXPECT_EQ (processor.calls.load(), heartbeat.calls.load());

    manager.removeAudioCallback (&heartbeat);
    manager.removeAudioCallback (&processor);
    manager.closeAudioDevice();
}
