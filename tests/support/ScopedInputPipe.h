#pragma once

#include <unistd.h>

namespace vortisane::testing
{
// This process's standard input is a pipe with a live writer for the object's life, as when the
// program runs in a shell pipeline or from a terminal: a child that inherited it would read from it
// (from a terminal it would be stopped or take the keyboard).
class ScopedInputPipe
{
public:
    ScopedInputPipe()
    {
        saved = ::dup (STDIN_FILENO);
        made = saved >= 0 && ::pipe (fds) == 0 && ::dup2 (fds[0], STDIN_FILENO) == STDIN_FILENO;
    }

    ~ScopedInputPipe()
    {
        if (saved >= 0)
        {
            ::dup2 (saved, STDIN_FILENO);
            ::close (saved);
        }

        for (const auto fd : fds)
            if (fd >= 0)
                ::close (fd);
    }

    ScopedInputPipe (const ScopedInputPipe&) = delete;
    ScopedInputPipe& operator= (const ScopedInputPipe&) = delete;

    bool made = false;

private:
    int saved = -1;
    int fds[2] { -1, -1 };
};
} // namespace vortisane::testing
