/*
 * Feeds damaged or extreme saved states to the whole processor and checks that it ends up with
 * usable parameters, finite audio and a stable saved form. The helpers turn XML text into the
 * binary blob a host would hand back, restore it, save again and run a sine through processBlock.
 * The central check is a round trip: what a processor saves after a bad state must load into a new
 * processor and save as the same bytes. Two tests take other routes, one through the state
 * snapshot calls and one with an oversized root element.
 */
#include "tests/support/TestProcessors.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vortisane::testing;

namespace
{
// The text must be well-formed XML, because parseXML returns null otherwise and the result is
// dereferenced here. The damage under test therefore lies in ids, values and structure, not in the
// syntax.
juce::MemoryBlock blobOf (const juce::String& xmlText)
{
    juce::MemoryBlock blob;
    const auto xml = juce::parseXML (xmlText);
    juce::AudioProcessor::copyXmlToBinary (*xml, blob);
    return blob;
}

// A state in which every parameter's node has the given value text.
juce::MemoryBlock everyParameterAs (const juce::String& valueText)
{
    // The value text goes in unescaped, so it must not contain quotes or other XML markup
    // characters.
    juce::String xml ("<VORTISANE_STATE>");

    for (const auto* id : parameterIdTable)
        xml << "<PARAM id=\"" << id << "\" value=\"" << valueText << "\"/>";

    return blobOf (xml + "</VORTISANE_STATE>");
}

void restore (VortisaneAudioProcessor& processor, const juce::MemoryBlock& blob)
{
    processor.setStateInformation (blob.getData(), (int) blob.getSize());
}

juce::MemoryBlock save (VortisaneAudioProcessor& processor)
{
    juce::MemoryBlock blob;
    processor.getStateInformation (blob);
    return blob;
}

bool blockIsFinite (const juce::AudioBuffer<float>& block)
{
    for (int c = 0; c < block.getNumChannels(); ++c)
        for (int i = 0; i < block.getNumSamples(); ++i)
            if (! std::isfinite (block.getSample (c, i)))
                return false;

    return true;
}

// Runs a few blocks of a loud sine and tells whether every output sample stayed finite.
bool outputStaysFinite (VortisaneAudioProcessor& processor)
{
    // The 256 samples match the block size given to prepareToPlay, so the processor is never
    // handed more than it was prepared for.
    juce::AudioBuffer<float> block (2, 256);
    juce::MidiBuffer midi;
    auto phase = 0.0;

    for (int run = 0; run < 20; ++run)
    {
        // The block is processed in place, so the input is written anew for each run. The phase
        // carries on across blocks, which keeps the sine free of jumps: run 1 starts at 256 x 0.05
        // = 12.8 radians.
        for (int i = 0; i < block.getNumSamples(); ++i, phase += 0.05)
            for (int c = 0; c < 2; ++c)
                block.setSample (c, i, 0.8f * (float) std::sin (phase));

        processor.processBlock (block, midi);

        if (! blockIsFinite (block))
            return false;
    }

    return true;
}

class NonNumberValues : public ::testing::TestWithParam<const char*>
{
};
} // namespace

TEST_P (NonNumberValues, BecomeEveryParametersDefaultAndKeepTheOutputFinite)
{
    auto processor = makePluginProcessor();
    processor->prepareToPlay (48000.0, 256);
    // Drive is moved first, so that the restore has a set value to replace.
    setPlainValue (*processor, "drive", 61.0f);

    restore (*processor, everyParameterAs (GetParam()));

    for (const auto* id : parameterIdTable)
    {
        auto* parameter = processor->getParameterState().getParameter (id);
        ASSERT_NE (parameter, nullptr);
        const auto held = processor->getParameterState().getRawParameterValue (id)->load();
        EXPECT_TRUE (std::isfinite (held)) << id;
        // Both sides are normalised values, so one comparison suits every parameter whatever its
        // range.
        EXPECT_FLOAT_EQ (parameter->getValue(), parameter->getDefaultValue()) << id;
    }

    EXPECT_TRUE (outputStaysFinite (*processor));

    // What is saved now loads back to the same bytes.
    const auto saved = save (*processor);
    // A new processor is used so that nothing held by the first one can help the bytes to match.
    auto reloaded = makePluginProcessor();
    restore (*reloaded, saved);
    EXPECT_EQ (save (*reloaded), saved);

    // A valid state afterwards plays finite audio too.
    auto fresh = makePluginProcessor();
    // The same processor goes on here, so a non-finite value left in its audio state by the
    // earlier blocks would still show in the output.
    restore (*processor, save (*fresh));
    EXPECT_TRUE (outputStaysFinite (*processor));
}

INSTANTIATE_TEST_SUITE_P (Table, NonNumberValues, ::testing::Values ("nan", "-nan", "inf", "-inf", "1e999", "NaN", "abc", ""));

TEST (HostStateSnapshot, NonFiniteValuesInAnOutsideTreeBecomeDefaults)
{
    auto processor = makePluginProcessor();
    setPlainValue (*processor, "drive", 61.0f);

    auto snapshot = processor->captureStateSnapshot();
    // One bad value is text and the other a real double, since a tree handed over in memory can
    // hold either, whereas XML carries text only.
    snapshot.getChildWithProperty ("id", "drive").setProperty ("value", "nan", nullptr);
    snapshot.getChildWithProperty ("id", "mix").setProperty ("value", std::numeric_limits<double>::infinity(), nullptr);
    processor->applyStateSnapshot (snapshot);

    for (const auto* id : { "drive", "mix" })
    {
        auto* parameter = processor->getParameterState().getParameter (id);
        EXPECT_FLOAT_EQ (parameter->getValue(), parameter->getDefaultValue()) << id;
        // The snapshot is taken again, which shows that the bad values are gone from the saved
        // tree as well as from the parameters.
        EXPECT_TRUE (std::isfinite (
                static_cast<double> (processor->captureStateSnapshot().getChildWithProperty ("id", id).getProperty ("value"))));
    }
}

namespace
{
struct HostileBlob
{
    // Becomes the suffix of the test's name, so it must be unique within the table and use only
    // letters, digits and underscores, as GoogleTest requires.
    const char* name;
    juce::String xml;
};

class HostileBlobs : public ::testing::TestWithParam<HostileBlob>
{
};
} // namespace

// The first save may differ from the hostile input, as values are clamped or replaced. From then
// on the form must be settled, so a second processor loading it has to save identical bytes.
TEST_P (HostileBlobs, SaveLoadSaveGivesTheSameBytes)
{
    auto first = makePluginProcessor();
    restore (*first, blobOf (GetParam().xml));
    const auto saved = save (*first);

    auto second = makePluginProcessor();
    restore (*second, saved);
    const auto savedAgain = save (*second);

    EXPECT_EQ (saved, savedAgain) << saved.toString() << "\n" << savedAgain.toString();

    // Every parameter is saved with the value the processor holds.
    const auto tree = restoreStateFromBinary (saved.getData(), (int) saved.getSize(), "VORTISANE_STATE");
    ASSERT_TRUE (tree.isValid());

    for (const auto* id : parameterIdTable)
    {
        // This finds the first node with the id. If a duplicate such as drive 10 beside drive 70
        // survived with a stale value in front, the comparison below would fail.
        const auto node = tree.getChildWithProperty ("id", juce::String (id));
        ASSERT_TRUE (node.hasProperty ("value")) << id;
        EXPECT_FLOAT_EQ ((float) static_cast<double> (node.getProperty ("value")),
                         first->getParameterState().getRawParameterValue (id)->load())
                << id;
    }
}

// Each row damages one aspect: range, steps, ids, duplicates, number text, root attributes or
// nesting. Values such as 0.123456789123 have more digits than a float keeps, so the text read
// cannot simply be assumed to equal the value held.
INSTANTIATE_TEST_SUITE_P (
        Table, HostileBlobs,
        ::testing::Values (
                HostileBlob { "clampedHigh",
                              "<VORTISANE_STATE><PARAM id=\"drive\" value=\"1e9\"/><PARAM id=\"mix\" value=\"-40\"/></VORTISANE_STATE>" },
                HostileBlob { "steppedBetweenSteps",
                              "<VORTISANE_STATE><PARAM id=\"audioQuality\" value=\"1.4\"/><PARAM id=\"reduce\" "
                              "value=\"3.3\"/></VORTISANE_STATE>" },
                HostileBlob { "damagedId",
                              "<VORTISANE_STATE><PARAM id=\"dri ve\" value=\"3\"/><PARAM id=\"\" value=\"1\"/><PARAM "
                              "value=\"2\"/></VORTISANE_STATE>" },
                HostileBlob { "duplicateIds",
                              "<VORTISANE_STATE><PARAM id=\"drive\" value=\"10\"/><PARAM id=\"drive\" value=\"70\"/></VORTISANE_STATE>" },
                HostileBlob { "nonNumbers",
                              "<VORTISANE_STATE><PARAM id=\"drive\" value=\"nan\"/><PARAM id=\"mix\" value=\"zz\"/><PARAM "
                              "id=\"output\"/></VORTISANE_STATE>" },
                HostileBlob { "programAndLocks",
                              "<VORTISANE_STATE program=\"-7\" macroLocks=\"junk\"><PARAM id=\"tone\" "
                              "value=\"0.123456789123\"/></VORTISANE_STATE>" },
                HostileBlob { "strangeChildren",
                              "<VORTISANE_STATE presetName=\"x\"><other a=\"1\"/><PARAM id=\"drive\" "
                              "value=\"33.3333333333\"><PARAM/></PARAM></VORTISANE_STATE>" }),
        [] (const auto& blobCase) { return std::string (blobCase.param.name); });

// A state read once is written at every later save, and writing an element costs JUCE time that
// grows with the square of its attributes: a root with 100,000 of them took half a minute per save.
TEST (HostStateHostileBlob, AStateWithTensOfThousandsOfAttributesIsIgnored)
{
    auto processor = makePluginProcessor();
    // 12 differs from the 77 in the blob, so the value found afterwards tells whether the state
    // was applied.
    setPlainValue (*processor, "drive", 12.0f);

    // Built in a stream: a juce::String grows by exactly what is appended.
    juce::MemoryOutputStream xml;
    xml << "<VORTISANE_STATE program=\"3\"";

    for (int i = 0; i < 20000; ++i)
        xml << " extra" << i << "=\"1\"";

    xml << "><PARAM id=\"drive\" value=\"77\"/></VORTISANE_STATE>";
    restore (*processor, blobOf (xml.toString()));

    // The state is refused as a whole: drive is neither 77 nor reset, the program is not 3, and
    // none of the extra attributes reaches the next save.
    EXPECT_FLOAT_EQ (processor->getParameterState().getRawParameterValue ("drive")->load(), 12.0f);
    EXPECT_EQ (processor->getCurrentProgram(), 0);
    EXPECT_FALSE (save (*processor).toString().contains ("extra"));
}
