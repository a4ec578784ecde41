#pragma once

#include "app/advisor/SetupAdvisorReport.h"
#include "app/advisor/SetupAdvisorRequest.h"

#include <atomic>
#include <mutex>
#include <thread>

namespace vortisane
{
// Runs one advisor analysis on a thread of its own and hands the report back to the editor, which
// polls isDone() from its timer. One worker serves one run; its owner destroys it when the run has
// been picked up or when the owner closes.
//
// Threads: the owner's thread (the message thread) constructs, starts, cancels, polls, reads the
// result and destroys; the worker thread runs the analysis and stores the result. The result is
// stored before done is set and done before running is cleared, so a reader that sees done always
// finds the final report. The destructor cancels and joins without a time limit: the analysis ends
// within the step it is in (at most the three-second encoder probe).
class SetupAdvisorWorker
{
public:
    explicit SetupAdvisorWorker (SetupAdvisorRequest requestToAnalyse);
    virtual ~SetupAdvisorWorker();

    // True when a thread was started. False on a second call while running, or when no thread could
    // be created (the worker is then done, with a report that says so).
    bool start();

    void requestCancel() noexcept { cancel.store (true); }
    bool isDone() const noexcept { return done.load(); }
    bool isRunning() const noexcept { return running.load(); }

    // A copy of the stored report.
    SetupAdvisorReport getResult() const;

    SetupAdvisorWorker (const SetupAdvisorWorker&) = delete;
    SetupAdvisorWorker& operator= (const SetupAdvisorWorker&) = delete;

protected:
    // Creates the thread that runs the analysis. Tests override it to throw std::system_error as a
    // system out of threads would.
    virtual std::thread createThread();

private:
    friend void setupAdvisorThreadMain (SetupAdvisorWorker* worker);
    void run();

    SetupAdvisorRequest request;
    mutable std::mutex mutex;
    SetupAdvisorReport result; // guarded by mutex
    std::atomic<bool> cancel { false };
    std::atomic<bool> running { false };
    std::atomic<bool> done { false };
    std::thread thread;
};

// The worker thread's entry: runs the worker's analysis.
void setupAdvisorThreadMain (SetupAdvisorWorker* worker);
} // namespace vortisane
