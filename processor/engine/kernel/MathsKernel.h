#pragma once

#include "processor/engine/kernel/Avx2Lanes.h"
#include "processor/engine/kernel/Avx2WideLanes.h"
#include "processor/engine/kernel/Avx512Lanes.h"
#include "processor/engine/kernel/InstructionSet.h"
#include "processor/engine/kernel/PortableLanes.h"
#include "processor/engine/kernel/Sse2Lanes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

// The engine's vector maths, each routine written once over a lane type (Floats and Doubles of
// PortableLanes.h, Sse2Lanes.h, Avx2WideLanes.h or Avx512Lanes.h) and built once per instruction
// set in KernelRows below. Every lane does the same arithmetic whatever the lane type, so every set gives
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

// x^y in single precision for positive normal x: log2 x in double precision from a table of sixteen
// intervals and a degree-5 polynomial, times y, then 2^(y log2 x) from a table of 2^(j/32) and a
// degree-3 polynomial, rounded to float once at the end. The algorithm and its constants are those
// of the single-precision pow of Arm's optimized-routines (MIT licence), which glibc's powf is built
// from, so that each lane gives glibc's result; whether it does on a given system is checked at run
// time (see LibraryPowers.h) before the engine relies on it.
constexpr int32_t powLog2Offset = 0x3f330000; // the intervals cover [0x1.66p-1, 0x1.66p0)
alignas (64) constexpr double powLog2InverseCentre[16] {
    0x1.661ec79f8f3bep+0, 0x1.571ed4aaf883dp+0, 0x1.49539f0f010bp+0,  0x1.3c995b0b80385p+0, 0x1.30d190c8864a5p+0, 0x1.25e227b0b8eap+0,
    0x1.1bb4a4a1a343fp+0, 0x1.12358f08ae5bap+0, 0x1.0953f419900a7p+0, 0x1p+0,               0x1.e608cfd9a47acp-1, 0x1.ca4b31f026aap-1,
    0x1.b2036576afce6p-1, 0x1.9c2d163a1aa2dp-1, 0x1.886e6037841edp-1, 0x1.767dcf5534862p-1,
};
// -log2 of each inverse centre, rounded to double.
alignas (64) constexpr double powLog2OfCentre[16] {
    -0x1.efec65b963019p-2, -0x1.b0b6832d4fca4p-2, -0x1.7418b0a1fb77bp-2, -0x1.39de91a6dcf7bp-2,
    -0x1.01d9bf3f2b631p-2, -0x1.97c1d1b3b7afp-3,  -0x1.2f9e393af3c9fp-3, -0x1.960cbbf788d5cp-4,
    -0x1.a6f9db6475fcep-5, 0x0p+0,                0x1.338ca9f24f53dp-4,  0x1.476a9543891bap-3,
    0x1.e840b4ac4e4d2p-3,  0x1.40645f0c6651cp-2,  0x1.88e9c2c1b9ff8p-2,  0x1.ce0a44eb17bccp-2,
};
constexpr double powLog2A0 = 0x1.27616c9496e0bp-2, powLog2A1 = -0x1.71969a075c67ap-2, powLog2A2 = 0x1.ec70a6ca7baddp-2,
                 powLog2A3 = -0x1.7154748bef6c8p-1, powLog2A4 = 0x1.71547652ab82bp0;
// The bits of 2^(j/32), rounded to double, less j << 47, so that adding k << 47 for k = 32 m + j
// gives the bits of 2^(k/32).
alignas (64) constexpr uint64_t powExp2Table[32] {
    0x3ff0000000000000, 0x3fefd9b0d3158574, 0x3fefb5586cf9890f, 0x3fef9301d0125b51, 0x3fef72b83c7d517b, 0x3fef54873168b9aa,
    0x3fef387a6e756238, 0x3fef1e9df51fdee1, 0x3fef06fe0a31b715, 0x3feef1a7373aa9cb, 0x3feedea64c123422, 0x3feece086061892d,
    0x3feebfdad5362a27, 0x3feeb42b569d4f82, 0x3feeab07dd485429, 0x3feea47eb03a5585, 0x3feea09e667f3bcd, 0x3fee9f75e8ec5f74,
    0x3feea11473eb0187, 0x3feea589994cce13, 0x3feeace5422aa0db, 0x3feeb737b0cdc5e5, 0x3feec49182a3f090, 0x3feed503b23e255d,
    0x3feee89f995ad3ad, 0x3feeff76f2fb5e47, 0x3fef199bdd85529c, 0x3fef3720dcef9069, 0x3fef5818dcfba487, 0x3fef7c97337b9b5f,
    0x3fefa4afa2a490da, 0x3fefd0765b6e4540,
};
constexpr double powExp2C0 = 0x1.c6af84b912394p-5, powExp2C1 = 0x1.ebfce50fac4f3p-3, powExp2C2 = 0x1.62e42ff0c52d6p-1;
constexpr double powExp2Shift = 0x1.8p+52 / 32; // adding it leaves y log2 x in 32nds in the low bits
// Beyond this |y log2 x| the result may leave the normal floats; such lanes and any x that is no
// positive normal float take the C library's pow.
constexpr double powExp2Limit = 120.0;

// out[n] = std::pow (x[n], y) for each value (float arguments).
template <typename D>
inline void powRow (const float* x, float y, float* out, int count) noexcept
{
    if (! std::isfinite (y))
    {
        for (int n = 0; n < count; ++n)
            out[n] = std::pow (x[n], y);

        return;
    }

    const auto one = D::broadcast (1.0);
    const auto exponent = D::broadcast (static_cast<double> (y));
    const auto shift = D::broadcast (powExp2Shift);
    const auto smallestNormal = D::broadcast (static_cast<double> (std::numeric_limits<float>::min()));
    const auto largest = D::broadcast (static_cast<double> (std::numeric_limits<float>::max()));

    for (int n = 0; n < count; n += D::size)
    {
        // x = 2^k z with z in [0x1.66p-1, 0x1.66p0), exact; c is near the middle of z's interval.
        const auto ix = D::loadWords (x + n);
        const auto offset = D::subWords (ix, D::broadcastWord (powLog2Offset));
        const auto interval = D::andWords (D::template shiftWordsRight<19> (offset), D::broadcastWord (15));
        const auto top = D::andWords (offset, D::broadcastWord (static_cast<int32_t> (0xff800000u)));
        const auto z = D::ofFloatBits (D::subWords (ix, top));
        const auto k = D::ofWords (D::template shiftWordsRight<23> (top));

        // log2 x = log1p (z/c - 1) / ln 2 + log2 c + k.
        const auto r = D::sub (D::mul (z, D::lookup16 (powLog2InverseCentre, interval)), one);
        const auto y0 = D::add (D::lookup16 (powLog2OfCentre, interval), k);
        const auto r2 = D::mul (r, r);
        auto l = D::add (D::mul (D::broadcast (powLog2A0), r), D::broadcast (powLog2A1));
        const auto p = D::add (D::mul (D::broadcast (powLog2A2), r), D::broadcast (powLog2A3));
        const auto r4 = D::mul (r2, r2);
        auto q = D::add (D::mul (D::broadcast (powLog2A4), r), y0);
        q = D::add (D::mul (p, r2), q);
        l = D::add (D::mul (l, r4), q);
        const auto t = D::mul (exponent, l);

        // 2^t = 2^(k/32) 2^u with |u| <= 1/64.
        const auto shifted = D::add (t, shift);
        const auto ki = D::bitsAsLongs (shifted);
        const auto u = D::sub (t, D::sub (shifted, shift));
        const auto scale = D::longsAsBits (
                D::addLongs (D::lookup32 (powExp2Table, D::andLongs (ki, D::broadcastLong (31))), D::template shiftLongsLeft<47> (ki)));
        const auto a = D::add (D::mul (D::broadcast (powExp2C0), u), D::broadcast (powExp2C1));
        const auto u2 = D::mul (u, u);
        auto e = D::add (D::mul (D::broadcast (powExp2C2), u), one);
        e = D::add (D::mul (a, u2), e);
        e = D::mul (e, scale);

        const auto xd = D::ofFloatBits (ix);
        const auto covered = D::both (D::both (D::lessEqual (smallestNormal, xd), D::lessEqual (xd, largest)),
                                      D::lessEqual (D::magnitude (t), D::broadcast (powExp2Limit)));

        if (D::bitsOf (covered) == D::allLanes)
        {
            D::storeFloats (out + n, e);
        }
        else
        {
            for (int lane = 0; lane < D::size; ++lane)
                out[n + lane] = std::pow (x[n + lane], y);
        }
    }
}

// The line samples at i and at j for each lane (both within the line). The positions of a run move on
// by about one sample per sample, so the lanes' first samples usually lie within one vector of line
// samples from the first lane's on; where the lane type can permute a vector, they are then picked
// from two loads instead of being gathered one by one. A lane type made of two halves (one with a
// Half type) picks each half's samples on its own, from loads of a half's width.
template <typename F, typename = void>
struct madeOfHalves : std::false_type
{
};

template <typename F>
struct madeOfHalves<F, std::void_t<typename F::Half>> : std::true_type
{
};

template <typename F>
inline void lineSamplesAt (const float* line, int length, const typename F::Ints& i, const typename F::Ints& j, typename F::Vector& a,
                           typename F::Vector& b) noexcept
{
    if constexpr (madeOfHalves<F>::value)
    {
        lineSamplesAt<typename F::Half> (line, length, i.low, j.low, a.low, b.low);
        lineSamplesAt<typename F::Half> (line, length, i.high, j.high, a.high, b.high);
    }
    else if constexpr (F::permutes)
    {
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
        lineSamplesAt<F> (line, length, i, j, a, b);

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
