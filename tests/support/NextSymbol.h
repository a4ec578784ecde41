#pragma once

#include <atomic>
#include <dlfcn.h>

// The C library's own definition of a function the test executable replaces, looked up on first use
// and kept in slot. No function-local static: its guard could itself take a lock or allocate.
namespace vortisane::testing
{
template <typename Function>
Function nextSymbol (std::atomic<Function>& slot, const char* name) noexcept
{
    auto function = slot.load (std::memory_order_acquire);

    if (function == nullptr)
    {
        function = reinterpret_cast<Function> (dlsym (RTLD_NEXT, name));
        slot.store (function, std::memory_order_release);
    }

    return function;
}
} // namespace vortisane::testing
