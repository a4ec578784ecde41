#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

// The three groups of controls the workflow tools restore and report on, as masks over the lockable
// parameters (bit i = lockable table index i). TONE is wider than the pitch lock group; RHYTHM and
// SPACE match their lock groups. input, mix and output belong to none.
//
// Pure functions: any thread may call them.
inline constexpr unsigned numWorkflowGroups = 3;

// Index 1 gives RHYTHM, 2 SPACE, anything else TONE.
uint64_t workflowGroupMask (unsigned group) noexcept;

// "TONE", "RHYTHM" or "SPACE", chosen as workflowGroupMask chooses.
juce::String workflowGroupHeading (unsigned group);
