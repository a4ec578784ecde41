// What a VST3 host sees of the built plug-in: identity, parameters, buses, tail and the real-time
// behaviour of its process call, through JUCE's own hosting code.

#include "tests/hosting/HostedPlugin.h"
#include "tests/support/HeapAndLockCounter.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vortisane::testing;

namespace
{
class BuiltPlugin : public ::testing::Test
{
protected:
    void SetUp() override
    {
        hosted = loadBuiltPlugin();
        ASSERT_TRUE (hosted.isLoaded()) << hosted.error;
    }

    juce::AudioPluginInstance& plugin() { return *hosted.instance; }

    HostedPlugin hosted;
};

const char* const hostOrderNames[] { "Input",
                                     "Drive",
                                     "Crush",
                                     "Decimate",
                                     "Ring mix",
                                     "Ring frequency",
                                     "Resonator mix",
                                     "Resonator frequency",
                                     "Resonator decay",
                                     "Fracture",
                                     "Fracture division",
                                     "Reverse chance",
                                     "Delay mix",
                                     "Delay time",
                                     "Feedback",
                                     "Tone",
                                     "Spectral wave",
                                     "Spectral rate",
                                     "Stereo dimension",
                                     "Wave fold",
                                     "Spark exciter",
                                     "Instability",
                                     "Total Effect",
                                     "Output",
                                     "Auto Level",
                                     "Audio Quality",
                                     "Damage Macro",
                                     "Fracture Macro",
                                     "Space Macro",
                                     "Motion Macro",
                                     "Match Source Loudness",
                                     "Result Level",
                                     "Delay sync",
                                     "Standalone tempo" };
} // namespace

TEST_F (BuiltPlugin, IdentifiesItselfAsTheProductDoes)
{
    EXPECT_EQ (hosted.description.name, "Vortisane");
    EXPECT_EQ (hosted.description.manufacturerName, "Zemk");
    EXPECT_EQ (hosted.description.version, "2.13.3");
    EXPECT_EQ (hosted.description.category, "Fx");
    EXPECT_FALSE (hosted.description.isInstrument);
    EXPECT_EQ (plugin().getName(), "Vortisane");
}

TEST_F (BuiltPlugin, HasNoMidiAndAFourSecondTail)
{
    EXPECT_FALSE (plugin().acceptsMidi());
    EXPECT_FALSE (plugin().producesMidi());
    EXPECT_NEAR (plugin().getTailLengthSeconds(), 4.0, 1.0e-3);
}

TEST_F (BuiltPlugin, ListsItsParametersInHostOrderPlusBypassAndProgram)
{
    juce::StringArray names;

    for (auto* parameter : plugin().getParameters())
        if (parameter != plugin().getBypassParameter())
            names.add (parameter->getName (1024));

    // With more than one program JUCE's wrapper adds its program-change parameter after ours.
    ASSERT_EQ (names.size(), 35) << names.joinIntoString (", ").toStdString();

    for (int i = 0; i < 34; ++i)
        EXPECT_EQ (names[i], hostOrderNames[i]) << "host position " << i + 1;

    EXPECT_EQ (names[34], "Program");

    auto* bypass = plugin().getBypassParameter();
    ASSERT_NE (bypass, nullptr);
    EXPECT_EQ (plugin().getParameters().size(), 36);
}

TEST_F (BuiltPlugin, ShowsTheDefaultValueTexts)
{
    const std::pair<const char*, const char*> expected[] {
        { "Drive", "8.0%" },       { "Total Effect", "100.0%" }, { "Fracture division", "1/16" }, { "Delay sync", "Milliseconds" },
        { "Audio Quality", "HQ" }, { "Auto Level", "Off" },
    };

    for (const auto& [name, text] : expected)
    {
        auto* parameter = findHostedParameter (plugin(), name);
        ASSERT_NE (parameter, nullptr) << name;
        EXPECT_EQ (parameter->getCurrentValueAsText(), text) << name;
    }

    auto* match = findHostedParameter (plugin(), "Match Source Loudness");
    ASSERT_NE (match, nullptr);
    EXPECT_GE (match->getValue(), 0.5f);
}

TEST_F (BuiltPlugin, AcceptsMatchingMonoAndStereoLayoutsOnly)
{
    using Set = juce::AudioChannelSet;
    const auto layout = [] (Set in, Set out)
    {
        juce::AudioProcessor::BusesLayout l;
        l.inputBuses.add (in);
        l.outputBuses.add (out);
        return l;
    };

    EXPECT_TRUE (plugin().checkBusesLayoutSupported (layout (Set::mono(), Set::mono())));
    EXPECT_TRUE (plugin().checkBusesLayoutSupported (layout (Set::stereo(), Set::stereo())));
    EXPECT_FALSE (plugin().checkBusesLayoutSupported (layout (Set::stereo(), Set::mono())));
    EXPECT_FALSE (plugin().checkBusesLayoutSupported (layout (Set::quadraphonic(), Set::quadraphonic())));
}

// The host and the plug-in together make no heap call per block. Inside the plug-in the only lock
// is the one JUCE's VST3 wrapper takes around every process call (its suspend-processing lock,
// which nothing in Vortisane ever holds, so it is never contended); the processor itself takes none.
TEST_F (BuiltPlugin, ProcessCallsMakeNoHeapCallAndTakeOnlyTheWrappersOwnLock)
{
    if (! countingAvailable())
        GTEST_SKIP() << "heap counting is not available in sanitizer builds";

    constexpr int blockSize = 512, blocks = 500;
    plugin().setPlayConfigDetails (2, 2, 48000.0, blockSize);
    plugin().prepareToPlay (48000.0, blockSize);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    juce::Random random (7);
    const auto pluginBinary = juce::File (VORTISANE_VST3_BINARY).getFullPathName().toStdString();

    // Every stage engaged, Fracture and Reverse included, with a synced echo.
    for (const auto* name :
         { "Drive", "Crush", "Ring mix", "Resonator mix", "Resonator decay", "Fracture", "Reverse chance", "Delay mix", "Feedback",
           "Spectral wave", "Stereo dimension", "Wave fold", "Spark exciter", "Instability", "Damage Macro", "Motion Macro" })
        setHostedParameterText (plugin(), name, "70");

    setHostedParameterText (plugin(), "Decimate", "8");
    setHostedParameterText (plugin(), "Delay sync", "1/8 dotted");
    setHostedParameterText (plugin(), "Auto Level", "Strong");

    const auto fillNoise = [&]
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (c, i, random.nextFloat() * 2.0f - 1.0f);
    };

    // A few warm-up blocks let the host side settle its own lazily created state.
    for (int block = 0; block < 8; ++block)
    {
        fillNoise();
        plugin().processBlock (buffer, midi);
    }

    uint64_t heapCalls = 0, locksInsidePlugin = 0;
    std::string unexpected;

    for (int block = 0; block < blocks; ++block)
    {
        fillNoise();
        {
            const ScopedCount count;
            plugin().processBlock (buffer, midi);
            heapCalls += count.counts().heapCalls;
        }

        const auto callers = recentCallers();

        for (const auto& caller : callers)
            if (! caller.isHeapCall && caller.library == pluginBinary)
                ++locksInsidePlugin;

        if (unexpected.empty() && (heapCalls > 0 || locksInsidePlugin > (uint64_t) block + 1))
            unexpected = describe (callers);
    }

    plugin().releaseResources();

    EXPECT_EQ (heapCalls, 0u) << unexpected;
    EXPECT_EQ (locksInsidePlugin, (uint64_t) blocks) << unexpected;
}

TEST_F (BuiltPlugin, IgnoresEmptyTruncatedAndGarbageState)
{
    juce::MemoryBlock good;
    plugin().getStateInformation (good);
    ASSERT_GT (good.getSize(), 8u);

    auto* drive = findHostedParameter (plugin(), "Drive");
    ASSERT_NE (drive, nullptr);
    const auto before = drive->getValue();

    juce::MemoryBlock garbage (4096);
    juce::Random random (3);
    random.fillBitsRandomly (garbage.getData(), garbage.getSize());

    plugin().setStateInformation (good.getData(), 0);
    plugin().setStateInformation (good.getData(), 7);
    plugin().setStateInformation (good.getData(), (int) good.getSize() / 2);
    plugin().setStateInformation (garbage.getData(), (int) garbage.getSize());

    EXPECT_FLOAT_EQ (drive->getValue(), before);
}
