/*
 * Checks how a background job starts, reports and ends, using a test job whose work is held at a
 * gate. Job and test meet through a shared block of events and atomics: the work signals its
 * arrival, waits, then records whether its owner could still be reached. Tests that start the job
 * wait for that arrival before judging progress, cancellation or release. The last test leaves the
 * job unstarted and publishes statuses directly against a polling reader.
 */
#include "core/BackgroundJob.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

using vortisane::BackgroundJob;

namespace
{
// A job whose work waits at a gate, then reports whether its owner could still be reached.
class GatedJob : public BackgroundJob
{
public:
    struct Shared
    {
        // Both events are manual-reset, so a signal given before the other side waits is not lost
        // and stays set.
        juce::WaitableEvent arrived { true }, release { true };
        std::atomic<bool> destroyed { false };
        std::atomic<int> ownerReachable { -1 };
        bool ignoreCancel = false;
    };

    GatedJob (std::shared_ptr<Shared> s, int timeoutMs) : BackgroundJob ("Test job", timeoutMs), shared (std::move (s)) {}
    ~GatedJob() override { shared->destroyed = true; }

    bool start() { return launch(); }
    void publish (int newState, const juce::String& text) { setStatus (newState, text); }

private:
    void run() override
    {
        setProgress (0.5f);
        shared->arrived.signal();

        // Looks for a cancel about every 5 ms while the gate is shut; with ignoreCancel set, only
        // the release ends the loop.
        while (! shared->release.wait (5))
            if (isCancelRequested() && ! shared->ignoreCancel)
                break;

        const auto access = reachOwner();
        shared->ownerReachable = access ? 1 : 0;
        setStatus (isCancelRequested() ? 2 : 1, isCancelRequested() ? "stopped" : "done");
    }

    // Held jointly with the test, so the flags can still be read after the job is freed.
    std::shared_ptr<Shared> shared;
};
} // namespace

TEST (BackgroundJob, RunsOnceReportsItsStatusAndIsFreedByItsOwner)
{
    auto shared = std::make_shared<GatedJob::Shared>();
    auto job = vortisane::makeJob<GatedJob> (shared, 1000);
    EXPECT_EQ (job->getState(), 0);
    EXPECT_FALSE (job->isThreadRunning());
    EXPECT_TRUE (job->waitForThreadToExit (0)); // never started

    job->requestCancel(); // forgotten by the start
    ASSERT_TRUE (job->start());
    EXPECT_FALSE (job->start());
    ASSERT_TRUE (shared->arrived.wait (5000));
    EXPECT_EQ (job->getProgress(), 0.5f);
    EXPECT_TRUE (job->isThreadRunning());

    shared->release.signal();
    ASSERT_TRUE (job->waitForThreadToExit (5000));
    // State 1 rather than 2 also shows that the cancel asked for before the start did not reach
    // the run.
    EXPECT_EQ (job->getState(), 1);
    EXPECT_EQ (job->getMessage(), "done");
    EXPECT_EQ (shared->ownerReachable.load(), 1);
    EXPECT_EQ (job->getThreadName(), "Test job");

    job.reset();
    EXPECT_TRUE (shared->destroyed.load());
}

TEST (BackgroundJob, LettingGoCancelsCooperativeWorkAndWaitsForIt)
{
    auto shared = std::make_shared<GatedJob::Shared>();
    auto job = vortisane::makeJob<GatedJob> (shared, 5000);
    ASSERT_TRUE (job->start());
    ASSERT_TRUE (shared->arrived.wait (5000));

    // The gate is still shut, so only the cancel can end the work; the 5 ms poll fits well within
    // the 5000 ms timeout.
    job.reset();
    EXPECT_TRUE (shared->destroyed.load()); // the thread had ended before the job was freed
    EXPECT_EQ (shared->ownerReachable.load(), 1);
}

// A thread that ignores the cancel is never killed (killing aborts the program): the owner goes on
// after the timeout, the work finds its owner gone, and the job frees itself when the work returns.
TEST (BackgroundJob, AStuckJobIsLeftToEndOnItsOwnAndFreesItself)
{
    auto shared = std::make_shared<GatedJob::Shared>();
    shared->ignoreCancel = true;
    auto job = vortisane::makeJob<GatedJob> (shared, 50);
    ASSERT_TRUE (job->start());
    ASSERT_TRUE (shared->arrived.wait (5000));

    const auto before = std::chrono::steady_clock::now();
    job.reset();
    EXPECT_LT (std::chrono::steady_clock::now() - before, std::chrono::seconds (5));
    EXPECT_FALSE (shared->destroyed.load());

    shared->release.signal();
    // The test no longer holds the job, so it polls the flag, with a limit that turns a leak into
    // a failure instead of a hang.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (10);

    while (! shared->destroyed.load() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));

    EXPECT_TRUE (shared->destroyed.load());
    EXPECT_EQ (shared->ownerReachable.load(), 0);
}

TEST (BackgroundJob, APollerThatSeesAStateSeesItsMessage)
{
    auto shared = std::make_shared<GatedJob::Shared>();
    auto job = vortisane::makeJob<GatedJob> (shared, 1000);
    std::atomic<bool> stop { false };
    std::atomic<int> mismatches { 0 };

    std::thread poller (
            [&]
            {
                while (! stop)
                {
                    const auto state = job->getState();
                    const auto message = job->getMessage();

                    // The state is read first, so a newer message is fine: state 41 with "57"
                    // passes, 41 with "40" counts as a mismatch.
                    if (state >= 10 && message.getIntValue() < state)
                        ++mismatches;
                }
            });

    for (int i = 10; i < 20'000; ++i)
        job->publish (i, juce::String (i));

    stop = true;
    poller.join();
    EXPECT_EQ (mismatches.load(), 0);
}
