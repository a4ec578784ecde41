#include "editor/transport/TransportActions.h"
#include "processor/VortisaneAudioProcessor.h"
#include "tests/editor/support/EditorWindow.h"
#include "tests/support/AudioFileFixtures.h"
#include "tests/support/SyntheticSamples.h"
#include "tests/support/TestProcessors.h"

#include <gtest/gtest.h>

using namespace vortisane::testing;

namespace
{
constexpr auto rangeError = "The source range must be ordered, finite, and contain at least one millionth of the source.";

class EditorTransportActions : public ::testing::Test
{
protected:
    void TearDown() override { ReaderGates::instance().reset(); }

    static void load (VortisaneAudioProcessor& processor, const juce::File& file)
    {
        juce::String error;
        ASSERT_TRUE (processor.startSourcePreparation (file, error, false)) << error;
        ASSERT_EQ (waitForPreparation (processor).state, (int) SourcePreparationState::done);
    }

    static juce::String loadedName (VortisaneAudioProcessor& processor)
    {
        auto sample = ProcessorTestAccess (processor).samplePublication().getLoaded();
        return sample != nullptr ? sample->fileName : juce::String();
    }
};
} // namespace

// CLEAR AUDIO cancels a load that is still running and keeps what plays; with nothing running it
// unloads the source and gives the range back its defaults.
TEST_F (EditorTransportActions, ClearAudioCancelsARunningLoadElseUnloads)
{
    struct Row
    {
        const char* what;
        bool loadRunning;
        const char* status;
    };
    const Row rows[] = {
        { "decoding", true, "SOURCE LOAD CANCELLED / CURRENT AUDIO PRESERVED" },
        { "idle", false, "AUDIO CLEARED / DROP OR LOAD A NEW SAMPLE" },
    };

    for (const auto& row : rows)
    {
        auto processor = makePreparedProcessor (true);
        ProcessorTestAccess processorAccess (*processor);
        addScriptedFormat (processorAccess);
        EditorWindow window (*processor);
        auto access = window.access();
        load (*processor, writeWav ("kept.wav", 1, 48000.0, 48000));

        juce::String error;
        ASSERT_TRUE (processor->setSourceRange (0.25, 0.5, false, false, error)) << error;

        if (row.loadRunning)
        {
            ASSERT_TRUE (processor->startSourcePreparation (writeScripted ("slow", 200'000, 2, 48000.0, "gate", "slow"), error, false));
            ASSERT_TRUE (ReaderGates::instance().waitUntilArrived ("slow"));
        }

        window.click (access.clearAudioButton());
        EXPECT_EQ (access.statusMessage(), row.status) << row.what;

        ReaderGates::instance().releaseAll();
        const auto status = waitForPreparation (*processor);
        const auto range = processor->getSourceRange();

        if (row.loadRunning)
        {
            EXPECT_EQ (status.state, (int) SourcePreparationState::cancelled) << row.what;
            EXPECT_EQ (loadedName (*processor), "kept.wav") << row.what;
            EXPECT_DOUBLE_EQ (range.start, 0.25) << row.what;
            EXPECT_FALSE (range.loop) << row.what;
        }
        else
        {
            EXPECT_FALSE (processor->hasLoadedSample()) << row.what;
            EXPECT_DOUBLE_EQ (range.start, 0.0) << row.what;
            EXPECT_DOUBLE_EQ (range.end, 1.0) << row.what;
            EXPECT_TRUE (range.loop) << row.what;
        }

        ReaderGates::instance().reset();
    }
}

// The IN and OUT sliders are percent; a refused range leaves the processor's range as it was and
// shows the processor's sentence, an accepted one shows nothing.
TEST_F (EditorTransportActions, RangeSlidersSetTheRangeOrShowTheRefusal)
{
    auto processor = makePreparedProcessor (true);
    EditorWindow window (*processor);
    auto access = window.access();
    load (*processor, writeWav ("range.wav", 1, 48000.0, 48000));

    struct Row
    {
        double in, out;
        bool accepted;
    };
    const Row rows[] = { { 10.0, 60.0, true }, { 80.0, 20.0, false }, { 30.0, 30.0, false }, { 0.0, 100.0, true } };

    for (const auto& row : rows)
    {
        const auto before = processor->getSourceRange();
        window.tick();
        const auto statusBefore = access.statusMessage();
        access.sourceRangeIn().setValue (row.in, juce::dontSendNotification);
        access.sourceRangeOut().setValue (row.out, juce::sendNotificationSync);
        const auto after = processor->getSourceRange();

        if (row.accepted)
        {
            EXPECT_NEAR (after.start, row.in / 100.0, 1.0e-6) << row.in << " " << row.out;
            EXPECT_NEAR (after.end, row.out / 100.0, 1.0e-6) << row.in << " " << row.out;
            EXPECT_EQ (access.statusMessage(), statusBefore);
        }
        else
        {
            EXPECT_EQ (access.statusMessage(), rangeError) << row.in << " " << row.out;
            EXPECT_DOUBLE_EQ (after.start, before.start);
            EXPECT_DOUBLE_EQ (after.end, before.end);
        }
    }

    // LOOP is part of the same action: a click takes the sliders' range with the new mode.
    access.sourceRangeIn().setValue (20.0, juce::dontSendNotification);
    access.sourceRangeOut().setValue (70.0, juce::dontSendNotification);
    window.click (*window.find ("sourceRangeLoop"));
    const auto range = processor->getSourceRange();
    EXPECT_FALSE (range.loop);
    EXPECT_NEAR (range.start, 0.2, 1.0e-6);
    EXPECT_NEAR (range.end, 0.7, 1.0e-6);
}

// The fade box's ids give 5, 12, 20 and 30 ms; ids outside 1..4 count as the nearest end.
TEST_F (EditorTransportActions, FadeIdsGiveTheirMilliseconds)
{
    auto processor = makePreparedProcessor (true);
    EditorWindow window (*processor);
    auto access = window.access();

    const std::pair<int, float> rows[] = { { 0, 5.0f }, { 1, 5.0f }, { 2, 12.0f }, { 3, 20.0f }, { 4, 30.0f }, { 5, 30.0f } };

    for (const auto& [id, milliseconds] : rows)
    {
        processor->setPlaybackFadeMs (40.0f);

        if (id >= 1 && id <= 4)
        {
            access.fadeBox().setSelectedId (id == 1 ? 2 : 1, juce::dontSendNotification);
            access.fadeBox().setSelectedId (id, juce::sendNotificationSync);
        }
        else
        {
            access.transportActions().fadeChosen (id);
        }

        EXPECT_FLOAT_EQ (processor->getPlaybackFadeMs(), milliseconds) << "id " << id;
    }
}

// The timeline is percent of the source in the standalone program; in the plug-in it moves nothing.
TEST_F (EditorTransportActions, TimelineSeeksOnlyInTheStandaloneProgram)
{
    for (const auto standalone : { true, false })
    {
        auto processor = makePreparedProcessor (standalone);
        EditorWindow window (*processor);
        auto access = window.access();

        if (standalone)
            load (*processor, writeWav ("seek.wav", 1, 48000.0, 48000));
        else
            processor->publishLoadedSample (makeConstantSample (48000, 0.25f)); // a plug-in never plays it

        auto& player = ProcessorTestAccess (*processor).sourcePlayer();
        const auto seeksBefore = player.getSeekCount();
        access.sourceTimelinePosition().setValue (50.0, juce::sendNotificationSync);

        if (standalone)
        {
            EXPECT_EQ (player.getSeekCount(), seeksBefore + 1);
            EXPECT_DOUBLE_EQ (player.getSeekTarget(), 0.5);
        }
        else
        {
            EXPECT_EQ (player.getSeekCount(), seeksBefore);
        }
    }
}

// Paused means stopped away from the range start, within the rounding of where the player puts a
// rewind (start x (frames - 1)) and the end of a one-shot (the range's first frame).
TEST_F (EditorTransportActions, PausedMeansStoppedAwayFromTheRangeStart)
{
    struct Row
    {
        bool pausedByPosition;
        double position, start;
        int frames;
        bool paused;
    };
    const Row rows[] = {
        { false, 0.5, 0.25, 48000, false },                 // playing, or stopped at frame 0
        { true, 0.25 * 47999.0 / 48000.0, 0.25, 48000, false }, // rewound by STOP
        { true, 12000.0 / 48000.0, 0.25, 48000, false },      // a one-shot that ended
        { true, 0.5, 0.25, 48000, true },                     // PAUSE in the middle
        { true, 12002.0 / 48000.0, 0.25, 48000, true },       // two frames on
        { true, 0.5, 0.0, 0, true },                          // no source length known: the flag as it is
    };

    for (const auto& row : rows)
        EXPECT_EQ (TransportActions::isPausedAwayFromRangeStart (row.pausedByPosition, row.position, row.start, row.frames), row.paused)
                << row.position << " " << row.start;
}
