#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <sys/types.h>

namespace vortisane
{
// One outside program (ffmpeg, ffprobe) run as a child process, kept apart from the program's own
// terminal and bounded in time. The child reads its standard input from /dev/null, so it can neither
// take the keyboard nor be stopped for reading from a terminal it does not own; its standard error
// goes to /dev/null; its standard output is either a pipe that this object drains or /dev/null as
// well. It is started from an argument vector (the first entry searched through PATH when it holds
// no slash), never through a shell.
//
// A child this object started is always reaped: kill() and the destructor end one that still runs
// with SIGKILL and wait for it, so no process and no zombie outlives the object. The child leads a
// process group of its own and the kill goes to that group, so processes it started itself (a
// launcher script's real program) end with it.
//
// Threads: one object belongs to one thread at a time. run() blocks its caller for up to the time
// limit; never call it on the message or audio thread.
class ChildProcessRunner
{
public:
    enum class Output
    {
        discard, // standard output to /dev/null
        capture  // standard output to a pipe read with readOutput
    };

    ChildProcessRunner() = default;
    ~ChildProcessRunner();

    // False when the program could not be started (not found, not executable, no arguments); a
    // previous child is ended first.
    bool start (const juce::StringArray& arguments, Output output);

    // Reads what the child wrote to its standard output (capture mode), waiting up to
    // timeoutMilliseconds for something to arrive. The bytes read; 0 once the output has ended (or
    // there is no pipe); -1 when nothing came in time.
    int readOutput (void* destination, int maximumBytes, int timeoutMilliseconds);

    // Waits up to timeoutMilliseconds for the child to end and reaps it; true when it has ended
    // (also when none was started).
    bool waitForExit (int timeoutMilliseconds);

    // Ends a running child and its process group with SIGKILL and reaps it.
    void kill();

    bool isRunning() const noexcept { return pid > 0; }
    juce::int64 getProcessId() const noexcept { return lastPid; }

    // How the last child ended: its exit code (-1 when it was ended by a signal or has not ended),
    // and the signal that ended it (0 when it exited by itself).
    int getExitCode() const noexcept { return exitCode; }
    int getTerminatingSignal() const noexcept { return terminatingSignal; }

    enum class Ending
    {
        notStarted,
        exited,    // ended by itself; exitCode holds its code
        signalled, // ended by a signal it did not get from us
        timedOut,  // still running at the time limit: killed and reaped
        cancelled  // cancel was set while it ran: killed and reaped
    };

    struct Result
    {
        Ending ending = Ending::notStarted;
        int exitCode = -1;
        int signal = 0;
        juce::MemoryBlock output;     // standard output, at most maximumOutputBytes of it
        bool outputTruncated = false; // more came and was drained unread

        bool succeeded() const noexcept { return ending == Ending::exited && exitCode == 0; }
    };

    // Runs one child to its end or to the time limit, counted from its start. With maximumOutputBytes
    // above 0 its standard output is kept up to that size and drained beyond it; with 0 it goes to
    // /dev/null. cancel (optional) is looked at every pollMilliseconds.
    static Result run (const juce::StringArray& arguments, int timeoutMilliseconds, size_t maximumOutputBytes = 0,
                       const std::atomic<bool>* cancel = nullptr, int pollMilliseconds = 20);

    ChildProcessRunner (const ChildProcessRunner&) = delete;
    ChildProcessRunner& operator= (const ChildProcessRunner&) = delete;

private:
    bool reap (bool block);
    void closeOutput();

    pid_t pid = 0;
    juce::int64 lastPid = 0;
    int outputFd = -1;
    int exitCode = -1;
    int terminatingSignal = 0;
};
} // namespace vortisane
