#pragma once

#include <cstddef>

namespace vortisane::engine
{
// Whether the rows' powRow (MathsKernel.h) gives the C library's single-precision pow to the last
// bit for the exponent y and every x in [lowest, highest], on each instruction set the CPU has. The
// rows follow the algorithm of one particular C library, and even that one may pick among builds of
// it by CPU, so this is asked of the system at run time: on a sample of a few thousand values of x
// that holds both ends, 1, the values nearest to halfway (see below), both sides of every boundary of
// the rows' table intervals and an even spread over the rest (well under a millisecond). A caller
// that finds no match takes std::pow.
//
// Any thread; allocates nothing.
bool powRowMatchesLibrary (float y, float lowest, float highest) noexcept;

// For the exponents of Auto Level's two modes (0.35 within 3 dB of unity, 0.65 within 6 dB), the x
// whose powers the rows take nearest to halfway between two floats before rounding; the comparison
// above takes them too. None for other exponents.
struct NearHalfwayCases
{
    const float* first = nullptr;
    size_t count = 0;

    const float* begin() const noexcept { return first; }
    const float* end() const noexcept { return first + count; }
};

NearHalfwayCases nearHalfwayCases (float y) noexcept;

// The same comparison with another single-precision pow in place of the library's.
bool powRowMatches (float y, float lowest, float highest, float (*reference) (float, float)) noexcept;
} // namespace vortisane::engine
