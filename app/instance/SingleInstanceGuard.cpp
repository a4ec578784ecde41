#include "app/instance/SingleInstanceGuard.h"

namespace vortisane
{
namespace
{
// Identifies our hand-over messages; anything else arriving on the pipe is dropped by the framing.
constexpr juce::uint32 handOverMagic = 0x56727473; // "Vrts"
constexpr const char* handOverHeader = "Vortisane start";

// A FIFO write is atomic up to PIPE_BUF (4096 bytes on Linux), so several starts at once cannot
// interleave their messages as long as each stays below it. The owner ignores the content anyway.
constexpr int maximumMessageBytes = 3000;

constexpr int pipeTimeoutMilliseconds = 300;
constexpr int retryPauseMilliseconds = 50;

juce::String hexKey (const juce::String& text)
{
    return juce::String::toHexString (text.hashCode64());
}
} // namespace

class SingleInstanceGuard::Listener final : public juce::InterprocessConnection
{
public:
    explicit Listener (SingleInstanceGuard& g) : juce::InterprocessConnection (true, handOverMagic), guard (g) {}
    ~Listener() override { disconnect(); }

    void connectionMade() override {}
    void connectionLost() override {}

    void messageReceived (const juce::MemoryBlock& message) override
    {
        juce::StringArray commandLine;
        commandLine.addTokens (message.toString(), "\n", {});

        if (commandLine.isEmpty() || commandLine[0] != handOverHeader)
            return;

        commandLine.remove (0);
        commandLine.removeEmptyStrings();

        if (guard.onAnotherInstance != nullptr)
            guard.onAnotherInstance (commandLine);
    }

private:
    SingleInstanceGuard& guard;
};

namespace
{
class Sender final : public juce::InterprocessConnection
{
public:
    Sender() : juce::InterprocessConnection (false, handOverMagic) {}
    ~Sender() override { disconnect(); }

    void connectionMade() override {}
    void connectionLost() override {}
    void messageReceived (const juce::MemoryBlock&) override {}
};
} // namespace

SingleInstanceGuard::SingleInstanceGuard (const juce::File& profileFolder, const juce::String& fallbackKey)
{
    if (profileFolder.getFullPathName().isNotEmpty())
    {
        lockName = "Vortisane-" + hexKey (profileFolder.getFullPathName());
        pipePath = profileFolder.getChildFile ("Vortisane").getChildFile (".instance").getFullPathName();
    }
    else
    {
        lockName = "Vortisane-" + hexKey (fallbackKey);
        pipePath = juce::File::getSpecialLocation (juce::File::tempDirectory)
                           .getChildFile ("Vortisane-" + hexKey (fallbackKey) + ".instance")
                           .getFullPathName();
    }
}

SingleInstanceGuard::~SingleInstanceGuard()
{
    // The pipe closes before the lock goes, so a start arriving meanwhile either reaches a live
    // listener or finds the lock free; it never waits on a pipe nobody will read.
    listener.reset();
    lock.reset();
}

SingleInstanceGuard::Role SingleInstanceGuard::claim (const juce::StringArray& commandLine, int timeoutMilliseconds)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) juce::jmax (0, timeoutMilliseconds);

    for (;;)
    {
        auto candidate = std::make_unique<juce::InterProcessLock> (lockName);

        if (candidate->enter (0))
        {
            lock = std::move (candidate);

            // Without a listener this instance still runs; later starts then wait out their time
            // and open their own window rather than vanish.
            if (! startListening())
                std::fprintf (stderr, "Vortisane: later starts cannot reach this instance (%s).\n", pipePath.toRawUTF8());

            return Role::owner;
        }

        if (sendToOwner (commandLine))
            return Role::handedOver;

        if (juce::Time::getMillisecondCounter() >= deadline)
            return Role::unreachable;

        juce::Thread::sleep (retryPauseMilliseconds);
    }
}

void SingleInstanceGuard::refuseHandOvers()
{
    // Closing the pipe ends the connection's thread; a start that writes afterwards finds no reader.
    listener.reset();
}

bool SingleInstanceGuard::startListening()
{
    const juce::File pipeFile (pipePath);

    if (! pipeFile.getParentDirectory().createDirectory().wasOk())
        return false;

    listener = std::make_unique<Listener> (*this);

    // A FIFO left behind by a crashed owner is reused: we hold the lock, so nobody else listens on it.
    if (! listener->createPipe (pipePath, -1, false))
    {
        listener.reset();
        return false;
    }

    return true;
}

bool SingleInstanceGuard::sendToOwner (const juce::StringArray& commandLine)
{
    // The framing drops empty messages, and a start without arguments must still be heard.
    auto text = juce::String (handOverHeader) + "\n" + commandLine.joinIntoString ("\n");

    while (text.getNumBytesAsUTF8() > (size_t) maximumMessageBytes)
        text = text.dropLastCharacters (juce::jmax (1, text.length() / 8));

    Sender sender;

    if (! sender.connectToPipe (pipePath, pipeTimeoutMilliseconds))
        return false;

    return sender.sendMessage (juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8()));
}
} // namespace vortisane
