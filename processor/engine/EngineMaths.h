#pragma once

#include "processor/engine/kernel/KernelRows.h"

#include <cmath>

// The transcendental functions of the engine's per-sample chain, in two interchangeable flavours,
// with the line reads that go with them.
//
// LibraryMaths calls the C library value by value: it is the plain statement of the chain and the
// yardstick for the fast flavour. VectorMaths evaluates whole vectors of the instruction set it is
// built for with polynomial approximations (within a few units in the last place of the library
// results for the argument ranges the chain produces) and falls back to the library for arguments it
// does not cover; every instruction set gives the same results to the last bit. The two LFO sines
// that steer the delay and dimension read positions always use the VectorMaths arithmetic
// (lfoSinRow, see EffectEngine::takeOscillatorSines), so both flavours read the lines at the same
// positions.
//
// Rows must extend to the next multiple of sixteen values (the lanes beyond the count are computed
// and ignored). Rows is the set's build of the other row operations (KernelRows.h), which the chain
// takes at the block's own width. Pure functions: any thread.
namespace vortisane::engine
{
template <InstructionSet set>
struct VectorMaths
{
    using Rows = KernelRows<set>;
    static constexpr InstructionSet instructionSet = set;

    // Four values in place, for the line stages that feed back one sample at a time.
    static void tanh4 (float* v) noexcept { KernelRows<baselineInstructionSet>::tanhRow (v, 4); }
    static void sin4 (float* v) noexcept { KernelRows<baselineInstructionSet>::sinRow (v, 4); }

    static void tanhRow (float* v, int n) noexcept { Rows::tanhRow (v, n); }
    static void sinRow (float* v, int n) noexcept { Rows::sinRow (v, n); }
    static void sinCyclesRow (const double* cycles, double* out, int n) noexcept { Rows::sinCyclesRow (cycles, out, n); }
    static void lfoSinRow (float* v, int n) noexcept { Rows::sinRow (v, n); }

    // Whether Auto Level may take the powers of a run's aims with Rows::powRow (where that gives the
    // library's powers, see EffectEngine::takesLevelPowersInRows).
    static constexpr bool levelPowersInRows = true;

    static void readLineRow (const float* line, int length, const float* position, const int* written, float* out, int count) noexcept
    {
        Rows::readLineRow (line, length, position, written, out, count);
    }
};

using FastMaths = VectorMaths<baselineInstructionSet>;

struct LibraryMaths
{
    static constexpr InstructionSet instructionSet = baselineInstructionSet;
    using Rows = KernelRows<baselineInstructionSet>;

    static void tanh4 (float* v) noexcept { tanhRow (v, 4); }
    static void sin4 (float* v) noexcept { sinRow (v, 4); }

    static void tanhRow (float* v, int n) noexcept
    {
        for (int i = 0; i < n; ++i)
            v[i] = std::tanh (v[i]);
    }

    static void sinRow (float* v, int n) noexcept
    {
        for (int i = 0; i < n; ++i)
            v[i] = std::sin (v[i]);
    }

    // sin (2 pi cycles) in double precision.
    static void sinCyclesRow (const double* cycles, double* out, int n) noexcept
    {
        for (int i = 0; i < n; ++i)
            out[i] = std::sin (2.0 * 3.141592653589793238 * cycles[i]);
    }

    // The sines of the LFOs that steer line read positions (see EffectEngine::takeOscillatorSines).
    static void lfoSinRow (float* v, int n) noexcept { FastMaths::lfoSinRow (v, n); }

    // Auto Level's powers come from the library one at a time.
    static constexpr bool levelPowersInRows = false;

    static void readLineRow (const float* line, int length, const float* position, const int* written, float* out, int count) noexcept
    {
        FastMaths::readLineRow (line, length, position, written, out, count);
    }
};
} // namespace vortisane::engine
