#include "app/platform/BoundedTeardown.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

using vortisane::BoundedTeardown;

namespace
{
// Whether the limit's action ran, and a way for a guarded step to wait until it has.
struct LimitReached
{
    void reach()
    {
        const std::lock_guard<std::mutex> held (lock);
        reached = true;
        changed.notify_all();
    }

    bool waitFor (std::chrono::milliseconds time)
    {
        std::unique_lock<std::mutex> held (lock);
        return changed.wait_for (held, time, [this] { return reached; });
    }

    std::mutex lock;
    std::condition_variable changed;
    bool reached = false;
};
} // namespace

TEST (BoundedTeardown, AStepThatNeverEndsMeetsTheLimit)
{
    // The guarded step stands for an audio device whose server no longer answers: it would wait far
    // longer than the limit, and is released here only by the limit's own action.
    LimitReached limit;

    {
        const BoundedTeardown bounded (50, [&limit] { limit.reach(); });
        EXPECT_TRUE (limit.waitFor (std::chrono::seconds (60)));
    }

    EXPECT_TRUE (limit.reached);
}

TEST (BoundedTeardown, StepsThatFinishInTimeNeverMeetTheLimit)
{
    LimitReached limit;

    for (const auto stepTime : { std::chrono::milliseconds (0), std::chrono::milliseconds (20) })
    {
        const BoundedTeardown bounded (60000, [&limit] { limit.reach(); });
        std::this_thread::sleep_for (stepTime);
    }

    // The waiting threads have been joined: nothing can run the action any more.
    EXPECT_FALSE (limit.reached);
}
