#include "processor/variation/WorkflowGroups.h"

namespace
{
constexpr uint64_t toneMask = 0x1881FE;   // drive, crush, reduce, ring, ringFreq, resonance, resFreq, resDecay, tone, fold, spark
constexpr uint64_t rhythmMask = 0x230E00; // glitch, division, reverse, spectralWave, spectralRate, chaos
constexpr uint64_t spaceMask = 0x47000;   // delay, delayTime, feedback, dimension
} // namespace

uint64_t workflowGroupMask (unsigned group) noexcept
{
    switch (group)
    {
        case 1: return rhythmMask;
        case 2: return spaceMask;
        default: return toneMask;
    }
}

juce::String workflowGroupHeading (unsigned group)
{
    switch (group)
    {
        case 1: return "RHYTHM";
        case 2: return "SPACE";
        default: return "TONE";
    }
}
