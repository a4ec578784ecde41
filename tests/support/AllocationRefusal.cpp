#include "tests/support/AllocationRefusal.h"

#include <limits>

namespace vortisane::testing
{
namespace
{
// Nothing is refused while the smallest refused size is the largest size there is.
std::atomic<size_t> smallestRefused { std::numeric_limits<size_t>::max() };
std::atomic<size_t> largestRefused { 0 };
std::atomic<int> allowance { 0 };
std::atomic<int> seen { 0 };
std::atomic<int> refused { 0 };
} // namespace

ScopedAllocationRefusal::ScopedAllocationRefusal (size_t smallest, size_t largest, int allowed)
{
    allowance.store (allowed);
    seen.store (0);
    refused.store (0);
    largestRefused.store (largest);
    smallestRefused.store (smallest);
}

ScopedAllocationRefusal::~ScopedAllocationRefusal()
{
    smallestRefused.store (std::numeric_limits<size_t>::max());
}

int ScopedAllocationRefusal::requestsSeen() const
{
    return seen.load();
}

int ScopedAllocationRefusal::requestsRefused() const
{
    return refused.load();
}

bool shouldRefuseHeapRequest (size_t bytes) noexcept
{
    // The common case costs one relaxed load.
    if (bytes < smallestRefused.load (std::memory_order_relaxed) || bytes > largestRefused.load())
        return false;

    if (seen.fetch_add (1) < allowance.load())
        return false;

    refused.fetch_add (1);
    return true;
}
} // namespace vortisane::testing
