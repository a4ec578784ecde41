/*
 * Runs the setup advisor's background worker through its life: start, polling for done, taking the
 * report, cancelling and destruction. The tests start a worker, poll isDone until it turns true
 * and then read getResult, which must by then hold the final report. Requests with a known encoder
 * answer finish without a process, while probing ones launch a fake encoder whose script sets how
 * long the run lasts. In those tests the fake encoder is declared before the worker, so it
 * outlives the worker's thread.
 */
#include "app/advisor/SetupAdvisor.h"
#include "app/advisor/SetupAdvisorWorker.h"
#include "tests/app/advisor/FakeEncoder.h"

#include <gtest/gtest.h>

#include <system_error>
#include <thread>
#include <vector>

using namespace vortisane;
using vortisane::testing::FakeEncoder;

namespace
{
// A request that runs through every step without starting a process.
SetupAdvisorRequest quickRequest()
{
    SetupAdvisorRequest r;
    r.version = "2.13.3";
    r.sampleRate = 48000.0;
    // Zero states that there is no encoder, so nothing needs probing; the -1 in probingRequest
    // leaves the question open and makes the run start one.
    r.encoderAvailable = 0;
    r.destinationFreeBytes = 1LL << 40;
    return r;
}

// A request whose run probes the encoder on the PATH.
SetupAdvisorRequest probingRequest()
{
    auto r = quickRequest();
    r.encoderAvailable = -1;
    return r;
}

// Throws the error std::thread itself raises when the system has no thread to give, so start()
// meets that failure on demand.
class ThreadlessWorker : public SetupAdvisorWorker
{
public:
    using SetupAdvisorWorker::SetupAdvisorWorker;

protected:
    std::thread createThread() override { throw std::system_error (std::make_error_code (std::errc::resource_unavailable_try_again)); }
};

// Polls against a deadline, so a worker that never finishes fails its test instead of hanging it.
// The default of ten seconds leaves room for a probe that runs into its three-second limit.
bool waitUntilDone (const SetupAdvisorWorker& worker, double timeoutMilliseconds = 10000.0)
{
    const auto start = juce::Time::getMillisecondCounterHiRes();

    while (! worker.isDone())
    {
        if (juce::Time::getMillisecondCounterHiRes() - start > timeoutMilliseconds)
            return false;

        juce::Thread::sleep (1);
    }

    return true;
}
} // namespace

TEST (SetupAdvisorWorker, RunsOnceAndHandsBackTheCompletedReport)
{
    SetupAdvisorWorker worker (quickRequest());
    EXPECT_FALSE (worker.isDone());
    EXPECT_FALSE (worker.isRunning());

    ASSERT_TRUE (worker.start());
    ASSERT_TRUE (waitUntilDone (worker));
    const auto report = worker.getResult();
    EXPECT_TRUE (report.completed);
    EXPECT_EQ (report.summary, "Local checks completed with measured recommendations.");

    // A worker serves one run: a later start neither starts a thread nor throws away the report.
    while (worker.isRunning())
        juce::Thread::sleep (1);

    EXPECT_FALSE (worker.start());
    EXPECT_EQ (worker.getResult().fingerprint, report.fingerprint);
}

TEST (SetupAdvisorWorker, SecondStartWhileRunningStartsNothing)
{
    // Half a second keeps the first run busy while the second start is tried; a start count of 1
    // then shows that only one probe ran.
    FakeEncoder encoder ("sleep 0.5; exit 0");
    SetupAdvisorWorker worker (probingRequest());

    ASSERT_TRUE (worker.start());
    EXPECT_FALSE (worker.start());
    ASSERT_TRUE (waitUntilDone (worker));
    EXPECT_TRUE (worker.getResult().encoderAvailable);
    EXPECT_EQ (encoder.startCount(), 1);
}

TEST (SetupAdvisorWorker, CancelBeforeTheAnalysisGivesTheCancelledReport)
{
    FakeEncoder encoder ("exit 0");
    SetupAdvisorWorker worker (probingRequest());
    // A cancel that comes before start is remembered: start still succeeds, and the run ends with
    // the cancelled report without launching the encoder.
    worker.requestCancel();

    ASSERT_TRUE (worker.start());
    ASSERT_TRUE (waitUntilDone (worker));
    const auto report = worker.getResult();
    EXPECT_TRUE (report.cancelled);
    EXPECT_FALSE (report.completed);
    EXPECT_EQ (report.summary, "Advisor cancelled; no settings were changed.");
    EXPECT_EQ (encoder.startCount(), 0);
}

TEST (SetupAdvisorWorker, CancelDuringTheProbeEndsCancelledOnceTheProbeEnds)
{
    FakeEncoder encoder ("sleep 0.3; exit 0");
    SetupAdvisorWorker worker (probingRequest());
    ASSERT_TRUE (worker.start());

    // Cancelling only after the encoder has started places the cancel inside the probe. The isDone
    // check ends the loop if the run finishes without starting one.
    while (encoder.startCount() == 0 && ! worker.isDone())
        juce::Thread::sleep (1);

    worker.requestCancel();
    ASSERT_TRUE (waitUntilDone (worker));
    const auto report = worker.getResult();
    EXPECT_TRUE (report.cancelled);
    // The figures measured before the cancel stay in the report.
    EXPECT_TRUE (report.encoderAvailable);
    EXPECT_EQ (report.fingerprint.length(), 16);
    EXPECT_TRUE (report.observations.isEmpty());
}

TEST (SetupAdvisorWorker, DestroyingWaitsForAHangingProbeToBeKilled)
{
    {
        // Destruction must also work when there is no thread to join.
        SetupAdvisorWorker neverStarted (quickRequest());
    }

    // With exec the shell becomes the sleep itself, so killing the started process leaves no
    // sleeping child behind.
    FakeEncoder encoder ("exec sleep 10");
    const auto started = juce::Time::getMillisecondCounterHiRes();
    {
        SetupAdvisorWorker worker (probingRequest());
        ASSERT_TRUE (worker.start());

        while (encoder.startCount() == 0)
            juce::Thread::sleep (1);
    }
    const auto elapsed = juce::Time::getMillisecondCounterHiRes() - started;
    // Joined after the probe's three seconds, not after the ten the encoder would take.
    EXPECT_GE (elapsed, 2500.0);
    EXPECT_LT (elapsed, 9000.0);
}

TEST (SetupAdvisorWorker, AThreadThatCannotBeCreatedLeavesADoneWorkerThatSaysSo)
{
    ThreadlessWorker worker (quickRequest());

    EXPECT_FALSE (worker.start());
    // A failed start still counts as done, otherwise a caller polling isDone would wait forever.
    EXPECT_TRUE (worker.isDone());
    EXPECT_FALSE (worker.isRunning());
    const auto report = worker.getResult();
    EXPECT_FALSE (report.completed);
    EXPECT_FALSE (report.cancelled);
    EXPECT_EQ (report.summary, "The advisor worker could not start; no settings were changed.");
}

// Meaningful under ThreadSanitizer: a reader that sees done must find the whole final report, never
// the default one or a half-stored copy.
TEST (SetupAdvisorWorker, AReaderThatSeesDoneAlwaysFindsTheFinalReport)
{
    const auto expected = runSetupAdvisor (quickRequest(), nullptr);
    constexpr int rounds = 200;

    for (int round = 0; round < rounds; ++round)
    {
        auto worker = std::make_unique<SetupAdvisorWorker> (quickRequest());
        ASSERT_TRUE (worker->start());

        std::vector<std::thread> readers;
        std::atomic<int> mismatches { 0 };

        for (int r = 0; r < 3; ++r)
            readers.emplace_back (
                    [&]
                    {
                        // Readers keep taking the report while the run goes, so that one of them holds
                        // the lock at the moment done turns true.
                        for (;;)
                        {
                            // Done must be read before the report. In the other order a reader
                            // could take an early report, see done turn true just afterwards and
                            // count a false mismatch.
                            const auto sawDone = worker->isDone();
                            const auto report = worker->getResult();

                            if (! sawDone)
                                continue;

                            if (! report.completed || report.fingerprint != expected.fingerprint
                                || report.recommendations != expected.recommendations)
                                ++mismatches;

                            return;
                        }
                    });

        for (auto& reader : readers)
            reader.join();

        EXPECT_EQ (mismatches.load(), 0) << "round " << round;

        // Cancelling a finished run changes nothing.
        worker->requestCancel();
        EXPECT_TRUE (worker->getResult().completed);
    }
}
