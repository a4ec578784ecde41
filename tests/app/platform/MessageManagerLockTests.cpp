// A thread other than the message thread locks the message manager whenever a host ends a plug-in
// instance from its own thread, or a worker changes an editor: the lock lives in that thread's
// storage and ends as soon as the work is done, while the message thread may still be telling it
// that it is held.

#include "tests/support/HeapAndLockCounter.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <new>
#include <thread>
#include <vector>

namespace
{
// The storage of the lock being taken, which lock that is, and how many locks have ended.
std::atomic<const std::byte*> lockBegin { nullptr };
std::atomic<const std::byte*> lockEnd { nullptr };
std::atomic<int> lockBeingTaken { 0 };
std::atomic<int> locksEnded { 0 };
std::atomic<int> touchedAfterTheEnd { 0 };
thread_local bool isTakingThread = false;

// The taking thread is slowed at each of its locks, so that it looks whether it holds the lock only
// after the message thread has begun to tell it; the message thread is held where it locks the
// lock's own event to tell it, long enough for a taker that does not wait for that to end the lock.
void stretchTheLocksSignal (const void* mutex)
{
    if (isTakingThread)
    {
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
        return;
    }

    const auto* address = static_cast<const std::byte*> (mutex);

    if (address < lockBegin.load() || address >= lockEnd.load())
        return;

    const auto lock = lockBeingTaken.load();
    std::this_thread::sleep_for (std::chrono::milliseconds (25));

    if (locksEnded.load() > lock)
        ++touchedAfterTheEnd;
}
} // namespace

TEST (MessageManagerLock, ALockHeldFromAnotherThreadEndsOnlyAfterTheMessageThreadHasToldIt)
{
    if (! vortisane::testing::countingAvailable())
        GTEST_SKIP() << "the sanitizers own pthread_mutex_lock in this build";

    constexpr int locks = 12;
    std::atomic<int> held { 0 };
    std::atomic<bool> finished { false };

    // Each lock's storage outlives the test's hook, so that a signal the message thread sends after
    // the lock's end is seen without touching freed memory.
    std::vector<std::unique_ptr<std::byte[]>> storage;

    for (int i = 0; i < locks; ++i)
        storage.push_back (std::make_unique<std::byte[]> (sizeof (juce::MessageManagerLock)));

    vortisane::testing::setMutexLockHook (stretchTheLocksSignal);

    std::thread taker ([&] {
        isTakingThread = true;

        for (int i = 0; i < locks; ++i)
        {
            auto* bytes = storage[(size_t) i].get();
            lockBeingTaken = i;
            lockBegin = bytes;
            lockEnd = bytes + sizeof (juce::MessageManagerLock);

            auto* lock = new (bytes) juce::MessageManagerLock();

            if (lock->lockWasGained())
                ++held;

            lock->~MessageManagerLock();
            ++locksEnded;
        }

        finished = true;
    });

    auto* messageManager = juce::MessageManager::getInstance();

    while (! finished)
        messageManager->runDispatchLoopUntil (10);

    taker.join();

    // Messages still on their way are answered before the hook ends.
    messageManager->runDispatchLoopUntil (100);
    vortisane::testing::setMutexLockHook (nullptr);
    lockBegin = nullptr;
    lockEnd = nullptr;

    EXPECT_EQ (held.load(), locks);
    EXPECT_EQ (touchedAfterTheEnd.load(), 0) << "the message thread signalled a lock that had already ended";
}
