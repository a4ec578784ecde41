/*
 * Derives a new sound from a baseline tree, either by overwriting controls with fixed targets or
 * by nudging the values already there. Both paths copy the baseline, start one random generator
 * from the seed and walk a fixed list of ids, so the order of the list decides which draw each
 * control gets. The parameter state is used only to look up parameters and their ranges; results
 * go into the "value" property of the copy's child nodes.
 */
#include "creator/quarn/QuarnRecipes.h"

#include "core/SeededRandom.h"

#include <cmath>
#include <iterator>
#include <vector>

namespace
{
// A control the recipe sets: its target in the parameter's own units, optionally jittered by the
// seed and scaled by the amount.
struct RecipeTarget
{
    const char* parameterId;
    float target;
    // False writes the target without a draw and without the amount scale.
    bool jittered;
};

// Every personality starts from this neutral sound, so the result carries its character and not
// whatever the baseline happened to have.
const std::vector<RecipeTarget>& neutralSection()
{
    // Jitter multiplies, so a zero target stays zero, yet its entry still uses a draw. Turning
    // these flags off, or reordering the jittered entries, would shift the draws of the
    // personality section and change the result of every existing seed.
    static const std::vector<RecipeTarget> entries {
        { "drive", 0.0f, true },      { "crush", 0.0f, true },       { "ring", 0.0f, true },         { "resonance", 0.0f, true },
        { "glitch", 0.0f, true },     { "reverse", 0.0f, true },     { "delay", 0.0f, true },        { "spectralWave", 0.0f, true },
        { "dimension", 0.0f, true },  { "fold", 0.0f, true },        { "spark", 0.0f, true },        { "chaos", 0.0f, true },
        { "reduce", 1.0f, false },    { "tone", 14500.0f, false },   { "feedback", 30.0f, true },    { "resDecay", 50.0f, true },
        { "resFreq", 440.0f, false }, { "ringFreq", 220.0f, false }, { "delayTime", 240.0f, false }, { "spectralRate", 0.4f, false },
        { "division", 2.0f, false },
    };
    return entries;
}

// The sections of BROKEN (1) to TOTAL FAILURE (10); index 0 stands for "none".
const std::vector<RecipeTarget>& personalitySection (int personality)
{
    // A control that a section does not list stays at its neutral value. The position in this
    // array is the personality number, so a new section must not be inserted between others.
    static const std::vector<RecipeTarget> sections[] {
        {},
        { { "crush", 76.0f, true }, { "reduce", 7.0f, false }, { "glitch", 78.0f, true }, { "reverse", 30.0f, true } },
        { { "ring", 88.0f, true },
          { "ringFreq", 110.0f, false },
          { "glitch", 48.0f, true },
          { "division", 3.0f, false },
          { "spectralWave", 40.0f, true },
          { "spectralRate", 4.0f, false } },
        { { "resonance", 75.0f, true },
          { "resDecay", 88.0f, true },
          { "delay", 78.0f, true },
          { "delayTime", 360.0f, false },
          { "feedback", 68.0f, true },
          { "dimension", 88.0f, true } },
        { { "drive", 75.0f, true },
          { "fold", 45.0f, true },
          { "tone", 1800.0f, false },
          { "spectralWave", 90.0f, true },
          { "spectralRate", 0.18f, false } },
        { { "reverse", 90.0f, true },
          { "glitch", 65.0f, true },
          { "division", 0.0f, false },
          { "delay", 90.0f, true },
          { "delayTime", 620.0f, false },
          { "feedback", 78.0f, true },
          { "dimension", 65.0f, true },
          { "tone", 2600.0f, false } },
        { { "glitch", 98.0f, true },
          { "division", 5.0f, false },
          { "spark", 72.0f, true },
          { "chaos", 95.0f, true },
          { "reverse", 48.0f, true } },
        { { "ring", 62.0f, true },
          { "ringFreq", 1320.0f, false },
          { "resonance", 80.0f, true },
          { "resFreq", 1760.0f, false },
          { "spark", 75.0f, true },
          { "resDecay", 70.0f, true } },
        { { "delay", 88.0f, true },
          { "delayTime", 75.0f, false },
          { "spectralWave", 80.0f, true },
          { "spectralRate", 2.3f, false },
          { "dimension", 95.0f, true },
          { "chaos", 85.0f, true } },
        { { "crush", 95.0f, true },
          { "reduce", 13.0f, false },
          { "glitch", 42.0f, true },
          { "fold", 90.0f, true },
          { "spark", 60.0f, true } },
        { { "drive", 98.0f, true },
          { "reduce", 24.0f, false },
          { "glitch", 95.0f, true },
          { "reverse", 85.0f, true },
          { "fold", 98.0f, true },
          { "delay", 65.0f, true },
          { "feedback", 80.0f, true } },
    };

    constexpr int numSections = static_cast<int> (std::size (sections));
    return sections[personality > 0 && personality < numSections ? personality : 0];
}

// The order of draws is part of the result: a locked or unknown control takes none, while a known
// control without a node in the tree still takes its draw.
void applyRecipeTarget (const juce::AudioProcessorValueTreeState& parameterState, juce::ValueTree& variant, SeededRandom& random,
                        float scale, const juce::StringArray& lockedIds, const RecipeTarget& entry)
{
    const juce::String parameterId (entry.parameterId);

    // Leaving before the draw is what shifts the later controls when one is locked.
    if (lockedIds.contains (parameterId))
        return;

    auto* parameter = parameterState.getParameter (parameterId);

    if (parameter == nullptr)
        return;

    auto value = entry.target;

    if (entry.jittered)
    {
        const auto r = random.nextFloat();
        // The factor runs from 0.9 to 1.1 for r from 0 to 1. BROKEN's crush target of 76 at amount
        // 0.412 has scale 0.6472, so r = 0.5 gives about 49.2 and r = 0 about 44.3.
        value = ((r * 0.2f) + 0.9f) * (entry.target * scale);
    }

    const auto& range = parameter->getNormalisableRange();
    const auto proportion = juce::jlimit (0.0f, 1.0f, range.convertTo0to1 (range.snapToLegalValue (value)));
    // Coming back from the 0..1 form can leave a rounding error, so the value is snapped a second
    // time to sit on a legal step.
    const auto legal = range.snapToLegalValue (range.convertFrom0to1 (proportion));

    auto node = variant.getChildWithProperty ("id", parameterId);

    if (node.isValid())
        node.setProperty ("value", static_cast<double> (legal), nullptr);
}
} // namespace

juce::ValueTree buildPersonalityVariant (const juce::AudioProcessorValueTreeState& parameterState, const juce::ValueTree& baseline,
                                         uint32_t seed, float amount, int personality, const juce::StringArray& lockedIds)
{
    auto variant = baseline.createCopy();
    SeededRandom random (seed);
    // Amount 0 still leaves 40 percent of each jittered target and amount 1 gives all of it. The
    // amount is not clamped here, so callers pass 0..1.
    const auto scale = 0.4f + 0.6f * amount;

    // The neutral pass must come first: ids such as "crush" are in both lists and the later write
    // wins. Both passes share one generator, so the personality's draws continue where the neutral
    // ones stopped.
    for (const auto& entry : neutralSection())
        applyRecipeTarget (parameterState, variant, random, scale, lockedIds, entry);

    for (const auto& entry : personalitySection (personality))
        applyRecipeTarget (parameterState, variant, random, scale, lockedIds, entry);

    // A baseline that came from ENHANCE carries its name, which no longer fits the new sound.
    variant.removeProperty ("quarnVariantName", nullptr);
    return variant;
}

juce::ValueTree buildEnhanceVariant (const juce::AudioProcessorValueTreeState& parameterState, const juce::ValueTree& baseline,
                                     uint32_t seed, float amount, const juce::StringArray& lockedIds)
{
    auto variant = baseline.createCopy();

    // NaN would survive the clamp and compare unequal to zero, so it is caught first. Negative
    // amounts clamp to zero and also return here, before the name is set.
    if (! std::isfinite (amount) || juce::jlimit (0.0f, 1.0f, amount) == 0.0f)
        return variant;

    const auto c = juce::jlimit (0.0f, 1.0f, amount);
    SeededRandom random (seed);

    for (const auto* nudgedId : { "drive", "tone", "dimension", "spectralWave", "delay" })
    {
        const juce::String parameterId (nudgedId);

        if (lockedIds.contains (parameterId))
            continue;

        auto node = variant.getChildWithProperty ("id", parameterId);
        auto* parameter = parameterState.getParameter (parameterId);

        // Unlike in the character recipes, a control without a node takes no draw here, because
        // there is no current value to nudge.
        if (! node.isValid() || parameter == nullptr)
            continue;

        const auto& range = parameter->getNormalisableRange();
        // A node without a value counts as 0, which the range then snaps to its nearest legal
        // value.
        const auto current = node.hasProperty ("value") ? static_cast<float> (static_cast<double> (node.getProperty ("value"))) : 0.0f;
        const auto u = range.convertTo0to1 (range.snapToLegalValue (current));

        // The sign is drawn before the size.
        const auto sign = random.nextBool() ? 1.0f : -1.0f;
        const auto r = random.nextFloat();
        // The size factor runs from 0.25 to 1. With u = 0.40, r = 0.6, c = 0.5 and a negative
        // sign, the step is 0.7 * 0.08 * 0.5 = 0.028 and w becomes 0.372.
        const auto w = u + ((r * 0.75f + 0.25f) * 0.08f * c * sign);

        // The clamp cuts a nudge at the end of the range: a control at its minimum that draws a
        // negative sign stays where it is.
        node.setProperty ("value", static_cast<double> (range.snapToLegalValue (range.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, w)))),
                          nullptr);
    }

    variant.setProperty ("quarnVariantName", "Enhance", nullptr);
    return variant;
}
