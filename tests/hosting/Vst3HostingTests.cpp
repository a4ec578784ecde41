// What a VST3 host sees of the built plug-in: identity, parameters, buses, tail and the real-time
// behaviour of its process call, through JUCE's own hosting code.

#include "tests/hosting/HostedPlugin.h"
#include "tests/support/HeapAndLockCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <thread>
#include <utility>
#include <vector>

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
        { "Audio Quality", "HQ" }, { "Auto Level", "Off" },           { "Input", "0.0 dB" },            { "Output", "0.0 dB" },
        { "Result Level", "0.0 dB" }, { "Tone", "14500 Hz" },         { "Delay time", "180.0 ms" },     { "Ring frequency", "220.00 Hz" },
        { "Standalone tempo", "120.0 BPM" },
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

// A host's automation lane and generic panel show the plug-in's texts and hand typed text back to it.
TEST_F (BuiltPlugin, PlainFloatsShowTheirUnitsAndReadTypedTextBack)
{
    const std::pair<const char*, const char*> cases[] {
        { "Output", "5.2 dB" },           { "Input", "-12.3 dB" },     { "Result Level", "-6.5 dB" },
        { "Resonator frequency", "880.00 Hz" }, { "Spectral rate", "2.50 Hz" }, { "Delay time", "375.0 ms" },
        { "Standalone tempo", "92.5 BPM" },
    };

    for (const auto& [name, text] : cases)
    {
        auto* parameter = findHostedParameter (plugin(), name);
        ASSERT_NE (parameter, nullptr) << name;
        const auto normalised = parameter->getValueForText (text);
        EXPECT_EQ (parameter->getText (normalised, 128), text) << name;

        parameter->setValueNotifyingHost (normalised);
        EXPECT_EQ (parameter->getCurrentValueAsText(), text) << name;
    }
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

namespace
{
// Every stage engaged, Fracture and Reverse included, with a synced echo.
void engageEveryStage (juce::AudioPluginInstance& instance)
{
    for (const auto* name :
         { "Drive", "Crush", "Ring mix", "Resonator mix", "Resonator decay", "Fracture", "Reverse chance", "Delay mix", "Feedback",
           "Spectral wave", "Stereo dimension", "Wave fold", "Spark exciter", "Instability", "Damage Macro", "Motion Macro" })
        setHostedParameterText (instance, name, "70");

    setHostedParameterText (instance, "Decimate", "8");
    setHostedParameterText (instance, "Delay sync", "1/8 dotted");
    setHostedParameterText (instance, "Auto Level", "Strong");
}

// Runs blocks of noise through the plug-in, counting the heap calls and the locks taken inside the
// plug-in during each process call; runBlock makes the call (on whatever thread it chooses) and
// returns what it counted.
struct CountedBlocks
{
    uint64_t heapCalls = 0, locksInsidePlugin = 0;
    std::string unexpected;
};

struct BlockCount
{
    uint64_t heapCalls = 0;
    std::vector<RecordedCaller> callers;
};

BlockCount countOneProcessCall (juce::AudioPluginInstance& instance, juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    BlockCount result;
    {
        const ScopedCount count;
        instance.processBlock (buffer, midi);
        result.heapCalls = count.counts().heapCalls;
    }
    result.callers = recentCallers();
    return result;
}

template <typename RunBlock>
CountedBlocks countBlocks (juce::AudioPluginInstance& instance, int blockSize, int blocks, bool describeExtraLocks, RunBlock&& runBlock)
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    juce::Random random (7);
    const auto pluginBinary = juce::File (VORTISANE_VST3_BINARY).getFullPathName().toStdString();

    const auto fillNoise = [&]
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (c, i, random.nextFloat() * 2.0f - 1.0f);
    };

    // A few warm-up blocks on this thread let the host side settle its own lazily created state.
    for (int block = 0; block < 8; ++block)
    {
        fillNoise();
        instance.processBlock (buffer, midi);
    }

    CountedBlocks counted;

    for (int block = 0; block < blocks; ++block)
    {
        fillNoise();
        const BlockCount count = runBlock (buffer, midi);
        counted.heapCalls += count.heapCalls;

        for (const auto& caller : count.callers)
            if (! caller.isHeapCall && caller.library == pluginBinary)
                ++counted.locksInsidePlugin;

        if (counted.unexpected.empty()
            && (counted.heapCalls > 0 || (describeExtraLocks && counted.locksInsidePlugin > (uint64_t) block + 1)))
            counted.unexpected = describe (count.callers);
    }

    return counted;
}
} // namespace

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
    engageEveryStage (plugin());

    const auto counted = countBlocks (plugin(), blockSize, blocks, true,
                                      [this] (auto& buffer, auto& midi) { return countOneProcessCall (plugin(), buffer, midi); });

    plugin().releaseResources();

    EXPECT_EQ (counted.heapCalls, 0u) << counted.unexpected;
    EXPECT_EQ (counted.locksInsidePlugin, (uint64_t) blocks) << counted.unexpected;
}

// Hosts move processing between threads (a new audio device, a render thread, a thread pool), and the
// first process call on such a thread must not allocate either: the plug-in's thread-local
// variables (the wrapper reads one for every automated parameter change) have to exist on a thread
// without a heap call. Every call here carries an automation point and runs on a thread of its own.
TEST_F (BuiltPlugin, AProcessCallFromAThreadNewToThePluginMakesNoHeapCall)
{
    if (! countingAvailable())
        GTEST_SKIP() << "heap counting is not available in sanitizer builds";

    constexpr int blockSize = 512, blocks = 40;
    plugin().setPlayConfigDetails (2, 2, 48000.0, blockSize);
    plugin().prepareToPlay (48000.0, blockSize);
    engageEveryStage (plugin());

    // While the transport plays, the wrapper takes automation from the process call only.
    struct PlayingTransport final : juce::AudioPlayHead
    {
        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo info;
            info.setIsPlaying (true);
            info.setBpm (120.0);
            info.setTimeInSamples (0);
            return info;
        }
    } transport;
    plugin().setPlayHead (&transport);

    auto* automated = findHostedParameter (plugin(), "Wave fold");
    ASSERT_NE (automated, nullptr);
    int automationStep = 0;

    const auto counted = countBlocks (plugin(), blockSize, blocks, false,
                                      [&] (auto& buffer, auto& midi)
                                      {
                                          automated->setValue ((++automationStep % 2) != 0 ? 0.25f : 0.75f);
                                          BlockCount count;
                                          std::thread freshThread ([&] { count = countOneProcessCall (plugin(), buffer, midi); });
                                          freshThread.join();
                                          return count;
                                      });

    plugin().releaseResources();
    plugin().setPlayHead (nullptr);

    // The locks are not counted here: an automated value passes JUCE's parameter listener locks,
    // which the test above (no automation) leaves out.
    EXPECT_EQ (counted.heapCalls, 0u) << counted.unexpected;
    EXPECT_FLOAT_EQ (automated->getValue(), 0.75f);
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

TEST (BuiltPluginState, SavedStateLoadsIntoANewInstanceAndSavesAgainIdentically)
{
    auto first = loadBuiltPlugin();
    ASSERT_TRUE (first.isLoaded()) << first.error;
    setHostedParameterText (*first.instance, "Drive", "61.5");

    juce::MemoryBlock saved;
    first.instance->getStateInformation (saved);
    ASSERT_GT (saved.getSize(), 9u);

    auto second = loadBuiltPlugin();
    ASSERT_TRUE (second.isLoaded()) << second.error;
    second.instance->setStateInformation (saved.getData(), (int) saved.getSize());

    auto* drive = findHostedParameter (*second.instance, "Drive");
    ASSERT_NE (drive, nullptr);
    EXPECT_EQ (drive->getCurrentValueAsText(), findHostedParameter (*first.instance, "Drive")->getCurrentValueAsText());

    juce::MemoryBlock savedAgain;
    second.instance->getStateInformation (savedAgain);
    EXPECT_EQ (savedAgain, saved);
}

// Some hosts hand a block longer than the largest they announced before playing (JUCE's own
// processBlock contract allows it). The plug-in must play it as the same run of shorter blocks,
// with the host's position moving on through it, and must not write past what it prepared.
TEST (BuiltPluginBlocks, ABlockLongerThanTheHostAnnouncedPlaysAsTheAnnouncedBlocksWould)
{
    constexpr double sampleRate = 48000.0;
    constexpr int announced = 64, longBlock = 8 * announced + 37, blocks = 12;

    struct Transport final : juce::AudioPlayHead
    {
        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo info;
            info.setIsPlaying (true);
            info.setBpm (133.0);
            info.setTimeInSamples (position);
            info.setPpqPosition (static_cast<double> (position) / sampleRate * 133.0 / 60.0);
            return info;
        }

        juce::int64 position = 48000;
    };

    struct Played
    {
        HostedPlugin hosted;
        Transport transport;
        juce::AudioBuffer<float> output { 2, longBlock * blocks };
        uint64_t heapCalls = 0;
    };

    const auto prepare = [&] (Played& played)
    {
        played.hosted = loadBuiltPlugin (sampleRate, announced);
        ASSERT_TRUE (played.hosted.isLoaded()) << played.hosted.error;
        auto& plugin = *played.hosted.instance;
        plugin.prepareToPlay (sampleRate, announced);
        engageEveryStage (plugin);
        plugin.setPlayHead (&played.transport);
    };

    // The same noise for both, in long blocks; each long block handed over whole or as the
    // announced blocks it holds (the last one shorter).
    const auto play = [&] (Played& played, int pieceLength)
    {
        juce::Random noise (17);
        juce::MidiBuffer midi;

        for (int blockStart = 0; blockStart < played.output.getNumSamples(); blockStart += longBlock)
        {
            juce::AudioBuffer<float> block (2, longBlock);

            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < longBlock; ++i)
                    block.setSample (channel, i, noise.nextFloat() - 0.5f);

            for (int start = 0; start < longBlock; start += pieceLength)
            {
                const auto length = juce::jmin (pieceLength, longBlock - start);
                juce::AudioBuffer<float> piece (block.getArrayOfWritePointers(), 2, start, length);

                // After two blocks to settle the host's side, nothing may touch the heap.
                if (blockStart >= 2 * longBlock && countingAvailable())
                    played.heapCalls += countOneProcessCall (*played.hosted.instance, piece, midi).heapCalls;
                else
                    played.hosted.instance->processBlock (piece, midi);

                played.transport.position += length;
            }

            for (int channel = 0; channel < 2; ++channel)
                played.output.copyFrom (channel, blockStart, block, channel, 0, longBlock);
        }
    };

    Played whole, pieces;
    prepare (whole);
    prepare (pieces);
    ASSERT_FALSE (HasFatalFailure());

    play (whole, longBlock);
    play (pieces, announced);

    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < whole.output.getNumSamples(); ++i)
            ASSERT_EQ (whole.output.getSample (channel, i), pieces.output.getSample (channel, i)) << "channel " << channel << ", sample " << i;

    EXPECT_GT (whole.output.getRMSLevel (0, 0, whole.output.getNumSamples()), 0.01f);
    EXPECT_EQ (whole.heapCalls, 0u);
    whole.hosted.instance->releaseResources();
    pieces.hosted.instance->releaseResources();
}

// A host's normalised parameter value is a number from 0 to 1. One that is not a number or is
// infinite (a faulty host or automation lane sends it) is no value, and the parameter keeps what it
// had: it used to hold it, show "nan%" and save it with the state.
TEST (BuiltPluginParameters, AHostValueThatIsNotANumberIsIgnored)
{
    using Values = std::vector<std::pair<const char*, float>>;

    // The state after a host sent the values, each through a block played while the transport
    // runs (from the process call) and then through the edit controller.
    const auto stateAfter = [] (const Values& values)
    {
        juce::MemoryBlock state;
        auto hosted = loadBuiltPlugin();

        if (! hosted.isLoaded())
        {
            ADD_FAILURE() << hosted.error;
            return state;
        }

        auto& plugin = *hosted.instance;
        plugin.setPlayConfigDetails (2, 2, 48000.0, 512);
        plugin.prepareToPlay (48000.0, 512);
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;

        for (const auto& [name, value] : values)
        {
            auto* parameter = findHostedParameter (plugin, name);

            if (parameter == nullptr)
            {
                ADD_FAILURE() << name;
                continue;
            }

            parameter->setValue (value);
            buffer.clear();
            plugin.processBlock (buffer, midi);
            juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        }

        plugin.releaseResources();
        plugin.getStateInformation (state);
        return state;
    };

    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto infinity = std::numeric_limits<float>::infinity();

    const auto driveAt30 = stateAfter ({ { "Drive", 0.3f } });
    ASSERT_NE (driveAt30, stateAfter ({})); // the values sent reach the state

    for (const auto value : { nan, infinity, -infinity })
        EXPECT_EQ (stateAfter ({ { "Drive", 0.3f }, { "Drive", value } }), driveAt30) << value;
}
