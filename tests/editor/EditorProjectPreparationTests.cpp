#include "processor/VortisaneAudioProcessor.h"
#include "tests/editor/support/EditorWindow.h"
#include "tests/support/AudioFileFixtures.h"
#include "tests/support/TestProcessors.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace vortisane::testing;

// The timer's project-preparation branch through a window: the statuses of decoding, publishing and
// the published project, the knobs' LOCK toggles and the preset list taken from the project, and the
// dialog for a moved source.

namespace
{
// Waits, without running the message loop, until the newest preparation is in state.
bool waitForState (VortisaneAudioProcessor& processor, SourcePreparationState state)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (20);

    while (processor.getSourcePreparationStatus().state != (int) state)
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;

        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }

    return true;
}

void settle (VortisaneAudioProcessor& processor)
{
    for (int i = 0; i < 3000 && ! isFinalPreparationState (processor.getSourcePreparationStatus().state); ++i)
        pumpMessages (5);
}

class EditorProjectPreparation : public ::testing::Test
{
protected:
    void TearDown() override { ReaderGates::instance().reset(); }
};
} // namespace

TEST_F (EditorProjectPreparation, StatusesLocksAndPresetListFollowTheProjectAndAMovedSourceIsAskedFor)
{
    auto processor = makePreparedProcessor (true);
    ProcessorTestAccess processorAccess (*processor);
    addScriptedFormat (processorAccess);
    EditorWindow window (*processor);
    auto access = window.access();

    // A project with a source whose reader waits at a gate, DRIVE locked and a factory program applied.
    const auto source = writeScripted ("project-source", 48000 * 2, 1, 48000.0, "gate", "project");
    juce::String error;
    ASSERT_TRUE (processor->startSourcePreparation (source, error, false)) << error;
    ASSERT_TRUE (ReaderGates::instance().waitUntilArrived ("project"));
    ReaderGates::instance().release ("project");
    settle (*processor);
    processor->setCurrentProgram (2);
    processor->setMacroLocks ({ "drive" });
    const auto project = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("Gated.vortisaneproject");
    ASSERT_TRUE (processor->saveCreatorProject (project, error)) << error;

    // The window moves on: no lock, another program.
    processor->setMacroLocks ({});
    processor->setCurrentProgram (0);
    window.tick (2);
    ASSERT_FALSE (access.knobBank().knob (1).isLocked());
    ReaderGates::instance().reset();

    access.projectActions().openProjectFile (project);
    ASSERT_TRUE (ReaderGates::instance().waitUntilArrived ("project"));
    ASSERT_TRUE (waitForState (*processor, SourcePreparationState::decoding));
    window.tick();
    EXPECT_TRUE (access.statusMessage().startsWith ("PROJECT SOURCE DECODE ")) << access.statusMessage();
    EXPECT_TRUE (access.statusMessage().endsWith ("%")) << access.statusMessage();
    EXPECT_EQ (access.statusLifetimeTicks(), 20 - 1); // posted for 20 ticks, the first of them this one
    EXPECT_EQ (textOf (access.clearAudioButton()), "CANCEL LOAD");

    // Publishing waits for the message loop, so the tick finds the job there.
    ReaderGates::instance().release ("project");
    ASSERT_TRUE (waitForState (*processor, SourcePreparationState::publishing));
    window.tick();
    EXPECT_EQ (access.statusMessage(), "PROJECT READY / PUBLISHING SOURCE AND CREATOR STATE");

    settle (*processor);
    ASSERT_EQ (processor->getSourcePreparationStatus().state, (int) SourcePreparationState::done);
    window.tick();
    EXPECT_EQ (access.statusMessage(), "PROJECT RESTORED / SOURCE AND CREATOR STATE PUBLISHED TOGETHER");
    EXPECT_TRUE (access.knobBank().knob (1).isLocked());
    EXPECT_EQ (dynamic_cast<juce::ComboBox*> (window.find ("presetBrowser"))->getText(), processor->getProgramName (2));
    window.screenshot ("project-restored-status");

    // The source moved away: the project fails for its source and the window asks where it went.
    ASSERT_TRUE (source.moveFileTo (source.getSiblingFile ("moved.scripted")));
    access.projectActions().openProjectFile (project);
    settle (*processor);
    const auto failed = processor->getSourcePreparationStatus();
    ASSERT_EQ (failed.state, (int) SourcePreparationState::failed);
    ASSERT_TRUE (failed.sourceMissing);
    window.tick();
    pumpMessages (200);

    auto* dialog = juce::Component::getCurrentlyModalComponent();
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getName(), "Locate the project's moved source audio");
    ASSERT_TRUE (clickButtonInWindow (*dialog, "Cancel"));
    pumpMessages (100);
    EXPECT_EQ (juce::Component::getNumCurrentlyModalComponents(), 0);
}
