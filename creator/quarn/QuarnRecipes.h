#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>

// The variant recipes of the Quarn personalities. Both take the baseline snapshot and return a new
// tree, never touching the baseline, and both are exact: the same baseline, seed, amount,
// personality and locked ids give the same tree on every run and every machine. A locked id keeps
// its baseline value and takes no random draw, so the draws of the ids after it shift.

// The character personalities 1..10: the sound-shaping controls go to a neutral setting, then the
// personality's controls go to their targets, each jittered target scaled by the amount. Any other
// personality value gets the neutral setting only.
juce::ValueTree buildPersonalityVariant (const juce::AudioProcessorValueTreeState& parameterState, const juce::ValueTree& baseline,
                                         uint32_t seed, float amount, int personality, const juce::StringArray& lockedIds);

// ENHANCE: keeps the sound and nudges drive, tone, dimension, spectral wave and delay up or down by
// 2 to 8 % of their range at full amount. The result is named "Enhance"; an amount that is zero
// or not finite returns an exact copy of the baseline.
juce::ValueTree buildEnhanceVariant (const juce::AudioProcessorValueTreeState& parameterState, const juce::ValueTree& baseline,
                                     uint32_t seed, float amount, const juce::StringArray& lockedIds);
