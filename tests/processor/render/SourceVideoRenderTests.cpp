/*
 * Checks the audio behind a social video: preparation picks the frames or refuses with a sentence,
 * and the render function it returns later produces the dry range, the processed range, or the
 * first followed by the second. That function keeps the source and settings it was prepared with,
 * so it can be called repeatedly and after the processor has moved on. Cancelling, a lack of
 * memory and incomplete before/after windows all end in an empty buffer rather than a partial one.
 * Most tests share a 40 s source at 48 kHz, which makes 1,920,000 frames.
 */
#include "processor/capture/BeforeAfterAudio.h"
#include "processor/render/SourceVideoRender.h"
#include "tests/support/HeapAndLockCounter.h"
#include "tests/support/SyntheticSamples.h"
#include "tests/support/TestProcessors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include <sys/resource.h>
#include <unistd.h>

using namespace vortisane;

namespace
{
// 40 s of a 48 kHz stereo source with a distinct value on every frame.
std::shared_ptr<LoadedSample> fortySecondSource()
{
    // The second channel runs at twice the frequency of the first, so mixed-up channels show in
    // the comparisons as well as shifted frames.
    return vortisane::testing::makeSample (48000 * 40, 2, 48000.0,
                                           [] (int channel, int frame) { return 0.4f * (float) std::sin (0.001 * frame * (channel + 1)); });
}

struct PrepareCase
{
    const char* label;
    // The range is given as fractions of the whole source, and seconds is the length asked for,
    // with 0 meaning FULL.
    double rangeStart, rangeEnd, seconds;
    const char* message;
    double expectedStart, expectedEnd, expectedSeconds;
};

TEST (SourceVideoRender, PrepareFixesTheFramesOrRefuses)
{
    const auto tooShort = "The selected sample or moment is too short. Select FULL or a shorter duration.";
    // In the first case the range starts at 0.25 of 40 s, and 15 s is 0.375 of the source, so the
    // end moves in from 0.75 to 0.625. A refusal, whether the range is too short or the length is
    // not on offer, gives the range 0 to 1 with zero seconds.
    const PrepareCase cases[] {
        { "15 s of a 20 s range", 0.25, 0.75, 15.0, "", 0.25, 0.625, 15.0 },
        { "30 s of a 20 s range", 0.25, 0.75, 30.0, tooShort, 0.0, 1.0, 0.0 },
        { "10 s is not a teaser length", 0.0, 1.0, 10.0, tooShort, 0.0, 1.0, 0.0 },
        { "FULL ignores the range", 0.25, 0.75, 0.0, "", 0.0, 1.0, 40.0 },
        { "30 s of the whole source", 0.0, 1.0, 30.0, "", 0.0, 0.75, 30.0 },
    };

    const auto source = fortySecondSource();

    for (const auto& c : cases)
    {
        // Starts with old text, so a successful preparation has to clear the message and not
        // merely leave it alone.
        juce::String message = "stale";
        const auto render = prepareSourceVideoRender (source, c.rangeStart, c.rangeEnd, c.seconds, EngineParameters(), 120.0, message);

        EXPECT_EQ (message, juce::String (c.message)) << c.label;
        EXPECT_DOUBLE_EQ (render.rangeStart, c.expectedStart) << c.label;
        EXPECT_DOUBLE_EQ (render.rangeEnd, c.expectedEnd) << c.label;
        EXPECT_DOUBLE_EQ (render.durationSeconds, c.expectedSeconds) << c.label;
        // An empty message is the sign of success: only then are the sample rate and the render
        // function set.
        EXPECT_EQ (render.sampleRate, message.isEmpty() ? 48000.0 : 0.0) << c.label;
        EXPECT_EQ (render.render != nullptr, message.isEmpty()) << c.label;
    }

    juce::String message;
    const auto none = prepareSourceVideoRender (nullptr, 0.0, 1.0, 15.0, EngineParameters(), 120.0, message);
    EXPECT_EQ (message, "Load a sample before exporting video.");
    EXPECT_EQ (none.render, nullptr);
}

TEST (SourceVideoRender, BeforeAfterIsTheDryRangeThenTheSameFramesProcessed)
{
    const auto source = fortySecondSource();
    juce::String message;
    const auto prepared = prepareSourceVideoRender (source, 0.25, 0.75, 15.0, EngineParameters(), 120.0, message);
    ASSERT_TRUE (prepared.render != nullptr) << message;

    std::atomic<float> progress { 0.0f };
    const std::atomic<bool> cancel { false };

    const auto effected = prepared.render (true, progress, cancel, message);
    // 15 s at 48000 frames per second is 720000 frames.
    ASSERT_EQ (effected.getNumSamples(), 720000) << message;
    // A finished render leaves progress at 0.08 rather than 1, so completion cannot be read from
    // this value.
    EXPECT_FLOAT_EQ (progress.load(), 0.08f);

    const auto both = prepared.render (false, progress, cancel, message);
    ASSERT_EQ (both.getNumSamples(), 1440000);
    ASSERT_EQ (both.getNumChannels(), 2);

    bool processedDiffers = false;

    for (int channel = 0; channel < 2; ++channel)
    {
        // The range starts at 0.25 of 1,920,000 frames, which is frame 480000. The dry half must
        // equal the source exactly, with no gain or fade applied.
        for (int i = 0; i < 720000; ++i)
            ASSERT_EQ (both.getSample (channel, i), source->samples.getSample (channel, 480000 + i)) << "dry frame " << i;

        for (int i = 0; i < 720000; ++i)
        {
            // The processed half is the effected-only render: one seeded engine, the same frames.
            ASSERT_EQ (both.getSample (channel, 720000 + i), effected.getSample (channel, i)) << "processed frame " << i;
            processedDiffers = processedDiffers || both.getSample (channel, 720000 + i) != both.getSample (channel, i);
        }
    }

    // Without this, a render that simply wrote the dry range in both halves and as the effected
    // result would pass the loops above.
    EXPECT_TRUE (processedDiffers);
}

TEST (SourceVideoRender, PresetCancelGivesAnEmptyBuffer)
{
    juce::String message;
    const auto prepared = prepareSourceVideoRender (fortySecondSource(), 0.0, 1.0, 15.0, EngineParameters(), 120.0, message);
    std::atomic<float> progress { 0.0f };
    // Set before the call, so the render must notice it before doing any work: progress stays at
    // zero.
    const std::atomic<bool> cancel { true };
    const auto result = prepared.render (false, progress, cancel, message);
    EXPECT_EQ (result.getNumChannels(), 0);
    EXPECT_EQ (result.getNumSamples(), 0);
    EXPECT_EQ (message, "Social export cancelled.");
    EXPECT_EQ (progress.load(), 0.0f);
}

TEST (SourceVideoRender, MemoryBudgetEdge)
{
    struct Case
    {
        // The frame count is 64-bit because lengths beyond the range of an int have to be judged
        // too.
        int64_t frames;
        int channels;
        bool effectedOnly, fits;
    };

    // With 4 bytes a sample and a doubled length for Before/After, 22369621 x 2 x 4 x 2 is
    // 357,913,936 bytes and fits, while one frame more gives 357,913,952 and does not. The
    // effected-only edges lie at the same size: in mono, 89478485 frames make 357,913,940 bytes
    // and fit, and the next frame does not. The last case has no channels and so no bytes, and
    // must be refused for its length alone.
    const Case cases[] { { 22369621, 2, false, true },   { 22369622, 2, false, false }, { 44739242, 2, true, true },
                         { 44739243, 2, true, false },   { 89478485, 1, true, true },   { 89478486, 1, true, false },
                         { 1073741824, 0, false, false } }; // longer than an int can count

    for (const auto& c : cases)
        EXPECT_EQ (sourceRenderFitsMemoryBudget (c.frames, c.channels, c.effectedOnly), c.fits) << c.frames << " x " << c.channels;
}

// A FULL render within the budget whose output the system cannot give at that moment (a machine
// short of memory, a capped address space) is refused with the budget's sentence; it ended the
// program on the export thread. Run in a child process whose address space is capped just above what
// it already uses.
TEST (SourceVideoRender, OutputThatCannotBeHadIsRefusedWithTheBudgetSentence)
{
    if (! vortisane::testing::countingAvailable())
        GTEST_SKIP() << "the sanitizers need more address space than the cap leaves";

    // In this style the child starts the test program afresh instead of continuing from a fork, so
    // it does not inherit the state of running threads.
    GTEST_FLAG_SET (death_test_style, "threadsafe");

    // The source and the render function are made before the cap, so only the output can fail to
    // fit. The first field of statm is the address space in use, in pages; the cap adds 64 MiB to
    // it, less than the 160 MB needed. The child leaves through _Exit, without running destructors
    // under the cap, and returns 0 only for an empty buffer with the expected sentence.
    EXPECT_EXIT (
            {
                // 20,000,000 mono frames (80 MB): a Before/After render of 160 MB, well within the budget.
                const auto source = vortisane::testing::makeConstantSample (20'000'000, 0.25f);
                juce::String message;
                const auto prepared = prepareSourceVideoRender (source, 0.0, 1.0, 0.0, EngineParameters(), 120.0, message);

                rlimit limit {};
                getrlimit (RLIMIT_AS, &limit);
                const auto statm = juce::File ("/proc/self/statm").loadFileAsString();
                const auto pages = (rlim_t) statm.upToFirstOccurrenceOf (" ", false, false).getLargeIntValue();
                limit.rlim_cur = pages * (rlim_t) sysconf (_SC_PAGESIZE) + (rlim_t) 64 * 1024 * 1024;
                setrlimit (RLIMIT_AS, &limit);

                std::atomic<float> progress { 0.0f };
                const std::atomic<bool> cancel { false };
                const auto result = prepared.render != nullptr ? prepared.render (false, progress, cancel, message)
                                                               : juce::AudioBuffer<float>();

                std::_Exit (prepared.render != nullptr && result.getNumChannels() == 0 && result.getNumSamples() == 0
                                            && message == "FULL export exceeds the available rendering memory budget. Use 15 SEC or 30 SEC."
                                    ? 0
                                    : 1);
            },
            ::testing::ExitedWithCode (0), "");
}

// Through the processor: the render keeps the sound and the source of the moment it was prepared.
TEST (SourceVideoRender, ProcessorRenderIgnoresLaterChanges)
{
    auto processor = vortisane::testing::makeStandaloneProcessor();
    processor->publishLoadedSample (fortySecondSource());

    juce::String message;
    ASSERT_TRUE (processor->setSourceRange (0.25, 0.75, true, false, message)) << message;
    vortisane::testing::setPlainValue (*processor, "drive", 40.0f);

    const auto prepared = processor->prepareSourceVideo (15.0, message);
    ASSERT_TRUE (prepared.render != nullptr) << message;
    EXPECT_DOUBLE_EQ (prepared.rangeStart, 0.25);

    std::atomic<float> progress { 0.0f };
    const std::atomic<bool> cancel { false };
    const auto first = prepared.render (true, progress, cancel, message);

    // Changes the sound and drops the processor's sample between two calls of the same function.
    // It must therefore hold its own copy of the parameters and keep the source alive itself.
    vortisane::testing::setPlainValue (*processor, "drive", 100.0f);
    processor->clearSource();
    const auto second = prepared.render (true, progress, cancel, message);

    ASSERT_EQ (first.getNumSamples(), 720000);
    ASSERT_EQ (second.getNumSamples(), 720000);

    // Compares bytes, not rounded values: repeating a prepared render must give identical samples.
    for (int channel = 0; channel < 2; ++channel)
        ASSERT_EQ (std::memcmp (first.getReadPointer (channel), second.getReadPointer (channel), sizeof (float) * 720000), 0);

    // A render prepared now hears the new drive.
    processor->publishLoadedSample (fortySecondSource());
    // Sets the same range on the newly published source, so the drive is what differs from the
    // first render.
    ASSERT_TRUE (processor->setSourceRange (0.25, 0.75, true, false, message)) << message;
    const auto third = processor->prepareSourceVideo (15.0, message).render (true, progress, cancel, message);
    ASSERT_EQ (third.getNumSamples(), 720000);
    EXPECT_NE (std::memcmp (first.getReadPointer (0), third.getReadPointer (0), sizeof (float) * 720000), 0);
}

TEST (BeforeAfterAudio, CompleteWindowsOnly)
{
    BeforeAfterWindow window;
    window.before.setSize (2, 100);
    window.after.setSize (2, 100);
    window.before.clear();

    // After holds 1 to 100 and Before is silent, so each sample's value tells which window and
    // which frame it came from.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 100; ++i)
            window.after.setSample (c, i, (float) (i + 1));

    const auto effected = buildBeforeAfterAudio (window, true);
    ASSERT_EQ (effected.getNumSamples(), 100);
    EXPECT_EQ (effected.getSample (1, 99), 100.0f);

    const auto both = buildBeforeAfterAudio (window, false);
    ASSERT_EQ (both.getNumSamples(), 200);
    EXPECT_EQ (both.getMagnitude (0, 0, 100), 0.0f); // the cleared Before is silence
    // The join lies at frame 100: frames 0 to 99 are Before, and After runs from its 1 there to
    // its 100 at frame 199.
    EXPECT_EQ (both.getSample (0, 100), 1.0f);
    EXPECT_EQ (both.getSample (1, 199), 100.0f);

    BeforeAfterWindow mismatched = window;
    mismatched.after.setSize (2, 99);
    BeforeAfterWindow channels = window;
    channels.after.setSize (1, 100);
    BeforeAfterWindow empty;

    // The windows differ in length, differ in channels, or hold nothing. Each is refused even when
    // only After is asked for, although After alone has frames in the first two.
    for (const auto* incomplete : { &mismatched, &channels, &empty })
        for (bool effectedOnly : { true, false })
        {
            const auto result = buildBeforeAfterAudio (*incomplete, effectedOnly);
            EXPECT_EQ (result.getNumChannels(), 0);
            EXPECT_EQ (result.getNumSamples(), 0);
        }
}
} // namespace
