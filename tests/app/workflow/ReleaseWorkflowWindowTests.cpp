/*
 * Runs the release workflow against a real processor and editor window, with its report and
 * artifacts in a temporary folder. The first test sets up choices a user could have made, runs the
 * interface checks, then compares those choices and the written files. The other two spoil one
 * condition, a control's width or the artifact folder, and call start() to see the run end at once
 * with its reason in the JSON report. The workflow is created last in each test because it is
 * handed the processor, the editor and the report path.
 */
#include "app/workflow/StandaloneReleaseWorkflow.h"
#include "processor/VortisaneAudioProcessor.h"
#include "tests/editor/support/EditorWindow.h"
#include "tests/support/TestProcessors.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <sys/mount.h>

using namespace vortisane;
using namespace vortisane::testing;

namespace
{
// Each path is built from the one above it, so the members must keep this order. Only names are
// made here; the folders appear when a test or the workflow creates them.
struct ReportFolder
{
    juce::TemporaryFile handle;
    juce::File folder = handle.getFile();
    juce::File reportFile = folder.getChildFile ("checks of today").getChildFile ("report.json");
    juce::File artifacts = reportFile.getParentDirectory().getChildFile ("standalone-workflow-artifacts");

    // Runs before handle is destroyed and removes the whole tree, which deleting a single file
    // could not do.
    ~ReportFolder() { folder.deleteRecursively(); }

    // Reads the file afresh at each call. A missing or unparsable report gives a void var, whose
    // properties read as empty text or false.
    juce::var report() const { return juce::JSON::parse (reportFile.loadFileAsString()); }
};

juce::ComboBox& combo (EditorWindow& window, const char* id)
{
    // The id must belong to an existing combo box, because the result of the cast is dereferenced
    // straight away.
    return *dynamic_cast<juce::ComboBox*> (window.find (id));
}

bool isFavourite (VortisaneAudioProcessor& processor, const juce::String& id)
{
    for (const auto& entry : processor.findEntries ({}, {}, true, {}))
        if (entry.id == id)
            return true;
    return false;
}
} // namespace

TEST (ReleaseWorkflowOnTheEditor, CertifiesTheRealEditorAndGivesTheUsersChoicesBack)
{
    auto processor = makePreparedProcessor (true);
    EditorWindow window (*processor);
    ReportFolder reports;

    // What the user had before the run: locks of their own, a favourite, a macro and quality choices.
    processor->setMacroLocks ({ "crush", "delay" });
    auto* damage = processor->getParameterState().getParameter ("macroDamage");
    damage->setValueNotifyingHost (0.25f);
    // The snapshot is taken after the locks and the macro value are set, so the history holds the
    // user's state before the run edits anything.
    processor->pushStateHistory (processor->captureStateSnapshot());
    const auto brokenPreset = processor->findEntries ({}, {}, false, "broken");
    ASSERT_FALSE (brokenPreset.empty());
    ASSERT_TRUE (processor->setPresetFavourite (brokenPreset.front(), true));
    const auto locksBefore = processor->getMacroLocks();
    // The editor shows the locks on its next tick, as it would long before a user starts the run.
    window.tick();
    const auto audioBefore = combo (window, "audioQualityMode").getSelectedId();
    const auto visualBefore = combo (window, "visualQualityMode").getSelectedId();

    // A leftover of an earlier run goes first.
    ASSERT_TRUE (reports.artifacts.getChildFile ("old").createDirectory().wasOk());
    // A file inside the leftover folder means the reset has to delete recursively, not just remove
    // an empty folder.
    ASSERT_TRUE (reports.artifacts.getChildFile ("old/VortisaneWorkflow.wav.tmp").replaceWithText ("stale"));

    StandaloneReleaseWorkflow workflow (*processor, &window.editor(), reports.reportFile);
    workflow.certifyInterface();
    const auto& results = workflow.getRun().getResults();

    EXPECT_TRUE (results.presetSearchAndFavourite);
    EXPECT_TRUE (results.macroLockUndo);
    EXPECT_TRUE (results.audioAndVisualQuality);
    EXPECT_TRUE (results.namedScreenshotRetained);
    EXPECT_FALSE (reports.artifacts.getChildFile ("old").exists());

    EXPECT_EQ (processor->getMacroLocks(), locksBefore);
    EXPECT_NEAR (damage->getValue(), 0.25f, 1.0e-6f);
    EXPECT_TRUE (isFavourite (*processor, brokenPreset.front().id));
    EXPECT_EQ (combo (window, "audioQualityMode").getSelectedId(), audioBefore);
    EXPECT_EQ (combo (window, "visualQualityMode").getSelectedId(), visualBefore);

    // The screenshot has the editor's size; the fixture is the 3 s mono sine, 24-bit at 48 kHz.
    const auto screenshot = juce::ImageFileFormat::loadFrom (reports.artifacts.getChildFile ("installed-standalone-1180x720-100pct.png"));
    // Both rectangles start at 0,0, so this compares sizes. An image that failed to load is 0 by 0
    // and does not match.
    EXPECT_EQ (screenshot.getBounds(), window.editor().getLocalBounds());

    juce::WavAudioFormat wav;
    // The reader takes over the released stream; the final true has the stream deleted if it
    // cannot be opened as WAV.
    std::unique_ptr<juce::AudioFormatReader> reader (
            wav.createReaderFor (reports.artifacts.getChildFile ("workflow-source.wav").createInputStream().release(), true));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->numChannels, 1u);
    EXPECT_EQ (reader->bitsPerSample, 24u);
    EXPECT_EQ (reader->sampleRate, 48000.0);
    EXPECT_EQ (reader->lengthInSamples, 144000);

    juce::AudioBuffer<float> start (1, 4);
    reader->read (&start, 0, 4, 0, true, false);
    // One 24-bit step is 1/8388608, about 1.2e-7, so the tolerance of 2.0e-6 covers quantisation
    // and the six-decimal rounding here. Neighbouring samples differ by about 0.0056, so a start
    // shifted by one sample would fail.
    const float expected[] = { 0.0f, 0.005644f, 0.011284f, 0.016916f };
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR (start.getSample (0, i), expected[i], 2.0e-6f) << i;
}

TEST (ReleaseWorkflowOnTheEditor, AControlTooNarrowToHitEndsTheRunWithItsId)
{
    auto processor = makePreparedProcessor (true);
    EditorWindow window (*processor);
    ReportFolder reports;

    auto* damage = window.find ("macroDamage");
    ASSERT_NE (damage, nullptr);
    // The height is kept at 20 or more, so the width of 23 is what the layout check trips over.
    damage->setSize (23, juce::jmax (20, damage->getHeight()));

    StandaloneReleaseWorkflow workflow (*processor, &window.editor(), reports.reportFile);
    EXPECT_FALSE (workflow.start());
    EXPECT_TRUE (workflow.isFinished());
    EXPECT_FALSE (workflow.hasPassed());
    EXPECT_EQ (reports.report()["failure"].toString(), "Installed workflow control failed accessibility/layout: macroDamage");
    // The source file is absent, which shows that the run stopped before it wrote its audio
    // fixture.
    EXPECT_FALSE (reports.artifacts.getChildFile ("workflow-source.wav").exists());
}

TEST (ReleaseWorkflowOnTheEditor, AnArtifactFolderThatCannotBeResetEndsTheRunBeforeAnythingIsTouched)
{
    auto processor = makePreparedProcessor (true);
    EditorWindow window (*processor);
    ReportFolder reports;

    // A mount point inside the folder cannot be removed, whoever runs the program.
    const auto busy = reports.artifacts.getChildFile ("mounted");
    ASSERT_TRUE (busy.createDirectory().wasOk());

    // Mounting needs privileges the test process may lack; the test is then skipped, not failed.
    if (::mount ("tmpfs", busy.getFullPathName().toRawUTF8(), "tmpfs", 0, "size=65536") != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here";

    const auto audioBefore = combo (window, "audioQualityMode").getSelectedId();
    StandaloneReleaseWorkflow workflow (*processor, &window.editor(), reports.reportFile);
    // The result is kept so that the unmount comes before the checks and before ReportFolder
    // deletes the tree, which a live mount would block.
    const bool started = workflow.start();
    ::umount (busy.getFullPathName().toRawUTF8());

    EXPECT_FALSE (started);
    EXPECT_EQ (reports.report()["failure"].toString(), "Could not reset the bounded workflow artifact directory.");
    EXPECT_FALSE ((bool) reports.report()["presetSearchAndFavourite"]);
    EXPECT_EQ (combo (window, "audioQualityMode").getSelectedId(), audioBefore);
}
