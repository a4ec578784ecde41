#pragma once

#include <functional>
#include <random>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vortisane::testing
{
// Forks a child that runs body until it is killed with SIGKILL at a random moment, up to
// maxDelayMicroseconds after the child first called its reportReady. True when the child reported
// within 20 s and died by the signal; a body that returns counts as a failure. The child never
// returns into the test.
inline bool runChildUntilKilled (const std::function<void (const std::function<void()>& reportReady)>& body, std::mt19937& random,
                                 int maxDelayMicroseconds)
{
    int progress[2];

    if (pipe (progress) != 0)
        return false;

    const auto child = fork();

    if (child < 0)
    {
        close (progress[0]);
        close (progress[1]);
        return false;
    }

    if (child == 0)
    {
        close (progress[0]);
        bool reported = false;

        body (
                [&]
                {
                    if (std::exchange (reported, true))
                        return;

                    const char byte = 1;
                    [[maybe_unused]] const auto written = ::write (progress[1], &byte, 1);
                    close (progress[1]);
                });
        _exit (0);
    }

    close (progress[1]);
    pollfd waitForReady { progress[0], POLLIN, 0 };
    const auto ready = poll (&waitForReady, 1, 20000);
    close (progress[0]);

    if (ready == 1)
        usleep (static_cast<useconds_t> (std::uniform_int_distribution<int> (0, maxDelayMicroseconds) (random)));

    kill (child, SIGKILL);
    int status = 0;
    const auto reaped = waitpid (child, &status, 0) == child;
    return ready == 1 && reaped && WIFSIGNALED (status) && WTERMSIG (status) == SIGKILL;
}
} // namespace vortisane::testing
