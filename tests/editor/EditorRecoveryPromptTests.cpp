#include "creator/recovery/AutosaveGeneration.h"
#include "editor/look/DialogLookAndFeel.h"
#include "editor/project/RecoveryPrompt.h"
#include "processor/VortisaneAudioProcessor.h"
#include "tests/editor/support/EditorWindow.h"
#include "tests/support/KilledChild.h"
#include "tests/support/TestProcessors.h"

#include <gtest/gtest.h>

#include <random>

using namespace vortisane::testing;

namespace
{
juce::AlertWindow* recoveryBox()
{
    for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
        if (auto* box = dynamic_cast<juce::AlertWindow*> (juce::TopLevelWindow::getTopLevelWindow (i)))
            if (box->getName() == RecoveryPrompt::title && box->isVisible())
                return box;
    return nullptr;
}

juce::Button* buttonOf (juce::Component& box, const juce::String& caption)
{
    for (auto* child : box.getChildren())
        if (auto* button = dynamic_cast<juce::Button*> (child))
            if (button->getButtonText() == caption)
                return button;
    return nullptr;
}

juce::File newestAutosave()
{
    return vortisane::recovery::defaultFolder().getChildFile (vortisane::recovery::newestName);
}

juce::File previousAutosave()
{
    return vortisane::recovery::defaultFolder().getChildFile (vortisane::recovery::previousName);
}

// Where the offered generation is kept out of the autosaves' way until it is answered.
juce::File offeredAutosave()
{
    return vortisane::recovery::defaultFolder().getChildFile (vortisane::recovery::offeredName);
}

// Kills a standalone session once its autosave exists, so that the next start finds an unclean
// shutdown. The processor is made before the fork; only the child runs its start-up check.
void leaveAKilledSession()
{
    std::mt19937 random (25);
    auto processor = makeStandaloneProcessor();

    ASSERT_TRUE (runChildUntilKilled (
            [&] (const std::function<void()>& reportReady)
            {
                processor->checkRecoveryAtStartup();
                setPlainValue (*processor, "drive", 61.0f);
                juce::String message;

                for (;;)
                {
                    processor->autosaveCreatorProjectIfNeeded (message);

                    if (newestAutosave().existsAsFile())
                        reportReady();

                    usleep (2000);
                }
            },
            random, 1000));

    // An older generation beside it, as a session that autosaved twice leaves.
    ASSERT_TRUE (newestAutosave().copyFileTo (previousAutosave()));
}

class EditorRecoveryPrompt : public ::testing::Test
{
protected:
    void TearDown() override
    {
        for (int i = juce::TopLevelWindow::getNumTopLevelWindows(); --i >= 0;)
            if (auto* box = dynamic_cast<juce::AlertWindow*> (juce::TopLevelWindow::getTopLevelWindow (i)))
                box->exitModalState (0);
        pumpMessages (50);
    }
};
} // namespace

// The standalone program started after a killed session asks once, after its window is up, with the
// autosave's path; each answer does its own thing and only a dismissal does nothing.
TEST_F (EditorRecoveryPrompt, AKilledSessionIsOfferedAndEachAnswerDoesItsOwnThing)
{
    leaveAKilledSession();
    const auto folder = vortisane::recovery::defaultFolder();
    const auto backup = folder.getSiblingFile ("Recovery-backup");
    ASSERT_TRUE (folder.copyDirectoryTo (backup));

    struct Row
    {
        const char* answer; // a button caption, or "Escape"
        bool discardedElsewhereFirst;
        const char* status; // empty: the status line is left as it was
        bool filesRemain;
        bool revealed;
        float drive; // after the answer has taken effect
    };
    const Row rows[] = {
        { "Restore", false, "RECOVERY PREPARING / CURRENT PROJECT PRESERVED UNTIL PUBLISH", true, false, 61.0f },
        { "Restore", true, "No valid unclean-shutdown autosave is available.", false, false, -1.0f },
        { "Discard", false, "RECOVERY AUTOSAVE DISCARDED", false, false, -1.0f },
        { "Open Location", false, "", true, true, -1.0f },
        { "Escape", false, "", true, false, -1.0f },
    };

    for (const auto& row : rows)
    {
        folder.deleteRecursively();
        ASSERT_TRUE (backup.copyDirectoryTo (folder));

        auto processor = makeStandaloneProcessor();
        EditorWindow window (*processor);
        auto access = window.access();
        const auto drive = plainValue (*processor, "drive");
        juce::Array<juce::File> revealed;
        access.recoveryPrompt().revealFolder = [&revealed] (const juce::File& f) { revealed.add (f); };

        // Posted from the constructor, delivered by the message loop.
        pumpMessages (100);
        auto* box = recoveryBox();
        ASSERT_NE (box, nullptr) << row.answer;
        EXPECT_NE (dynamic_cast<DialogLookAndFeel*> (&box->getLookAndFeel()), nullptr);
        EXPECT_TRUE (access.recoveryPrompt().getShownText().endsWith ("\n\nAutosave: " + offeredAutosave().getFullPathName()))
                << access.recoveryPrompt().getShownText();
        EXPECT_TRUE (access.recoveryPrompt().getShownText().startsWith (processor->getRecoveryOffer().message));

        if (row.discardedElsewhereFirst)
        {
            juce::String error;
            ASSERT_TRUE (processor->discardRecoveryGenerations (error)) << error;
        }

        access.setStatusMessageForTest ("BEFORE");

        if (juce::String (row.answer) == "Escape")
        {
            box->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::escapeKey));
        }
        else
        {
            auto* button = buttonOf (*box, row.answer);
            ASSERT_NE (button, nullptr) << row.answer;
            button->triggerClick();
        }

        pumpMessages (100);
        EXPECT_EQ (recoveryBox(), nullptr) << row.answer;
        EXPECT_EQ (access.statusMessage(), juce::String (row.status).isEmpty() ? juce::String ("BEFORE") : juce::String (row.status))
                << row.answer;
        // A restored generation may already have given way to an autosave of the restored work.
        EXPECT_EQ (offeredAutosave().existsAsFile() || (row.filesRemain && newestAutosave().existsAsFile()), row.filesRemain) << row.answer;
        EXPECT_EQ (previousAutosave().existsAsFile(), row.filesRemain) << row.answer;
        EXPECT_EQ (revealed, row.revealed ? juce::Array<juce::File> { folder } : juce::Array<juce::File>()) << row.answer;

        if (row.drive > 0.0f)
        {
            for (int i = 0; i < 3000 && ! isFinalPreparationState (processor->getSourcePreparationStatus().state); ++i)
                pumpMessages (5);
            EXPECT_FLOAT_EQ (plainValue (*processor, "drive"), row.drive);
        }
        else
        {
            EXPECT_FLOAT_EQ (plainValue (*processor, "drive"), drive) << row.answer;
        }

        if (row.filesRemain && juce::String (row.answer) != "Restore")
        {
            EXPECT_TRUE (processor->getRecoveryOffer().available) << row.answer;
        }
    }

    // The plug-in never asks, even with the same autosave waiting.
    folder.deleteRecursively();
    ASSERT_TRUE (backup.copyDirectoryTo (folder));
    auto plugin = makePluginProcessor();
    EditorWindow window (*plugin);
    pumpMessages (100);
    EXPECT_EQ (recoveryBox(), nullptr);
}
