#pragma once

#include <atomic>
#include <cstddef>

// Makes the test process's heap refuse chosen requests as a system short of memory does: malloc,
// calloc, realloc and the aligned variants return null, so operator new and JUCE's heap blocks throw
// std::bad_alloc. The test executables replace the C library's entry points (see HeapAndLockCounter),
// so requests made on every thread of the process are seen. Not available in the sanitizer builds,
// whose allocator is the sanitizer's (countingAvailable() is false there).
namespace vortisane::testing
{
// While alive, refuses every request of smallest..largest bytes (both included), after letting the
// first `allowed` of them through. One at a time.
class ScopedAllocationRefusal
{
public:
    ScopedAllocationRefusal (size_t smallest, size_t largest, int allowed = 0);
    ~ScopedAllocationRefusal();

    // The requests of the chosen size seen so far, and how many of them were refused.
    int requestsSeen() const;
    int requestsRefused() const;

    ScopedAllocationRefusal (const ScopedAllocationRefusal&) = delete;
    ScopedAllocationRefusal& operator= (const ScopedAllocationRefusal&) = delete;
};

// The allocator's question, asked for every request: true when this one is to fail.
bool shouldRefuseHeapRequest (size_t bytes) noexcept;
} // namespace vortisane::testing
