/*
 * Each call deep-copies the baseline and edits only the copy, through nodes looked up by parameter
 * id. The caller's counter picks the path: below the number of named variations it indexes that
 * list, from there on the seeded jitter runs. Calls have to come in variant order, since the
 * counter moves on by one at the end of each.
 */
#include "creator/presets/FactoryVariationRecipe.h"

#include "core/SeededRandom.h"

namespace
{
juce::ValueTree findParameterNode (juce::ValueTree& tree, const char* parameterId)
{
    return tree.getChildWithProperty ("id", juce::String (parameterId));
}

void applyNamedVariation (juce::ValueTree& variant, const FactoryVariation& variation)
{
    for (const auto& value : variation.values)
    {
        auto node = findParameterNode (variant, value.parameterId);

        if (node.isValid())
            node.setProperty ("value", static_cast<double> (value.value), nullptr);
    }

    variant.setProperty ("quarnVariantName", juce::String (variation.name), nullptr);
}

void applyJitter (juce::ValueTree& variant, const juce::AudioProcessorValueTreeState& parameters, uint32_t seed, float amount)
{
    SeededRandom random (seed);

    for (const auto* parameterId : FactoryVariationRecipe::jitteredParameterIds)
    {
        auto node = findParameterNode (variant, parameterId);
        const auto current = node.isValid() ? static_cast<float> (static_cast<double> (node.getProperty ("value", 0.0))) : 0.0f;

        // Taken even when there is nothing to move, so that the draws of the later ids never shift.
        const auto r = random.nextFloat();

        auto* parameter = parameters.getParameter (parameterId);

        if (parameter == nullptr || ! node.isValid())
            continue;

        const auto& range = parameter->getNormalisableRange();
        // The offset is added to the 0..1 position rather than to the plain value, so it means the
        // same share of the range for each parameter, skew included.
        const auto w = range.convertTo0to1 (range.snapToLegalValue (current));

        // Evaluated step by step in single precision; the build never fuses these into an FMA.
        auto v = r + r;
        // With amount 1, a draw of 0.75 becomes 0.5 here, then 0.09; added to w = 0.95 that is
        // 1.04, which the clamp brings back to 1.
        v = v - 1.0f;
        v = v * amount;
        v = v * 0.18f;
        v = v + w;
        v = juce::jlimit (0.0f, 1.0f, v);

        node.setProperty ("value", static_cast<double> (range.snapToLegalValue (range.convertFrom0to1 (v))), nullptr);
    }
}
} // namespace

juce::ValueTree FactoryVariationRecipe::operator() (const juce::ValueTree& baseline, uint32_t seed, float amount) const
{
    auto variant = baseline.createCopy();
    const auto index = counter;

    if (index < row.variations.size())
        applyNamedVariation (variant, row.variations[static_cast<std::size_t> (index)]);
    else
        applyJitter (variant, parameters, seed, amount);

    // The counter is held by reference, so this const method can advance it.
    ++counter;
    return variant;
}
