/*
 * Pins down the parameters a host sees: their order, ids, names, ranges, defaults and texts.
 * hostOrder is the reference: one test compares the whole list by position, and a parameterised
 * test builds a processor for each row and compares that parameter's definition. The text tests
 * then convert values to text and back through the 0 to 1 scale that parameters use, including
 * what users type by hand. The last test sets the host order against the separate id table, whose
 * first 24 entries are the lockable ones.
 */
#include "tests/support/TestProcessors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <tuple>

using namespace vortisane::testing;

namespace
{
struct ExpectedParameter
{
    const char* id;
    const char* name;
    // These are plain values, not the 0 to 1 scale. An interval of 0 means no stepping, and a skew
    // other than 1 bends the scale, as for the frequencies and times. For choices the range counts
    // the items from 0.
    float minimum, maximum, interval, skew, defaultValue;
    const char* label;
    const char* defaultText; // nullptr: whatever JUCE shows for that kind
};

// Host order, as the layout adds them.
const ExpectedParameter hostOrder[] {
    { "input", "Input", -18, 18, 0, 1, 0, "", "0.0 dB" },
    { "drive", "Drive", 0, 100, 0.1f, 1, 8, "%", "8.0%" },
    { "crush", "Crush", 0, 100, 0.1f, 1, 4, "%", "4.0%" },
    { "reduce", "Decimate", 1, 32, 1, 1, 1, "", "1" },
    { "ring", "Ring mix", 0, 100, 0.1f, 1, 0, "%", "0.0%" },
    { "ringFreq", "Ring frequency", 20, 4000, 0.01f, 0.28f, 220, "", "220.00 Hz" },
    { "resonance", "Resonator mix", 0, 100, 0.1f, 1, 8, "%", "8.0%" },
    { "resFreq", "Resonator frequency", 30, 4000, 0.01f, 0.28f, 440, "", "440.00 Hz" },
    { "resDecay", "Resonator decay", 0, 100, 0.1f, 1, 35, "%", "35.0%" },
    { "glitch", "Fracture", 0, 100, 0.1f, 1, 0, "%", "0.0%" },
    { "division", "Fracture division", 0, 5, 1, 1, 2, "", "1/16" },
    { "reverse", "Reverse chance", 0, 100, 0.1f, 1, 0, "%", "0.0%" },
    { "delay", "Delay mix", 0, 100, 0.1f, 1, 12, "%", "12.0%" },
    { "delayTime", "Delay time", 5, 900, 0.1f, 0.35f, 180, "ms", "180.0 ms" },
    { "feedback", "Feedback", 0, 100, 0.1f, 1, 22, "%", "22.0%" },
    { "tone", "Tone", 250, 20000, 1, 0.3f, 14500, "Hz", "14500 Hz" },
    { "spectralWave", "Spectral wave", 0, 100, 0.1f, 1, 8, "%", "8.0%" },
    { "spectralRate", "Spectral rate", 0.03f, 12, 0.01f, 0.32f, 0.4f, "Hz", "0.40 Hz" },
    { "dimension", "Stereo dimension", 0, 100, 0.1f, 1, 18, "%", "18.0%" },
    { "fold", "Wave fold", 0, 100, 0.1f, 1, 0, "%", "0.0%" },
    { "spark", "Spark exciter", 0, 100, 0.1f, 1, 5, "%", "5.0%" },
    { "chaos", "Instability", 0, 100, 0.1f, 1, 5, "%", "5.0%" },
    { "mix", "Total Effect", 0, 100, 0.1f, 1, 100, "%", "100.0%" },
    { "output", "Output", -18, 6, 0, 1, 0, "", "0.0 dB" },
    { "autoLevel", "Auto Level", 0, 2, 1, 1, 0, "", "Off" },
    { "audioQuality", "Audio Quality", 0, 1, 1, 1, 1, "", "HQ" },
    { "macroDamage", "Damage Macro", 0, 100, 0.1f, 1, 0, "%", "0.0%" },
    { "macroFracture", "Fracture Macro", 0, 100, 0.1f, 1, 0, "%", "0.0%" },
    { "macroSpace", "Space Macro", 0, 100, 0.1f, 1, 0, "%", "0.0%" },
    { "macroMotion", "Motion Macro", 0, 100, 0.1f, 1, 0, "%", "0.0%" },
    { "matchSourceLevel", "Match Source Loudness", 0, 1, 1, 1, 1, "", nullptr },
    { "resultLevel", "Result Level", -24, 12, 0.1f, 1, 0, "", "0.0 dB" },
    { "delaySync", "Delay sync", 0, 18, 1, 1, 0, "", "Milliseconds" },
    { "standaloneTempo", "Standalone tempo", 30, 300, 0.1f, 1, 120, "", "120.0 BPM" },
};

// Needs no members, since every case builds its own processor; it exists to pass the row index to
// the test.
class ParameterLayout : public ::testing::TestWithParam<int>
{
};
} // namespace

TEST (ParameterLayoutOrder, HostSeesExactlyTheThirtyFourInLayoutOrder)
{
    auto processor = makePluginProcessor();
    const auto& parameters = processor->getParameters();
    // Stops here on a different count, because the loop below indexes hostOrder by host position
    // and would run past its end.
    ASSERT_EQ (parameters.size(), 34);

    for (int i = 0; i < parameters.size(); ++i)
    {
        // The id and version hint are not available from the base parameter type, and a parameter
        // that is not ranged fails here.
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameters[i]);
        ASSERT_NE (ranged, nullptr);
        EXPECT_EQ (ranged->getParameterID(), hostOrder[i].id) << "host position " << i + 1;
        EXPECT_EQ (ranged->getVersionHint(), 1);
    }

    // Two fixed positions are checked without going through hostOrder, so reordering the table and
    // the layout together would still be noticed.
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
    // A generous length limit keeps the name from being cut short.
    EXPECT_EQ (parameter->getName (1024), expected.name);
    EXPECT_FLOAT_EQ (range.start, expected.minimum);
    EXPECT_FLOAT_EQ (range.end, expected.maximum);
    EXPECT_FLOAT_EQ (range.interval, expected.interval);
    EXPECT_FLOAT_EQ (range.skew, expected.skew);
    // getDefaultValue returns a position from 0 to 1, so it is converted back before it is
    // compared with the plain value in the table.
    EXPECT_FLOAT_EQ (parameter->convertFrom0to1 (parameter->getDefaultValue()), expected.defaultValue);
    EXPECT_EQ (parameter->getLabel(), expected.label);

    // Relies on a new processor still being at its defaults, so the current text is the default's
    // text.
    if (expected.defaultText != nullptr)
    {
        EXPECT_EQ (parameter->getCurrentValueAsText(), expected.defaultText);
    }
}

// The upper bound is exclusive, so the rows are 0 to 33, and a new row needs this bound and the
// count above raised. The ids serve as test names, which must be unique and use only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P (AllParameters, ParameterLayout, ::testing::Range (0, 34),
                          [] (const ::testing::TestParamInfo<int>& parameterInfo)
                          { return std::string (hostOrder[parameterInfo.param].id); });

TEST (ParameterLayoutTexts, PercentTextsHaveOneDecimal)
{
    auto processor = makePluginProcessor();
    auto* mix = processor->getParameterState().getParameter ("mix");
    EXPECT_EQ (mix->getText (1.0f, 2), "100.0%"); // the requested length is ignored
    // Even a length of 0 leaves the text whole.
    EXPECT_EQ (mix->getText (mix->convertTo0to1 (33.3f), 0), "33.3%");
    EXPECT_FLOAT_EQ (mix->convertFrom0to1 (mix->getValueForText ("42.5%")), 42.5f);
}

// The plain floats read with their unit and the decimals their step shows, and read their own text
// (and what a user types into a host's field) back.
TEST (ParameterLayoutTexts, PlainFloatsShowTheirUnitAndReadTheirTextBack)
{
    struct Case
    {
        const char* id;
        float value;
        const char* text;
    };
    // The values include both rounding edges: -0.04 shows as 0.0 without a minus sign, and 17.96
    // rounds up to 18.0.
    const Case cases[] {
        { "output", 5.2f, "5.2 dB" },          { "output", -18.0f, "-18.0 dB" },    { "input", -0.04f, "0.0 dB" },
        { "input", 17.96f, "18.0 dB" },        { "resultLevel", -6.5f, "-6.5 dB" }, { "ringFreq", 1234.56f, "1234.56 Hz" },
        { "resFreq", 30.0f, "30.00 Hz" },      { "tone", 250.0f, "250 Hz" },        { "tone", 19999.0f, "19999 Hz" },
        { "spectralRate", 0.03f, "0.03 Hz" },  { "delayTime", 5.0f, "5.0 ms" },     { "delayTime", 899.9f, "899.9 ms" },
        { "standaloneTempo", 92.5f, "92.5 BPM" },
    };

    auto processor = makePluginProcessor();

    for (const auto& c : cases)
    {
        auto* parameter = processor->getParameterState().getParameter (c.id);
        ASSERT_NE (parameter, nullptr) << c.id;
        const auto normalised = parameter->convertTo0to1 (c.value);
        EXPECT_EQ (parameter->getText (normalised, 128), c.text) << c.id;
        // One decimal can be off by up to 0.05, and the extra 0.001 leaves room for float
        // conversion: 17.96 reads back as 18.0, a difference of 0.04.
        EXPECT_NEAR (parameter->convertFrom0to1 (parameter->getValueForText (c.text)), c.value, 0.051f) << c.id << " " << c.text;
    }

    // Units are optional and read in either case, a plus sign is allowed, and a k multiplies by
    // 1,000, with or without Hz, so 3k is 3,000.
    const std::tuple<const char*, const char*, float> typed[] {
        { "tone", "1.2 kHz", 1200.0f }, { "tone", "3k", 3000.0f },  { "output", "-3", -3.0f },
        { "input", "+4.5dB", 4.5f },    { "delayTime", "250 MS", 250.0f }, { "standaloneTempo", "140 bpm", 140.0f },
    };

    for (const auto& [id, text, value] : typed)
    {
        auto* parameter = processor->getParameterState().getParameter (id);
        EXPECT_NEAR (parameter->convertFrom0to1 (parameter->getValueForText (text)), value, 0.001f) << id << " " << text;
    }
}

// A decimal comma, as typed on many keyboards (a German keypad's separator key gives one), means the
// decimal point; the whole part alone would be a wrong value set without a word.
TEST (ParameterLayoutTexts, DecimalCommaReadsAsTheDecimalPoint)
{
    auto processor = makePluginProcessor();

    // The comma must be resolved before the k is applied: 1,2 kHz is 1.2 times 1,000. With two
    // commas the reading stops at the first, so 1,2,3 gives 1 and not 1.2.
    const std::tuple<const char*, const char*, float> typed[] {
        { "resultLevel", "-3,5 dB", -3.5f }, { "output", "4,5", 4.5f },           { "mix", "42,5%", 42.5f },
        { "drive", "12,3 %", 12.3f },        { "standaloneTempo", "120,5 BPM", 120.5f }, { "tone", "1,2 kHz", 1200.0f },
        { "delayTime", "250,5ms", 250.5f },  { "ringFreq", "440,25 Hz", 440.25f },
        // A point keeps its meaning, and a text with more than one comma is no decimal number.
        { "ringFreq", "440.5", 440.5f },     { "mix", "1,2,3", 1.0f },
    };

    for (const auto& [id, text, value] : typed)
    {
        auto* parameter = processor->getParameterState().getParameter (id);
        ASSERT_NE (parameter, nullptr) << id;
        EXPECT_NEAR (parameter->convertFrom0to1 (parameter->getValueForText (text)), value, 0.01f) << id << " " << text;
    }
}

// A host hands what its user typed to the parameter and sets the value it gets back: every text, even
// one that spells out not-a-number or an infinity, reads as a value within the parameter's range.
TEST (ParameterLayoutTexts, EveryTypedTextReadsAsAValueWithinTheRange)
{
    auto processor = makePluginProcessor();

    for (const auto* id : { "input", "mix", "ringFreq", "delayTime", "tone", "output", "standaloneTempo" })
    {
        auto* parameter = processor->getParameterState().getParameter (id);
        ASSERT_NE (parameter, nullptr) << id;

        // The texts cover not-a-number in several spellings, both infinities, a number too large
        // for a float, an empty text and plain words.
        for (const auto* text : { "nan", "NaN %", "-nan", "inf", "-inf", "1e999 Hz", "", "garbage" })
        {
            const auto normalised = parameter->getValueForText (text);
            // A not-a-number result fails both comparisons, so it is caught here too.
            EXPECT_TRUE (normalised >= 0.0f && normalised <= 1.0f) << id << " '" << text << "' reads as " << normalised;
        }

        // Text without a number, "nan" among them, reads as 0, the framework's own reading.
        const auto zero = parameter->getValueForText ("0");
        EXPECT_EQ (parameter->getValueForText ("nan"), zero) << id;
        EXPECT_EQ (parameter->getValueForText ("garbage"), zero) << id;
    }
}

// Every text a plain float shows reads back to within the text's last decimal.
TEST (ParameterLayoutTexts, PlainFloatTextsRoundTripAcrossTheRange)
{
    auto processor = makePluginProcessor();

    for (const auto* id : { "input", "ringFreq", "resFreq", "delayTime", "tone", "spectralRate", "output", "resultLevel", "standaloneTempo" })
    {
        auto* parameter = processor->getParameterState().getParameter (id);
        ASSERT_NE (parameter, nullptr) << id;

        // Walks the 0 to 1 scale in 201 even steps, both ends included, so skewed ranges get more
        // of their points where they are stretched.
        for (int i = 0; i <= 200; ++i)
        {
            const auto normalised = (float) i / 200.0f;
            const auto value = parameter->convertFrom0to1 (normalised);
            const auto text = parameter->getText (normalised, 128);
            // Counts the digits after the point: 440.25 Hz has 2, and 14500 Hz has no point and so
            // 0.
            const auto decimals = text.fromFirstOccurrenceOf (".", false, false).initialSectionContainingOnly ("0123456789").length();
            // Half a unit of the last decimal shown, plus a thousandth of the value for float
            // error along the scale. For 440.25 Hz that is 0.005 + 0.44, and near 0 dB it is just
            // the 0.05 of the rounding.
            const auto tolerance = 0.5f * std::pow (10.0f, (float) -decimals) + 1.0e-3f * std::abs (value);
            EXPECT_NEAR (parameter->convertFrom0to1 (parameter->getValueForText (text)), value, tolerance) << id << " " << text;
        }
    }
}

TEST (ParameterLayoutTexts, ChoicesListTheirItems)
{
    auto processor = makePluginProcessor();
    auto* sync = dynamic_cast<juce::AudioParameterChoice*> (processor->getParameterState().getParameter ("delaySync"));
    ASSERT_NE (sync, nullptr);
    // The order matters as much as the words, since a choice's value is its index. There are 19
    // items, milliseconds and then six note lengths each plain, dotted and triplet, which matches
    // the range 0 to 18 in hostOrder.
    const juce::StringArray expected { "Milliseconds", "1/64",        "1/32",        "1/16",         "1/8",
                                       "1/4",          "1/2",         "1/64 dotted", "1/32 dotted",  "1/16 dotted",
                                       "1/8 dotted",   "1/4 dotted",  "1/2 dotted",  "1/64 triplet", "1/32 triplet",
                                       "1/16 triplet", "1/8 triplet", "1/4 triplet", "1/2 triplet" };
    EXPECT_EQ (sync->choices, expected);

    auto* division = dynamic_cast<juce::AudioParameterChoice*> (processor->getParameterState().getParameter ("division"));
    // Six items for the range 0 to 5; the default index 2 is 1/16.
    EXPECT_EQ (division->choices, (juce::StringArray { "1/4", "1/8", "1/16", "1/32", "1/64", "1/128" }));
}

TEST (ParameterTable, TableOrderDiffersFromHostOrderAfterTheFirstTwentyFour)
{
    // Comparing the characters and not the pointers matters here, as the two tables hold separate
    // strings.
    for (int i = 0; i < 24; ++i)
        EXPECT_STREQ (parameterIdTable[(size_t) i], hostOrder[i].id);

    // From here on a table index is not a host position: matchSourceLevel is 24 in the table but
    // 30 for the host, and autoLevel is 26 against 24. Code that has an index must know which of
    // the two orders it belongs to.
    EXPECT_STREQ (parameterIdTable[24], "matchSourceLevel");
    EXPECT_STREQ (parameterIdTable[25], "resultLevel");
    EXPECT_STREQ (parameterIdTable[26], "autoLevel");
    EXPECT_STREQ (parameterIdTable[33], "standaloneTempo");
    // The lockable ids end with output at index 23, the same number as its lock bit, so moving an
    // entry among the first 24 would change what stored lock words mean.
    EXPECT_EQ (lockableParameterIds().size(), 24);
    EXPECT_EQ (lockableParameterIds()[23], "output");
}
