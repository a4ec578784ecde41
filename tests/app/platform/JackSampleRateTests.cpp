// The JACK device under the standalone program when the server changes its sample rate while the
// program runs, as PipeWire's JACK does whenever its graph changes rate: the device's callback must
// start again at the new rate (so that the processor is prepared for it), and a rate the server
// merely repeats must not restart it. Runs against the stand-in JACK library of
// tests/support/FakeJackLibrary.cpp, in an executable of its own.

#include "tests/support/FakeJackLibrary.h"
#include "tests/support/RecordingDeviceCallback.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace
{
// Lets the message thread take whatever the device posted to it.
void deliverMessages()
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
}
} // namespace

TEST (JackSampleRate, TheCallbackStartsAgainAtEachNewRateOfTheServerAndOnlyThen)
{
    std::unique_ptr<juce::AudioIODeviceType> type (juce::AudioIODeviceType::createAudioIODeviceType_JACK());
    ASSERT_NE (type, nullptr);
    type->scanForDevices();
    ASSERT_TRUE (type->getDeviceNames (false).contains ("system")) << type->getDeviceNames (false).joinIntoString (", ");

    std::unique_ptr<juce::AudioIODevice> device (type->createDevice ("system", "system"));
    ASSERT_NE (device, nullptr);
    ASSERT_EQ (device->open ({}, 0b11, 48000.0, 256), "");

    RecordingDeviceCallback callback;
    device->start (&callback);
    deliverMessages();
    ASSERT_EQ (callback.starts.load(), 1);
    ASSERT_EQ (callback.rateAtLastStart.load(), 48000.0);

    const struct
    {
        unsigned int serverRate;
        int startsAfter;
    } changes[] {
        { 96000, 2 }, // a stream at 96 kHz took the graph over
        { 96000, 2 }, // the same rate told again
        { 44100, 3 },
        { 48000, 4 }, // back to the usual rate
    };

    for (const auto& change : changes)
    {
        vortisaneFakeJackChangeSampleRate (change.serverRate);
        deliverMessages();

        EXPECT_EQ (callback.starts.load(), change.startsAfter) << change.serverRate;
        EXPECT_EQ (callback.stops.load(), change.startsAfter - 1) << change.serverRate;
        EXPECT_EQ (callback.rateAtLastStart.load(), (double) change.serverRate) << change.serverRate;
        EXPECT_DOUBLE_EQ (device->getCurrentSampleRate(), (double) change.serverRate);

        // The restarted callback is the one the server's cycles reach.
        const auto callsBefore = callback.calls.load();
        vortisaneFakeJackRunCycle();
        EXPECT_EQ (callback.calls.load(), callsBefore + 1) << change.serverRate;
    }

    device->stop();
    device->close();
}
