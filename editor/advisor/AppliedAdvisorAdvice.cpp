#include "editor/advisor/AppliedAdvisorAdvice.h"

int AppliedAdvisorAdvice::tierToRestore (int currentVisualTier) const noexcept
{
    return applied && currentVisualTier == advisedVisualTier ? previousVisualTier : currentVisualTier;
}
