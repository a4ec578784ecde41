#include "core/ChildProcessRunner.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

namespace vortisane
{
namespace
{
constexpr int reapAfterKillMilliseconds = 5000;

double now()
{
    return juce::Time::getMillisecondCounterHiRes();
}

int remainingMilliseconds (double deadline)
{
    return (int) juce::jmax (0.0, deadline - now());
}
} // namespace

ChildProcessRunner::~ChildProcessRunner()
{
    kill();
}

bool ChildProcessRunner::start (const juce::StringArray& arguments, Output output)
{
    kill();
    exitCode = -1;
    terminatingSignal = 0;

    if (arguments.isEmpty() || arguments[0].isEmpty())
        return false;

    std::vector<std::string> storage;
    storage.reserve ((size_t) arguments.size());

    for (const auto& argument : arguments)
        storage.emplace_back (argument.toStdString());

    std::vector<char*> argv;

    for (auto& argument : storage)
        argv.push_back (argument.data());

    argv.push_back (nullptr);

    int pipeFds[2] { -1, -1 };

    if (output == Output::capture && ::pipe2 (pipeFds, O_CLOEXEC) != 0)
        return false;

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init (&actions);
    posix_spawnattr_init (&attributes);

    posix_spawn_file_actions_addopen (&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);

    if (output == Output::capture)
        posix_spawn_file_actions_adddup2 (&actions, pipeFds[1], STDOUT_FILENO); // dup2 leaves the copy open across exec
    else
        posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);

    posix_spawn_file_actions_addopen (&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

    // The child starts with no signal blocked and every signal at its default action, whatever this
    // process (or the host it lives in) changed for itself.
    sigset_t none, all;
    sigemptyset (&none);
    sigfillset (&all);
    posix_spawnattr_setsigmask (&attributes, &none);
    posix_spawnattr_setsigdefault (&attributes, &all);

    // The child leads a process group of its own, so that ending it also ends whatever it started:
    // an "ffmpeg" that is a launcher script runs the real encoder as its child, which would otherwise
    // go on running (and writing into the package) after the script was killed.
    posix_spawnattr_setpgroup (&attributes, 0);
    posix_spawnattr_setflags (&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);

    pid_t child = 0;
    const auto spawned = ::posix_spawnp (&child, argv[0], &actions, &attributes, argv.data(), environ);

    posix_spawn_file_actions_destroy (&actions);
    posix_spawnattr_destroy (&attributes);

    if (pipeFds[1] >= 0)
        ::close (pipeFds[1]);

    if (spawned != 0)
    {
        if (pipeFds[0] >= 0)
            ::close (pipeFds[0]);

        return false;
    }

    pid = child;
    lastPid = child;
    outputFd = pipeFds[0];
    return true;
}

int ChildProcessRunner::readOutput (void* destination, int maximumBytes, int timeoutMilliseconds)
{
    if (outputFd < 0 || maximumBytes <= 0)
        return 0;

    pollfd waitFor { outputFd, POLLIN, 0 };
    const auto deadline = now() + timeoutMilliseconds;

    for (;;)
    {
        const auto ready = ::poll (&waitFor, 1, remainingMilliseconds (deadline));

        if (ready < 0 && errno == EINTR)
            continue;

        if (ready == 0)
            return -1;

        if (ready < 0)
        {
            closeOutput();
            return 0;
        }

        const auto got = ::read (outputFd, destination, (size_t) maximumBytes);

        if (got < 0 && (errno == EINTR || errno == EAGAIN))
            continue;

        if (got <= 0)
        {
            closeOutput();
            return 0;
        }

        return (int) got;
    }
}

void ChildProcessRunner::closeOutput()
{
    if (outputFd >= 0)
        ::close (outputFd);

    outputFd = -1;
}

bool ChildProcessRunner::reap (bool block)
{
    if (pid <= 0)
        return true;

    int status = 0;
    pid_t result;

    do
        result = ::waitpid (pid, &status, block ? 0 : WNOHANG);
    while (result < 0 && errno == EINTR);

    if (result == 0)
        return false;

    if (result == pid)
    {
        if (WIFEXITED (status))
            exitCode = WEXITSTATUS (status);
        else if (WIFSIGNALED (status))
            terminatingSignal = WTERMSIG (status);
    }

    // Also when waitpid failed (someone else reaped it): there is nothing left to wait for.
    pid = 0;
    return true;
}

bool ChildProcessRunner::waitForExit (int timeoutMilliseconds)
{
    const auto deadline = now() + timeoutMilliseconds;

    for (;;)
    {
        if (reap (false))
            return true;

        const auto left = remainingMilliseconds (deadline);

        if (left <= 0)
            return false;

        juce::Thread::sleep (juce::jmin (left, 2));
    }
}

void ChildProcessRunner::kill()
{
    if (pid > 0)
    {
        // The whole group while its leader is not yet reaped (so the id cannot have been reused).
        if (::kill (-pid, SIGKILL) != 0)
            ::kill (pid, SIGKILL);

        // A killed child is gone at once unless the kernel holds it in an uninterruptible wait; then
        // it is left to the system rather than blocking this thread for good.
        waitForExit (reapAfterKillMilliseconds);
    }

    closeOutput();
}

ChildProcessRunner::Result ChildProcessRunner::run (const juce::StringArray& arguments, int timeoutMilliseconds, size_t maximumOutputBytes,
                                                    const std::atomic<bool>* cancel, int pollMilliseconds)
{
    Result result;
    ChildProcessRunner child;

    if (! child.start (arguments, maximumOutputBytes > 0 ? Output::capture : Output::discard))
        return result;

    const auto deadline = now() + timeoutMilliseconds;
    char scratch[16384];

    for (;;)
    {
        if (cancel != nullptr && cancel->load())
        {
            child.kill();
            result.ending = Ending::cancelled;
            return result;
        }

        const auto wait = juce::jmin (pollMilliseconds, remainingMilliseconds (deadline));

        if (child.outputFd >= 0)
        {
            // Drains the pipe so that a chatty child never stalls on a full one; what is beyond the
            // limit is read and dropped.
            const auto got = child.readOutput (scratch, (int) sizeof (scratch), wait);

            if (got > 0)
            {
                const auto room = maximumOutputBytes - juce::jmin (maximumOutputBytes, result.output.getSize());
                result.output.append (scratch, juce::jmin ((size_t) got, room));
                result.outputTruncated = result.outputTruncated || (size_t) got > room;
            }
        }
        else if (child.waitForExit (wait))
        {
            break;
        }

        if (child.outputFd < 0 && child.waitForExit (0))
            break;

        if (now() >= deadline)
        {
            child.kill();
            result.ending = Ending::timedOut;
            return result;
        }
    }

    result.exitCode = child.exitCode;
    result.signal = child.terminatingSignal;
    result.ending = child.terminatingSignal != 0 ? Ending::signalled : Ending::exited;
    return result;
}
} // namespace vortisane
