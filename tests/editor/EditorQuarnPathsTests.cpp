#include "editor/social/SocialExportFlow.h"
#include "processor/VortisaneAudioProcessor.h"
#include "tests/creator/social/SocialTestSupport.h"
#include "tests/editor/support/EditorWindow.h"
#include "tests/support/AudioFileFixtures.h"
#include "tests/support/TestProcessors.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace vortisane::testing;

// SHARE RESULT through the window with a loaded source, to the finished package: the button opens the
// folder dialog, its answer starts the export, the timer reports it, and the package carries the
// range the render took and no loop.
TEST (EditorQuarnPaths, ShareResultWithALoadedSourceRunsToTheEnd)
{
    auto processor = makePreparedProcessor (true);
    juce::String error;
    ASSERT_TRUE (processor->startSourcePreparation (writeWav ("share.wav", 2, 48000.0, 48000 * 20), error, false)) << error;
    ASSERT_EQ (waitForPreparation (*processor).state, (int) SourcePreparationState::done);
    ASSERT_TRUE (processor->setSourceRange (0.25, 1.0, true, false, error)) << error;
    processor->setSocialExportSettings (0, 0, 0); // 15 SEC from the selection's start

    EditorWindow window (*processor);
    auto access = window.access();
    window.editor().setInterfaceMode (true);
    window.tick (2);
    ASSERT_EQ (textOf (*window.find ("socialDuration")), "15 SEC");

    window.click (*window.find ("shareResult"));
    pumpMessages (200);
    auto* dialog = juce::Component::getCurrentlyModalComponent();
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getName(), SocialExportFlow::dialogTitle);
    // Closed unanswered (the folder dialog's own buttons are left out here).
    dialog->exitModalState (0);
    pumpMessages (100);
    EXPECT_FALSE (access.hasExportJob()) << "a cancelled dialog starts nothing";

    // The dialog's answer: a new folder inside the chosen parent.
    const auto parent = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("shares");
    ASSERT_TRUE (parent.createDirectory());
    const auto folder = parent.getChildFile ("Result");
    {
        // No video encoder on the way, for speed; the screenshot below needs the usual PATH again.
        const ScopedPath noEncoder (fixtureFolder().getFullPathName());
        access.startSocialExportJob (folder);
        EXPECT_EQ (access.statusMessage(), "SOCIAL SELECTED AUDIO / 30.0 s STARTED");
        EXPECT_TRUE (access.exportRunning());

        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (120);
        while (access.hasExportJob() && std::chrono::steady_clock::now() < deadline)
        {
            window.tick();
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }
    }

    ASSERT_FALSE (access.hasExportJob());
    EXPECT_FALSE (access.exportRunning());
    EXPECT_TRUE (folder.isDirectory()) << access.statusMessage();

    const auto json = juce::JSON::parse (folder.getChildFile ("vortisane-result.json"));
    EXPECT_DOUBLE_EQ ((double) json["sourceRangeStart"], 0.25);
    EXPECT_DOUBLE_EQ ((double) json["sourceRangeEnd"], 1.0);
    EXPECT_EQ (json["sourceRangeLoopEnabled"], juce::var (false));

    // The teaser is sound at the source's rate.
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> teaser (formats.createReaderFor (folder.getChildFile ("vortisane-teaser.wav")));
    ASSERT_NE (teaser, nullptr);
    EXPECT_EQ (teaser->sampleRate, 48000.0);
    EXPECT_GE ((double) teaser->lengthInSamples / teaser->sampleRate, 15.0 - 0.05);

    window.tick();
    window.screenshot ("share-result-finished");
}

// Choosing another sound shape on the Quarn surface regenerates from the session's Before, not from
// the variant being auditioned.
TEST (EditorQuarnPaths, APersonalityChangeRegeneratesFromTheSessionsBefore)
{
    auto processor = makePreparedProcessor (false);
    EditorWindow window (*processor);
    auto access = window.access();
    window.editor().setInterfaceMode (true);
    window.tick();

    window.click (*window.find ("quarnGenerate"));
    const auto first = processor->getQuarnSession();
    ASSERT_TRUE (first.isComplete());
    const auto before = first.baseline.createCopy();

    // Another variant plays now; the Before stays what it was.
    window.click (*window.find ("quarnVariant2"));
    ASSERT_FALSE (processor->getParameterState().copyState().isEquivalentTo (before));

    auto& personality = *dynamic_cast<juce::ComboBox*> (window.find ("quarnPersonality"));
    const auto shapeBefore = personality.getSelectedItemIndex();
    ASSERT_TRUE (window.focus (personality));
    pumpMessages (10);
    window.pressKey (juce::KeyPress (juce::KeyPress::downKey));
    pumpMessages (50);
    ASSERT_NE (personality.getSelectedItemIndex(), shapeBefore);

    const auto regenerated = processor->getQuarnSession();
    ASSERT_TRUE (regenerated.isComplete());
    EXPECT_EQ ((int) regenerated.personality, personality.getSelectedItemIndex());
    EXPECT_TRUE (regenerated.baseline.isEquivalentTo (before));
    EXPECT_EQ (regenerated.seed, first.seed);
    EXPECT_TRUE (access.statusMessage().startsWith ("QUARN")) << access.statusMessage();
}
