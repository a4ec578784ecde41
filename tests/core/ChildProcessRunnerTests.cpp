#include "core/ChildProcessRunner.h"
#include "tests/creator/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <thread>

using namespace vortisane;
using vortisane::testing::ScratchFolder;

namespace
{
juce::StringArray shell (const juce::String& script)
{
    return { "/bin/sh", "-c", script };
}

// The process id a script wrote to file (0 when it wrote none).
int writtenPid (const juce::File& file)
{
    return file.existsAsFile() ? file.loadFileAsString().trim().getIntValue() : 0;
}

bool processGone (int pid)
{
    return pid > 0 && ::kill (pid, 0) != 0 && errno == ESRCH;
}

// Gone, or killed and waiting for its new parent (init) to reap it: it runs no more.
bool processEnded (int pid)
{
    if (processGone (pid))
        return true;

    const auto stat = juce::File ("/proc/" + juce::String (pid) + "/stat").loadFileAsString();
    return stat.fromLastOccurrenceOf (")", false, false).trim().startsWithChar ('Z');
}

// Asks for the cancel once the child has written its pid file (or after 20 s), from a thread of its own.
std::thread cancelOnceStarted (const juce::File& pidFile, std::atomic<bool>& cancel)
{
    return std::thread (
            [pidFile, &cancel]
            {
                const auto until = juce::Time::getMillisecondCounter() + 20000;

                while (writtenPid (pidFile) == 0 && juce::Time::getMillisecondCounter() < until)
                    juce::Thread::sleep (5);

                cancel = true;
            });
}
} // namespace

// The child's standard input and error are /dev/null, never this program's terminal or pipes.
TEST (ChildProcessRunner, StandardInputAndErrorAreTheNullDevice)
{
    const auto result = ChildProcessRunner::run (shell ("readlink /proc/self/fd/0; readlink /proc/self/fd/2"), 10000, 4096);
    ASSERT_TRUE (result.succeeded());
    EXPECT_EQ (result.output.toString(), "/dev/null\n/dev/null\n");
}

TEST (ChildProcessRunner, EndingsExitCodesAndSignals)
{
    struct Row
    {
        const char* what;
        juce::StringArray arguments;
        ChildProcessRunner::Ending ending;
        int exitCode, signal;
    };

    const Row rows[] {
        { "exit 0", shell ("exit 0"), ChildProcessRunner::Ending::exited, 0, 0 },
        { "exit 3", shell ("exit 3"), ChildProcessRunner::Ending::exited, 3, 0 },
        { "killed by its own signal", shell ("kill -TERM $$"), ChildProcessRunner::Ending::signalled, -1, SIGTERM },
        { "no such program", { "/nonexistent/vortisane-tool" }, ChildProcessRunner::Ending::notStarted, -1, 0 },
        { "no such program on PATH", { "vortisane-no-such-tool-on-path" }, ChildProcessRunner::Ending::notStarted, -1, 0 },
        { "no arguments", {}, ChildProcessRunner::Ending::notStarted, -1, 0 },
    };

    for (const auto& row : rows)
    {
        const auto result = ChildProcessRunner::run (row.arguments, 10000);
        EXPECT_EQ (result.ending, row.ending) << row.what;
        EXPECT_EQ (result.exitCode, row.exitCode) << row.what;
        EXPECT_EQ (result.signal, row.signal) << row.what;
        EXPECT_EQ (result.succeeded(), juce::String (row.what) == "exit 0") << row.what;
    }
}

// A child past its time limit is killed and reaped, whether it holds its output open or closed it.
TEST (ChildProcessRunner, TimeLimitKillsAndReaps)
{
    struct Row
    {
        const char* what;
        const char* script;
        size_t captured;
    };

    const Row rows[] {
        { "output discarded", "exec sleep 60", 0 },
        { "output captured and held open", "exec sleep 60", 4096 },
        { "output closed, still running", "exec >&-; exec sleep 60", 4096 },
    };

    for (const auto& row : rows)
    {
        ScratchFolder scratch;
        const auto pidFile = scratch.child ("pid");
        const auto started = juce::Time::getMillisecondCounterHiRes();
        const auto result = ChildProcessRunner::run (shell ("echo $$ > '" + pidFile.getFullPathName() + "'; " + row.script), 300,
                                                     row.captured);
        const auto elapsed = juce::Time::getMillisecondCounterHiRes() - started;

        EXPECT_EQ (result.ending, ChildProcessRunner::Ending::timedOut) << row.what;
        EXPECT_FALSE (result.succeeded()) << row.what;
        EXPECT_GE (elapsed, 290.0) << row.what;
        EXPECT_LT (elapsed, 20000.0) << row.what;
        EXPECT_TRUE (processGone (writtenPid (pidFile))) << row.what;
    }
}

TEST (ChildProcessRunner, CancelKillsAndReaps)
{
    ScratchFolder scratch;
    const auto pidFile = scratch.child ("pid");
    std::atomic<bool> cancel { false };
    auto canceller = cancelOnceStarted (pidFile, cancel);

    const auto result = ChildProcessRunner::run (shell ("echo $$ > '" + pidFile.getFullPathName() + "'; exec sleep 60"), 60000, 0, &cancel);
    canceller.join();

    EXPECT_EQ (result.ending, ChildProcessRunner::Ending::cancelled);
    EXPECT_TRUE (processGone (writtenPid (pidFile)));
}

// A child that is a launcher script runs the real program as its own child. Ending the script at
// the time limit or on cancel also ends what it started, in either output mode.
TEST (ChildProcessRunner, EndingTheChildEndsWhatItStarted)
{
    struct Row
    {
        const char* what;
        bool cancelled;
        size_t captured;
    };

    const Row rows[] {
        { "time limit, output discarded", false, 0 },
        { "time limit, output captured", false, 4096 },
        { "cancelled, output discarded", true, 0 },
    };

    for (const auto& row : rows)
    {
        ScratchFolder scratch;
        const auto pidFile = scratch.child ("pid");
        std::atomic<bool> cancel { false };
        std::thread canceller;

        if (row.cancelled)
            canceller = cancelOnceStarted (pidFile, cancel);

        const auto result = ChildProcessRunner::run (shell ("sleep 60 & echo $! > '" + pidFile.getFullPathName() + "'; wait"),
                                                     row.cancelled ? 60000 : 3000, row.captured, &cancel);

        if (canceller.joinable())
            canceller.join();

        EXPECT_EQ (result.ending, row.cancelled ? ChildProcessRunner::Ending::cancelled : ChildProcessRunner::Ending::timedOut) << row.what;
        ASSERT_GT (writtenPid (pidFile), 0) << row.what;

        // SIGKILL is delivered before kill() returns; the orphan may still await its reaper.
        const auto until = juce::Time::getMillisecondCounter() + 10000;

        while (! processEnded (writtenPid (pidFile)) && juce::Time::getMillisecondCounter() < until)
            juce::Thread::sleep (5);

        EXPECT_TRUE (processEnded (writtenPid (pidFile))) << row.what;

        if (! processEnded (writtenPid (pidFile)))
            ::kill (writtenPid (pidFile), SIGKILL);
    }
}

// Output beyond the limit is drained and dropped: the child is never stalled on a full pipe.
TEST (ChildProcessRunner, OutputBeyondTheLimitIsDrainedAndDropped)
{
    const auto result = ChildProcessRunner::run (shell ("head -c 1000000 /dev/zero; echo done >&2; exit 7"), 20000, 1000);
    EXPECT_EQ (result.ending, ChildProcessRunner::Ending::exited);
    EXPECT_EQ (result.exitCode, 7);
    EXPECT_EQ (result.output.getSize(), 1000u);
    EXPECT_TRUE (result.outputTruncated);

    const auto small = ChildProcessRunner::run (shell ("printf 'a=1\\nb=2\\n'"), 20000, 1000);
    EXPECT_TRUE (small.succeeded());
    EXPECT_EQ (small.output.toString(), "a=1\nb=2\n");
    EXPECT_FALSE (small.outputTruncated);
}

// Reading a child's output step by step, as a decoder is read: a stall gives -1, the end 0, and
// letting go of the runner ends and reaps the child.
TEST (ChildProcessRunner, StepwiseReadsAndReleaseEndTheChild)
{
    ScratchFolder scratch;
    const auto pidFile = scratch.child ("pid");
    int pid = 0;

    {
        ChildProcessRunner child;
        ASSERT_TRUE (child.start (shell ("echo $$ > '" + pidFile.getFullPathName() + "'; printf abc; exec sleep 60"),
                                  ChildProcessRunner::Output::capture));
        char bytes[8] {};
        int got = 0;

        while (got < 3)
        {
            const auto n = child.readOutput (bytes + got, 3 - got, 10000);
            ASSERT_GT (n, 0);
            got += n;
        }

        EXPECT_EQ (juce::String (bytes, 3), "abc");
        EXPECT_EQ (child.readOutput (bytes, 8, 100), -1);
        EXPECT_TRUE (child.isRunning());
        pid = (int) child.getProcessId();
        EXPECT_EQ (writtenPid (pidFile), pid);
    }

    EXPECT_TRUE (processGone (pid));

    ChildProcessRunner finished;
    ASSERT_TRUE (finished.start (shell ("printf x"), ChildProcessRunner::Output::capture));
    char byte = 0;
    EXPECT_EQ (finished.readOutput (&byte, 1, 10000), 1);
    EXPECT_EQ (finished.readOutput (&byte, 1, 10000), 0);
    EXPECT_TRUE (finished.waitForExit (10000));
    EXPECT_EQ (finished.getExitCode(), 0);
}
