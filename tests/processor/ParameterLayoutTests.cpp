#include "tests/support/TestProcessors.h"

#include <gtest/gtest.h>

using namespace vortisane::testing;

namespace
{
struct ExpectedParameter
{
    const char* id;
    const char* name;
    float minimum, maximum, interval, skew, defaultValue;
    const char* label;
    const char* defaultText; // nullptr: whatever JUCE shows for that kind
};

// Host order, as the layout adds them.
const ExpectedParameter hostOrder[] {
    { "input", "Input", -18, 18, 0, 1, 0, "", nullptr },
    { "drive", "Drive", 0, 100, 0.1f, 1, 8, "%", "8.0%" },
    { "crush", "Crush", 0, 100, 0.1f, 1, 4, "%", "4.0%" },
    { "reduce", "Decimate", 1, 32, 1, 1, 1, "", "1" },
    { "ring", "Ring mix", 0, 100, 0.1f, 1, 0, "%", "0.0%" },
    { "ringFreq", "Ring frequency", 20, 4000, 0.01f, 0.28f, 220, "", nullptr },
    { "resonance", "Resonator mix", 0, 100, 0.1f, 1, 8, "%", "8.0%" },
    { "resFreq", "Resonator frequency", 30, 4000, 0.01f, 0.28f, 440, "", nullptr },
    { "resDecay", "Resonator decay", 0, 100, 0.1f, 1, 35, "%", "35.0%" },
    { "glitch", "Fracture", 0, 100, 0.1f, 1, 0, "%", "0.0%" },
    { "division", "Fracture division", 0, 5, 1, 1, 2, "", "1/16" },
    { "reverse", "Reverse chance", 0, 100, 0.1f, 1, 0, "%", "0.0%" },
    { "delay", "Delay mix", 0, 100, 0.1f, 1, 12, "%", "12.0%" },
    { "delayTime", "Delay time", 5, 900, 0.1f, 0.35f, 180, "ms", nullptr },
    { "feedback", "Feedback", 0, 100, 0.1f, 1, 22, "%", "22.0%" },
    { "tone", "Tone", 250, 20000, 1, 0.3f, 14500, "Hz", nullptr },
    { "spectralWave", "Spectral wave", 0, 100, 0.1f, 1, 8, "%", "8.0%" },
    { "spectralRate", "Spectral rate", 0.03f, 12, 0.01f, 0.32f, 0.4f, "Hz", nullptr },
    { "dimension", "Stereo dimension", 0, 100, 0.1f, 1, 18, "%", "18.0%" },
    { "fold", "Wave fold", 0, 100, 0.1f, 1, 0, "%", "0.0%" },
    { "spark", "Spark exciter", 0, 100, 0.1f, 1, 5, "%", "5.0%" },
    { "chaos", "Instability", 0, 100, 0.1f, 1, 5, "%", "5.0%" },
    { "mix", "Total Effect", 0, 100, 0.1f, 1, 100, "%", "100.0%" },
    { "output", "Output", -18, 6, 0, 1, 0, "", nullptr },
    { "autoLevel", "Auto Level", 0, 2, 1, 1, 0, "", "Off" },
    { "audioQuality", "Audio Quality", 0, 1, 1, 1, 1, "", "HQ" },
    { "macroDamage", "Damage Macro", 0, 100, 0.1f, 1, 0, "%", "0.0%" },
    { "macroFracture", "Fracture Macro", 0, 100, 0.1f, 1, 0, "%", "0.0%" },
    { "macroSpace", "Space Macro", 0, 100, 0.1f, 1, 0, "%", "0.0%" },
    { "macroMotion", "Motion Macro", 0, 100, 0.1f, 1, 0, "%", "0.0%" },
    { "matchSourceLevel", "Match Source Loudness", 0, 1, 1, 1, 1, "", nullptr },
    { "resultLevel", "Result Level", -24, 12, 0.1f, 1, 0, "", nullptr },
    { "delaySync", "Delay sync", 0, 18, 1, 1, 0, "", "Milliseconds" },
    { "standaloneTempo", "Standalone tempo", 30, 300, 0.1f, 1, 120, "", nullptr },
};

class ParameterLayout : public ::testing::TestWithParam<int>
{
};
} // namespace

TEST (ParameterLayoutOrder, HostSeesExactlyTheThirtyFourInLayoutOrder)
{
    auto processor = makePluginProcessor();
    const auto& parameters = processor->getParameters();
    ASSERT_EQ (parameters.size(), 34);

    for (int i = 0; i < parameters.size(); ++i)
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameters[i]);
        ASSERT_NE (ranged, nullptr);
        EXPECT_EQ (ranged->getParameterID(), hostOrder[i].id) << "host position " << i + 1;
        EXPECT_EQ (ranged->getVersionHint(), 1);
    }

    EXPECT_EQ (dynamic_cast<juce::RangedAudioParameter*> (parameters[30])->getParameterID(), "matchSourceLevel");
    EXPECT_EQ (dynamic_cast<juce::RangedAudioParameter*> (parameters[25])->getParameterID(), "audioQuality");
}

TEST_P (ParameterLayout, MatchesItsDefinition)
{
    const auto& expected = hostOrder[GetParam()];
    auto processor = makePluginProcessor();
    auto* parameter = processor->getParameterState().getParameter (expected.id);
    ASSERT_NE (parameter, nullptr) << expected.id;

    const auto& range = parameter->getNormalisableRange();
    EXPECT_EQ (parameter->getName (1024), expected.name);
    EXPECT_FLOAT_EQ (range.start, expected.minimum);
    EXPECT_FLOAT_EQ (range.end, expected.maximum);
    EXPECT_FLOAT_EQ (range.interval, expected.interval);
    EXPECT_FLOAT_EQ (range.skew, expected.skew);
    EXPECT_FLOAT_EQ (parameter->convertFrom0to1 (parameter->getDefaultValue()), expected.defaultValue);
    EXPECT_EQ (parameter->getLabel(), expected.label);

    if (expected.defaultText != nullptr)
    {
        EXPECT_EQ (parameter->getCurrentValueAsText(), expected.defaultText);
    }
}

INSTANTIATE_TEST_SUITE_P (AllParameters, ParameterLayout, ::testing::Range (0, 34),
                          [] (const ::testing::TestParamInfo<int>& parameterInfo)
                          { return std::string (hostOrder[parameterInfo.param].id); });

TEST (ParameterLayoutTexts, PercentTextsHaveOneDecimal)
{
    auto processor = makePluginProcessor();
    auto* mix = processor->getParameterState().getParameter ("mix");
    EXPECT_EQ (mix->getText (1.0f, 2), "100.0%"); // the requested length is ignored
    EXPECT_EQ (mix->getText (mix->convertTo0to1 (33.3f), 0), "33.3%");
    EXPECT_FLOAT_EQ (mix->convertFrom0to1 (mix->getValueForText ("42.5%")), 42.5f);
}

TEST (ParameterLayoutTexts, ChoicesListTheirItems)
{
    auto processor = makePluginProcessor();
    auto* sync = dynamic_cast<juce::AudioParameterChoice*> (processor->getParameterState().getParameter ("delaySync"));
    ASSERT_NE (sync, nullptr);
    const juce::StringArray expected { "Milliseconds", "1/64",        "1/32",        "1/16",         "1/8",
                                       "1/4",          "1/2",         "1/64 dotted", "1/32 dotted",  "1/16 dotted",
                                       "1/8 dotted",   "1/4 dotted",  "1/2 dotted",  "1/64 triplet", "1/32 triplet",
                                       "1/16 triplet", "1/8 triplet", "1/4 triplet", "1/2 triplet" };
    EXPECT_EQ (sync->choices, expected);

    auto* division = dynamic_cast<juce::AudioParameterChoice*> (processor->getParameterState().getParameter ("division"));
    EXPECT_EQ (division->choices, (juce::StringArray { "1/4", "1/8", "1/16", "1/32", "1/64", "1/128" }));
}

TEST (ParameterTable, TableOrderDiffersFromHostOrderAfterTheFirstTwentyFour)
{
    for (int i = 0; i < 24; ++i)
        EXPECT_STREQ (parameterIdTable[(size_t) i], hostOrder[i].id);

    EXPECT_STREQ (parameterIdTable[24], "matchSourceLevel");
    EXPECT_STREQ (parameterIdTable[25], "resultLevel");
    EXPECT_STREQ (parameterIdTable[26], "autoLevel");
    EXPECT_STREQ (parameterIdTable[33], "standaloneTempo");
    EXPECT_EQ (lockableParameterIds().size(), 24);
    EXPECT_EQ (lockableParameterIds()[23], "output");
}
