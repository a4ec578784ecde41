#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <cstdint>

#include "processor/parameters/LockWord.h"
#include "processor/parameters/ParameterTable.h"

// The vocabulary every part of Vortisane uses to talk about the sound: the 34 parameters of
// ParameterTable.h (ids, the processor's table order, the lockable subset), the lock word of
// LockWord.h, and the JUCE side of them (layout and parameter-state trees). The host order
// (parameterHostOrder, which createParameterLayout follows) agrees with the table order for the first 24
// entries only, so code that walks every parameter uses the table, never an index from the host.
//
// Pure functions and immutable tables: any thread may call them.

// The first 24 entries of the table: the only parameters that can be locked.
const juce::StringArray& lockableParameterIds();

// Returns the table index of an id, or -1. Matching is exact and case-sensitive.
int parameterTableIndex (const juce::String& parameterId);

// Returns the lockable index (0..23) of an id, or -1.
int lockableParameterIndex (const juce::String& parameterId);

// The layout the host sees: every parameter of the table, in host order.
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

// Adds the "PARAM" nodes that trees saved before the tempo features lack ("delaySync" = 0 and
// "standaloneTempo" = 120), appended at the end. Existing nodes are left alone.
void ensureExtraParameterNodes (juce::ValueTree& tree);

// Reads one parameter's value out of a parameter-state tree, snapped and normalised to 0..1.
// Without a node the parameter's own current value is used.
float readParameterNodeNormalised (const juce::ValueTree& tree, const juce::RangedAudioParameter& parameter);

// Writes a normalised value into a parameter-state tree (snapped to a legal value). Does nothing
// when the tree has no node for the parameter.
void writeParameterNodeNormalised (juce::ValueTree& tree, const juce::RangedAudioParameter& parameter, float normalised);
