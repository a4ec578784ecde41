#include "tests/support/TestProcessors.h"

#include <gtest/gtest.h>

using namespace vortisane::testing;

namespace
{
juce::MemoryBlock blobOf (const juce::String& xmlText)
{
    juce::MemoryBlock blob;
    const auto xml = juce::parseXML (xmlText);
    juce::AudioProcessor::copyXmlToBinary (*xml, blob);
    return blob;
}
} // namespace

TEST (HostState, RoundTripsParametersProgramAndTheWholeLockWord)
{
    auto source = makePluginProcessor();
    setPlainValue (*source, "drive", 61.5f);
    setPlainValue (*source, "delaySync", 7.0f);
    ProcessorTestAccess (*source).setMacroLockWord (0x8000000000000001ull);

    juce::MemoryBlock blob;
    source->getStateInformation (blob);

    auto target = makePluginProcessor();
    target->setStateInformation (blob.getData(), (int) blob.getSize());

    EXPECT_FLOAT_EQ (target->getParameterState().getRawParameterValue ("drive")->load(), 61.5f);
    EXPECT_FLOAT_EQ (target->getParameterState().getRawParameterValue ("delaySync")->load(), 7.0f);
    EXPECT_EQ (target->getMacroLocks(), 0x8000000000000001ull);
    EXPECT_FALSE (target->isStateDirty());
}

TEST (HostState, EmptyTruncatedGarbageAndForeignBlobsChangeNothing)
{
    auto processor = makePluginProcessor();
    setPlainValue (*processor, "drive", 33.0f);
    ProcessorTestAccess (*processor).setMacroLockWord (5);

    juce::MemoryBlock good;
    processor->getStateInformation (good);

    juce::MemoryBlock garbage (1000);
    juce::Random (5).fillBitsRandomly (garbage.getData(), garbage.getSize());

    const auto foreign = blobOf ("<VORTISANE_PROJECT macroLocks=\"0\"/>");
    const auto notXml = []
    {
        juce::MemoryBlock b;
        b.append ("VC2!", 4);
        const int32_t count = 5;
        b.append (&count, 4);
        b.append ("nope", 5);
        return b;
    }();

    setPlainValue (*processor, "drive", 12.0f); // the live value the bad blobs must not disturb
    processor->setStateInformation (nullptr, 100);
    processor->setStateInformation (good.getData(), 0);
    processor->setStateInformation (good.getData(), -3);
    processor->setStateInformation (good.getData(), 8);
    processor->setStateInformation (good.getData(), (int) good.getSize() / 2);
    processor->setStateInformation (garbage.getData(), (int) garbage.getSize());
    processor->setStateInformation (foreign.getData(), (int) foreign.getSize());
    processor->setStateInformation (notXml.getData(), (int) notXml.getSize());

    EXPECT_FLOAT_EQ (processor->getParameterState().getRawParameterValue ("drive")->load(), 12.0f);
    EXPECT_EQ (processor->getMacroLocks(), 5u);
    EXPECT_TRUE (processor->isStateDirty());
}

TEST (HostState, MissingLockWordReleasesEveryLockAndProgramIsClamped)
{
    auto processor = makePluginProcessor();
    ProcessorTestAccess (*processor).setMacroLockWord (0xFFFF);

    const auto blob = blobOf ("<VORTISANE_STATE program=\"99\"><PARAM id=\"drive\" value=\"20\"/></VORTISANE_STATE>");
    processor->setStateInformation (blob.getData(), (int) blob.getSize());

    EXPECT_EQ (processor->getMacroLocks(), 0u);
    EXPECT_EQ (processor->getCurrentProgram(), 36);
    EXPECT_FLOAT_EQ (processor->getParameterState().getRawParameterValue ("drive")->load(), 20.0f);
    EXPECT_FLOAT_EQ (processor->getParameterState().getRawParameterValue ("standaloneTempo")->load(), 120.0f);
}

TEST (HostState, DeeplyNestedStateIsIgnoredWithoutCrashing)
{
    auto processor = makePluginProcessor();
    setPlainValue (*processor, "drive", 44.0f);

    const auto text = "<VORTISANE_STATE program=\"2\">" + juce::String::repeatedString ("<PARAM>", 200000);

    juce::MemoryBlock blob;
    {
        juce::MemoryOutputStream out (blob, false);
        out.writeInt (0x21324356);
        out.writeInt ((int) text.getNumBytesAsUTF8());
        out << text;
        out.writeByte (0);
    }

    processor->setStateInformation (blob.getData(), (int) blob.getSize());

    EXPECT_FLOAT_EQ (processor->getParameterState().getRawParameterValue ("drive")->load(), 44.0f);
    EXPECT_EQ (processor->getCurrentProgram(), 0);
}
