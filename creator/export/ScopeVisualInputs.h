#pragma once

#include <array>
#include <cstddef>

namespace vortisane
{
// What the live visuals and the social cover are drawn from: 33 values in 0..1 that the editor eases
// towards their targets on every timer tick. 0 to 22 are the normalised controls "input" to "output",
// 23 is "mix", 24 to 32 the first nine engine activity values (spectral level to instability). Passed
// by value; no thread owns it.
struct ScopeVisualInputs
{
    static constexpr int size = 33;
    static constexpr int mixIndex = 23;
    static constexpr int firstActivityIndex = 24;

    std::array<float, size> values {};

    float& operator[] (int index) noexcept { return values[static_cast<std::size_t> (index)]; }
    float operator[] (int index) const noexcept { return values[static_cast<std::size_t> (index)]; }
};

// The five drive values of the visuals, each 0..1; all of them are 0 while "mix" is 0.
struct VisualDrive
{
    float wet = 0.0f, energy = 0.0f, motion = 0.0f, heat = 0.0f, damage = 0.0f;
};

// The fixed weighting of the visual inputs into the drive values. Pure; any thread.
VisualDrive mapAnalysisToVisualDrive (const ScopeVisualInputs& v) noexcept;
} // namespace vortisane
