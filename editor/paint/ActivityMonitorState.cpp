/*
 * Moves the activity monitor's values on by one tick. The scope inputs are eased towards their
 * targets first, because the phase step is then computed from them; the meters, the history and
 * the phase follow in that order. The time constants are per call, not per second.
 */
#include "editor/paint/ActivityMonitorState.h"

#include <algorithm>
#include <cmath>

const std::array<const char*, 24>& scopeParameterIds()
{
    // The order is that of the scope inputs and of the painter's Param, which index by position.
    static const std::array<const char*, 24> ids { "input",     "drive",     "crush",    "reduce", "ring",         "ringFreq",
                                                   "resonance", "resFreq",   "resDecay", "glitch", "division",     "reverse",
                                                   "delay",     "delayTime", "feedback", "tone",   "spectralWave", "spectralRate",
                                                   "dimension", "fold",      "spark",    "chaos",  "output",       "mix" };
    return ids;
}

void easeScopeInputs (vortisane::ScopeVisualInputs& inputs, const vortisane::ScopeVisualInputs& targets) noexcept
{
    // From 0 towards 1 the values run 0.22, 0.39, 0.52.
    for (int i = 0; i < vortisane::ScopeVisualInputs::numValues; ++i)
        inputs[i] += (targets[i] - inputs[i]) * 0.22f;
}

void advanceActivityMonitor (ActivityMonitorState& state, float rms, float peak, float roughness, float tempoRatio) noexcept
{
    auto& m = state.meterEase;
    const auto ease = [] (float& value, float target, float rising, float falling)
    { value += (target - value) * (target > value ? rising : falling); };

    ease (m.rms, rms, 0.55f, 0.12f);
    ease (m.peak, peak, 0.72f, 0.16f);
    ease (m.roughness, roughness, 0.48f, 0.10f);

    // Shifts the history one place; the oldest entry lands at the back and is overwritten.
    std::rotate (state.activityHistory.begin(), state.activityHistory.begin() + 1, state.activityHistory.end());
    state.activityHistory.back() = std::clamp (m.rms * 0.55f + m.peak * 0.3f + m.roughness * 0.4f, 0.0f, 1.0f);

    const auto drive = vortisane::mapAnalysisToVisualDrive (state.scopeInputs);
    constexpr auto twoPi = 6.283185307179586f;
    m.phase = std::fmod (m.phase + (drive.wet * m.roughness * 0.025f + drive.motion * 0.105f + 0.004f) * tempoRatio, twoPi);
}

float activityTempoRatio (double tempoBpm) noexcept
{
    // 240 BPM gives 2; a tempo of 0 still gives 0.25, so the phase keeps moving.
    return std::clamp (static_cast<float> (tempoBpm / 120.0), 0.25f, 2.5f);
}
