/*
 * Averages the inputs before the mix into a general energy, then adds weighted single inputs for
 * each drive value and scales by the mix.
 */
#include "creator/social/VisualDrive.h"

#include <algorithm>

namespace vortisane
{
namespace
{
float clamp01 (float x) noexcept
{
    return std::clamp (x, 0.0f, 1.0f);
}
} // namespace

VisualDrive mapAnalysisToVisualDrive (const ScopeVisualInputs& v) noexcept
{
    VisualDrive d;
    d.wet = clamp01 (v[ScopeVisualInputs::mixIndex]);

    float sum = 0.0f;

    for (int i = 0; i < ScopeVisualInputs::mixIndex; ++i)
        sum += v[i];

    const auto e = clamp01 (sum / 23.0f);
    // Needs no clamp, since both factors stay within 0..1: e 0.5 at full mix gives 0.59.
    d.energy = (0.18f + 0.82f * e) * d.wet;
    // These weights add up to 1.34, so the clamp really cuts when many inputs are high.
    d.motion = clamp01 ((0.10f + 0.40f * e + 0.20f * v[21] + 0.12f * v[17] + 0.04f * v[18] + 0.10f * v[13] + 0.16f * v[24] + 0.12f * v[28]
                         + 0.10f * v[29])
                        * d.wet);
    d.heat = clamp01 ((0.10f + 0.56f * e + 0.16f * v[1] + 0.09f * v[14] + 0.14f * v[20] + 0.09f * v[22] + 0.18f * v[30] + 0.12f * v[31])
                      * d.wet);
    d.damage = clamp01 ((0.08f + 0.52f * e + 0.18f * v[9] + 0.11f * v[4] + 0.17f * v[19] + 0.22f * v[26] + 0.11f * v[6] + 0.12f * v[27]
                         + 0.12f * v[32] + 0.04f * v[25])
                        * d.wet);
    return d;
}
} // namespace vortisane
