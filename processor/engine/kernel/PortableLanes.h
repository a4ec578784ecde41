/*
 * Does vector arithmetic in plain C++ on small fixed arrays, four floats or two doubles at a time,
 * under the same operation names as the SSE2 types so that a routine written against those names
 * can run on either. Values are loaded from memory into a Vector, passed by value through static
 * functions and stored back; no state is kept between calls. Comparisons yield a Mask, which then
 * steers a select or is packed into an int for branching. Float operations hand a per-lane lambda
 * to one of three private loops, while the double operations write out both lanes. Bit patterns
 * move between floating-point and integer lanes by memcpy, so sign and exponent work is done on
 * integers.
 */
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

namespace vortisane::engine
{
// Sse2Floats' vocabulary in plain C++, one lane after the other, for CPUs without those registers
// (and to check the others against). Each operation gives what the SSE2 instruction gives.
struct PortableFloats
{
    static constexpr int size = 4;
    // What bitsOf returns when the condition holds in all four lanes: 1 + 2 + 4 + 8 = 15.
    static constexpr int allLanes = 0xF;
    // Callers must test this before relying on permute, which here hands its input back unchanged.
    static constexpr bool permutes = false;

    struct Vector
    {
        float lane[size];
    };
    struct Ints
    {
        int32_t lane[size];
    };
    // One bool per lane, not a lane-wide bit pattern, so a mask cannot be combined with a Vector
    // by bit operations; go through select or keep.
    struct Mask
    {
        bool lane[size];
    };

    // Copying bytes asks for no more alignment than a float has. Four floats must be readable at
    // p.
    static Vector load (const float* p) noexcept
    {
        Vector v;
        std::memcpy (v.lane, p, sizeof v.lane);
        return v;
    }
    static void store (float* p, Vector v) noexcept { std::memcpy (p, v.lane, sizeof v.lane); }
    // The first two lanes alone (the others load as zero), for the pair of channel slots.
    static Vector loadTwo (const float* p) noexcept { return { { p[0], p[1], 0.0f, 0.0f } }; }
    // Writes eight bytes only, so p[2] and p[3] keep what they held.
    static void storeTwo (float* p, Vector v) noexcept { std::memcpy (p, v.lane, 2 * sizeof (float)); }
    static Vector broadcast (float value) noexcept
    {
        return each ([value] (int) { return value; });
    }
    static Vector zero() noexcept { return broadcast (0.0f); }

    static Vector add (Vector a, Vector b) noexcept
    {
        return each ([&] (int i) { return a.lane[i] + b.lane[i]; });
    }
    static Vector sub (Vector a, Vector b) noexcept
    {
        return each ([&] (int i) { return a.lane[i] - b.lane[i]; });
    }
    static Vector mul (Vector a, Vector b) noexcept
    {
        return each ([&] (int i) { return a.lane[i] * b.lane[i]; });
    }
    static Vector div (Vector a, Vector b) noexcept
    {
        return each ([&] (int i) { return a.lane[i] / b.lane[i]; });
    }
    static Vector min (Vector a, Vector b) noexcept
    {
        // The order of the operands matters. A comparison with NaN is false, so b is chosen: min
        // (NaN, 1) is 1, but min (1, NaN) is NaN. std::min would return its first argument there,
        // so it is no substitute.
        return each ([&] (int i) { return a.lane[i] < b.lane[i] ? a.lane[i] : b.lane[i]; });
    }
    static Vector max (Vector a, Vector b) noexcept
    {
        return each ([&] (int i) { return a.lane[i] > b.lane[i] ? a.lane[i] : b.lane[i]; });
    }

    // Clears bit 31 and leaves the rest, which also turns -0.0 into 0.0 and keeps a NaN a NaN.
    static Vector magnitude (Vector x) noexcept { return intsAsBits (andInts (bitsAsInts (x), broadcastInt (0x7fffffff))); }
    // Keeps bit 31 alone, so the result is 0.0 or -0.0 and not 1 or -1: -3.5 gives -0.0. Putting
    // it on a magnitude with orBits copies a sign; xorBits flips one.
    static Vector signOf (Vector x) noexcept { return intsAsBits (andInts (bitsAsInts (x), broadcastInt (INT32_MIN))); }
    static Vector orBits (Vector a, Vector b) noexcept
    {
        const auto x = bitsAsInts (a), y = bitsAsInts (b);
        return intsAsBits (eachInt ([&] (int i) { return x.lane[i] | y.lane[i]; }));
    }
    static Vector xorBits (Vector a, Vector b) noexcept
    {
        const auto x = bitsAsInts (a), y = bitsAsInts (b);
        return intsAsBits (eachInt ([&] (int i) { return x.lane[i] ^ y.lane[i]; }));
    }

    // False where either lane is NaN, as with the other two ordered comparisons. The opposite of
    // less is therefore not greaterEqual; use unordered to find the NaN lanes.
    static Mask less (Vector a, Vector b) noexcept
    {
        return eachMask ([&] (int i) { return a.lane[i] < b.lane[i]; });
    }
    static Mask lessEqual (Vector a, Vector b) noexcept
    {
        return eachMask ([&] (int i) { return a.lane[i] <= b.lane[i]; });
    }
    static Mask greaterEqual (Vector a, Vector b) noexcept
    {
        return eachMask ([&] (int i) { return a.lane[i] >= b.lane[i]; });
    }
    static Mask unordered (Vector a, Vector b) noexcept
    {
        return eachMask ([&] (int i) { return std::isnan (a.lane[i]) || std::isnan (b.lane[i]); });
    }
    static Mask both (Mask a, Mask b) noexcept
    {
        return eachMask ([&] (int i) { return a.lane[i] && b.lane[i]; });
    }
    static Mask either (Mask a, Mask b) noexcept
    {
        return eachMask ([&] (int i) { return a.lane[i] || b.lane[i]; });
    }
    // Lane i becomes bit i, so a mask set in lanes 0 and 2 gives 1 | 4 = 5. Compare with 0 for
    // none and with allLanes for all.
    static int bitsOf (Mask m) noexcept
    {
        int bits = 0;
        for (int i = 0; i < size; ++i)
            bits |= m.lane[i] ? 1 << i : 0;
        return bits;
    }

    static Vector select (Mask m, Vector ifSet, Vector otherwise) noexcept
    {
        return each ([&] (int i) { return m.lane[i] ? ifSet.lane[i] : otherwise.lane[i]; });
    }
    // Lanes outside the mask become +0.0, so adding the result leaves other nonzero values there
    // unchanged.
    static Vector keep (Mask m, Vector v) noexcept { return select (m, v, zero()); }
    static Mask ofFlags (const bool* flags) noexcept
    {
        return eachMask ([flags] (int i) { return flags[i]; });
    }

    // Out of range (and NaN) gives the lowest int, as the SSE2 conversions do.
    static Ints roundToInts (Vector v) noexcept
    {
        // nearbyint follows the current rounding mode, by default to nearest with ties to even:
        // 2.5 gives 2 and 3.5 gives 4. std::round would give 3 for the first.
        return eachInt ([&] (int i) { return toInt (std::nearbyint (v.lane[i])); });
    }
    static Ints truncateToInts (Vector v) noexcept
    {
        return eachInt ([&] (int i) { return toInt (std::trunc (v.lane[i])); });
    }
    // Converts the number, unlike intsAsBits. Beyond 24 bits the result is rounded: 16777217
    // becomes 16777216.
    static Vector toFloats (Ints v) noexcept
    {
        return each ([&] (int i) { return static_cast<float> (v.lane[i]); });
    }
    // Reinterprets the bits without converting: 1.0f becomes 0x3f800000. Use truncateToInts or
    // roundToInts for the number itself.
    static Ints bitsAsInts (Vector v) noexcept
    {
        Ints i;
        std::memcpy (i.lane, v.lane, sizeof i.lane);
        return i;
    }
    static Vector intsAsBits (Ints i) noexcept
    {
        Vector v;
        std::memcpy (v.lane, i.lane, sizeof v.lane);
        return v;
    }

    static Ints loadInts (const int* p) noexcept
    {
        Ints v;
        std::memcpy (v.lane, p, sizeof v.lane);
        return v;
    }
    static Ints broadcastInt (int32_t value) noexcept
    {
        return eachInt ([value] (int) { return value; });
    }
    static Ints addInts (Ints a, Ints b) noexcept
    {
        // Added as unsigned because signed overflow is undefined; the sum wraps, so INT32_MAX + 1
        // gives INT32_MIN.
        return eachInt ([&] (int i) { return wrapped (uint32_t (a.lane[i]) + uint32_t (b.lane[i])); });
    }
    static Ints subInts (Ints a, Ints b) noexcept
    {
        return eachInt ([&] (int i) { return wrapped (uint32_t (a.lane[i]) - uint32_t (b.lane[i])); });
    }
    static Ints andInts (Ints a, Ints b) noexcept
    {
        return eachInt ([&] (int i) { return a.lane[i] & b.lane[i]; });
    }
    // bits must be 0 to 31. Shifting 127 by 23 gives 0x3f800000, which intsAsBits turns into 1.0f;
    // this is how a power of two can be built from its biased exponent.
    template <int bits>
    static Ints shiftLeft (Ints a) noexcept
    {
        return eachInt ([&] (int i) { return wrapped (uint32_t (a.lane[i]) << bits); });
    }
    static Mask greaterInts (Ints a, Ints b) noexcept
    {
        return eachMask ([&] (int i) { return a.lane[i] > b.lane[i]; });
    }
    static Mask equalInts (Ints a, Ints b) noexcept
    {
        return eachMask ([&] (int i) { return a.lane[i] == b.lane[i]; });
    }
    static Ints keepInts (Mask m, Ints v) noexcept
    {
        return eachInt ([&] (int i) { return m.lane[i] ? v.lane[i] : 0; });
    }
    static int firstInt (Ints v) noexcept { return v.lane[0]; }

    // Indices count floats, not bytes, and are not checked; each of the four must lie within the
    // table, including lanes whose result is later masked away.
    static Vector gather (const float* base, Ints index) noexcept
    {
        return each ([&] (int i) { return base[index.lane[i]]; });
    }
    static Vector permute (Vector v, Ints) noexcept { return v; } // never called: permutes is false

private:
    // Calls lane (i) for i from 0 to size - 1 and collects the results. The lambdas may capture
    // parameters by reference because they have finished running before the caller returns.
    template <typename Lane>
    static Vector each (Lane&& lane) noexcept
    {
        Vector v;
        for (int i = 0; i < size; ++i)
            v.lane[i] = lane (i);
        return v;
    }
    template <typename Lane>
    static Ints eachInt (Lane&& lane) noexcept
    {
        Ints v;
        for (int i = 0; i < size; ++i)
            v.lane[i] = lane (i);
        return v;
    }
    template <typename Lane>
    static Mask eachMask (Lane&& lane) noexcept
    {
        Mask m;
        for (int i = 0; i < size; ++i)
            m.lane[i] = lane (i);
        return m;
    }
    static int32_t toInt (float whole) noexcept
    {
        // The range is tested first because casting a float outside it is undefined. The upper
        // bound is exclusive: 2147483648 is one past the largest int, while the lower bound itself
        // fits. NaN fails both tests and so also ends up as INT32_MIN.
        return whole >= -2147483648.0f && whole < 2147483648.0f ? static_cast<int32_t> (whole) : INT32_MIN;
    }
    static int32_t wrapped (uint32_t bits) noexcept
    {
        int32_t v;
        std::memcpy (&v, &bits, sizeof v);
        return v;
    }
};

// The same scheme for two double lanes. Words and Longs carry 32-bit and 64-bit integers for the
// same two lanes, so a pair of floats can be loaded as words, taken apart and widened to doubles.
struct PortableDoubles
{
    static constexpr int size = 2;
    static constexpr int allLanes = 0x3;

    struct Vector
    {
        double lane[size];
    };
    struct Mask
    {
        bool lane[size];
    };
    struct Words
    {
        int32_t lane[size];
    };
    // Unsigned, so that additions wrap and left shifts drop their top bits without undefined
    // behaviour.
    struct Longs
    {
        uint64_t lane[size];
    };

    static Vector load (const double* p) noexcept { return { { p[0], p[1] } }; }
    static void store (double* p, Vector v) noexcept
    {
        p[0] = v.lane[0];
        p[1] = v.lane[1];
    }
    static Vector broadcast (double v) noexcept { return { { v, v } }; }
    static Vector add (Vector a, Vector b) noexcept { return { { a.lane[0] + b.lane[0], a.lane[1] + b.lane[1] } }; }
    static Vector sub (Vector a, Vector b) noexcept { return { { a.lane[0] - b.lane[0], a.lane[1] - b.lane[1] } }; }
    static Vector mul (Vector a, Vector b) noexcept { return { { a.lane[0] * b.lane[0], a.lane[1] * b.lane[1] } }; }
    static Vector xorBits (Vector a, Vector b) noexcept
    {
        return { { ofBits (bits (a.lane[0]) ^ bits (b.lane[0])), ofBits (bits (a.lane[1]) ^ bits (b.lane[1])) } };
    }
    static int bitsOf (Mask m) noexcept { return (m.lane[0] ? 1 : 0) | (m.lane[1] ? 2 : 0); }
    static Vector select (Mask m, Vector ifSet, Vector otherwise) noexcept
    {
        return { { m.lane[0] ? ifSet.lane[0] : otherwise.lane[0], m.lane[1] ? ifSet.lane[1] : otherwise.lane[1] } };
    }

    // Bit 0 is the lowest of the mantissa. For the double 2^52 + 3 the low bits are 11, so bits 0
    // and 1 test true and bit 2 false. Shared routines must keep bit below 32, since the SSE2
    // counterpart accepts no more.
    template <int bit>
    static Mask bitSet (Vector v) noexcept
    {
        return { { ((bits (v.lane[0]) >> bit) & 1) != 0, ((bits (v.lane[1]) >> bit) & 1) != 0 } };
    }
    // Gives -0.0 where the bit is set and 0.0 where it is clear, ready for xorBits to flip the
    // sign of just the chosen lanes.
    template <int bit>
    static Vector bitAsSign (Vector v) noexcept
    {
        return { { ofBits (((bits (v.lane[0]) >> bit) & 1) << 63), ofBits (((bits (v.lane[1]) >> bit) & 1) << 63) } };
    }

    static Vector magnitude (Vector v) noexcept { return { { std::fabs (v.lane[0]), std::fabs (v.lane[1]) } }; }
    static Mask lessEqual (Vector a, Vector b) noexcept { return { { a.lane[0] <= b.lane[0], a.lane[1] <= b.lane[1] } }; }
    static Mask both (Mask a, Mask b) noexcept { return { { a.lane[0] && b.lane[0], a.lane[1] && b.lane[1] } }; }

    // The 32-bit words of as many floats as there are lanes, and what can be done with them.
    static Words loadWords (const float* p) noexcept
    {
        Words w;
        std::memcpy (w.lane, p, sizeof w.lane);
        return w;
    }
    static Words broadcastWord (int32_t v) noexcept { return { { v, v } }; }
    static Words subWords (Words a, Words b) noexcept
    {
        // Subtracts as unsigned so that a borrow wraps: 0x3f000000 - 0x3f800000 gives 0xff800000,
        // which is -8388608 as a signed word.
        return { { static_cast<int32_t> (static_cast<uint32_t> (a.lane[0]) - static_cast<uint32_t> (b.lane[0])),
                   static_cast<int32_t> (static_cast<uint32_t> (a.lane[1]) - static_cast<uint32_t> (b.lane[1])) } };
    }
    static Words andWords (Words a, Words b) noexcept { return { { a.lane[0] & b.lane[0], a.lane[1] & b.lane[1] } }; }
    // Shifts in copies of the sign bit.
    template <int bits>
    static Words shiftWordsRight (Words a) noexcept
    {
        // Keeping the sign matters for negative words: -8388608 shifted by 23 gives -1, where an
        // unsigned shift would give 511.
        return { { a.lane[0] >> bits, a.lane[1] >> bits } };
    }
    // The floats with these bits, widened.
    static Vector ofFloatBits (Words w) noexcept
    {
        float f[size];
        std::memcpy (f, w.lane, sizeof f);
        return { { f[0], f[1] } };
    }
    // Converts the integer value, exactly, since a double holds any 32-bit int. The word
    // 0x3f800000 gives 1065353216.0 here but 1.0 from ofFloatBits.
    static Vector ofWords (Words w) noexcept { return { { static_cast<double> (w.lane[0]), static_cast<double> (w.lane[1]) } }; }
    // table[index] from a table of sixteen values (each index 0..15).
    static Vector lookup16 (const double* table, Words index) noexcept { return { { table[index.lane[0]], table[index.lane[1]] } }; }
    // The lanes rounded to float.
    static void storeFloats (float* p, Vector v) noexcept
    {
        p[0] = static_cast<float> (v.lane[0]);
        p[1] = static_cast<float> (v.lane[1]);
    }

    // The 64 bits of each lane.
    static Longs bitsAsLongs (Vector v) noexcept { return { { bits (v.lane[0]), bits (v.lane[1]) } }; }
    static Vector longsAsBits (Longs l) noexcept { return { { ofBits (l.lane[0]), ofBits (l.lane[1]) } }; }
    static Longs broadcastLong (uint64_t v) noexcept { return { { v, v } }; }
    // Wraps modulo 2^64, so a negative amount in two's complement works too. Adding 3 << 52 to the
    // bits of 1.5 raises the exponent by 3 and gives 12.0, as long as the exponent stays in the
    // normal range.
    static Longs addLongs (Longs a, Longs b) noexcept { return { { a.lane[0] + b.lane[0], a.lane[1] + b.lane[1] } }; }
    static Longs andLongs (Longs a, Longs b) noexcept { return { { a.lane[0] & b.lane[0], a.lane[1] & b.lane[1] } }; }
    // bits must be 0 to 63; what passes the top is lost, so a shift by 52 keeps only the low 12
    // bits.
    template <int bits>
    static Longs shiftLongsLeft (Longs a) noexcept
    {
        return { { a.lane[0] << bits, a.lane[1] << bits } };
    }
    // table[index] from a table of thirty-two values (each index 0..31).
    static Longs lookup32 (const uint64_t* table, Longs index) noexcept { return { { table[index.lane[0]], table[index.lane[1]] } }; }

private:
    // Goes through memcpy because reading a double through an integer pointer would break the
    // aliasing rules.
    static uint64_t bits (double v) noexcept
    {
        uint64_t b;
        std::memcpy (&b, &v, sizeof b);
        return b;
    }
    static double ofBits (uint64_t b) noexcept
    {
        double v;
        std::memcpy (&v, &b, sizeof v);
        return v;
    }
};
} // namespace vortisane::engine
