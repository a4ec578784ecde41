#pragma once

#include "creator/social/ScopeVisualInputs.h"

namespace vortisane
{
// The five drive values of the visuals, each 0..1; all of them are 0 while "mix" is 0.
struct VisualDrive
{
    float wet = 0.0f, energy = 0.0f, motion = 0.0f, heat = 0.0f, damage = 0.0f;
};

// The fixed weighting of the eased scope inputs into the drive values, shared by the editor's live
// visuals and the social cover. Pure; any thread.
VisualDrive mapAnalysisToVisualDrive (const ScopeVisualInputs& v) noexcept;
} // namespace vortisane
