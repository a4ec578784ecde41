#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// The 37 built-in programs: names, browser metadata, the values each program sets and the named
// variations that seed a Quarn session. The table is constant data fixed at compile time; readers
// keep references into it and never copy it. Any thread may read it.

// One value that a program or a variation sets, in the parameter's plain units (the form in which
// the parameter-state tree stores "value").
struct FactoryParameterValue
{
    const char* parameterId;
    float value;
};

// A read-only view of a constant array, so that rows of different lengths share one type.
template <typename Element>
class FactoryList
{
public:
    constexpr FactoryList() noexcept = default;

    template <std::size_t size>
    constexpr explicit FactoryList (const Element (&elements)[size]) noexcept : first (elements), count (size)
    {
    }

    constexpr const Element* begin() const noexcept { return first; }
    constexpr const Element* end() const noexcept { return first + count; }
    constexpr std::size_t size() const noexcept { return count; }
    constexpr bool empty() const noexcept { return count == 0; }
    constexpr const Element& operator[] (std::size_t index) const noexcept { return first[index]; }

private:
    const Element* first = nullptr;
    std::size_t count = 0;
};

using FactoryValueList = FactoryList<FactoryParameterValue>;

// A named alternative of a program, applied on top of the program's sound in listed order.
struct FactoryVariation
{
    const char* name;
    FactoryValueList values;
};

using FactoryVariationList = FactoryList<FactoryVariation>;

struct FactoryProgram
{
    const char* name;
    FactoryValueList values; // in the order they are applied
    const char* category;
    const char* tags;       // words joined by "," without spaces
    const char* bestSource; // may be empty
    int32_t intensity;      // 0..100, or -1 for none
    FactoryVariationList variations;
    const char* bank; // as stored; see effectiveFactoryBank
    const char* description;
};

inline constexpr std::size_t numFactoryPrograms = 37;

// The whole table, rows by program index. Callers bound an index with an unsigned comparison against
// numFactoryPrograms, so that a negative index is refused like one past the end.
const std::array<FactoryProgram, numFactoryPrograms>& getFactoryPrograms() noexcept;

// The row of a program; index must be below numFactoryPrograms.
const FactoryProgram& getFactoryProgram (std::size_t index) noexcept;

// The bank a reader shows: the stored bank, else "Showcase" for a program with an intensity, else "".
const char* effectiveFactoryBank (const FactoryProgram& program) noexcept;
