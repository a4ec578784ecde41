#pragma once

#include "creator/social/ScopeVisualInputs.h"
#include "creator/social/VisualDrive.h"

#include <array>

// The values the activity monitor is drawn from, eased on every shown timer tick so that the picture
// moves smoothly whatever the audio does. Owned by the editor; message thread only.
struct ActivityMonitorState
{
    struct MeterEase
    {
        float rms = 0.0f, peak = 0.0f, roughness = 0.0f;
        float phase = 0.0f; // animation phase in radians, 0..2 pi
    };

    static constexpr int historySize = 96;

    vortisane::ScopeVisualInputs scopeInputs;
    MeterEase meterEase;
    std::array<float, historySize> activityHistory {}; // oldest first
};

// The parameters the 24 first scope inputs follow, in their order ("mix" last).
const std::array<const char*, 24>& scopeParameterIds();

// Moves every scope input 22 % of the way to its target (per tick, so lower frame rates move slower).
void easeScopeInputs (vortisane::ScopeVisualInputs& inputs, const vortisane::ScopeVisualInputs& targets) noexcept;

// The monitor's part of one shown tick after the scope inputs were eased: eases the output meters
// (fast up, slow down), pushes the activity level into the history and advances the phase.
void advanceActivityMonitor (ActivityMonitorState& state, float outputRms, float outputPeak, float outputRoughness,
                             float tempoRatio) noexcept;

// The tempo ratio the phase advances with: the host or source tempo against 120 BPM, kept in 0.25..2.5.
float activityTempoRatio (double tempoBpm) noexcept;
