// JUCE's audio device manager under the standalone program, driven by the stand-in JACK server of
// tests/support/FakeJackLibrary.cpp: with the two callbacks the program attaches (the processor's
// player and the window's audio heartbeat), no process cycle may allocate or free memory, neither
// the first ones after the device starts, the one in which the test sound of the audio settings
// plays to its end, nor one after the server made its buffer longer. Runs in the executable of the
// stand-in JACK library.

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

// Writes the running count of the samples it was asked for into every output, so that a cycle's
// output shows whether its parts came in order and at the right places.
struct CountingCallback final : juce::AudioIODeviceCallback
{
    void audioDeviceIOCallbackWithContext (const float* const*, int, float* const* outputs, int numOutputChannels, int numSamples,
                                           const juce::AudioIODeviceCallbackContext&) override
    {
        for (int n = 0; n < numSamples; ++n)
        {
            for (int c = 0; c < numOutputChannels; ++c)
                outputs[c][n] = (float) next;

            ++next;
        }
    }

    void audioDeviceAboutToStart (juce::AudioIODevice*) override {}
    void audioDeviceStopped() override {}

    int next = 0;
};

// A device manager with JACK open at 256 frames and the two callbacks the program attaches: the
// processor's player before the device starts, the window's audio heartbeat once the window is open.
class DeviceManagerAudioThread : public ::testing::Test
{
protected:
    void SetUp() override
    {
        manager.addAudioDeviceType (std::unique_ptr<juce::AudioIODeviceType> (juce::AudioIODeviceType::createAudioIODeviceType_JACK()));
        manager.setCurrentAudioDeviceType ("JACK", true);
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
    }

    void TearDown() override
    {
        manager.removeAudioCallback (&heartbeat);
        manager.removeAudioCallback (&processor);
        manager.closeAudioDevice();
        vortisaneFakeJackChangeBufferSize (256);
    }

    juce::AudioDeviceManager manager;
    RecordingDeviceCallback processor, heartbeat;
};
} // namespace

TEST_F (DeviceManagerAudioThread, NoCycleAllocatesOrFreesFromTheFirstOnNorWhenTheTestSoundEnds)
{
    if (! countingAvailable())
        GTEST_SKIP() << "heap counting is not available in sanitizer builds";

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
}

// A server may make its buffer longer under a running client (jack_bufsize; PipeWire's quantum
// following another stream) without telling it. The callbacks take such a cycle in blocks of the
// length they started with, every sample of it, and nothing grows on the audio thread.
TEST_F (DeviceManagerAudioThread, ACycleLongerThanTheCallbacksStartedForReachesThemInTheirBlocksWithoutAHeapCall)
{
    if (! countingAvailable())
        GTEST_SKIP() << "heap counting is not available in sanitizer builds";

    heapCallsOfCycles (2);

    for (const auto size : { 1024, 1000, 8192, 128, 256 })
    {
        vortisaneFakeJackChangeBufferSize ((unsigned int) size);
        const auto samplesBefore = processor.samples.load();

        EXPECT_EQ (heapCallsOfCycles (3), 0u) << size << " frames\n" << describe (recentCallers());
        EXPECT_EQ (processor.samples.load() - samplesBefore, 3 * size) << size << " frames";
        EXPECT_EQ (heartbeat.samples.load(), processor.samples.load()) << size << " frames";
        EXPECT_LE (processor.longestBlock.load(), 256) << size << " frames";
        EXPECT_LE (heartbeat.longestBlock.load(), 256) << size << " frames";
    }
}

// The parts of a long cycle go to the callback in order and land where they belong in the output.
TEST_F (DeviceManagerAudioThread, TheBlocksOfALongCycleFillItsOutputInOrder)
{
    CountingCallback counting;
    manager.removeAudioCallback (&processor);
    manager.addAudioCallback (&counting);
    vortisaneFakeJackChangeBufferSize (1000);
    vortisaneFakeJackRunCycle();

    const auto* out = vortisaneFakeJackClientOutput (1);
    ASSERT_NE (out, nullptr);

    for (int n = 0; n < 1000; ++n)
        ASSERT_EQ (out[n], (float) n) << "sample " << n;

    manager.removeAudioCallback (&counting);
}
