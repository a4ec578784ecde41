/*
 * Checks the processor as a host sees it, from construction through prepareToPlay to destruction:
 * its fixed answers, bus layouts, tempo, unsaved-changes flag and the folders it uses. Most tests
 * build their own processor and read its getters, with ProcessorTestAccess reaching the inner
 * parts. The teardown tests compare the number of threads before and after, and the last one
 * changes HOME for the whole process.
 */
#include "core/UserFolders.h"
#include "tests/support/TestProcessors.h"

#include <gtest/gtest.h>

using namespace vortisane::testing;

TEST (ProcessorLifecycle, AnswersTheHost)
{
    auto processor = makePluginProcessor();
    EXPECT_EQ (processor->getName(), "Vortisane");
    EXPECT_DOUBLE_EQ (processor->getTailLengthSeconds(), 4.0);
    EXPECT_FALSE (processor->acceptsMidi());
    EXPECT_FALSE (processor->producesMidi());
    EXPECT_FALSE (processor->isMidiEffect());
    EXPECT_TRUE (processor->hasEditor());
    EXPECT_FALSE (processor->isStandalone());
    EXPECT_TRUE (makeStandaloneProcessor()->isStandalone());

    // These must stop the test on failure, as getBus returns null for a bus that does not exist
    // and is dereferenced below.
    ASSERT_EQ (processor->getBusCount (true), 1);
    ASSERT_EQ (processor->getBusCount (false), 1);
    EXPECT_EQ (processor->getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor->getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (processor->getMainBusNumInputChannels(), 2);
    EXPECT_EQ (processor->getMainBusNumOutputChannels(), 2);
}

TEST (ProcessorLifecycle, BusLayouts)
{
    using Set = juce::AudioChannelSet;
    struct Case
    {
        Set in, out;
        bool accepted;
    };
    // Input and output have to match and be mono or stereo. Quadraphonic is refused although both
    // sides agree, and so is a disabled input.
    const Case cases[] {
        { Set::mono(), Set::mono(), true },
        { Set::stereo(), Set::stereo(), true },
        { Set::stereo(), Set::mono(), false },
        { Set::mono(), Set::stereo(), false },
        { Set::quadraphonic(), Set::quadraphonic(), false },
        { Set::disabled(), Set::stereo(), false },
    };

    auto processor = makePluginProcessor();

    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (processor->checkBusesLayoutSupported (layout), c.accepted) << c.in.getDescription() << " -> " << c.out.getDescription();
    }
}

TEST (ProcessorLifecycle, PrepareFloorsTheRateAndSizesTheDryBuffer)
{
    auto processor = makePluginProcessor();
    // Both arguments lie below what the processor accepts: the rate is raised from 4000 to 8000
    // and the block size from 0 to 1. The second call shows that ordinary values pass unchanged.
    processor->prepareToPlay (4000.0, 0);
    EXPECT_DOUBLE_EQ (processor->getCurrentSampleRate(), 8000.0);

    const auto& dry = ProcessorTestAccess (*processor).dryBuffer();
    EXPECT_EQ (dry.getNumChannels(), 2);
    EXPECT_EQ (dry.getNumSamples(), 1);

    processor->prepareToPlay (48000.0, 512);
    EXPECT_DOUBLE_EQ (processor->getCurrentSampleRate(), 48000.0);
    EXPECT_EQ (ProcessorTestAccess (*processor).dryBuffer().getNumSamples(), 512);
}

// Setting up the parameters during construction must not count as an edit.
TEST (ProcessorLifecycle, FreshProcessorIsNotDirty)
{
    EXPECT_FALSE (makePluginProcessor()->isStateDirty());
    EXPECT_FALSE (makeStandaloneProcessor()->isStateDirty());
}

TEST (ProcessorLifecycle, ParameterChangesMarkTheStateDirty)
{
    auto processor = makePluginProcessor();
    setPlainValue (*processor, "tone", 1000.0f);
    EXPECT_TRUE (processor->isStateDirty());
}

struct TempoCase
{
    float requested;
    double tempo;
    bool valid;
};

TEST (ProcessorLifecycle, StandaloneTempoParameterSetsTheTempo)
{
    // 30 and 300 are the ends of the range and still valid. All three numbers are exact in binary,
    // so they survive the way from float to double.
    const TempoCase cases[] { { 30.0f, 30.0, true }, { 300.0f, 300.0, true }, { 97.5f, 97.5, true } };

    for (const auto& c : cases)
    {
        auto processor = makeStandaloneProcessor();
        setPlainValue (*processor, "standaloneTempo", c.requested);
        EXPECT_DOUBLE_EQ (processor->getCurrentTempo(), c.tempo);
        EXPECT_EQ (processor->isTempoValid(), c.valid);
    }
}

TEST (ProcessorLifecycle, StandaloneTempoOutsideTheRangeFallsBackTo120)
{
    auto processor = makeStandaloneProcessor();
    // Calls the listener directly, so that the raw value arrives whatever the parameter's own
    // range would make of it.
    processor->parameterChanged ("standaloneTempo", 20.0f);
    EXPECT_DOUBLE_EQ (processor->getCurrentTempo(), 120.0);
    EXPECT_FALSE (processor->isTempoValid());

    // NaN compares false with every bound, so a test for "too low or too high" alone would let it
    // through.
    processor->parameterChanged ("standaloneTempo", std::numeric_limits<float>::quiet_NaN());
    EXPECT_DOUBLE_EQ (processor->getCurrentTempo(), 120.0);
    EXPECT_FALSE (processor->isTempoValid());
}

TEST (ProcessorLifecycle, PluginIgnoresTheStandaloneTempoButMarksDirty)
{
    auto processor = makePluginProcessor();
    setPlainValue (*processor, "standaloneTempo", 300.0f);
    EXPECT_DOUBLE_EQ (processor->getCurrentTempo(), 120.0);
    EXPECT_TRUE (processor->isStateDirty());
}

TEST (ProcessorLifecycle, SuppressedDirtyMarkingKeepsTheFlagClear)
{
    auto processor = makeStandaloneProcessor();
    // The hold has to come before the edit. It then blocks both ways to the flag, the parameter
    // change and the direct call.
    ProcessorTestAccess (*processor).unsavedChanges().hold (true);
    setPlainValue (*processor, "drive", 70.0f);
    processor->markStateDirty();
    EXPECT_FALSE (processor->isStateDirty());
}

namespace
{
void writeGarbage (const juce::File& file)
{
    file.getParentDirectory().createDirectory();
    juce::MemoryBlock bytes (2048);
    // The fixed seed yields the same bytes on each run, so a failure can be repeated.
    juce::Random (11).fillBitsRandomly (bytes.getData(), bytes.getSize());
    file.replaceWithData (bytes.getData(), bytes.getSize());
}

int countThreads()
{
    // Linux keeps one directory here for each thread of the process, so the count depends on that
    // platform.
    return juce::File ("/proc/self/task").getNumberOfChildFiles (juce::File::findDirectories);
}
} // namespace

TEST (ProcessorLifecycle, BuildsAndTearsDownWithoutProgramFolders)
{
    // Counted outside the inner scope, whose end destroys the processor, so a thread that outlives
    // it shows as a difference.
    const auto threadsBefore = countThreads();
    {
        auto processor = makeStandaloneProcessor();
        processor->prepareToPlay (44100.0, 256);
        processor->releaseResources();
    }
    EXPECT_EQ (countThreads(), threadsBefore);
}

TEST (ProcessorLifecycle, BuildsAndTearsDownWithGarbageInTheProgramFolders)
{
    // The files go into the process's home directory, so the run needs a HOME whose content may be
    // overwritten.
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    // The paths are spelled out and must follow the folders the processor uses, as the garbage
    // only matters if it is found there. It has to be in place before the processor is built.
    const auto appData = home.getChildFile (".config/Zemk/Vortisane");
    writeGarbage (appData.getChildFile ("PresetBrowser.xml"));
    writeGarbage (appData.getChildFile ("PresetIndex.xml"));
    writeGarbage (appData.getChildFile ("RecentProjects.xml"));
    writeGarbage (home.getChildFile ("Documents/Zemk/Vortisane/Presets/broken.vortisane"));

    const auto threadsBefore = countThreads();
    {
        auto processor = makeStandaloneProcessor();
        EXPECT_FALSE (processor->isStateDirty());
    }
    EXPECT_EQ (countThreads(), threadsBefore);
}

// Tries an empty HOME and then the root directory. In both cases the derived folders must be
// reported as unusable, and building a processor must create nothing under the root.
TEST (ProcessorLifecycle, HomeOutsideAnyRealFolderNeverResolvesToTheRoot)
{
    ::setenv ("HOME", "", 1);
    EXPECT_FALSE (vortisane::UserFolders::isUsable (vortisane::UserFolders::productData()));
    EXPECT_FALSE (vortisane::UserFolders::isUsable (vortisane::UserFolders::presets()));

    ::setenv ("HOME", "/", 1);
    EXPECT_FALSE (vortisane::UserFolders::isUsable (vortisane::UserFolders::applicationData()));
    EXPECT_FALSE (vortisane::UserFolders::isUsable (vortisane::UserFolders::productData()));

    auto processor = makePluginProcessor(); // must not try to use "/Zemk"
    EXPECT_FALSE (juce::File ("/Zemk").exists());
}
