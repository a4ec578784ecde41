#pragma once

#include "processor/engine/kernel/Avx2Lanes.h"
#include "processor/engine/kernel/Avx512Lanes.h"
#include "processor/engine/kernel/InstructionSet.h"
#include "processor/engine/kernel/PortableLanes.h"
#include "processor/engine/kernel/Sse2Lanes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

// The engine's vector maths, each routine written once over a lane type (Floats and Doubles of
// PortableLanes.h, Sse2Lanes.h, Avx2Lanes.h or Avx512Lanes.h) and built once per instruction set in
// KernelRows below. Every lane does the same arithmetic whatever the lane type, so every set gives
// the same results to the last bit. Rows are taken a whole vector at a time: their storage must
// extend to the next multiple of the set's lanes (those beyond the count are computed from whatever
// the rows hold there, and ignored).
//
// Pure functions: any thread.
// A routine built for a wider set is only ever compiled whole into the function of KernelRows that
// builds it (marked for that set and flattened), never called on its own, so the compiler's note that
// its unmarked template would pass wide vectors differently does not apply.
#if defined(__GNUC__) && ! defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

namespace vortisane::engine::kernel
{
// tanh: a [7/6] continued-fraction approximant near zero (keeps the relative accuracy of tiny
// signals), (1 - e^-2a) / (1 + e^-2a) elsewhere; both are formed as a quotient and divided once.
constexpr float tanhSmallLimit = 0.5f;
constexpr float tanhLargeLimit = 9.0f; // tanh (9) rounds to 1 in single precision

// e^y for y in [-18, 0]: y = n ln 2 + r with |r| <= ln 2 / 2, and a degree-7 polynomial for e^r.
constexpr float log2e = 1.44269504088896341f;
constexpr float ln2High = 0.693359375f;
constexpr float ln2Low = -2.12194440e-4f;
constexpr float expC2 = 5.0000001201e-1f, expC3 = 1.6666665459e-1f, expC4 = 4.1665795894e-2f, expC5 = 8.3334519073e-3f,
                expC6 = 1.3981999507e-3f, expC7 = 1.9875691500e-4f;

// sin: x = n pi/2 + r, |r| <= pi/4, with pi/2 split in three parts so that n times the first is
// exact; valid for |x| up to sinReductionLimit, beyond which the C library takes over.
constexpr float twoOverPi = 0.636619772367581343f;
constexpr float halfPi1 = 1.5703125f;
constexpr float halfPi2 = 4.837512969970703125e-4f;
constexpr float halfPi3 = 7.54978995489188216e-8f;
constexpr float sinReductionLimit = 8192.0f;
constexpr float sinS1 = -1.6666654611e-1f, sinS2 = 8.3321608736e-3f, sinS3 = -1.9515295891e-4f;
constexpr float cosC1 = 4.166664568298827e-2f, cosC2 = -1.388731625493765e-3f, cosC3 = 2.443315711809948e-5f;

// Adding 1.5 * 2^52 rounds a double to the nearest integer, ties to even, and leaves that integer in
// the low bits of the sum.
constexpr double roundingShift = 6755399441055744.0;

// The lane arithmetic of sinRow for one value, which it falls back on where a vector holds an
// argument beyond the reduction.
inline float sinOne (float x) noexcept
{
    if (! (std::fabs (x) <= sinReductionLimit))
        return std::sin (x);

    const float n = std::nearbyint (x * twoOverPi);
    const float r = ((x - n * halfPi1) - n * halfPi2) - n * halfPi3;
    const float z = r * r;
    const auto quadrant = static_cast<int> (n) & 3;

    float result;

    if ((quadrant & 1) == 0)
        result = ((sinS3 * z + sinS2) * z + sinS1) * z * r + r;
    else
        result = ((cosC3 * z + cosC2) * z + cosC1) * z * z - 0.5f * z + 1.0f;

    return quadrant >= 2 ? -result : result;
}

// tanh of each value in place.
template <typename F>
inline void tanhRow (float* v, int count) noexcept
{
    const auto one = F::broadcast (1.0f);

    // A row of values that all lie near zero (a quiet stretch) takes only the quotient for them.
    // Tiny values would otherwise pass through the other one's powers as subnormals, which the
    // processor handles slowly. The choice is made for the whole row, so that it is taken the same
    // way throughout instead of once per vector.
    bool nearZero = true;

    for (int i = 0; i < count; i += F::size)
        nearZero = nearZero && F::bitsOf (F::less (F::magnitude (F::load (v + i)), F::broadcast (tanhSmallLimit))) == F::allLanes;

    for (int i = 0; i < count; i += F::size)
    {
        const auto x = F::load (v + i);
        const auto a = F::min (F::magnitude (x), F::broadcast (tanhLargeLimit));
        const auto small = F::less (a, F::broadcast (tanhSmallLimit));
        auto pLarge = one, qLarge = one;

        // Near zero.
        const auto x2 = F::mul (x, x);
        const auto p = F::mul (x,
                               F::add (F::broadcast (135135.0f),
                                       F::mul (x2, F::add (F::broadcast (17325.0f), F::mul (x2, F::add (F::broadcast (378.0f), x2))))));
        const auto q = F::add (
                F::broadcast (135135.0f),
                F::mul (x2,
                        F::add (F::broadcast (62370.0f), F::mul (x2, F::add (F::broadcast (3150.0f), F::mul (x2, F::broadcast (28.0f)))))));

        // Elsewhere, through e^-2a, its power of two put straight into the exponent bits.
        if (! nearZero)
        {
            const auto y = F::mul (F::broadcast (-2.0f), a);
            const auto n = F::roundToInts (F::mul (y, F::broadcast (log2e)));
            const auto nf = F::toFloats (n);
            const auto r = F::sub (F::sub (y, F::mul (nf, F::broadcast (ln2High))), F::mul (nf, F::broadcast (ln2Low)));
            const auto z = F::mul (r, r);
            auto e = F::broadcast (expC7);
            e = F::add (F::mul (e, r), F::broadcast (expC6));
            e = F::add (F::mul (e, r), F::broadcast (expC5));
            e = F::add (F::mul (e, r), F::broadcast (expC4));
            e = F::add (F::mul (e, r), F::broadcast (expC3));
            e = F::add (F::mul (e, r), F::broadcast (expC2));
            e = F::add (F::add (F::mul (e, z), r), one);
            e = F::intsAsBits (F::addInts (F::bitsAsInts (e), F::template shiftLeft<23> (n)));
            pLarge = F::orBits (F::sub (one, e), F::signOf (x));
            qLarge = F::add (one, e);
        }

        const auto result = F::div (F::select (small, p, pLarge), F::select (small, q, qLarge));

        // NaN lanes stay NaN (the minimum above would have replaced them by the limit).
        F::store (v + i, F::select (F::unordered (x, x), x, result));
    }
}

// sin of each value in place.
template <typename F>
inline void sinRow (float* v, int count) noexcept
{
    for (int i = 0; i < count; i += F::size)
    {
        const auto x = F::load (v + i);

        if (F::bitsOf (F::lessEqual (F::magnitude (x), F::broadcast (sinReductionLimit))) != F::allLanes)
        {
            for (int lane = 0; lane < F::size; ++lane)
                v[i + lane] = sinOne (v[i + lane]);

            continue;
        }

        const auto n = F::roundToInts (F::mul (x, F::broadcast (twoOverPi)));
        const auto nf = F::toFloats (n);
        const auto r = F::sub (F::sub (F::sub (x, F::mul (nf, F::broadcast (halfPi1))), F::mul (nf, F::broadcast (halfPi2))),
                               F::mul (nf, F::broadcast (halfPi3)));
        const auto z = F::mul (r, r);

        // Slow sines have all lanes in quadrants of one kind; then one polynomial is enough.
        const auto oddBit = F::broadcastInt (1);
        const auto useCos = F::equalInts (F::andInts (n, oddBit), oddBit);
        const int cosLanes = F::bitsOf (useCos);
        auto s = z, c = z;

        if (cosLanes != F::allLanes)
        {
            s = F::add (F::mul (F::broadcast (sinS3), z), F::broadcast (sinS2));
            s = F::add (F::mul (s, z), F::broadcast (sinS1));
            s = F::add (F::mul (F::mul (s, z), r), r);
        }

        if (cosLanes != 0)
        {
            c = F::add (F::mul (F::broadcast (cosC3), z), F::broadcast (cosC2));
            c = F::add (F::mul (c, z), F::broadcast (cosC1));
            c = F::add (F::sub (F::mul (F::mul (c, z), z), F::mul (F::broadcast (0.5f), z)), F::broadcast (1.0f));
        }

        const auto negate = F::intsAsBits (F::template shiftLeft<30> (F::andInts (n, F::broadcastInt (2))));
        F::store (v + i, F::xorBits (F::select (useCos, c, s), negate));
    }
}

// sin (2 pi cycles) for cycles in [0, 1), the oscillator phases, in double precision. The reduction
// to a quarter turn is exact on the phase itself, so no multiple of pi has to be subtracted.
template <typename D>
inline void sinCyclesRow (const double* cycles, double* out, int count) noexcept
{
    const auto shift = D::broadcast (roundingShift);

    for (int i = 0; i < count; i += D::size)
    {
        const auto quarters = D::mul (D::load (cycles + i), D::broadcast (4.0));
        const auto shifted = D::add (quarters, shift);
        const auto quadrant = D::sub (shifted, shift);
        const auto r = D::mul (D::sub (quarters, quadrant), D::broadcast (1.5707963267948966192)); // |r| <= pi / 4
        const auto z = D::mul (r, r);

        const auto useCos = D::template bitSet<0> (shifted);
        const int cosLanes = D::bitsOf (useCos);
        auto s = z, c = z;

        if (cosLanes != D::allLanes)
        {
            s = D::add (D::broadcast (1.0 / 6227020800.0), D::mul (z, D::broadcast (-1.0 / 1307674368000.0)));
            s = D::add (D::broadcast (-1.0 / 39916800.0), D::mul (z, s));
            s = D::add (D::broadcast (1.0 / 362880.0), D::mul (z, s));
            s = D::add (D::broadcast (-1.0 / 5040.0), D::mul (z, s));
            s = D::add (D::broadcast (1.0 / 120.0), D::mul (z, s));
            s = D::add (D::broadcast (-1.0 / 6.0), D::mul (z, s));
            s = D::add (r, D::mul (D::mul (r, z), s));
        }

        if (cosLanes != 0)
        {
            c = D::add (D::broadcast (1.0 / 479001600.0), D::mul (z, D::broadcast (-1.0 / 87178291200.0)));
            c = D::add (D::broadcast (-1.0 / 3628800.0), D::mul (z, c));
            c = D::add (D::broadcast (1.0 / 40320.0), D::mul (z, c));
            c = D::add (D::broadcast (-1.0 / 720.0), D::mul (z, c));
            c = D::add (D::broadcast (1.0 / 24.0), D::mul (z, c));
            c = D::add (D::broadcast (-0.5), D::mul (z, c));
            c = D::add (D::broadcast (1.0), D::mul (z, c));
        }

        D::store (out + i, D::xorBits (D::select (useCos, c, s), D::template bitAsSign<1> (shifted)));
    }
}

// Reads a line of the given length at each position, interpolating linearly between the two
// samples around it. A position below 0 or from the length on is first moved by one length; one
// still outside the line reads 0, and so does every line sample at or beyond written[n].
template <typename F>
inline void readLineRow (const float* line, int length, const float* position, const int* written, float* out, int count) noexcept
{
    const auto span = F::broadcast (static_cast<float> (length));
    const auto zero = F::zero();
    const auto lengthInts = F::broadcastInt (length);
    const auto oneInt = F::broadcastInt (1);

    for (int n = 0; n < count; n += F::size)
    {
        auto p = F::load (position + n);
        p = F::select (F::less (p, zero), F::add (p, span), p);
        p = F::select (F::greaterEqual (p, span), F::sub (p, span), p);
        const auto inside = F::both (F::greaterEqual (p, zero), F::less (p, span));
        const auto q = F::keep (inside, p);

        const auto i = F::truncateToInts (q);
        auto j = F::addInts (i, oneInt);
        j = F::keepInts (F::greaterInts (lengthInts, j), j);
        const auto fraction = F::sub (q, F::toFloats (i));

        typename F::Vector a, b;

        if constexpr (F::permutes)
        {
            // The positions of a run move on by about one sample per sample, so the lanes' first
            // samples usually lie within one vector of line samples from the first lane's on; they
            // are then picked from two loads instead of being gathered one by one.
            const int base = F::firstInt (i);
            const auto offset = F::subInts (i, F::broadcastInt (base));
            const auto outside = F::either (F::greaterInts (offset, F::broadcastInt (F::size - 1)),
                                            F::greaterInts (F::broadcastInt (0), offset));

            if (base + F::size + 1 <= length && F::bitsOf (outside) == 0)
            {
                a = F::permute (F::load (line + base), offset);
                b = F::permute (F::load (line + base + 1), offset);
            }
            else
            {
                a = F::gather (line, i);
                b = F::gather (line, j);
            }
        }
        else
        {
            a = F::gather (line, i);
            b = F::gather (line, j);
        }

        const auto w = F::loadInts (written + n);
        const auto si = F::keep (F::greaterInts (w, i), a);
        const auto sj = F::keep (F::greaterInts (w, j), b);
        const auto value = F::add (si, F::mul (fraction, F::sub (sj, si)));
        F::store (out + n, F::keep (inside, value));
    }
}

// std::round (levels * x) / levels for each sample.
template <typename F>
inline void quantiseRow (const float* levels, const float* x, float* out, int count) noexcept
{
    // Below 2^23 the whole part of a magnitude and its remainder are exact; from there on every
    // float (and infinity and NaN) rounds to itself.
    const auto limit = F::broadcast (8388608.0f);
    const auto half = F::broadcast (0.5f);
    const auto one = F::broadcast (1.0f);

    for (int n = 0; n < count; n += F::size)
    {
        const auto l = F::load (levels + n);
        const auto v = F::mul (l, F::load (x + n));
        const auto magnitude = F::magnitude (v);
        const auto fractional = F::less (magnitude, limit);
        const auto whole = F::toFloats (F::truncateToInts (F::keep (fractional, magnitude)));
        const auto up = F::keep (F::greaterEqual (F::sub (magnitude, whole), half), one);
        const auto rounded = F::orBits (F::add (whole, up), F::signOf (v));
        F::store (out + n, F::div (F::select (fractional, rounded, v), l));
    }
}

// For each sample: value moves by amount towards other where the flag is set, and stays elsewhere.
template <typename F>
inline void crossfadeWhere (const bool* flags, float* value, const float* other, const float* amount, int count) noexcept
{
    for (int n = 0; n < count; n += F::size)
    {
        const auto v = F::load (value + n);
        const auto moved = F::add (v, F::mul (F::sub (F::load (other + n), v), F::load (amount + n)));
        F::store (value + n, F::select (F::ofFlags (flags + n), moved, v));
    }
}

// For each sample: ifBelow where choice is below one half, otherwise (NaN included) otherwise.
template <typename F>
inline void selectBelowHalf (const float* choice, const float* ifBelow, const float* otherwise, float* out, int count) noexcept
{
    const auto half = F::broadcast (0.5f);

    for (int n = 0; n < count; n += F::size)
        F::store (out + n, F::select (F::less (F::load (choice + n), half), F::load (ifBelow + n), F::load (otherwise + n)));
}

// The largest and the smallest of a start value and a row of values, exactly as std::max and
// std::min give them taking one value at a time (a NaN value is passed over), provided that equal
// values beyond the start value are equal to the last bit, which holds as long as none is zero. The
// engine only looks for such values: meter readings (which start at zero and only grow) and line
// distances. Unlike the other rows these read no lanes beyond the count.
template <typename F, bool largest>
inline float extremeOf (float start, const float* v, int count) noexcept
{
    const auto pick = [] (float a, float b) { return largest ? std::max (a, b) : std::min (a, b); };
    int i = 0;

    if (count >= F::size)
    {
        auto lanes = F::broadcast (start);

        for (; i + F::size <= count; i += F::size)
            lanes = largest ? F::max (F::load (v + i), lanes) : F::min (F::load (v + i), lanes); // keeps the lane where v is NaN

        float lane[F::size];
        F::store (lane, lanes);

        for (const float l : lane)
            start = pick (start, l);
    }

    for (; i < count; ++i)
        start = pick (start, v[i]);

    return start;
}
} // namespace vortisane::engine::kernel

#if defined(__GNUC__) && ! defined(__clang__)
#pragma GCC diagnostic pop
#endif
