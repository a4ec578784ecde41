/*
 * Races a waiting thread against the guarded scope: the destructor's flag ends the wait early,
 * otherwise onLimit runs.
 */
#include "app/platform/BoundedTeardown.h"

#include <chrono>

namespace vortisane
{
BoundedTeardown::BoundedTeardown (int limitMilliseconds, std::function<void()> onLimit)
{
    waiter = std::thread ([this, limitMilliseconds, onLimit = std::move (onLimit)]
                          {
                              std::unique_lock<std::mutex> held (lock);

                              // The predicate absorbs spurious wake-ups and catches a finish set
                              // before the wait began.
                              if (finishedChanged.wait_for (held, std::chrono::milliseconds (limitMilliseconds), [this] { return finished; }))
                                  return;

                              // Lets the destructor set finished during onLimit; its join still
                              // waits for onLimit to return.
                              held.unlock();
                              onLimit();
                          });
}

BoundedTeardown::~BoundedTeardown()
{
    {
        const std::lock_guard<std::mutex> held (lock);
        finished = true;
    }

    finishedChanged.notify_all();
    waiter.join();
}
} // namespace vortisane
