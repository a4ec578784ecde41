#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Counts heap calls (malloc, calloc, realloc, free and the aligned variants, so operator new and
// delete too) and mutex acquisitions made by the calling thread while a ScopedCount is alive. The
// test executables replace the C library's entry points, so calls made from inside a dlopen'ed
// plug-in are counted as well.
namespace vortisane::testing
{
struct HeapAndLockCounts
{
    uint64_t heapCalls = 0;
    uint64_t mutexLocks = 0;
};

// Where the counted calls of this thread's most recent ScopedCount came from (at most the first 16):
// the file of the library or executable that made each call, and its symbol when known.
struct RecordedCaller
{
    bool isHeapCall = false;
    std::string library, symbol;
};

std::vector<RecordedCaller> recentCallers();
std::string describe (const std::vector<RecordedCaller>& callers);

// False in sanitizer builds, where the sanitizer owns the allocator and nothing is counted.
bool countingAvailable();

// While set, called on every thread just before each pthread_mutex_lock, with the mutex about to be
// locked: a test stretches chosen moments of another component's locking with it, to bring about an
// order of events that is otherwise rare. It must take no lock and allocate nothing. nullptr ends it;
// nothing is called in sanitizer builds.
using MutexLockHook = void (*) (const void* mutex);
void setMutexLockHook (MutexLockHook hook);

// Threads that take this name from now on count their heap calls and mutex acquisitions from the
// moment they take it, as though a ScopedCount had begun there and lasted as long as the thread (an
// empty name stops it for threads named later). A device's audio thread can so be counted from its
// first cycle, before any callback of the test runs on it.
void countThreadsFromTheirName (const std::string& name);

// What the calling thread counted since it took the name given to countThreadsFromTheirName.
HeapAndLockCounts countsSinceThisThreadWasNamed();

class ScopedCount
{
public:
    ScopedCount();
    ~ScopedCount();

    HeapAndLockCounts counts() const;

    ScopedCount (const ScopedCount&) = delete;
    ScopedCount& operator= (const ScopedCount&) = delete;

private:
    HeapAndLockCounts start;
    bool wasCounting;
};
} // namespace vortisane::testing
