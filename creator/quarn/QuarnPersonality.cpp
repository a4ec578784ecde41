/*
 * Turns a personality number, a seed and a chaos percentage into the settings a variant needs. One
 * fixed table supplies the names, amount ranges and seed tags; the lookup clamps its index, and
 * both the resolver and the amount formula go through that lookup. A caller that wants the
 * concrete amount and tag resolves the personality first, then looks up the result.
 */
#include "creator/quarn/QuarnPersonality.h"

using vortisane::QuarnPersonality;

const std::array<QuarnPersonalityInfo, numQuarnPersonalities>& getQuarnPersonalityTable()
{
    // Rows are found by position and not by id, so their order must follow the enum.
    static const std::array<QuarnPersonalityInfo, numQuarnPersonalities> table { {
            { QuarnPersonality::Auto, "AUTO", 0.08f, 0.72f, 0x51F15E1Du, {} },
            { QuarnPersonality::Broken, "BROKEN", 0.16f, 0.88f, 0x0B70C3D1u, { "crush", "reduce", "glitch", "reverse" } },
            { QuarnPersonality::Machine, "MACHINE", 0.10f, 0.72f, 0x4D414348u, { "ring", "ringFreq", "division", "spectralRate" } },
            { QuarnPersonality::Ghost, "GHOST", 0.08f, 0.64f, 0x47484F53u, { "resonance", "resDecay", "delay", "dimension" } },
            { QuarnPersonality::Melt, "MELT", 0.12f, 0.80f, 0x4D454C54u, { "drive", "tone", "spectralWave", "fold" } },
            { QuarnPersonality::Void, "VOID", 0.10f, 0.76f, 0x564F4944u, { "reverse", "delay", "feedback", "dimension" } },
            { QuarnPersonality::Panic, "PANIC", 0.22f, 0.94f, 0x50414E49u, { "glitch", "division", "spark", "chaos" } },
            { QuarnPersonality::Glass, "GLASS", 0.08f, 0.66f, 0x474C4153u, { "ring", "resonance", "tone", "spark" } },
            { QuarnPersonality::Drunk, "DRUNK", 0.14f, 0.82f, 0x4452554Eu, { "delayTime", "spectralRate", "dimension", "chaos" } },
            { QuarnPersonality::Corrupt, "CORRUPT", 0.18f, 0.90f, 0x434F5252u, { "crush", "glitch", "fold", "spark" } },
            { QuarnPersonality::TotalFailure,
              "TOTAL FAILURE",
              0.30f,
              1.00f,
              0x544F5441u,
              { "drive", "reduce", "glitch", "reverse", "feedback", "fold" } },
            { QuarnPersonality::Mystery, "???", 0.08f, 0.96f, 0x3F3F3F3Fu, {} },
            { QuarnPersonality::Enhance, "ENHANCE", 0.00f, 1.00f, 0x454E4841u, { "drive", "tone", "dimension", "spectralWave", "delay" } },
    } };

    return table;
}

const QuarnPersonalityInfo& getQuarnPersonality (int personality)
{
    return getQuarnPersonalityTable()[static_cast<size_t> (juce::jlimit (0, numQuarnPersonalities - 1, personality))];
}

QuarnPersonality resolveQuarnPersonality (QuarnPersonality personality, uint32_t seed)
{
    if (personality != QuarnPersonality::Auto && personality != QuarnPersonality::Mystery)
        return personality;

    const auto tag = getQuarnPersonality (static_cast<int> (personality)).seedTag;

    auto x = seed ^ tag;
    x ^= x >> 16;
    x *= 0x7FEB352Du;
    x ^= x >> 15;

    // The remainder is 0 to 9, so adding 1 gives BROKEN (1) to TOTAL FAILURE (10); neither
    // placeholder nor ENHANCE can come out.
    return static_cast<QuarnPersonality> (static_cast<int32_t> (x % 10u) + 1);
}

float quarnAmountForChaos (int personality, float chaosPercent)
{
    const auto& row = getQuarnPersonality (personality);
    const auto t = juce::jlimit (0.0f, 1.0f, chaosPercent * 0.01f);
    // Linear between the row's ends: BROKEN at 35 percent gives 0.16 + 0.72 * 0.35 = 0.412.
    return row.amountLow + (row.amountHigh - row.amountLow) * t;
}
