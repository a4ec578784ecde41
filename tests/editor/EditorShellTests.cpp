/*
 * Opens the editor on a prepared plug-in processor without any window around it and checks the
 * opening size, the resize limits and that the Keep That history is allocated only once an editor
 * has been created.
 */
#include "editor/VortisaneAudioProcessorEditor.h"
#include "tests/support/TestProcessors.h"

#include <gtest/gtest.h>

using namespace vortisane::testing;

TEST (EditorShell, OpensAtItsDefaultSizeWithinItsLimits)
{
    auto processor = makePluginProcessor();
    processor->prepareToPlay (48000.0, 512);
    EXPECT_FALSE (processor->isKeepThatAllocated());

    std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getWidth(), 1180);
    EXPECT_EQ (editor->getHeight(), 720);
    EXPECT_TRUE (editor->isResizable());

    auto* constrainer = editor->getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    EXPECT_EQ (constrainer->getMinimumWidth(), 1100);
    EXPECT_EQ (constrainer->getMinimumHeight(), 700);
    EXPECT_EQ (constrainer->getMaximumWidth(), 1680);
    EXPECT_EQ (constrainer->getMaximumHeight(), 1020);

    // 400 by 300 lies below the 1100 by 700 minimum, so after the constrainer has checked the
    // bounds the width must be back at 1100 or more.
    editor->setSize (400, 300);
    constrainer->checkComponentBounds (editor.get());
    EXPECT_GE (editor->getWidth(), 1100);

    // The editor asks for the Keep That history once; its rings cover 64 seconds.
    EXPECT_TRUE (processor->isKeepThatAllocated());
    EXPECT_EQ (ProcessorTestAccess (*processor).keepThat().getLength(), 64 * 48000);

    auto* shell = dynamic_cast<VortisaneAudioProcessorEditor*> (editor.get());
    ASSERT_NE (shell, nullptr);
    EXPECT_EQ (VortisaneAudioProcessorEditor::timerRateHz, 60);
    // The editor has to go before its processor, which JUCE requires to outlive it.
    editor.reset();
    processor->editorBeingDeleted (nullptr);
}
