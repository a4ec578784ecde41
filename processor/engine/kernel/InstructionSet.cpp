#include "processor/engine/kernel/InstructionSet.h"

#include <initializer_list>

namespace vortisane::engine
{
bool isAvailable (InstructionSet set) noexcept
{
    switch (set)
    {
        case InstructionSet::portable: return true;
        case InstructionSet::sse2: return VORTISANE_KERNEL_X86 != 0;
        case InstructionSet::avx2:
        case InstructionSet::avx512: break;
    }

#if VORTISANE_KERNEL_X86
    // The detection also says no where the operating system does not keep the wide registers. It
    // may not have run yet when this is asked during static initialisation; running it again costs
    // little.
    __builtin_cpu_init();

    if (set == InstructionSet::avx2)
        return __builtin_cpu_supports ("avx2");

    // The functions built for it are marked with all four parts, so the compiler may take any.
    return __builtin_cpu_supports ("avx512f") && __builtin_cpu_supports ("avx512vl") && __builtin_cpu_supports ("avx512bw")
            && __builtin_cpu_supports ("avx512dq");
#else
    return false;
#endif
}

InstructionSet widestAvailable (int maximumLanes) noexcept
{
    for (const auto set : { InstructionSet::avx512, InstructionSet::avx2 })
        if (lanesOf (set) <= maximumLanes && isAvailable (set))
            return set;

    return baselineInstructionSet;
}

InstructionSet preferredInstructionSet() noexcept
{
#if VORTISANE_KERNEL_X86
    __builtin_cpu_init();
    const bool lowersClock = __builtin_cpu_is ("intel")
            && (__builtin_cpu_is ("skylake-avx512") || __builtin_cpu_is ("cascadelake") || __builtin_cpu_is ("cooperlake"));
    return widestAvailable (lowersClock ? lanesOf (InstructionSet::avx2) : lanesOf (InstructionSet::avx512));
#else
    return baselineInstructionSet;
#endif
}

const char* nameOf (InstructionSet set) noexcept
{
    switch (set)
    {
        case InstructionSet::portable: return "portable";
        case InstructionSet::sse2: return "SSE2";
        case InstructionSet::avx2: return "AVX2";
        case InstructionSet::avx512: return "AVX-512";
    }

    return "?";
}
} // namespace vortisane::engine
