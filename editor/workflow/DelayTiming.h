#pragma once

#include <juce_core/juce_core.h>

// What the workflow panel's delay page shows about a "delaySync" choice: whether a division can be
// chosen at a tempo, and the readout under the choice.
//
// Pure functions: any thread may call them (the panel calls them on the message thread).
namespace vortisane::workflow
{
inline constexpr int numDelayDivisions = 18; // "delaySync" choices 1..18; 0 is "Milliseconds"

// A division (1..18) fits the echo when the tempo is known, finite and within 30..300 BPM and the
// division lasts 2..1800 ms there. Milliseconds (0) always fits; anything else never does.
bool isDelayDivisionAvailable (int delaySync, double tempo, bool tempoKnown);

// "Manual delay: 180.0 ms" for milliseconds, "120.0 BPM — 250.0 ms" for a division that fits,
// otherwise the sentence that the echo is muted.
juce::String delayTimingReadout (int delaySync, double tempo, bool tempoKnown, double delayTimeMs);
} // namespace vortisane::workflow
