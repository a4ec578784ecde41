#pragma once

#include <juce_core/juce_core.h>

#include <functional>

#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vortisane::testing
{
// Files that are not regular files under ordinary names: a named pipe (an open for reading blocks
// until a writer comes) and links to devices that never end. Each returns the path made, or an empty
// File when the system refused.
inline juce::File makeNamedPipe (const juce::File& file)
{
    return ::mkfifo (file.getFullPathName().toRawUTF8(), 0600) == 0 ? file : juce::File();
}

inline juce::File makeLink (const juce::File& file, const char* target)
{
    return ::symlink (target, file.getFullPathName().toRawUTF8()) == 0 ? file : juce::File();
}

enum class ChildOutcome
{
    passed,
    failed,
    hung // still running at the deadline: killed
};

// Runs body in a forked child, so that a call that blocks or reads for ever cannot hang the test
// run; the child's answer comes back as its exit status. Make what is expensive (a processor)
// before the fork and only call into it in the body. The child never returns into the test.
inline ChildOutcome runInChildWithin (int milliseconds, const std::function<bool()>& body)
{
    const auto child = ::fork();

    if (child < 0)
        return ChildOutcome::failed;

    // The child ends with the bare system call: a sanitizer's exit-time checks (ThreadSanitizer's
    // thread-leak report, for one) would otherwise judge the child's unjoined workers and turn its
    // answer into a failure.
    if (child == 0)
    {
        const int code = body() ? 0 : 1;
        ::syscall (SYS_exit_group, code);
        ::_exit (code);
    }

    const auto deadline = juce::Time::getMillisecondCounterHiRes() + milliseconds;
    int status = 0;

    for (;;)
    {
        const auto reaped = ::waitpid (child, &status, WNOHANG);

        if (reaped == child)
            return WIFEXITED (status) && WEXITSTATUS (status) == 0 ? ChildOutcome::passed : ChildOutcome::failed;

        if (reaped < 0)
            return ChildOutcome::failed;

        if (juce::Time::getMillisecondCounterHiRes() > deadline)
        {
            ::kill (child, SIGKILL);
            ::waitpid (child, &status, 0);
            return ChildOutcome::hung;
        }

        ::usleep (2000);
    }
}

// runInChildWithin for a body that must meet file permissions as an ordinary user does: a child of
// the superuser, who reads through any permission, first becomes the user "nobody" (65534).
inline ChildOutcome runUnprivilegedInChildWithin (int milliseconds, const std::function<bool()>& body)
{
    return runInChildWithin (milliseconds,
                             [&body]
                             {
                                 if (::geteuid() == 0 && (::setgid (65534) != 0 || ::setuid (65534) != 0))
                                     return false;

                                 return body();
                             });
}

inline const char* describe (ChildOutcome outcome)
{
    return outcome == ChildOutcome::passed ? "passed" : outcome == ChildOutcome::failed ? "failed" : "hung";
}
} // namespace vortisane::testing
