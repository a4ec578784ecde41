#pragma once

#include "creator/presets/FactoryBank.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>

// The variant recipe of a factory program's Quarn session. The session builder calls it once per
// variant, in variant order, so its counter is the variant index: the first variants are the
// program's named variations, the rest seeded jitters of seven parameters of the baseline. Neither
// kind consults a lock: the program's designers chose these sounds. One recipe lives for one
// program selection on the message thread; it never touches the parameter state's values, only
// its ranges.
class FactoryVariationRecipe
{
public:
    FactoryVariationRecipe (const juce::AudioProcessorValueTreeState& parameterState, const FactoryProgram& program,
                            uint64_t& variantCounter) noexcept
        : parameters (parameterState), row (program), counter (variantCounter)
    {
    }

    // A new tree made from a deep copy of baseline; baseline itself is never changed.
    juce::ValueTree operator() (const juce::ValueTree& baseline, uint32_t seed, float amount) const;

    // The ids a jitter moves, in the order they take their draws.
    static constexpr std::array<const char*, 7> jitteredParameterIds { "glitch",       "reverse",   "resonance", "delay",
                                                                       "spectralWave", "dimension", "chaos" };

private:
    const juce::AudioProcessorValueTreeState& parameters;
    const FactoryProgram& row;
    uint64_t& counter;
};
