#pragma once

#include <juce_events/juce_events.h>

#include <functional>
#include <memory>

namespace vortisane
{
// Keeps the standalone program to one instance per user profile on this machine.
//
// JUCE's own mechanism takes a machine-wide lock and hands the second command line over by a
// broadcast that does nothing on Linux, so the running program never hears of the second start. This
// guard does both itself: the first process holds an InterProcessLock and listens on a named pipe
// (a FIFO pair) in the profile's own folder; a later process that cannot take the lock sends its
// command line down the pipe and ends. Lock and pipe are named after the application-data folder, so
// two users, or two test runs with their own HOME, never meet.
//
// A start that finds the lock taken but nobody listening yet (the first process is still starting up,
// or is shutting down and is about to let go of the lock) keeps trying, within a bounded time, to
// either reach the owner or take the lock itself.
//
// Threads: claim() and the destructor run on the message thread; the pipe is read on the connection's
// own thread and onAnotherInstance is always called on the message thread.
class SingleInstanceGuard
{
public:
    enum class Role
    {
        owner,      // this process is the instance; it listens for later starts
        handedOver, // another instance has the command line; this process should end
        unreachable // the lock is held but the owner never answered in time
    };

    // profileFolder is the folder the instance belongs to (the user's application-data folder);
    // fallbackKey names the instance when that folder is unknown.
    SingleInstanceGuard (const juce::File& profileFolder, const juce::String& fallbackKey);
    ~SingleInstanceGuard();

    Role claim (const juce::StringArray& commandLine, int timeoutMilliseconds);

    // Stops listening while keeping the lock. An owner that is shutting down no longer dispatches
    // what arrives, so a hand-over it accepted would be lost; refused, the later start keeps trying
    // until the lock is free and becomes the instance itself.
    void refuseHandOvers();

    // Called on the message thread with the command line of each later start.
    std::function<void (const juce::StringArray&)> onAnotherInstance;

    const juce::String& getLockName() const noexcept { return lockName; }
    const juce::String& getPipePath() const noexcept { return pipePath; }

private:
    class Listener;
    bool startListening();
    bool sendToOwner (const juce::StringArray& commandLine);

    juce::String lockName, pipePath;
    std::unique_ptr<juce::InterProcessLock> lock;
    std::unique_ptr<Listener> listener;

    JUCE_DECLARE_NON_COPYABLE (SingleInstanceGuard)
};
} // namespace vortisane
