#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>

namespace vortisane
{
// The thirteen characters a Quarn generation can take. AUTO and ??? stand for a character that the
// seed picks (resolveQuarnPersonality).
enum class QuarnPersonality : int32_t
{
    Auto = 0,
    Broken,
    Machine,
    Ghost,
    Melt,
    Void,
    Panic,
    Glass,
    Drunk,
    Corrupt,
    TotalFailure,
    Mystery,
    Enhance
};
} // namespace vortisane

inline constexpr int numQuarnPersonalities = 13;

// One row of the personality table.
struct QuarnPersonalityInfo
{
    vortisane::QuarnPersonality id;
    juce::String name;
    float amountLow;  // amount at Sanity-to-Chaos 0 %
    float amountHigh; // amount at Sanity-to-Chaos 100 %
    uint32_t seedTag; // added to every variant seed of the personality
    juce::StringArray focusParameterIds;
};

// The 13 rows in personality order (row i describes personality i); built once, never changed.
const std::array<QuarnPersonalityInfo, numQuarnPersonalities>& getQuarnPersonalityTable();

// The row of a personality, clamped to 0..12.
const QuarnPersonalityInfo& getQuarnPersonality (int personality);

// AUTO and ??? become a concrete personality 1..10 chosen by the seed; every other value is
// returned unchanged. The editor and the processor must agree on this, so there is one rule only.
vortisane::QuarnPersonality resolveQuarnPersonality (vortisane::QuarnPersonality personality, uint32_t seed);

// The variant amount of a personality at a Sanity-to-Chaos position (percent, clamped to 0..100).
float quarnAmountForChaos (int personality, float chaosPercent);
