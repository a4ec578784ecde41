#pragma once

// The instruction sets the engine's vector maths are built for, and which of them this CPU runs.
//
// Any thread may ask; the answers never change while the program runs.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define VORTISANE_KERNEL_X86 1
// The wider sets are compiled only into functions marked for them, so the program still starts on
// any x86-64 CPU; such a function may be called only where isAvailable says its set is.
#define VORTISANE_TARGET_AVX2 __attribute__ ((target ("avx2")))
#define VORTISANE_TARGET_AVX512_NAMES "avx512f,avx512vl,avx512bw,avx512dq"
#define VORTISANE_TARGET_AVX512 __attribute__ ((target (VORTISANE_TARGET_AVX512_NAMES)))
#else
#define VORTISANE_KERNEL_X86 0
#endif

namespace vortisane::engine
{
enum class InstructionSet
{
    portable, // plain C++, lane by lane: where the CPU is no x86-64
    sse2,     // four float lanes, the x86-64 baseline
    avx2,     // eight
    avx512    // sixteen
};

// The set every CPU this build runs on has.
constexpr InstructionSet baselineInstructionSet = VORTISANE_KERNEL_X86 ? InstructionSet::sse2 : InstructionSet::portable;

// How many float lanes the set's vectors hold.
constexpr int lanesOf (InstructionSet set) noexcept
{
    switch (set)
    {
        case InstructionSet::avx512: return 16;
        case InstructionSet::avx2: return 8;
        case InstructionSet::sse2:
        case InstructionSet::portable: break;
    }

    return 4;
}

bool isAvailable (InstructionSet set) noexcept;

// The widest available set of at most the given number of lanes (the baseline below four).
InstructionSet widestAvailable (int maximumLanes) noexcept;

// The set the engine takes unless told otherwise: the widest available, but eight lanes at most on
// the first server generations with sixteen-lane registers, where sustained arithmetic on them
// lowers the clock of the whole core (and so slows down everything else the host runs on it).
InstructionSet preferredInstructionSet() noexcept;

const char* nameOf (InstructionSet set) noexcept;
} // namespace vortisane::engine
