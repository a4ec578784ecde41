#pragma once

#include <array>
#include <cstddef>

namespace vortisane
{
// The 33 eased values the editor's visuals follow: 0..22 the normalised controls "input" to
// "output" in table order without "mix", 23 the normalised "mix", 24..32 the first nine engine
// activity values (spectral level to instability). All zero when constructed; copied by value.
struct ScopeVisualInputs
{
    static constexpr int numValues = 33;
    static constexpr int mixIndex = 23;
    static constexpr int firstActivityIndex = 24;

    std::array<float, numValues> values {};

    float operator[] (int index) const noexcept { return values[(std::size_t) index]; }
    float& operator[] (int index) noexcept { return values[(std::size_t) index]; }
};
} // namespace vortisane
