/*
 * Checks that standard streams closed at launch are led to the null device while open ones keep
 * their file. Each row forks a child, which points descriptors 0 to 2 at a scratch file, closes
 * those the row names, calls the function and inspects the result. The child reports only through
 * its exit code, which the parent turns into a test result.
 */
#include "app/platform/StandardStreams.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
struct ClosedStreams
{
    const char* name;
    bool closed[3];
};

void PrintTo (const ClosedStreams& streams, std::ostream* out) { *out << streams.name; }

bool isNullDevice (int fd)
{
    struct stat opened {};
    struct stat null {};
    // st_rdev is the device a node stands for, so the comparison holds whichever node was opened.
    return ::fstat (fd, &opened) == 0 && ::stat ("/dev/null", &null) == 0 && S_ISCHR (opened.st_mode)
           && opened.st_rdev == null.st_rdev;
}

// Device and inode together identify a file, so this shows that the descriptor was not redirected.
bool sameFile (int fd, const struct stat& before)
{
    struct stat now {};
    return ::fstat (fd, &now) == 0 && now.st_dev == before.st_dev && now.st_ino == before.st_ino;
}

// Runs in a child process that starts as the program would with the given streams closed; the
// exit code names the first thing that went wrong (0: all as it should be).
[[noreturn]] void checkInChild (const ClosedStreams& streams, const char* scratchFile)
{
    // Each stream starts as something that is not the null device, so an open one left alone shows.
    const int scratch = ::open (scratchFile, O_RDWR | O_CREAT | O_TRUNC, 0600);

    if (scratch < 0)
        ::_exit (10);

    struct stat scratchIdentity {};
    ::fstat (scratch, &scratchIdentity);

    for (int stream = 0; stream < 3; ++stream)
        if (::dup2 (scratch, stream) != stream)
            ::_exit (11);

    ::close (scratch);

    int expected = 0;

    for (int stream = 0; stream < 3; ++stream)
    {
        if (streams.closed[stream])
        {
            ::close (stream);
            // The count returned must match the streams closed here: 2 for "outputAndError", 0 for
            // "none".
            ++expected;
        }
    }

    if (vortisane::StandardStreams::attachNullDeviceToClosed() != expected)
        ::_exit (20);

    for (int stream = 0; stream < 3; ++stream)
    {
        if (streams.closed[stream] ? ! isNullDevice (stream) : ! sameFile (stream, scratchIdentity))
            ::_exit (30 + stream);
    }

    // The next file the program opens takes a number above the three.
    const int next = ::open (scratchFile, O_RDONLY);

    // open takes the lowest free number, so 0 to 2 here means a stream was left closed; a failed
    // open (-1) ends here too.
    if (next <= STDERR_FILENO)
        ::_exit (40);

    ::_exit (0);
}

class StandardStreamsTest : public ::testing::TestWithParam<ClosedStreams>
{
};

TEST_P (StandardStreamsTest, ClosedStreamsLeadToTheNullDeviceAndOpenOnesStay)
{
    // mkstemp writes the final name into this array, so it must be writable.
    char scratchFile[] = "/tmp/vortisane-streams-XXXXXX";
    const int made = ::mkstemp (scratchFile);
    ASSERT_GE (made, 0);
    ::close (made);

    // The child can lose its streams without touching the test runner's output, and leaves by
    // _exit so that inherited buffers and exit handlers do not run twice.
    const auto child = ::fork();
    ASSERT_GE (child, 0);

    if (child == 0)
        checkInChild (GetParam(), scratchFile);

    int status = 0;
    ASSERT_EQ (::waitpid (child, &status, 0), child);
    ::unlink (scratchFile);

    // The exit code means something only after a normal exit; a child ended by a signal fails
    // here.
    ASSERT_TRUE (WIFEXITED (status));
    EXPECT_EQ (WEXITSTATUS (status), 0) << "10/11: set-up, 20: count returned, 30+n: stream n wrong, 40: next open took a stream's number";
}

INSTANTIATE_TEST_SUITE_P (LaunchStates,
                          StandardStreamsTest,
                          ::testing::Values (ClosedStreams { "none", { false, false, false } },
                                             ClosedStreams { "errorOnly", { false, false, true } },
                                             ClosedStreams { "outputAndError", { false, true, true } },
                                             ClosedStreams { "inputOnly", { true, false, false } },
                                             ClosedStreams { "all", { true, true, true } }),
                          [] (const ::testing::TestParamInfo<ClosedStreams>& launch) { return std::string (launch.param.name); });
} // namespace
