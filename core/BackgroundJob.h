#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace vortisane
{
// One piece of work on a thread of its own (a source preparation, an export, an autosave ...):
// a state the owner polls, a message that always belongs to that state, a progress fraction and a
// cooperative cancel. Owners hold a job through JobPtr; letting go of it cancels the work and
// waits a bounded time for the thread. A thread that has not ended by then is never killed (that
// would abort the program): the owner is cut off from it (reachOwner() answers false from then on)
// and the job deletes itself when its work returns.
//
// Threads: the owner's thread starts, polls, cancels and releases; the work runs on the job's own
// thread. Every getter is safe from any thread.
class BackgroundJob
{
public:
    // Lets go of a job: see releaseBounded().
    struct Releaser
    {
        void operator() (BackgroundJob* job) const noexcept
        {
            if (job != nullptr)
                job->releaseBounded();
        }
    };

    virtual ~BackgroundJob();

    int getState() const noexcept { return state.load(); }
    float getProgress() const noexcept { return progressFraction.load(); }
    juce::String getMessage() const;

    // Asks the work to stop. Does not wait. The first request's time is kept for the cancel latency.
    void requestCancel() noexcept;
    bool isCancelRequested() const noexcept { return cancelRequested.load(); }
    double getCancelRequestedAtMilliseconds() const noexcept { return cancelRequestedAt.load(); }

    const juce::String& getThreadName() const noexcept { return threadName; }

    // True from a successful launch until the work has returned.
    bool isThreadRunning() const;

    // Waits up to timeoutMilliseconds (forever when negative) for the work to return; true when it
    // has (or never started).
    bool waitForThreadToExit (int timeoutMilliseconds) const;

    BackgroundJob (const BackgroundJob&) = delete;
    BackgroundJob& operator= (const BackgroundJob&) = delete;

protected:
    // releaseTimeoutMs bounds how long an owner letting go waits for the thread.
    BackgroundJob (juce::String nameOfThread, int releaseTimeoutMs);

    // The work; returns when done, failed or cancelled. Runs once, on the job's thread.
    virtual void run() = 0;

    // Starts the thread, forgetting any cancel requested before. False when it was started before or
    // could not be started.
    bool launch();

    // The message is stored before the state, so a poller that sees a state sees its message.
    void setStatus (int newState, juce::String message);
    void setState (int newState) noexcept { state.store (newState); }
    void setMessage (juce::String message);
    void setProgress (float fraction) noexcept { progressFraction.store (fraction); }

    // The flag the work polls between steps, and the progress value, for passes that take them.
    const std::atomic<bool>& cancelFlag() const noexcept { return cancelRequested; }
    std::atomic<float>& progressValue() noexcept { return progressFraction; }

    // Held while the work touches anything its owner owns, so an owner cannot let go in the middle
    // of it; false once the owner has let go without the work having ended.
    class OwnerAccess
    {
    public:
        explicit OwnerAccess (BackgroundJob& job) : lock (job.ownerMutex), reachable (! job.ownerGone) {}
        explicit operator bool() const noexcept { return reachable; }

    private:
        std::unique_lock<std::mutex> lock;
        bool reachable;
    };

    OwnerAccess reachOwner() { return OwnerAccess (*this); }

private:
    // Cancels, waits up to the stop timeout, then deletes the job, or leaves it to delete itself.
    void releaseBounded() noexcept;
    void threadMain();

    const juce::String threadName;
    const int releaseTimeoutMilliseconds;

    std::atomic<int> state { 0 };
    std::atomic<float> progressFraction { 0.0f };
    std::atomic<bool> cancelRequested { false };
    std::atomic<double> cancelRequestedAt { 0.0 };

    mutable juce::CriticalSection messageLock;
    juce::String statusText;

    std::mutex ownerMutex;
    bool ownerGone = false; // guarded by ownerMutex

    mutable std::mutex lifeMutex;
    mutable std::condition_variable finishedCondition;
    std::thread thread;     // guarded by lifeMutex
    bool started = false;   // guarded by lifeMutex
    bool finished = false;  // guarded by lifeMutex
    bool abandoned = false; // guarded by lifeMutex
};

template <typename Job>
using JobPtr = std::unique_ptr<Job, BackgroundJob::Releaser>;

template <typename Job, typename... Args>
JobPtr<Job> makeJob (Args&&... args)
{
    return JobPtr<Job> (new Job (std::forward<Args> (args)...));
}
} // namespace vortisane
