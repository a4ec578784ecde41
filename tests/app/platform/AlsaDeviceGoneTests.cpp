// The ALSA device under the standalone program, on PCMs that behave like the ALSA plug-in of a sound
// server that went away or stopped answering (tests/support/AlsaTestPcmPlugin.cpp):
// - every transfer fails with an underrun and every recovery succeeds: the device must give up
//   instead of recovering it without end on a spinning audio thread, while an underrun that is over
//   after a recovery must not stop it;
// - the device stops taking audio and never becomes ready again: closing it must still end its
//   audio thread (a thread that stays blocked is killed, which ends the program).

#include "tests/support/RecordingDeviceCallback.h"
#include "tests/support/TestAlsaConfiguration.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace
{
// Far more calls than a device that gives up after its failures in a row can make.
constexpr juce::int64 manyCalls = 2000;

// Waits until the callback has been called that often or the device has stopped calling it.
juce::int64 callsAfterWaiting (const RecordingDeviceCallback& callback)
{
    juce::int64 seen = -1;

    for (int quietLooks = 0, look = 0; look < 500 && quietLooks < 50; ++look)
    {
        juce::Thread::sleep (10);
        const auto now = callback.calls.load();

        if (now >= manyCalls)
            return now;

        quietLooks = now == seen ? quietLooks + 1 : 0;
        seen = now;
    }

    return callback.calls.load();
}

// How many of this process's threads carry the name JUCE gives the ALSA device's audio thread.
int alsaAudioThreads()
{
    int count = 0;

    for (const auto& task : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
        if (task.getChildFile ("comm").loadFileAsString().trim() == "JUCE ALSA")
            ++count;

    return count;
}
} // namespace

TEST (AlsaDeviceGone, ADeviceWhoseEveryTransferFailsIsGivenUpAndOneThatRecoversPlaysOn)
{
    const TestAlsaConfiguration alsa;

    const struct
    {
        const char* description;
        bool keepsCalling;
    } cases[] {
        { "Vortisane test, server gone", false },
        { "Vortisane test, one underrun", true },
        { "Vortisane test, eight underruns in a row", true },
    };

    for (const auto& c : cases)
    {
        std::unique_ptr<juce::AudioIODeviceType> type (juce::AudioIODeviceType::createAudioIODeviceType_ALSA());
        ASSERT_NE (type, nullptr);
        type->scanForDevices();
        ASSERT_TRUE (type->getDeviceNames (false).contains (c.description)) << type->getDeviceNames (false).joinIntoString (", ");

        std::unique_ptr<juce::AudioIODevice> device (type->createDevice (c.description, {}));
        ASSERT_NE (device, nullptr) << c.description;
        const auto openError = device->open ({}, 0b11, 48000.0, 256);

        // A device that is gone already may be refused while it opens: its audio thread can end
        // before the device sees that it started.
        if (c.keepsCalling)
        {
            ASSERT_EQ (openError, "") << c.description;
        }

        RecordingDeviceCallback callback;
        device->start (&callback);
        const auto calls = callsAfterWaiting (callback);
        device->stop();
        device->close();

        if (c.keepsCalling)
            EXPECT_GE (calls, manyCalls) << c.description;
        else
            EXPECT_LT (calls, manyCalls) << c.description;
    }
}

TEST (AlsaDeviceGone, ClosingADeviceThatStoppedTakingAudioEndsItsThread)
{
    const TestAlsaConfiguration alsa;
    const auto* description = "Vortisane test, server stalls";

    std::unique_ptr<juce::AudioIODeviceType> type (juce::AudioIODeviceType::createAudioIODeviceType_ALSA());
    ASSERT_NE (type, nullptr);
    type->scanForDevices();
    ASSERT_TRUE (type->getDeviceNames (false).contains (description)) << type->getDeviceNames (false).joinIntoString (", ");

    std::unique_ptr<juce::AudioIODevice> device (type->createDevice (description, {}));
    ASSERT_NE (device, nullptr);
    ASSERT_EQ (device->open ({}, 0b11, 48000.0, 256), "");

    RecordingDeviceCallback callback;
    device->start (&callback);

    // The device takes its first blocks (perhaps before the callback is in place) and then nothing
    // more: the callback is called no more.
    ASSERT_LT (callsAfterWaiting (callback), manyCalls);
    ASSERT_EQ (alsaAudioThreads(), 1);

    // A user quits long after the server stopped answering. (JUCE's wait for the device gave up after
    // two seconds and went on to a transfer that waits without a limit.)
    juce::Thread::sleep (4000);

    // Killing a thread that stays blocked ends the whole process, this test with it.
    device->stop();
    device->close();
    EXPECT_FALSE (device->isOpen());

    // The thread's work has ended when close returns; the system lists a detached thread until it has
    // finished leaving, which a busy machine can stretch.
    for (int look = 0; look < 1000 && alsaAudioThreads() != 0; ++look)
        juce::Thread::sleep (10);

    EXPECT_EQ (alsaAudioThreads(), 0);
}
