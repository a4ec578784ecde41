#pragma once

#include <juce_core/juce_core.h>

namespace vortisane
{
// The standalone program's self-check reports, built fresh from the live facts each time they are
// written. Key names and their order are what release tooling parses.
//
// Message thread only.
struct SelfCheckFacts
{
    bool windowVisible = false;  // the main window exists and its visible flag is set
    bool processorReady = false; // the holder has a processor named "Vortisane"
};

juce::DynamicObject::Ptr makeSmokeReport (const SelfCheckFacts& facts, int topLevelWindowCount);

juce::DynamicObject::Ptr makeInstanceOwnerReport (const SelfCheckFacts& facts, bool anotherInstanceObserved, bool final);
} // namespace vortisane
