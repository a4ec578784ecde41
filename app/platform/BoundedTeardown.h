#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace vortisane
{
// A time limit for the last steps of a quit. Closing the standalone program's audio device waits on
// the audio server with no limit of its own: a JACK server that has stopped answering (suspended,
// frozen, stuck) keeps the program from ever ending, and its user has to kill it. The caller writes
// everything worth keeping first and then guards the rest of the teardown with one of these: when the
// guarded steps have not finished within the limit, onLimit runs on a thread of its own (the program
// ends the process there).
//
// Threads: construct and destroy on one thread; the destructor marks the guarded steps as finished.
class BoundedTeardown
{
public:
    BoundedTeardown (int limitMilliseconds, std::function<void()> onLimit);
    ~BoundedTeardown();

    BoundedTeardown (const BoundedTeardown&) = delete;
    BoundedTeardown& operator= (const BoundedTeardown&) = delete;

private:
    std::mutex lock;
    std::condition_variable finishedChanged;
    bool finished = false;
    std::thread waiter;
};
} // namespace vortisane
