/*
 * Builds the JUCE parameters from the rows of the table, and moves single values between a
 * parameter and a saved state tree. createParameterLayout walks the host order and gives each row
 * to makeParameter, where the row's kind picks the JUCE class. The tree functions share one node
 * form, a child with an "id" and a "value": the stored value is plain (percent, choice index),
 * while callers pass and receive 0..1.
 */
#include "processor/parameters/Parameters.h"

#include "processor/parameters/ParameterValueText.h"

namespace
{
juce::StringArray choiceTexts (const ChoiceList& choices)
{
    juce::StringArray texts;

    for (int i = 0; i < choices.count; ++i)
        texts.add (choices.items[i]);

    return texts;
}

std::unique_ptr<juce::RangedAudioParameter> makeParameter (const ParameterDescriptor& row)
{
    // The 1 is JUCE's version hint for the parameter, which matters to Audio Unit hosts.
    const juce::ParameterID id { row.id, 1 };
    const auto& r = row.range;

    switch (row.kind)
    {
        case ParameterKind::percent:
            // The host works in 0..100 here. A typed "12,5 %" comes back as 12.5.
            return std::make_unique<juce::AudioParameterFloat> (
                    id, row.name, juce::NormalisableRange<float> (r.minimum, r.maximum, r.interval, r.skew), row.defaultValue,
                    juce::AudioParameterFloatAttributes()
                            .withLabel (row.label)
                            .withStringFromValueFunction ([] (float value, int) { return juce::String (value, 1) + "%"; })
                            .withValueFromStringFunction ([] (const juce::String& text) { return parseParameterValue (text, { "%", 1 }); }));

        case ParameterKind::continuous:
        {
            // A row does not carry its own index, so it is looked up by id. The lambdas copy the
            // format because they outlive this call.
            const auto format = continuousValueFormat (parameterTableIndex (row.id));
            return std::make_unique<juce::AudioParameterFloat> (
                    id, row.name, juce::NormalisableRange<float> (r.minimum, r.maximum, r.interval, r.skew), row.defaultValue,
                    juce::AudioParameterFloatAttributes()
                            .withLabel (row.label)
                            .withStringFromValueFunction ([format] (float value, int) { return formatParameterValue (value, format); })
                            .withValueFromStringFunction ([format] (const juce::String& text) { return parseParameterValue (text, format); }));
        }

        case ParameterKind::integer:
            return std::make_unique<juce::AudioParameterInt> (id, row.name, (int) r.minimum, (int) r.maximum, (int) row.defaultValue);

        case ParameterKind::choice:
            // JUCE derives the range from the number of texts, which rowsAreConsistent has already
            // matched to the row's maximum.
            return std::make_unique<juce::AudioParameterChoice> (id, row.name, choiceTexts (row.choices), (int) row.defaultValue);

        case ParameterKind::toggle: return std::make_unique<juce::AudioParameterBool> (id, row.name, row.defaultValue >= 0.5f);
    }

    return nullptr;
}

juce::ValueTree findParameterNode (const juce::ValueTree& tree, const juce::String& parameterId)
{
    // Gives an invalid tree when no child matches. A valid result refers to the same node, so
    // setting a property on it changes the caller's tree.
    return tree.getChildWithProperty ("id", parameterId);
}
} // namespace

const juce::StringArray& lockableParameterIds()
{
    static const juce::StringArray ids = []
    {
        juce::StringArray result;
        for (int i = 0; i < numLockableParameters; ++i)
            result.add (parameterIdTable[(size_t) i]);
        return result;
    }();
    return ids;
}

int parameterTableIndex (const juce::String& parameterId)
{
    for (size_t i = 0; i < parameterIdTable.size(); ++i)
        if (parameterId == parameterIdTable[i])
            return (int) i;

    return -1;
}

int lockableParameterIndex (const juce::String& parameterId)
{
    const auto index = parameterTableIndex (parameterId);
    // An unknown id arrives as -1 and passes through unchanged. "output" (23) is kept;
    // "matchSourceLevel" (24) becomes -1.
    return index < numLockableParameters ? index : -1;
}

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    // Host position 24 is autoLevel, whose table index is 26, so the two orders must not be mixed.
    for (const auto index : parameterHostOrder)
        layout.add (makeParameter (parameterTable[(size_t) index]));

    return layout;
}

void ensureExtraParameterNodes (juce::ValueTree& tree)
{
    for (const auto index : { ParameterIndex::delaySync, ParameterIndex::standaloneTempo })
    {
        const auto* parameterId = parameterIdTable[(size_t) index];
        const auto value = (double) defaultPlainValue (index);

        // The node's presence decides, whatever it holds, so a second call adds nothing.
        if (findParameterNode (tree, parameterId).isValid())
            continue;

        juce::ValueTree node ("PARAM");
        node.setProperty ("id", juce::String (parameterId), nullptr);
        node.setProperty ("value", value, nullptr);
        tree.appendChild (node, nullptr);
    }
}

float readParameterNodeNormalised (const juce::ValueTree& tree, const juce::RangedAudioParameter& parameter)
{
    const auto& range = parameter.getNormalisableRange();
    const auto node = findParameterNode (tree, parameter.getParameterID());

    // The fallback is turned into a plain value first, so that it takes the same way out as a
    // stored one.
    auto value = range.snapToLegalValue (range.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, parameter.getValue())));

    if (node.isValid() && node.hasProperty ("value"))
        value = static_cast<float> (static_cast<double> (node.getProperty ("value")));

    // Snapping also clamps: for a percent parameter a stored 37.26 gives 0.373, and 150 gives 1.
    return range.convertTo0to1 (range.snapToLegalValue (value));
}

void writeParameterNodeNormalised (juce::ValueTree& tree, const juce::RangedAudioParameter& parameter, float normalised)
{
    auto node = findParameterNode (tree, parameter.getParameterID());

    if (! node.isValid())
        return;

    const auto& range = parameter.getNormalisableRange();
    // For "division" (0..5) a normalised 0.45 becomes 2.25 and is stored as 2.
    const auto value = range.snapToLegalValue (range.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, normalised)));
    node.setProperty ("value", static_cast<double> (value), nullptr);
}
