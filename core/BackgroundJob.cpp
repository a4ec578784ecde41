#include "core/BackgroundJob.h"

#include <chrono>

namespace vortisane
{
BackgroundJob::BackgroundJob (juce::String nameOfThread, int releaseTimeoutMs)
    : threadName (std::move (nameOfThread)), releaseTimeoutMilliseconds (releaseTimeoutMs)
{
}

BackgroundJob::~BackgroundJob()
{
    // Only reached through releaseBounded() or from the job's own thread after it was abandoned;
    // either way there is nothing left to wait for.
    if (thread.joinable())
    {
        if (thread.get_id() == std::this_thread::get_id())
            thread.detach();
        else
            thread.join();
    }
}

juce::String BackgroundJob::getMessage() const
{
    const juce::ScopedLock lock (messageLock);
    return statusText;
}

void BackgroundJob::requestCancel() noexcept
{
    auto unset = 0.0;
    cancelRequestedAt.compare_exchange_strong (unset, juce::Time::getMillisecondCounterHiRes());
    cancelRequested.store (true);
}

bool BackgroundJob::isThreadRunning() const
{
    const std::lock_guard<std::mutex> lock (lifeMutex);
    return started && ! finished;
}

bool BackgroundJob::waitForThreadToExit (int timeoutMilliseconds) const
{
    std::unique_lock<std::mutex> lock (lifeMutex);
    const auto done = [this] { return ! started || finished; };

    if (timeoutMilliseconds < 0)
    {
        finishedCondition.wait (lock, done);
        return true;
    }

    return finishedCondition.wait_for (lock, std::chrono::milliseconds (timeoutMilliseconds), done);
}

bool BackgroundJob::launch()
{
    const std::lock_guard<std::mutex> lock (lifeMutex);

    if (started)
        return false;

    // A cancel before the start belongs to no run.
    cancelRequested.store (false);
    cancelRequestedAt.store (0.0);

    try
    {
        thread = std::thread ([this] { threadMain(); });
    }
    catch (const std::system_error&)
    {
        return false;
    }

    started = true;
    return true;
}

void BackgroundJob::threadMain()
{
    juce::Thread::setCurrentThreadName (threadName);
    run();

    bool deleteSelf = false;
    {
        // Notified under the lock: an owner waiting for it may delete the job as soon as the lock
        // is free, and nothing of the job is touched after that.
        const std::lock_guard<std::mutex> lock (lifeMutex);
        finished = true;
        deleteSelf = abandoned;
        finishedCondition.notify_all();
    }

    if (deleteSelf)
        delete this;
}

void BackgroundJob::setStatus (int newState, juce::String text)
{
    setMessage (std::move (text));
    state.store (newState);
}

void BackgroundJob::setMessage (juce::String text)
{
    const juce::ScopedLock lock (messageLock);
    statusText.swapWith (text);
}

void BackgroundJob::releaseBounded() noexcept
{
    requestCancel();

    {
        std::unique_lock<std::mutex> lock (lifeMutex);

        if (started
            && ! finishedCondition.wait_for (lock, std::chrono::milliseconds (releaseTimeoutMilliseconds), [this] { return finished; }))
        {
            lock.unlock();

            // Waits only while the work is inside its owner's objects, which it leaves at once.
            {
                const std::lock_guard<std::mutex> owner (ownerMutex);
                ownerGone = true;
            }

            lock.lock();

            if (! finished)
            {
                abandoned = true;
                thread.detach();
                return;
            }
        }
    }

    delete this;
}
} // namespace vortisane
