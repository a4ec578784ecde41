#pragma once

#include <juce_core/juce_core.h>

// What the editor shows after a click in the variation row: the status line and the highlighted
// variation. A click whose precondition did not hold (no baseline, fewer variants, nothing to undo)
// changes nothing and says nothing. Message thread only.
enum class VariationCommand
{
    mutate,
    generate,
    baseline,
    variant,
    undo,
    redo
};

struct VariationOutcome
{
    bool changed = false;
    int activeVariant = -1; // -1 the baseline A, 0..3 a variant, -2 nothing highlighted
    juce::String status;
};

// accepted is what the processor answered (MUTATE and GENERATE 4 always act); variantIndex is 0..3
// for B1..B4.
VariationOutcome variationOutcome (VariationCommand command, bool accepted, int variantIndex = 0);

// The mutation amount 0..1 of the strength slider's 0..100.
inline float mutationAmount (double strengthPercent)
{
    return static_cast<float> (strengthPercent * 0.01);
}
