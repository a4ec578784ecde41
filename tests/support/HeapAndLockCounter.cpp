/*
 * Replaces the C library's heap and lock functions to count, per thread, how often they are called
 * and from where. A replacement notes the call if its thread is counting, may refuse a heap
 * request the test chose to fail, and otherwise forwards to the real function. Counting is
 * switched on by a ScopedCount or by a thread taking the chosen name in pthread_setname_np; both
 * use the same thread-local counters and caller list. The counts must therefore be read on the
 * thread that made the calls. The mutex hook works apart from this, whether or not a thread is
 * counting.
 */
#include "tests/support/HeapAndLockCounter.h"
#include "tests/support/NextSymbol.h"

#include "tests/support/AllocationRefusal.h"

#include <cstddef>

#if VORTISANE_COUNTING_AVAILABLE

#include <atomic>
#include <cerrno>
#include <cstring>
#include <dlfcn.h>
#include <pthread.h>

// The heap replacements call glibc's own names directly instead of using nextSymbol: a look-up by
// name may itself allocate, and would then re-enter the replacement that was asking for it.
extern "C"
{
    void* __libc_malloc (size_t);
    void* __libc_calloc (size_t, size_t);
    void* __libc_realloc (void*, size_t);
    void __libc_free (void*);
    void* __libc_memalign (size_t, size_t);
    void* __libc_valloc (size_t);
    void* __libc_pvalloc (size_t);
}

using vortisane::testing::nextSymbol;

namespace
{
// Initial-exec TLS: reading these never allocates, not even on a thread's first heap call.
__thread bool countingThisThread __attribute__ ((tls_model ("initial-exec"))) = false;
__thread uint64_t heapCallsThisThread __attribute__ ((tls_model ("initial-exec"))) = 0;
__thread uint64_t mutexLocksThisThread __attribute__ ((tls_model ("initial-exec"))) = 0;

// The lists have a fixed size so that recording a heap call never makes another one. From the 17th
// call on, callers are dropped while the counters keep rising.
constexpr int maxRecordedCallers = 16;
__thread void* recordedCallerAddresses[maxRecordedCallers] __attribute__ ((tls_model ("initial-exec")));
__thread bool recordedCallerIsHeap[maxRecordedCallers] __attribute__ ((tls_model ("initial-exec")));
__thread int recordedCallers __attribute__ ((tls_model ("initial-exec"))) = 0;

inline void recordCaller (void* caller, bool isHeap) noexcept
{
    if (recordedCallers < maxRecordedCallers)
    {
        recordedCallerIsHeap[recordedCallers] = isHeap;
        recordedCallerAddresses[recordedCallers++] = caller;
    }
}

// A macro and not a function, because __builtin_return_address (0) has to be evaluated in the
// replacement's own frame to give the code that called it.
#define NOTE_HEAP_CALL()                                                                                                                   \
    if (countingThisThread)                                                                                                                \
    {                                                                                                                                      \
        ++heapCallsThisThread;                                                                                                             \
        recordCaller (__builtin_return_address (0), true);                                                                                 \
    }

#define NOTE_MUTEX_LOCK()                                                                                                                  \
    if (countingThisThread)                                                                                                                \
    {                                                                                                                                      \
        ++mutexLocksThisThread;                                                                                                            \
        recordCaller (__builtin_return_address (0), false);                                                                                \
    }

// A request the test chose to fail gets what a system short of memory gives (see AllocationRefusal.h).
#define REFUSE_IF_CHOSEN(bytes, failure)                                                                                                   \
    if (vortisane::testing::shouldRefuseHeapRequest (bytes))                                                                               \
    {                                                                                                                                      \
        errno = ENOMEM;                                                                                                                    \
        return failure;                                                                                                                    \
    }

// The name whose threads count from their naming on; written by the test before such threads start.
std::atomic<bool> countingNamedThreads { false };
// Holds 15 characters and a terminator, the longest thread name Linux accepts. The last byte is
// never written and stays zero.
char countedThreadName[16] {};

using MutexFunction = int (*) (pthread_mutex_t*);
using RwLockFunction = int (*) (pthread_rwlock_t*);

std::atomic<vortisane::testing::MutexLockHook> mutexLockHook { nullptr };
} // namespace

extern "C"
{
    void* malloc (size_t size)
    {
        NOTE_HEAP_CALL();
        REFUSE_IF_CHOSEN (size, nullptr);
        return __libc_malloc (size);
    }

    void* calloc (size_t count, size_t size)
    {
        NOTE_HEAP_CALL();

        // The product is formed only when it fits. With 64-bit sizes, a count of 2^61 and a size
        // of 8 would wrap to 0, so the refusal check is given the largest size_t instead. The test
        // for a zero size guards the division.
        const bool overflows = size != 0 && count > static_cast<size_t> (-1) / size;
        REFUSE_IF_CHOSEN (overflows ? static_cast<size_t> (-1) : count * size, nullptr);

        return __libc_calloc (count, size);
    }

    void* realloc (void* pointer, size_t size)
    {
        NOTE_HEAP_CALL();
        // A refusal leaves the old block untouched and still owned by the caller, as realloc
        // promises on failure.
        REFUSE_IF_CHOSEN (size, nullptr);
        return __libc_realloc (pointer, size);
    }

    void free (void* pointer)
    {
        // Freeing null releases nothing and is not counted.
        if (pointer != nullptr)
            NOTE_HEAP_CALL();

        __libc_free (pointer);
    }

    void* memalign (size_t alignment, size_t size)
    {
        NOTE_HEAP_CALL();
        REFUSE_IF_CHOSEN (size, nullptr);
        return __libc_memalign (alignment, size);
    }

    void* aligned_alloc (size_t alignment, size_t size)
    {
        NOTE_HEAP_CALL();
        REFUSE_IF_CHOSEN (size, nullptr);
        return __libc_memalign (alignment, size);
    }

    int posix_memalign (void** result, size_t alignment, size_t size)
    {
        NOTE_HEAP_CALL();

        // Alignments that are no multiple of the pointer size or no power of two are turned down
        // before the refusal check sees them: 24 is a multiple of 8, but 24 & 23 is 16. This
        // function returns its error code instead of setting errno, so REFUSE_IF_CHOSEN does not
        // fit here.
        if (alignment % sizeof (void*) != 0 || (alignment & (alignment - 1)) != 0)
            return 22; // EINVAL

        if (vortisane::testing::shouldRefuseHeapRequest (size))
            return 12; // ENOMEM

        *result = __libc_memalign (alignment, size);
        // A null result for a size of zero counts as success.
        return *result == nullptr && size != 0 ? 12 /* ENOMEM */ : 0;
    }

    void* valloc (size_t size)
    {
        NOTE_HEAP_CALL();
        REFUSE_IF_CHOSEN (size, nullptr);
        return __libc_valloc (size);
    }

    void* pvalloc (size_t size)
    {
        NOTE_HEAP_CALL();
        REFUSE_IF_CHOSEN (size, nullptr);
        return __libc_pvalloc (size);
    }

    int pthread_mutex_lock (pthread_mutex_t* mutex)
    {
        static std::atomic<MutexFunction> slot { nullptr };
        const auto next = nextSymbol (slot, "pthread_mutex_lock");
        NOTE_MUTEX_LOCK();

        // The hook is loaded once, so the pointer tested is the pointer called even if
        // setMutexLockHook clears it in between. A thread can thus still be inside the hook just
        // after it was cleared. A hook that locked a mutex would come back here without end.
        if (const auto hook = mutexLockHook.load (std::memory_order_acquire))
            hook (mutex);

        return next (mutex);
    }

    // Counts the attempt, whether or not it gets the mutex, and does not call the hook.
    int pthread_mutex_trylock (pthread_mutex_t* mutex)
    {
        static std::atomic<MutexFunction> slot { nullptr };
        const auto next = nextSymbol (slot, "pthread_mutex_trylock");
        NOTE_MUTEX_LOCK();
        return next (mutex);
    }

    // Read and write locks both go into mutexLocks.
    int pthread_rwlock_rdlock (pthread_rwlock_t* lock)
    {
        static std::atomic<RwLockFunction> slot { nullptr };
        const auto next = nextSymbol (slot, "pthread_rwlock_rdlock");
        NOTE_MUTEX_LOCK();
        return next (lock);
    }

    int pthread_setname_np (pthread_t thread, const char* name)
    {
        using SetNameFunction = int (*) (pthread_t, const char*);
        static std::atomic<SetNameFunction> slot { nullptr };
        const auto next = nextSymbol (slot, "pthread_setname_np");

        // Only a thread naming itself qualifies, since the counters below are those of the caller.
        // The flag is read before the name, which countThreadsFromTheirName fills in before
        // raising it.
        if (pthread_equal (thread, pthread_self()) && countingNamedThreads.load() && std::strncmp (name, countedThreadName, sizeof (countedThreadName)) == 0)
        {
            // Starting from zero lets countsSinceThisThreadWasNamed return the counters as they
            // are. Counting is switched on last, and before the name is passed on, so calls made
            // while setting it count too.
            heapCallsThisThread = 0;
            mutexLocksThisThread = 0;
            recordedCallers = 0;
            countingThisThread = true;
        }

        return next (thread, name);
    }

    int pthread_rwlock_wrlock (pthread_rwlock_t* lock)
    {
        static std::atomic<RwLockFunction> slot { nullptr };
        const auto next = nextSymbol (slot, "pthread_rwlock_wrlock");
        NOTE_MUTEX_LOCK();
        return next (lock);
    }
}

namespace vortisane::testing
{
bool countingAvailable()
{
    return true;
}

// Turns the recorded addresses into names only now, so a plug-in must still be loaded for its
// calls to be identified. An address dladdr cannot place leaves both strings empty.
std::vector<RecordedCaller> recentCallers()
{
    std::vector<RecordedCaller> callers;
    // Taken before the loop because building the result allocates: on a thread that is still
    // counting, those calls are appended to the same lists and must not become part of the answer.
    const auto count = recordedCallers;

    for (int i = 0; i < count; ++i)
    {
        RecordedCaller caller;
        caller.isHeapCall = recordedCallerIsHeap[i];
        Dl_info info {};

        if (dladdr (recordedCallerAddresses[i], &info) != 0)
        {
            caller.library = info.dli_fname != nullptr ? info.dli_fname : "";
            caller.symbol = info.dli_sname != nullptr ? info.dli_sname : "";
        }

        callers.push_back (caller);
    }

    return callers;
}

// Lowers the flag while the name changes and raises it again only for a name that is not empty.
// Longer names are cut to 15 characters, and strncpy fills the rest with zeros, so nothing of an
// earlier name remains. Threads already counting go on.
void countThreadsFromTheirName (const std::string& name)
{
    countingNamedThreads = false;
    std::strncpy (countedThreadName, name.c_str(), sizeof (countedThreadName) - 1);
    countingNamedThreads = ! name.empty();
}

HeapAndLockCounts countsSinceThisThreadWasNamed()
{
    return { heapCallsThisThread, mutexLocksThisThread };
}

// The release store pairs with the acquire load in pthread_mutex_lock: whatever the test prepared
// before this call is visible to the hook.
void setMutexLockHook (MutexLockHook hook)
{
    mutexLockHook.store (hook, std::memory_order_release);
}

// Remembers the counters rather than resetting them, so an enclosing scope keeps its totals. The
// caller list does start afresh, so an inner scope discards the callers its outer scope had
// recorded.
ScopedCount::ScopedCount() : start { heapCallsThisThread, mutexLocksThisThread }, wasCounting (countingThisThread)
{
    recordedCallers = 0;
    countingThisThread = true;
}

ScopedCount::~ScopedCount()
{
    countingThisThread = wasCounting;
}

HeapAndLockCounts ScopedCount::counts() const
{
    return { heapCallsThisThread - start.heapCalls, mutexLocksThisThread - start.mutexLocks };
}
} // namespace vortisane::testing

#else

namespace vortisane::testing
{
bool countingAvailable()
{
    return false;
}
std::vector<RecordedCaller> recentCallers()
{
    return {};
}
void countThreadsFromTheirName (const std::string&) {}
void setMutexLockHook (MutexLockHook) {}
HeapAndLockCounts countsSinceThisThreadWasNamed()
{
    return {};
}
ScopedCount::ScopedCount() : wasCounting (false) {}
ScopedCount::~ScopedCount() = default;
// Always zero in this variant, so a test has to ask countingAvailable before it reads anything
// into the result.
HeapAndLockCounts ScopedCount::counts() const
{
    return {};
}
} // namespace vortisane::testing

#endif

namespace vortisane::testing
{
// Serves both variants and writes one line per caller, for example "heap call from plugin.so: ?"
// when the symbol is unknown. An empty list gives an empty text.
std::string describe (const std::vector<RecordedCaller>& callers)
{
    std::string text;

    for (const auto& caller : callers)
        text += (caller.isHeapCall ? "heap call from " : "mutex lock from ") + caller.library + ": "
                + (caller.symbol.empty() ? "?" : caller.symbol) + "\n";

    return text;
}
} // namespace vortisane::testing
