#pragma once

#include "creator/quarn/QuarnPersonality.h"

#include <juce_data_structures/juce_data_structures.h>

#include <array>
#include <cstdint>
#include <vector>

// One Quarn generation: the sound before it ("Before"), four variants and what the user did with
// them. Copying a session shares its trees, as copying a juce::ValueTree does; whoever changes a
// tree taken from a session makes a deep copy first.
struct QuarnSession
{
    static constexpr int currentSchemaVersion = 2;
    static constexpr int numVariants = 4;
    static constexpr size_t maximumHistorySize = 16;

    int32_t schemaVersion = currentSchemaVersion;
    vortisane::QuarnPersonality personality = vortisane::QuarnPersonality::Auto; // as requested, never resolved
    float chaosPercent = 35.0f;
    uint32_t seed = 0;
    int32_t selectedVariant = -1;
    int32_t keptVariant = -1;
    bool reducedMotion = false;
    juce::ValueTree baseline;
    std::array<juce::ValueTree, numVariants> variants;
    std::vector<juce::ValueTree> history; // the Before copy, then every audition, oldest first
    juce::String dnaId;
    juce::String parentDnaId;

    // Only a complete session can be auditioned, kept, saved or turned into DNA.
    bool isComplete() const;
};
