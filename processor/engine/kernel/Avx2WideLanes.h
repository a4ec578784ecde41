/*
 * Builds vectors of sixteen floats and eight doubles out of pairs of AVX2 registers, with the
 * vocabulary of the single-register types. Each call forwards to the Half type once per register
 * and returns the two results as a pair, so a value stays split from load to store and the halves
 * meet only where a mask is packed into bits or a row of words is cut in two. Operations that both
 * lane types have in the same form sit in the shared base; the rest stand in the derived types.
 * Nothing here holds state.
 */
#pragma once

#include "processor/engine/kernel/Avx2Lanes.h"

#if VORTISANE_KERNEL_X86
#include <cstdint>

// Every operation is marked for AVX2, so it is built into AVX2 functions only (see InstructionSet.h).
#define VORTISANE_LANE VORTISANE_TARGET_AVX2 static

namespace vortisane::engine
{
// What the wide float and double types share: a value of twice Half's lanes in two registers, lanes
// 0 to Half::size - 1 in the low one, and the operations that take both halves alike. A mask is a
// vector of all-ones and all-zero lanes, as in Half.
template <typename HalfLanes>
struct TwoRegisters
{
    using Half = HalfLanes;

    struct Vector
    {
        typename Half::Vector low, high;
    };
    using Mask = Vector;

    static constexpr int size = 2 * Half::size;
    // With floats size is 16 and this is 0xFFFF; with doubles size is 8 and it is 0xFF. It matches
    // what bitsOf returns for a mask set in every lane.
    static constexpr int allLanes = (1 << size) - 1;

    // The offset counts elements, not bytes: for floats the high half starts at p + 8, for doubles
    // at p + 4. Value has to be the element type that Half::load takes, since a pointer to another
    // type does not convert.
    template <typename Value>
    VORTISANE_LANE Vector load (const Value* p) noexcept
    {
        return { Half::load (p), Half::load (p + Half::size) };
    }
    template <typename Value>
    VORTISANE_LANE void store (Value* p, Vector v) noexcept
    {
        Half::store (p, v.low);
        Half::store (p + Half::size, v.high);
    }
    template <typename Value>
    VORTISANE_LANE Vector broadcast (Value v) noexcept
    {
        // Both halves hold the same lanes, so one broadcast serves for the two.
        const auto lanes = Half::broadcast (v);
        return { lanes, lanes };
    }

    VORTISANE_LANE Vector add (Vector a, Vector b) noexcept { return { Half::add (a.low, b.low), Half::add (a.high, b.high) }; }
    VORTISANE_LANE Vector sub (Vector a, Vector b) noexcept { return { Half::sub (a.low, b.low), Half::sub (a.high, b.high) }; }
    VORTISANE_LANE Vector mul (Vector a, Vector b) noexcept { return { Half::mul (a.low, b.low), Half::mul (a.high, b.high) }; }
    VORTISANE_LANE Vector xorBits (Vector a, Vector b) noexcept { return { Half::xorBits (a.low, b.low), Half::xorBits (a.high, b.high) }; }
    VORTISANE_LANE Vector magnitude (Vector x) noexcept { return { Half::magnitude (x.low), Half::magnitude (x.high) }; }

    // Gives a pair of Half masks. Each half of a mask applies to the same half of a vector, so low
    // and high must never be swapped on the way to select.
    VORTISANE_LANE Mask lessEqual (Vector a, Vector b) noexcept
    {
        return { Half::lessEqual (a.low, b.low), Half::lessEqual (a.high, b.high) };
    }
    VORTISANE_LANE Mask both (Mask a, Mask b) noexcept { return { Half::both (a.low, b.low), Half::both (a.high, b.high) }; }
    // The high half's bits move above the low half's. For floats, lane 0 set in the low half gives
    // 0x01 and lane 7 set in the high half gives 0x80, shifted to 0x8000; together 0x8001, bits 0
    // and 15.
    VORTISANE_LANE int bitsOf (Mask m) noexcept { return Half::bitsOf (m.low) | (Half::bitsOf (m.high) << Half::size); }
    VORTISANE_LANE Vector select (Mask m, Vector ifSet, Vector otherwise) noexcept
    {
        return { Half::select (m.low, ifSet.low, otherwise.low), Half::select (m.high, ifSet.high, otherwise.high) };
    }
};

// Sixteen float lanes (and eight double lanes) in pairs of AVX2 registers, as many as AVX-512 holds
// in one: each operation is Avx2Floats' (or Avx2Doubles') on both halves, so every lane does the same
// arithmetic, while a routine's loop takes twice the samples per turn and has two independent
// vectors to work on wherever it waits on a result. Line reads take each half on its own (see
// lineSamplesAt in MathsKernel.h), so the type needs no gather or permute.
struct Avx2WideFloats : TwoRegisters<Avx2Floats>
{
    // A type apart from Vector, since its registers are __m256i and not __m256; bitsAsInts and
    // intsAsBits pass between the two without changing a bit.
    struct Ints
    {
        Half::Ints low, high;
    };

    // From here to keep, the operations are ones that Avx2Doubles does not offer, so they cannot
    // be part of what both wide types share.
    VORTISANE_LANE Vector zero() noexcept { return { Half::zero(), Half::zero() }; }

    VORTISANE_LANE Vector div (Vector a, Vector b) noexcept { return { Half::div (a.low, b.low), Half::div (a.high, b.high) }; }
    // As in the half type, a NaN in either operand yields b's lane, so the order of the arguments
    // has to be kept when forwarding.
    VORTISANE_LANE Vector min (Vector a, Vector b) noexcept { return { Half::min (a.low, b.low), Half::min (a.high, b.high) }; }
    VORTISANE_LANE Vector max (Vector a, Vector b) noexcept { return { Half::max (a.low, b.low), Half::max (a.high, b.high) }; }

    VORTISANE_LANE Vector signOf (Vector x) noexcept { return { Half::signOf (x.low), Half::signOf (x.high) }; }
    VORTISANE_LANE Vector orBits (Vector a, Vector b) noexcept { return { Half::orBits (a.low, b.low), Half::orBits (a.high, b.high) }; }

    VORTISANE_LANE Mask less (Vector a, Vector b) noexcept { return { Half::less (a.low, b.low), Half::less (a.high, b.high) }; }
    VORTISANE_LANE Mask greaterEqual (Vector a, Vector b) noexcept
    {
        return { Half::greaterEqual (a.low, b.low), Half::greaterEqual (a.high, b.high) };
    }
    // The one comparison here that is true for NaN; the others are false in such a lane.
    VORTISANE_LANE Mask unordered (Vector a, Vector b) noexcept
    {
        return { Half::unordered (a.low, b.low), Half::unordered (a.high, b.high) };
    }
    VORTISANE_LANE Mask either (Mask a, Mask b) noexcept { return { Half::either (a.low, b.low), Half::either (a.high, b.high) }; }
    VORTISANE_LANE Vector keep (Mask m, Vector v) noexcept { return { Half::keep (m.low, v.low), Half::keep (m.high, v.high) }; }

    // Reads sixteen flags, eight for each half, so all sixteen must be readable.
    VORTISANE_LANE Mask ofFlags (const bool* flags) noexcept { return { Half::ofFlags (flags), Half::ofFlags (flags + Half::size) }; }

    VORTISANE_LANE Ints roundToInts (Vector v) noexcept { return { Half::roundToInts (v.low), Half::roundToInts (v.high) }; }
    VORTISANE_LANE Ints truncateToInts (Vector v) noexcept { return { Half::truncateToInts (v.low), Half::truncateToInts (v.high) }; }
    VORTISANE_LANE Vector toFloats (Ints i) noexcept { return { Half::toFloats (i.low), Half::toFloats (i.high) }; }
    VORTISANE_LANE Ints bitsAsInts (Vector v) noexcept { return { Half::bitsAsInts (v.low), Half::bitsAsInts (v.high) }; }
    VORTISANE_LANE Vector intsAsBits (Ints i) noexcept { return { Half::intsAsBits (i.low), Half::intsAsBits (i.high) }; }

    // Sixteen ints are read, the second eight from p + 8.
    VORTISANE_LANE Ints loadInts (const int* p) noexcept { return { Half::loadInts (p), Half::loadInts (p + Half::size) }; }
    VORTISANE_LANE Ints broadcastInt (int v) noexcept
    {
        const auto lanes = Half::broadcastInt (v);
        return { lanes, lanes };
    }
    VORTISANE_LANE Ints addInts (Ints a, Ints b) noexcept { return { Half::addInts (a.low, b.low), Half::addInts (a.high, b.high) }; }
    VORTISANE_LANE Ints subInts (Ints a, Ints b) noexcept { return { Half::subInts (a.low, b.low), Half::subInts (a.high, b.high) }; }
    VORTISANE_LANE Ints andInts (Ints a, Ints b) noexcept { return { Half::andInts (a.low, b.low), Half::andInts (a.high, b.high) }; }
    // The shift count is a template argument and so a constant, handed on unchanged to both
    // halves.
    template <int bits>
    VORTISANE_LANE Ints shiftLeft (Ints a) noexcept
    {
        return { Half::shiftLeft<bits> (a.low), Half::shiftLeft<bits> (a.high) };
    }
    // Each half's integer comparison comes back as a float mask, so the pair is an ordinary Mask
    // for select, keep and bitsOf.
    VORTISANE_LANE Mask greaterInts (Ints a, Ints b) noexcept
    {
        return { Half::greaterInts (a.low, b.low), Half::greaterInts (a.high, b.high) };
    }
    VORTISANE_LANE Mask equalInts (Ints a, Ints b) noexcept { return { Half::equalInts (a.low, b.low), Half::equalInts (a.high, b.high) }; }
    VORTISANE_LANE Ints keepInts (Mask m, Ints i) noexcept { return { Half::keepInts (m.low, i.low), Half::keepInts (m.high, i.high) }; }
};

// Eight double lanes. Their 32-bit words fill one 256-bit register exactly, so Words is a single
// register, while the 64-bit Longs take two like the doubles. Operations on words alone therefore
// run once, and the split into halves happens only when words become doubles or table indexes.
struct Avx2WideDoubles : TwoRegisters<Avx2Doubles>
{
    using Words = __m256i;
    struct Longs
    {
        Half::Longs low, high;
    };

    // The bit number counts from 0 at the lowest bit of each 64-bit lane, and is the same for both
    // halves.
    template <int bit>
    VORTISANE_LANE Mask bitSet (Vector v) noexcept
    {
        return { Half::bitSet<bit> (v.low), Half::bitSet<bit> (v.high) };
    }
    template <int bit>
    VORTISANE_LANE Vector bitAsSign (Vector v) noexcept
    {
        return { Half::bitAsSign<bit> (v.low), Half::bitAsSign<bit> (v.high) };
    }

    // The words of all eight lanes in one register, as a row of floats' bits: the lanes of each half
    // are its 128-bit halves.
    VORTISANE_LANE Words loadWords (const float* p) noexcept { return _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (p)); }
    VORTISANE_LANE Words broadcastWord (int32_t v) noexcept { return _mm256_set1_epi32 (v); }
    VORTISANE_LANE Words subWords (Words a, Words b) noexcept { return _mm256_sub_epi32 (a, b); }
    VORTISANE_LANE Words andWords (Words a, Words b) noexcept { return _mm256_and_si256 (a, b); }
    template <int bits>
    VORTISANE_LANE Words shiftWordsRight (Words a) noexcept
    {
        // Shifts all eight words at once and keeps their signs, as the half type's shift does for
        // four.
        return _mm256_srai_epi32 (a, bits);
    }
    // Words 0 to 3 feed the low four doubles and words 4 to 7 the high four, which keeps lane i of
    // the result on word i. ofWords and lookup16 split their words the same way.
    VORTISANE_LANE Vector ofFloatBits (Words w) noexcept { return { Half::ofFloatBits (lowWords (w)), Half::ofFloatBits (highWords (w)) }; }
    VORTISANE_LANE Vector ofWords (Words w) noexcept { return { Half::ofWords (lowWords (w)), Half::ofWords (highWords (w)) }; }
    // Each half gathers from the same table with its own four indexes, which are not masked and
    // must lie in 0..15 for a table of 16.
    VORTISANE_LANE Vector lookup16 (const double* table, Words index) noexcept
    {
        return { Half::lookup16 (table, lowWords (index)), Half::lookup16 (table, highWords (index)) };
    }
    // Writes eight floats in lane order: each half narrows to four, and the second four go to p +
    // 4.
    VORTISANE_LANE void storeFloats (float* p, Vector v) noexcept
    {
        Half::storeFloats (p, v.low);
        Half::storeFloats (p + Half::size, v.high);
    }

    VORTISANE_LANE Longs bitsAsLongs (Vector v) noexcept { return { Half::bitsAsLongs (v.low), Half::bitsAsLongs (v.high) }; }
    VORTISANE_LANE Vector longsAsBits (Longs l) noexcept { return { Half::longsAsBits (l.low), Half::longsAsBits (l.high) }; }
    VORTISANE_LANE Longs broadcastLong (uint64_t v) noexcept
    {
        const auto lanes = Half::broadcastLong (v);
        return { lanes, lanes };
    }
    VORTISANE_LANE Longs addLongs (Longs a, Longs b) noexcept { return { Half::addLongs (a.low, b.low), Half::addLongs (a.high, b.high) }; }
    VORTISANE_LANE Longs andLongs (Longs a, Longs b) noexcept { return { Half::andLongs (a.low, b.low), Half::andLongs (a.high, b.high) }; }
    template <int bits>
    VORTISANE_LANE Longs shiftLongsLeft (Longs a) noexcept
    {
        return { Half::shiftLongsLeft<bits> (a.low), Half::shiftLongsLeft<bits> (a.high) };
    }
    // The indexes are already 64 bits wide and split in two, so each half looks up its own; as
    // there, they must lie in 0..31 for a table of 32.
    VORTISANE_LANE Longs lookup32 (const uint64_t* table, Longs index) noexcept
    {
        return { Half::lookup32 (table, index.low), Half::lookup32 (table, index.high) };
    }

    // Only a change of type: the low 128 bits already hold words 0 to 3.
    VORTISANE_LANE Half::Words lowWords (Words w) noexcept { return _mm256_castsi256_si128 (w); }
    // The 1 picks the upper 128 bits, words 4 to 7.
    VORTISANE_LANE Half::Words highWords (Words w) noexcept { return _mm256_extracti128_si256 (w, 1); }
};
} // namespace vortisane::engine

#undef VORTISANE_LANE
#endif
