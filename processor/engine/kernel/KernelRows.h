/*
 * Gives the lane-generic templates of MathsKernel.h one concrete function per instruction set,
 * chosen by a template argument. A macro writes the KernelRows specialisation for a set, joining
 * its enumerator to its lane types and to the target marks its functions need. Code that knows its
 * set only at run time has to ask isAvailable first and then switch over the enumerators, since
 * the argument must be a constant. The functions keep no state and forward pointers and counts
 * unchanged, so the storage rules of the kernel templates pass straight on to the caller.
 */
#pragma once

#include "processor/engine/kernel/MathsKernel.h"

// The routines of MathsKernel.h built for each instruction set. The rows of a wider set may be called
// only where isAvailable says the set is; each is built whole into its own function, and into any
// function marked for the same set that calls it (the engine's block for that set).
//
// Pure functions: any thread.
namespace vortisane::engine
{
// Declared without a body, so naming a set that has no specialisation below stops the build
// instead of quietly taking other rows. A new enumerator of InstructionSet therefore needs an
// entry in both branches of the platform check.
template <InstructionSet set>
struct KernelRows;

// Floats carries the single-precision rows, Doubles the two that calculate in double precision,
// sinCyclesRow and powRow, even though powRow takes and returns floats. Rows step by the size of
// their lane type and load and store whole vectors: with sixteen lanes, a count of 20 makes
// tanhRow rewrite 32 floats. largestOf and smallestOf are the exception and stay within the count;
// they share extremeOf, whose flag picks the direction. The attributes are repeated before each
// function because a target mark applies to a function, not to the struct, and the argument may be
// empty.
#define VORTISANE_KERNEL_ROWS(set, Floats, Doubles, attributes)                                                                            \
    template <>                                                                                                                            \
    struct KernelRows<InstructionSet::set>                                                                                                 \
    {                                                                                                                                      \
        static constexpr int lanes = Floats::size;                                                                                         \
        using FloatLanes = Floats;                                                                                                         \
        attributes static void tanhRow (float* v, int count) noexcept { kernel::tanhRow<Floats> (v, count); }                              \
        attributes static void sinRow (float* v, int count) noexcept { kernel::sinRow<Floats> (v, count); }                                \
        attributes static void sinCyclesRow (const double* cycles, double* out, int count) noexcept                                        \
        {                                                                                                                                  \
            kernel::sinCyclesRow<Doubles> (cycles, out, count);                                                                            \
        }                                                                                                                                  \
        attributes static void readLineRow (const float* line, int length, const float* position, const int* written, float* out,          \
                                            int count) noexcept                                                                            \
        {                                                                                                                                  \
            kernel::readLineRow<Floats> (line, length, position, written, out, count);                                                     \
        }                                                                                                                                  \
        attributes static void quantiseRow (const float* levels, const float* x, float* out, int count) noexcept                           \
        {                                                                                                                                  \
            kernel::quantiseRow<Floats> (levels, x, out, count);                                                                           \
        }                                                                                                                                  \
        attributes static void crossfadeWhere (const bool* flags, float* value, const float* other, const float* amount,                   \
                                               int count) noexcept                                                                         \
        {                                                                                                                                  \
            kernel::crossfadeWhere<Floats> (flags, value, other, amount, count);                                                           \
        }                                                                                                                                  \
        attributes static void selectBelowHalf (const float* choice, const float* ifBelow, const float* otherwise, float* out,             \
                                                int count) noexcept                                                                        \
        {                                                                                                                                  \
            kernel::selectBelowHalf<Floats> (choice, ifBelow, otherwise, out, count);                                                      \
        }                                                                                                                                  \
        attributes static void powRow (const float* x, float y, float* out, int count) noexcept                                            \
        {                                                                                                                                  \
            kernel::powRow<Doubles> (x, y, out, count);                                                                                    \
        }                                                                                                                                  \
        attributes static float largestOf (float start, const float* v, int count) noexcept                                                \
        {                                                                                                                                  \
            return kernel::extremeOf<Floats, true> (start, v, count);                                                                      \
        }                                                                                                                                  \
        attributes static float smallestOf (float start, const float* v, int count) noexcept                                               \
        {                                                                                                                                  \
            return kernel::extremeOf<Floats, false> (start, v, count);                                                                     \
        }                                                                                                                                  \
    };

// Portable and SSE2 leave the last argument empty, as neither needs more than the baseline of the
// build. The two wider sets add a target mark, which lets the compiler use their instructions in
// that function, and flatten, which inlines the kernel templates into it. Those templates carry no
// mark, so as separate functions they would be compiled for the baseline. The portable rows are
// built on x86-64 as well, where powRowMatches compares them alongside the others.
VORTISANE_KERNEL_ROWS (portable, PortableFloats, PortableDoubles, )

#if VORTISANE_KERNEL_X86
VORTISANE_KERNEL_ROWS (sse2, Sse2Floats, Sse2Doubles, )
VORTISANE_KERNEL_ROWS (avx2, Avx2WideFloats, Avx2WideDoubles, VORTISANE_TARGET_AVX2 __attribute__ ((flatten)))
VORTISANE_KERNEL_ROWS (avx512, Avx512Floats, Avx512Doubles, VORTISANE_TARGET_AVX512 __attribute__ ((flatten)))
#else
// Without those registers every set is the portable one (and none but it is available).
template <>
struct KernelRows<InstructionSet::sse2> : KernelRows<InstructionSet::portable>
{
};
// Inheriting brings lanes and FloatLanes along, so lanes is PortableFloats::size here, while
// lanesOf still answers 8 for the set. A loop over these rows has to take its step from the
// struct.
template <>
struct KernelRows<InstructionSet::avx2> : KernelRows<InstructionSet::portable>
{
};
// The switch in powRowMatches names this set on any platform, so the type must be complete even
// where that case is not reached. In such a build isAvailable refuses the set, and widestAvailable
// (16) returns portable.
template <>
struct KernelRows<InstructionSet::avx512> : KernelRows<InstructionSet::portable>
{
};
#endif

#undef VORTISANE_KERNEL_ROWS
} // namespace vortisane::engine
