#include "processor/parameters/Parameters.h"

namespace
{
std::unique_ptr<juce::AudioParameterFloat> percentParameter (const char* parameterId, const char* name, float defaultValue)
{
    return std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { parameterId, 1 }, name,
                                                        juce::NormalisableRange<float> (0.0f, 100.0f, 0.1f, 1.0f), defaultValue,
                                                        juce::AudioParameterFloatAttributes().withLabel ("%").withStringFromValueFunction (
                                                                [] (float value, int) { return juce::String (value, 1) + "%"; }));
}

std::unique_ptr<juce::AudioParameterFloat> floatParameter (const char* parameterId, const char* name, juce::NormalisableRange<float> range,
                                                           float defaultValue, const char* label = "")
{
    return std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { parameterId, 1 }, name, range, defaultValue,
                                                        juce::AudioParameterFloatAttributes().withLabel (label));
}

std::unique_ptr<juce::AudioParameterChoice> choiceParameter (const char* parameterId, const char* name, const juce::StringArray& items,
                                                             int defaultIndex)
{
    return std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { parameterId, 1 }, name, items, defaultIndex);
}

juce::StringArray delaySyncItems()
{
    const juce::StringArray straight { "1/64", "1/32", "1/16", "1/8", "1/4", "1/2" };
    juce::StringArray items { "Milliseconds" };
    items.addArray (straight);

    for (const auto& s : straight)
        items.add (s + " dotted");

    for (const auto& s : straight)
        items.add (s + " triplet");

    return items;
}

juce::ValueTree findParameterNode (const juce::ValueTree& tree, const juce::String& parameterId)
{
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
    return index < numLockableParameters ? index : -1;
}

const juce::StringArray& lockGroupNames()
{
    static const juce::StringArray names { lockGroups[0].name, lockGroups[1].name, lockGroups[2].name };
    return names;
}

const juce::StringArray& mutationFocusNames()
{
    static const juce::StringArray names { "Vary all unlocked controls", "Vary only Pitch Controls", "Vary only Rhythmic Controls",
                                           "Vary only Space" };
    return names;
}

uint64_t expandLockMask (uint64_t lockWord)
{
    auto effective = lockWord & lockableBitsMask;

    for (size_t group = 0; group < lockGroups.size(); ++group)
        if ((lockWord >> (firstLockGroupBit + (int) group)) & 1u)
            effective |= lockGroups[group].mask;

    const auto focus = (lockWord >> mutationFocusShift) & 3u;

    if (focus != 0)
        effective |= (~lockGroups[(size_t) focus - 1].mask) & lockableBitsMask;

    return effective;
}

juce::StringArray parameterIdsFromMask (uint64_t mask)
{
    juce::StringArray ids;

    for (int i = 0; i < numLockableParameters; ++i)
        if ((mask >> i) & 1u)
            ids.add (parameterIdTable[(size_t) i]);

    return ids;
}

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    using Range = juce::NormalisableRange<float>;
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    layout.add (floatParameter ("input", "Input", Range (-18.0f, 18.0f), 0.0f), percentParameter ("drive", "Drive", 8.0f),
                percentParameter ("crush", "Crush", 4.0f),
                std::make_unique<juce::AudioParameterInt> (juce::ParameterID { "reduce", 1 }, "Decimate", 1, 32, 1),
                percentParameter ("ring", "Ring mix", 0.0f),
                floatParameter ("ringFreq", "Ring frequency", Range (20.0f, 4000.0f, 0.01f, 0.28f), 220.0f),
                percentParameter ("resonance", "Resonator mix", 8.0f),
                floatParameter ("resFreq", "Resonator frequency", Range (30.0f, 4000.0f, 0.01f, 0.28f), 440.0f),
                percentParameter ("resDecay", "Resonator decay", 35.0f), percentParameter ("glitch", "Fracture", 0.0f),
                choiceParameter ("division", "Fracture division", { "1/4", "1/8", "1/16", "1/32", "1/64", "1/128" }, 2),
                percentParameter ("reverse", "Reverse chance", 0.0f));

    layout.add (percentParameter ("delay", "Delay mix", 12.0f),
                floatParameter ("delayTime", "Delay time", Range (5.0f, 900.0f, 0.1f, 0.35f), 180.0f, "ms"),
                percentParameter ("feedback", "Feedback", 22.0f),
                floatParameter ("tone", "Tone", Range (250.0f, 20000.0f, 1.0f, 0.3f), 14500.0f, "Hz"),
                percentParameter ("spectralWave", "Spectral wave", 8.0f),
                floatParameter ("spectralRate", "Spectral rate", Range (0.03f, 12.0f, 0.01f, 0.32f), 0.4f, "Hz"),
                percentParameter ("dimension", "Stereo dimension", 18.0f), percentParameter ("fold", "Wave fold", 0.0f),
                percentParameter ("spark", "Spark exciter", 5.0f), percentParameter ("chaos", "Instability", 5.0f),
                percentParameter ("mix", "Total Effect", 100.0f), floatParameter ("output", "Output", Range (-18.0f, 6.0f), 0.0f));

    layout.add (choiceParameter ("autoLevel", "Auto Level", { "Off", "Light", "Strong" }, 0),
                choiceParameter ("audioQuality", "Audio Quality", { "Eco", "HQ" }, 1),
                percentParameter ("macroDamage", "Damage Macro", 0.0f), percentParameter ("macroFracture", "Fracture Macro", 0.0f),
                percentParameter ("macroSpace", "Space Macro", 0.0f), percentParameter ("macroMotion", "Motion Macro", 0.0f),
                std::make_unique<juce::AudioParameterBool> (juce::ParameterID { "matchSourceLevel", 1 }, "Match Source Loudness", true),
                floatParameter ("resultLevel", "Result Level", Range (-24.0f, 12.0f, 0.1f, 1.0f), 0.0f),
                choiceParameter ("delaySync", "Delay sync", delaySyncItems(), 0),
                floatParameter ("standaloneTempo", "Standalone tempo", Range (30.0f, 300.0f, 0.1f, 1.0f), 120.0f));

    return layout;
}

void ensureExtraParameterNodes (juce::ValueTree& tree)
{
    static const std::pair<const char*, double> extras[] { { "delaySync", 0.0 }, { "standaloneTempo", 120.0 } };

    for (const auto& [parameterId, value] : extras)
    {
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

    auto value = range.snapToLegalValue (range.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, parameter.getValue())));

    if (node.isValid() && node.hasProperty ("value"))
        value = static_cast<float> (static_cast<double> (node.getProperty ("value")));

    return range.convertTo0to1 (range.snapToLegalValue (value));
}

void writeParameterNodeNormalised (juce::ValueTree& tree, const juce::RangedAudioParameter& parameter, float normalised)
{
    auto node = findParameterNode (tree, parameter.getParameterID());

    if (! node.isValid())
        return;

    const auto& range = parameter.getNormalisableRange();
    const auto value = range.snapToLegalValue (range.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, normalised)));
    node.setProperty ("value", static_cast<double> (value), nullptr);
}
