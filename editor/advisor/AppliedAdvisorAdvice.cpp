/*
 * Remembers which visual tier the applied advice replaced and decides whether to return to it.
 */
#include "editor/advisor/AppliedAdvisorAdvice.h"

int AppliedAdvisorAdvice::tierToRestore (int currentVisualTier) const noexcept
{
    // With tier 1 replaced by 3: 3 goes back to 1, but 2 stays 2.
    return applied && currentVisualTier == advisedVisualTier ? previousVisualTier : currentVisualTier;
}

AppliedAdvisorAdvice makeAppliedAdvisorAdvice (const vortisane::SetupAdvisorReport& report, int currentVisualTier)
{
    if (! report.completed || report.cancelled)
        return {};

    return { true, currentVisualTier, report.recommendedVisualTier, report.fingerprint };
}
