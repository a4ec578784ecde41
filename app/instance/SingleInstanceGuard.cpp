#include "app/instance/SingleInstanceGuard.h"

#include <sys/stat.h>
#include <unistd.h>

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

// The two FIFOs JUCE's named pipe is made of.
juce::StringArray pipeEnds (const juce::String& pipePath)
{
    return { pipePath + "_in", pipePath + "_out" };
}

bool isFifo (const juce::String& path)
{
    struct stat info
    {
    };

    return ::lstat (path.toRawUTF8(), &info) == 0 && S_ISFIFO (info.st_mode);
}

bool bothEndsAreFifos (const juce::String& pipePath)
{
    const auto ends = pipeEnds (pipePath);
    return isFifo (ends[0]) && isFifo (ends[1]);
}

// Removes plain files at the pipe's names. Some file systems (exFAT, FAT through FUSE) hold no FIFO
// and make a plain file when asked for one; a message written into such a file reaches nobody.
// Only the owner calls this, under the lock.
void removePlainFilesAtPipeEnds (const juce::String& pipePath)
{
    for (const auto& end : pipeEnds (pipePath))
    {
        struct stat info
        {
        };

        if (::lstat (end.toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode))
            ::unlink (end.toRawUTF8());
    }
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

    removePlainFilesAtPipeEnds (pipePath);
    listener = std::make_unique<Listener> (*this);

    // A FIFO left behind by a crashed owner is reused: we hold the lock, so nobody else listens on it.
    // A folder that cannot hold FIFOs gets none: later starts then find no pipe and open their own
    // window, as when the pipe cannot be made at all.
    if (! listener->createPipe (pipePath, -1, false) || ! bothEndsAreFifos (pipePath))
    {
        listener.reset();
        removePlainFilesAtPipeEnds (pipePath);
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

    // Writing into a plain file at the pipe's place would look like a hand-over that nobody hears.
    if (! bothEndsAreFifos (pipePath))
        return false;

    Sender sender;

    if (! sender.connectToPipe (pipePath, pipeTimeoutMilliseconds))
        return false;

    return sender.sendMessage (juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8()));
}
} // namespace vortisane
