// The ALSA device's audio thread, on a test PCM that plays along: from its start on, its cycles
// (waiting for the device, the callback, the transfer) make no heap call, whatever the buffer size
// and channels the device was opened with.

#include "tests/support/HeapAndLockCounter.h"
#include "tests/support/TestAlsaConfiguration.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>

namespace
{
// Plays silence and reads, on the audio thread, the heap calls the thread made from when it took its
// name (before its first cycle) up to the callback that reads them.
struct CountingCallback final : juce::AudioIODeviceCallback
{
    void audioDeviceIOCallbackWithContext (const float* const*, int, float* const* outputs, int numOutputChannels, int numSamples,
                                           const juce::AudioIODeviceCallbackContext&) override
    {
        for (int c = 0; c < numOutputChannels; ++c)
            juce::FloatVectorOperations::clear (outputs[c], numSamples);

        if (++calls == countedCalls)
        {
            heapCalls = vortisane::testing::countsSinceThisThreadWasNamed().heapCalls;
            callers = vortisane::testing::describe (vortisane::testing::recentCallers());
            done = true;
        }
    }

    void audioDeviceAboutToStart (juce::AudioIODevice*) override {}
    void audioDeviceStopped() override {}

    static constexpr int countedCalls = 40;
    std::atomic<int> calls { 0 };
    std::atomic<bool> done { false };
    std::atomic<juce::uint64> heapCalls { 0 };
    std::string callers;
};
} // namespace

TEST (AlsaAudioThread, CyclesFromTheThreadsStartOnMakeNoHeapCall)
{
    if (! vortisane::testing::countingAvailable())
        GTEST_SKIP() << "The sanitizer owns the allocator: nothing is counted.";

    const TestAlsaConfiguration alsa;
    vortisane::testing::countThreadsFromTheirName ("JUCE ALSA");
    const auto* description = "Vortisane test, plays";

    const struct
    {
        int bufferSize;
        int outputs;
    } cases[] { { 256, 0b11 }, { 64, 0b1 }, { 1024, 0b11 } };

    std::unique_ptr<juce::AudioIODeviceType> type (juce::AudioIODeviceType::createAudioIODeviceType_ALSA());
    ASSERT_NE (type, nullptr);
    type->scanForDevices();
    ASSERT_TRUE (type->getDeviceNames (false).contains (description)) << type->getDeviceNames (false).joinIntoString (", ");

    for (const auto& c : cases)
    {
        std::unique_ptr<juce::AudioIODevice> device (type->createDevice (description, {}));
        ASSERT_NE (device, nullptr);
        ASSERT_EQ (device->open ({}, c.outputs, 48000.0, c.bufferSize), "") << c.bufferSize;

        CountingCallback callback;
        device->start (&callback);

        for (int look = 0; look < 500 && ! callback.done; ++look)
            juce::Thread::sleep (10);

        device->stop();
        device->close();

        ASSERT_TRUE (callback.done) << c.bufferSize << ": " << callback.calls.load() << " calls";
        EXPECT_EQ (callback.heapCalls.load(), 0u) << c.bufferSize << " frames: " << callback.callers;
    }

    vortisane::testing::countThreadsFromTheirName ({});
}
