// The JACK device under the standalone program, on a private JACK server: patching the program's
// ports from outside (a patchbay, a recorder that connects itself) must not restart the audio
// callback, which would stop the source's playback and cancel a capture.

#include <juce_audio_devices/juce_audio_devices.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <string>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace
{
// Counts what the device does with its callback.
struct CountingCallback final : juce::AudioIODeviceCallback
{
    void audioDeviceIOCallbackWithContext (const float* const*, int numInputChannels, float* const* outputs, int numOutputChannels,
                                           int numSamples, const juce::AudioIODeviceCallbackContext&) override
    {
        for (int c = 0; c < numOutputChannels; ++c)
            juce::FloatVectorOperations::clear (outputs[c], numSamples);

        inputs.store (numInputChannels);
        outputChannels.store (numOutputChannels);
        ++calls;
    }

    void audioDeviceAboutToStart (juce::AudioIODevice*) override { ++starts; }
    void audioDeviceStopped() override { ++stops; }

    std::atomic<int> starts { 0 }, stops { 0 }, inputs { -1 }, outputChannels { -1 };
    std::atomic<juce::int64> calls { 0 };
};

// A JACK server of this test alone on the dummy driver; the test's clients find it by its name.
class PrivateJackServer
{
public:
    PrivateJackServer()
    {
        if (! juce::File ("/usr/bin/jackd").existsAsFile())
            return;

        const auto name = "vortisane-ports-" + std::to_string (::getpid());
        ::setenv ("JACK_DEFAULT_SERVER", name.c_str(), 1);
        ::setenv ("JACK_NO_AUDIO_RESERVATION", "1", 1);

        // Ended with SIGTERM, not by ChildProcess's SIGKILL, so that the server removes its shared
        // memory behind it.
        posix_spawn_file_actions_t quiet;
        posix_spawn_file_actions_init (&quiet);
        posix_spawn_file_actions_addopen (&quiet, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen (&quiet, 2, "/dev/null", O_WRONLY, 0);
        const char* const argv[] { "jackd", "--no-realtime", "-t", "5000", "-n", name.c_str(), "-d", "dummy", "-r", "48000", "-p", "256", nullptr };
        started = posix_spawn (&pid, "/usr/bin/jackd", &quiet, nullptr, const_cast<char* const*> (argv), environ) == 0;
        posix_spawn_file_actions_destroy (&quiet);
    }

    ~PrivateJackServer()
    {
        if (started)
        {
            ::kill (pid, SIGTERM);
            ::waitpid (pid, nullptr, 0);
        }

        ::unsetenv ("JACK_DEFAULT_SERVER");
    }

    PrivateJackServer (const PrivateJackServer&) = delete;
    PrivateJackServer& operator= (const PrivateJackServer&) = delete;

    bool isRunning() const { return started; }

    // Runs one of the server's command-line tools (jack_connect, jack_disconnect) against it.
    static bool run (const juce::StringArray& command)
    {
        juce::ChildProcess tool;
        return tool.start (command, 0) && tool.waitForProcessToFinish (10000) && tool.getExitCode() == 0;
    }

private:
    pid_t pid = 0;
    bool started = false;
};

// Lets the message thread take whatever the device posted to it, then waits for more calls.
bool callsGoOn (CountingCallback& callback)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (600);
    const auto before = callback.calls.load();

    for (int wait = 0; wait < 100 && callback.calls.load() < before + 20; ++wait)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

    return callback.calls.load() >= before + 20;
}
} // namespace

TEST (JackPortConnections, PatchingThePortsFromOutsideNeitherRestartsNorSilencesTheCallback)
{
    PrivateJackServer jack;

    if (! jack.isRunning())
        GTEST_SKIP() << "jackd is not installed";

    std::unique_ptr<juce::AudioIODeviceType> type (juce::AudioIODeviceType::createAudioIODeviceType_JACK());
    ASSERT_NE (type, nullptr);

    // The server takes a moment to answer.
    for (int attempt = 0; attempt < 100 && ! type->getDeviceNames (false).contains ("system"); ++attempt)
    {
        juce::Thread::sleep (50);
        type->scanForDevices();
    }

    ASSERT_TRUE (type->getDeviceNames (false).contains ("system"));
    std::unique_ptr<juce::AudioIODevice> device (type->createDevice ("system", "system"));
    ASSERT_NE (device, nullptr);
    ASSERT_EQ (device->open (0b11, 0b11, 48000.0, 256), "");

    CountingCallback callback;
    device->start (&callback);
    ASSERT_TRUE (callsGoOn (callback));
    ASSERT_EQ (callback.starts.load(), 1);

    const juce::String client (JucePlugin_Name);
    const struct
    {
        const char* what;
        juce::StringArray command;
    } patches[] {
        { "one output disconnected", { "jack_disconnect", client + ":out_2", "system:playback_2" } },
        { "every port disconnected",
          { "sh", "-c",
            "jack_disconnect " + client + ":out_1 system:playback_1 && jack_disconnect system:capture_1 " + client
                    + ":in_1 && jack_disconnect system:capture_2 " + client + ":in_2" } },
        { "an output connected again", { "jack_connect", client + ":out_2", "system:playback_2" } },
    };

    for (const auto& patch : patches)
    {
        ASSERT_TRUE (PrivateJackServer::run (patch.command)) << patch.what;
        EXPECT_TRUE (callsGoOn (callback)) << patch.what;
        EXPECT_EQ (callback.starts.load(), 1) << patch.what;
        EXPECT_EQ (callback.stops.load(), 0) << patch.what;
        EXPECT_EQ (callback.outputChannels.load(), 2) << patch.what;
        EXPECT_EQ (callback.inputs.load(), 2) << patch.what;
    }

    device->stop();
    EXPECT_EQ (callback.stops.load(), 1);
    device->close();
}
