/*
 * Checks the steps that turn saved plugin state into parameter values and back: parsing one
 * number, removing unusable values from a tree, writing the held values into a tree, and reading a
 * binary blob. Most tests build a tree from XML text and pass it through the codec together with a
 * small parameter state. Where installation matters, the order is repair, then replaceState, then
 * a look at the raw parameter values, since JUCE fills in defaults and clamps during replaceState.
 */
#include "processor/parameters/Parameters.h"
#include "processor/state/HostStateCodec.h"

#include "tests/support/SilentProcessor.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
struct NumberCase
{
    juce::var value;
    bool accepted;
    // Compared only when accepted is true; the 0.0 in the refused rows is a filler.
    double number;
};

class FiniteNumbers : public ::testing::TestWithParam<NumberCase>
{
};

// A processor with two parameters is all the codec needs to see.
class TwoParameterProcessor : public vortisane::testing::SilentProcessor
{
public:
    // Drive has a default of 25 inside its range of 0 to 100, so a restored default can be told
    // from a value clamped to either end.
    TwoParameterProcessor()
        : state (*this, nullptr, "VORTISANE_STATE",
                 { std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "drive", 1 }, "Drive",
                                                                juce::NormalisableRange<float> (0.0f, 100.0f), 25.0f),
                   std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "mix", 1 }, "Mix",
                                                                juce::NormalisableRange<float> (0.0f, 100.0f), 100.0f) })
    {
    }

    juce::AudioProcessorValueTreeState state;
};

// Attributes read from XML are held as text, so a value of 40 reaches the codec as the string
// "40", not as a number.
juce::ValueTree treeOf (const juce::String& xmlText)
{
    return juce::ValueTree::fromXml (xmlText);
}
} // namespace

TEST_P (FiniteNumbers, OnlyFiniteDecimalsAreNumbers)
{
    // No row expects -1, so an accepted row passes only if the codec really wrote its result.
    double number = -1.0;
    EXPECT_EQ (HostStateCodec::readFiniteNumber (GetParam().value, number), GetParam().accepted) << GetParam().value.toString();

    if (GetParam().accepted)
    {
        EXPECT_DOUBLE_EQ (number, GetParam().number);
    }
}

// Rows mix text with native numbers, because a juce::var can hold either. 1e999 is well-formed
// text but overflows a double, and 12abc starts with a number but does not end with one.
INSTANTIATE_TEST_SUITE_P (
        Table, FiniteNumbers,
        ::testing::Values (NumberCase { "12.5", true, 12.5 }, NumberCase { " -3e2 ", true, -300.0 }, NumberCase { ".5", true, 0.5 },
                           NumberCase { "7.", true, 7.0 }, NumberCase { 4.25, true, 4.25 }, NumberCase { 3, true, 3.0 },
                           NumberCase { "nan", false, 0.0 }, NumberCase { "-nan", false, 0.0 }, NumberCase { "inf", false, 0.0 },
                           NumberCase { "-inf", false, 0.0 }, NumberCase { "1e999", false, 0.0 }, NumberCase { "12abc", false, 0.0 },
                           NumberCase { "0x10", false, 0.0 }, NumberCase { "", false, 0.0 }, NumberCase { "-", false, 0.0 },
                           NumberCase { "1e", false, 0.0 }, NumberCase { std::nan (""), false, 0.0 },
                           NumberCase { std::numeric_limits<double>::infinity(), false, 0.0 }, NumberCase { juce::var(), false, 0.0 }));

TEST (HostStateCodec, RepairDropsOnlyNonNumbersOfKnownParameters)
{
    TwoParameterProcessor processor;
    auto tree = treeOf ("<VORTISANE_STATE><PARAM id=\"drive\" value=\"nan\"/><PARAM id=\"mix\" value=\"40\"/>"
                        "<PARAM id=\"other\" value=\"inf\"/></VORTISANE_STATE>");

    HostStateCodec::repairParameterValues (tree, processor.state);

    // Only the value goes; the drive node stays. The unknown id keeps its inf, because no
    // parameter would read it.
    EXPECT_FALSE (tree.getChild (0).hasProperty ("value"));
    EXPECT_EQ (tree.getChild (1).getProperty ("value").toString(), "40");
    EXPECT_EQ (tree.getChild (2).getProperty ("value").toString(), "inf");
}

TEST (HostStateCodec, RepairedNanTakesTheDefaultWhenInstalled)
{
    TwoParameterProcessor processor;
    // Normalised 0.9 is 90 on the 0 to 100 range, so the 25 expected below must come from the
    // installation and not from a value left alone.
    processor.state.getParameter ("drive")->setValueNotifyingHost (0.9f);

    auto tree = treeOf ("<VORTISANE_STATE><PARAM id=\"drive\" value=\"-nan\"/><PARAM id=\"mix\" value=\"40\"/></VORTISANE_STATE>");
    HostStateCodec::repairParameterValues (tree, processor.state);
    processor.state.replaceState (tree);

    EXPECT_FLOAT_EQ (processor.state.getRawParameterValue ("drive")->load(), 25.0f);
    EXPECT_FLOAT_EQ (processor.state.getRawParameterValue ("mix")->load(), 40.0f);
}

TEST (HostStateCodec, HeldValuesReplaceClampedOnesDuplicatesAndUnknownNodes)
{
    TwoParameterProcessor processor;
    processor.state.replaceState (treeOf ("<VORTISANE_STATE keep=\"1\"><PARAM id=\"drive\" value=\"10\"/><PARAM id=\"mi x\" value=\"3\"/>"
                                          "<PARAM id=\"drive\" value=\"1e9\"/><other/></VORTISANE_STATE>"));

    auto tree = processor.state.copyState();
    HostStateCodec::writeHeldValues (tree, processor.state);

    // The last of the two drive nodes is the bound one; it holds the clamped 100.
    EXPECT_FLOAT_EQ (processor.state.getRawParameterValue ("drive")->load(), 100.0f);
    // Two drive nodes shrink to one and the PARAM with the unknown id "mi x" goes, while other
    // stays because it is not a PARAM. Mix had no node of its own, so it comes last with its
    // default of 100.
    ASSERT_EQ (tree.getNumChildren(), 3);
    EXPECT_TRUE (tree.getChild (0).hasType ("PARAM"));
    EXPECT_EQ (tree.getChild (0).getProperty ("id").toString(), "drive");
    EXPECT_DOUBLE_EQ (static_cast<double> (tree.getChild (0).getProperty ("value")), 100.0);
    EXPECT_TRUE (tree.getChild (1).hasType ("other"));
    EXPECT_EQ (tree.getChild (2).getProperty ("id").toString(), "mix");
    EXPECT_DOUBLE_EQ (static_cast<double> (tree.getChild (2).getProperty ("value")), 100.0);
    EXPECT_EQ (tree.getProperty ("keep").toString(), "1");
}

TEST (HostStateCodec, ReadRefusesShortForeignAndWrongTypedBlobs)
{
    const auto stateBlob = HostStateCodec::write (treeOf ("<VORTISANE_STATE program=\"3\"/>"));
    const auto projectBlob = HostStateCodec::write (treeOf ("<VORTISANE_PROJECT/>"));

    // The same bytes are accepted at full length, so the refusal on the next line is due to the
    // size of 8 alone.
    EXPECT_TRUE (HostStateCodec::read (stateBlob.getData(), (int) stateBlob.getSize(), "VORTISANE_STATE").isValid());
    EXPECT_FALSE (HostStateCodec::read (stateBlob.getData(), 8, "VORTISANE_STATE").isValid());
    EXPECT_FALSE (HostStateCodec::read (nullptr, 100, "VORTISANE_STATE").isValid());
    EXPECT_FALSE (HostStateCodec::read (projectBlob.getData(), (int) projectBlob.getSize(), "VORTISANE_STATE").isValid());
}
