#pragma once

#include "app/advisor/SetupAdvisorReport.h"

#include <juce_core/juce_core.h>

// Visual advice of the setup advisor that the user applied, kept so that the advisor button can take
// it back. Tiers are item indices of the visual quality box: 0 AUTO, 1 HIGH, 2 MED, 3 LOW. Message
// thread only.
struct AppliedAdvisorAdvice
{
    bool applied = false;
    int previousVisualTier = 0;
    int advisedVisualTier = 0;
    juce::String profileFingerprint;

    // The tier to go back to from the current one: the tier before the advice while the advised one is
    // still selected; a choice the user made after the advice stays.
    int tierToRestore (int currentVisualTier) const noexcept;
};

// The advice a completed run gives when applied over the current tier; any other report applies
// nothing.
AppliedAdvisorAdvice makeAppliedAdvisorAdvice (const vortisane::SetupAdvisorReport& report, int currentVisualTier);
