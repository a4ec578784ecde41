#include "app/platform/StandardStreams.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace vortisane::StandardStreams
{
int attachNullDeviceToClosed()
{
    int attached = 0;

    for (int stream = STDIN_FILENO; stream <= STDERR_FILENO; ++stream)
    {
        if (::fcntl (stream, F_GETFD) != -1 || errno != EBADF)
            continue;

        // Inherited by child processes on purpose: they get the same quiet streams.
        const int opened = ::open ("/dev/null", stream == STDIN_FILENO ? O_RDONLY : O_WRONLY);

        if (opened < 0)
            break;

        // open() takes the lowest free number, which is this one unless a lower stream is still
        // closed because the null device could not be opened for it.
        if (opened != stream)
        {
            const int moved = ::dup2 (opened, stream);
            ::close (opened);

            if (moved != stream)
                break;
        }

        ++attached;
    }

    return attached;
}
} // namespace vortisane::StandardStreams
