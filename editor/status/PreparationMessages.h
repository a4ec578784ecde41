#pragma once

#include "processor/source/SourcePreparationStatus.h"

// The status-line text for a source or project preparation entering a state, with its lifetime in
// ticks; an empty text for states that post nothing.
struct PreparationMessage
{
    juce::String text;
    int lifetimeTicks = 0;
};

PreparationMessage preparationMessageFor (const SourcePreparationStatus& status, const juce::String& analysisExplanation);
