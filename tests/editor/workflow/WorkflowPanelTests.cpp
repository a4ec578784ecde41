/*
 * Tests the workflow panel in two settings: inside a real editor window, where the button opens it
 * in a call-out box, and on its own over a processor, where the test calls timerCallback() itself.
 * The window tests cover opening, closing, undo steps and what the editor takes over from the
 * panel; the others check the panel's controls against the processor's parameters. Controls are
 * reached through WorkflowPanelTestAccess, whose references die with the panel. A dismissed panel
 * stays alive until the next opening, so access has to be taken anew after each call of openPanel.
 */
#include "creator/presets/PresetLibraryFiles.h"
#include "editor/workflow/WorkflowPanel.h"
#include "processor/VortisaneAudioProcessor.h"
#include "tests/editor/support/EditorWindow.h"
#include "tests/editor/support/WorkflowPanelTestAccess.h"
#include "tests/support/TestProcessors.h"

#include <gtest/gtest.h>

using namespace vortisane::testing;

namespace
{
// Opens the panel by a real click on the button, so an earlier box has to be dismissed first: it
// is modal and would stand in the way. The returned panel belongs to the editor and is destroyed
// by the next opening.
WorkflowPanel& openPanel (EditorWindow& window)
{
    window.click (*window.find ("workflowTools"));
    auto* panel = dynamic_cast<WorkflowPanel*> (window.access().workflowPanel());
    EXPECT_NE (panel, nullptr);
    return *panel;
}

// A panel of its own over a processor, as the editor builds it.
std::unique_ptr<WorkflowPanel> makePanel (VortisaneAudioProcessor& processor, vortisane::DiscoveryFilter filter = {})
{
    // The null arguments and the false leave out what an editor would supply, so the panel works
    // from the processor's services and the given filter alone.
    return std::make_unique<WorkflowPanel> (workflowServicesFor (processor), std::move (filter), nullptr, false, nullptr);
}

// Plays one block with the host reporting a tempo, or none at all.
void playBlockAtHostTempo (VortisaneAudioProcessor& processor, std::optional<double> bpm)
{
    // The play head lives only in this function, so it is taken off the processor again before
    // returning; otherwise the processor would keep a pointer to a dead object. The tempo reaches
    // the processor through processBlock, which is why a block of silence is played at all.
    ScriptedPlayHead playHead;
    juce::AudioPlayHead::PositionInfo position;

    // Without this call the position carries no tempo, which is how a host without one looks to
    // the processor.
    if (bpm.has_value())
        position.setBpm (*bpm);

    playHead.position = position;
    processor.setPlayHead (&playHead);
    juce::AudioBuffer<float> block (2, 512);
    block.clear();
    juce::MidiBuffer midi;
    processor.processBlock (block, midi);
    processor.setPlayHead (nullptr);
}

// Takes a snapshot of the parameters in parameterIdTable by id, so that a test can later show
// which of them stayed as they were.
std::map<juce::String, float> plainValues (VortisaneAudioProcessor& processor)
{
    std::map<juce::String, float> values;

    for (const auto* id : parameterIdTable)
        values[id] = plainValue (processor, id);

    return values;
}
} // namespace

//==================================================================================================
TEST (EditorWorkflowPanel, WorkflowOpensACallOutWithThreeTabs)
{
    auto processor = makePreparedProcessor (true);
    EditorWindow window (*processor);

    auto& panel = openPanel (window);
    WorkflowPanelTestAccess access (panel);
    auto* box = window.access().workflowCallOut();

    ASSERT_NE (box, nullptr);
    EXPECT_EQ (box->getParentComponent(), &window.editor());
    EXPECT_TRUE (box->isVisible());
    EXPECT_TRUE (box->isCurrentlyModal());
    EXPECT_EQ (panel.getBounds().getWidth(), 650);
    EXPECT_EQ (panel.getBounds().getHeight(), 440);
    EXPECT_EQ (access.tabs().getTabNames(), juce::StringArray ({ "Discover / Protect", "Changes / Tuning", "Delay / Tempo" }));
    EXPECT_EQ (access.tabs().getCurrentTabIndex(), 0);

    // It points at the button: the box sits right below it and overlaps it horizontally.
    const auto button = window.find ("workflowTools")->getBounds();
    // A gap or overlap of up to 24 pixels is accepted, which leaves room for the box's arrow and
    // border.
    EXPECT_LE (std::abs (box->getY() - button.getBottom()), 24) << box->getBounds().toString() << " " << button.toString();
    EXPECT_TRUE (box->getBounds().getHorizontalRange().intersects (button.getHorizontalRange()));

    // Every control of every page lies inside its page.
    for (int tab = 0; tab < 3; ++tab)
    {
        // Each page is brought to the front before it is measured, so its children are compared
        // with the bounds it has when shown.
        access.tabs().setCurrentTabIndex (tab);
        const auto page = access.page (tab).getLocalBounds();

        for (auto* child : access.page (tab).getChildren())
            EXPECT_TRUE (page.contains (child->getBounds())) << tab << " " << child->getBounds().toString() << " in " << page.toString();
    }

    access.tabs().setCurrentTabIndex (2);
    EXPECT_TRUE (window.screenshot ("workflow-call-out-delay").existsAsFile());
    access.tabs().setCurrentTabIndex (0);
    EXPECT_TRUE (window.screenshot ("workflow-call-out").existsAsFile());

    window.pressKey (juce::KeyPress (juce::KeyPress::escapeKey));
    // The dismissal is posted as a message, so the box is hidden only once messages have run.
    pumpMessages (50);
    EXPECT_FALSE (box->isVisible());
    EXPECT_EQ (window.access().workflowCallOut(), box); // hidden, still owned until the next opening
}

TEST (EditorWorkflowPanel, GroupLocksAndFocusFromTheLockWordAsOneUndoStepEach)
{
    auto processor = makePreparedProcessor (true);
    ProcessorTestAccess processorAccess (*processor);
    // In this word 0x01000000 is the lock of group 0, 0x08000000 the focus on group 0 and 0x10 the
    // single lock of resFreq.
    processorAccess.setMacroLockWord (0x09000010); // Pitch Controls locked, pitch focus, resFreq locked on its own
    EditorWindow window (*processor);
    WorkflowPanelTestAccess access (openPanel (window));

    EXPECT_TRUE (access.groupLock (0).getToggleState());
    EXPECT_FALSE (access.groupLock (1).getToggleState());
    EXPECT_FALSE (access.groupLock (2).getToggleState());
    EXPECT_EQ (access.focusChoice().getText(), "Vary only Pitch Controls");
    EXPECT_EQ (access.groupLock (2).getButtonText(), "Lock Space");
    EXPECT_EQ (access.groupMembers (0).getText(), "ring, ringFreq, resonance, resFreq, resDecay");

    const auto entries = processorAccess.history().size();
    window.click (access.groupLock (2));

    // Locking Space adds 0x04000000, the bit two places above that of group 0: 0x09000010 becomes
    // 0x0D000010, and the focus and the single lock stay untouched.
    EXPECT_EQ (processor->getMacroLocks(), 0x0D000010u);
    // The history grows by two entries for one change, yet a single undo takes the whole change
    // back.
    EXPECT_EQ (processorAccess.history().size(), entries + 2);
    ASSERT_TRUE (processor->undo());
    EXPECT_EQ (processor->getMacroLocks(), 0x09000010u);
    ASSERT_TRUE (processor->redo());

    const auto beforeFocus = processorAccess.history().size();
    access.focusChoice().setSelectedItemIndex (3, juce::sendNotificationSync); // "Vary only Space"
    // The focus is a number starting at bit 27: it goes from 1 (0x08000000) to 3 (0x18000000), so
    // 0x0D000010 becomes 0x1D000010 with the locks kept.
    EXPECT_EQ (processor->getMacroLocks(), 0x1D000010u);
    EXPECT_EQ (processorAccess.history().size(), beforeFocus + 2);
}

TEST (EditorWorkflowPanel, DivisionsFollowTheTempo)
{
    struct Case
    {
        bool standalone;
        std::optional<double> tempo; // the standalone tempo, or what the host reports
        std::vector<int> unavailableIds;
        const char* readoutOfAnEighth;
    };

    // The lists hold combo box ids, which are one above the delaySync index because item ids start
    // at 1. At 60 BPM the ids 7 and 13 are thus the indices 6 and 12, the straight and the dotted
    // half. Id 1, Milliseconds, is in none of the lists. A null readout stands for the muted
    // message.
    const Case cases[] {
        { true, 120.0, {}, "120.0 BPM — 250.0 ms" },
        { true, 60.0, { 7, 13 }, "60.0 BPM — 500.0 ms" },
        { true, 30.0, { 6, 7, 12, 13, 19 }, "30.0 BPM — 1000.0 ms" },
        { false, 20.0, { 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19 }, nullptr },
        { false, std::nullopt, {}, "120.0 BPM — 250.0 ms" }, // a host without a tempo counts as 120
    };

    for (const auto& c : cases)
    {
        auto processor = c.standalone ? makePreparedProcessor (true) : makePreparedProcessor (false);

        // The tempo is in place before the panel is built, because the enabled items are checked
        // below without a refresh in between.
        if (c.standalone)
            setPlainValue (*processor, "standaloneTempo", (float) *c.tempo);
        else
            playBlockAtHostTempo (*processor, c.tempo);

        auto panel = makePanel (*processor);
        WorkflowPanelTestAccess access (*panel);
        auto& choice = access.delaySyncChoice();
        ASSERT_EQ (choice.getNumItems(), 19);
        EXPECT_EQ (choice.getItemText (0), "Milliseconds");
        EXPECT_EQ (choice.getItemText (18), "1/2 triplet");

        std::vector<int> unavailable;

        for (int id = 1; id <= 19; ++id)
            if (! choice.isItemEnabled (id))
                unavailable.push_back (id);

        const auto label = (c.standalone ? "standalone " : "host ") + (c.tempo ? juce::String (*c.tempo) : juce::String ("none"));
        EXPECT_EQ (unavailable, c.unavailableIds) << label;

        // The readout of 1/8 follows within one refresh.
        EXPECT_EQ (access.delayReadout().getText(), "Manual delay: 180.0 ms") << label;
        // Index 4 is the straight eighth, which appears as item id 5. Calling timerCallback() by
        // hand stands for one refresh, so nothing here depends on real time.
        setPlainValue (*processor, "delaySync", 4.0f);
        panel->timerCallback();
        // The expected text holds a dash outside ASCII, so it has to be read explicitly as UTF-8;
        // a plain juce::String from these bytes would not compare equal.
        const auto expected = c.readoutOfAnEighth != nullptr
                ? juce::String (juce::CharPointer_UTF8 (c.readoutOfAnEighth))
                : juce::String ("Unsupported clock / division: delay wet is muted. Choose a shorter division or Milliseconds.");
        EXPECT_EQ (access.delayReadout().getText(), expected) << label;
        EXPECT_EQ (choice.getSelectedId(), 5) << label; // the attachment follows the parameter

        // Only the standalone program sets its own tempo.
        EXPECT_EQ (access.tempoSlider().isEnabled(), c.standalone) << label;
        EXPECT_EQ (access.tempoCaption().getText(),
                   c.standalone ? "Standalone tempo" : "Host supplies tempo (standalone control unavailable)")
                << label;
    }
}

TEST (EditorWorkflowPanel, TheDelayControlsWriteTheParameters)
{
    auto processor = makePreparedProcessor (true);
    auto panel = makePanel (*processor);
    WorkflowPanelTestAccess access (*panel);

    // Item id 11 is delaySync 10, the dotted eighth. At 96.5 BPM a quarter is 621.8 ms, an eighth
    // 310.9 ms and the dotted one 466.3 ms, the time expected in the readout.
    access.delaySyncChoice().setSelectedId (11, juce::sendNotificationSync); // "1/8 dotted"
    access.tempoSlider().setValue (96.5, juce::sendNotificationSync);
    panel->timerCallback();

    EXPECT_FLOAT_EQ (plainValue (*processor, "delaySync"), 10.0f);
    EXPECT_FLOAT_EQ (plainValue (*processor, "standaloneTempo"), 96.5f);
    EXPECT_EQ (access.delayReadout().getText(), "96.5 BPM " + juce::String::charToString (0x2014) + " 466.3 ms");
    EXPECT_EQ (access.tempoSlider().getTextFromValue (96.5), "96.5 BPM");
}

//==================================================================================================
TEST (EditorWorkflowPanel, TreatmentChoiceNarrowsTheBrowserAndMarksTheButton)
{
    // User presets for a vocal texture at low intensity, and near misses on each of the three counts.
    const auto folder = vortisane::presetsFolder();
    ASSERT_TRUE (folder.createDirectory().wasOk());

    // Writes a minimal preset file whose attributes carry the source, tags and intensity the
    // filter looks at. The category is Texture in each of them, so a preset left out for its
    // purpose shows that the category alone does not make it match.
    const auto writePreset = [&folder] (const juce::String& name, const juce::String& source, const juce::String& tags, int intensity)
    {
        return folder.getChildFile (name + ".vortisane")
                .replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<VORTISANE_STATE presetName=\"" + name
                                  + "\" presetCategory=\"Texture\" presetTags=\"" + tags + "\" presetBestSource=\"" + source
                                  + "\" presetIntensity=\"" + juce::String (intensity)
                                  + "\" program=\"0\">\n  <PARAM id=\"drive\" value=\"20\"/>\n" + "</VORTISANE_STATE>\n");
    };

    // For Vocal, Texture and 0-30, Airy matches on all three counts. Grit lacks the texture tag,
    // Kit has the wrong source and Shout is too intense at 50. Whisper shows three edges at once:
    // "anything" suits any source, case does not matter in tags, and 30 still belongs to the
    // lowest range.
    ASSERT_TRUE (writePreset ("Airy", "lead vocal", "texture,soft", 12));
    ASSERT_TRUE (writePreset ("Grit", "Vocals", "warmth", 10));
    ASSERT_TRUE (writePreset ("Kit", "Drums", "texture", 10));
    ASSERT_TRUE (writePreset ("Shout", "vocal", "Texture", 50));
    ASSERT_TRUE (writePreset ("Whisper", "anything", "TEXTURE", 30));

    auto processor = makePreparedProcessor (true);
    // The files are written before the processor is made and its library is awaited here, so the
    // browser has them when the window opens.
    ASSERT_TRUE (waitForPresetLibrary (*processor));
    EditorWindow window (*processor);
    auto editorAccess = window.access();
    auto* workflowButton = dynamic_cast<juce::Button*> (window.find ("workflowTools"));
    ASSERT_NE (workflowButton, nullptr);
    // Limits the browser to user presets, so the lists below hold only the five files written
    // above.
    dynamic_cast<juce::ComboBox&> (*window.find ("presetSourceFilter")).setText ("USER", juce::sendNotificationSync);

    // Asks the browser anew at each call, so the same helper serves before and after a change of
    // filter.
    const auto shownNames = [&editorAccess]
    {
        juce::StringArray names;

        for (const auto& entry : editorAccess.visiblePresets())
            names.add (entry.name);

        return names;
    };

    ASSERT_EQ (shownNames(), juce::StringArray ({ "Airy", "Grit", "Kit", "Shout", "Whisper" }));

    {
        // This access ends with the block, since the panel behind it is replaced at the next
        // opening.
        WorkflowPanelTestAccess access (openPanel (window));
        EXPECT_EQ (access.sourceChoice().getText(), "All");
        EXPECT_EQ (access.intensityChoice().getText(), "All intensities");

        access.sourceChoice().setSelectedItemIndex (1, juce::sendNotificationSync);    // "Vocal"
        access.purposeChoice().setSelectedItemIndex (4, juce::sendNotificationSync);   // "Texture"
        access.intensityChoice().setSelectedItemIndex (1, juce::sendNotificationSync); // "Subtle: 0-30"
    }

    // Source and purpose are kept as text, the intensity as the index of its item.
    EXPECT_EQ (editorAccess.discoveryFilter(), (vortisane::DiscoveryFilter { "Vocal", "Texture", 1 }));
    EXPECT_EQ (shownNames(), juce::StringArray ({ "Airy", "Whisper" }));
    EXPECT_EQ (workflowButton->getButtonText(), "WORKFLOW *");

    // The next panel opens with the choice; setting everything back to All clears the mark.
    window.pressKey (juce::KeyPress (juce::KeyPress::escapeKey));
    pumpMessages (50);
    WorkflowPanelTestAccess access (openPanel (window));
    EXPECT_EQ (access.sourceChoice().getText(), "Vocal");
    EXPECT_EQ (access.purposeChoice().getText(), "Texture");
    EXPECT_EQ (access.intensityChoice().getText(), "Subtle: 0-30");

    access.sourceChoice().setSelectedItemIndex (0, juce::sendNotificationSync);
    access.purposeChoice().setSelectedItemIndex (0, juce::sendNotificationSync);
    // The intensity is still narrowed, so the mark stays and only Shout, with its 50, is missing
    // from the list.
    EXPECT_EQ (workflowButton->getButtonText(), "WORKFLOW *");
    EXPECT_EQ (shownNames(), juce::StringArray ({ "Airy", "Grit", "Kit", "Whisper" }));
    access.intensityChoice().setSelectedItemIndex (0, juce::sendNotificationSync);
    EXPECT_EQ (workflowButton->getButtonText(), "WORKFLOW");
    EXPECT_TRUE (editorAccess.discoveryFilter().isNeutral());
    EXPECT_EQ (shownNames().size(), 5);
}

TEST (EditorWorkflowPanel, AFilterSpeltOtherwiseOpensWithNothingSelected)
{
    auto processor = makePluginProcessor();
    // "vocal" differs in case from the item "Vocal", and 7 is past the end of the intensity
    // choices. Neither falls back to All: the box shows no selection, while the purpose, spelt as
    // its item is, gets selected as usual.
    auto panel = makePanel (*processor, { "vocal", "Texture", 7 });
    WorkflowPanelTestAccess access (*panel);

    EXPECT_EQ (access.sourceChoice().getSelectedItemIndex(), -1);
    EXPECT_EQ (access.purposeChoice().getText(), "Texture");
    EXPECT_EQ (access.intensityChoice().getSelectedItemIndex(), -1);
}

TEST (EditorWorkflowPanel, NoteNameSwitchReachesTheKnobs)
{
    auto processor = makePreparedProcessor (true);
    EditorWindow window (*processor);
    WorkflowPanelTestAccess access (openPanel (window));
    // Clicks go by position on the screen, so the page with the button has to be the one showing.
    access.tabs().setCurrentTabIndex (1);

    window.click (access.noteNamesButton());
    EXPECT_TRUE (window.access().noteNameDisplay());

    // The next panel opens with the switch as the editor holds it.
    window.pressKey (juce::KeyPress (juce::KeyPress::escapeKey));
    pumpMessages (50);
    EXPECT_TRUE (WorkflowPanelTestAccess (openPanel (window)).noteNamesButton().getToggleState());
}

//==================================================================================================
TEST (EditorWorkflowPanel, RestoreSpaceChangesOnlyTheSpaceKnobs)
{
    auto processor = makePreparedProcessor (true);
    // Set before generating, so that the baseline the report calls Before holds a delay of 10.
    setPlainValue (*processor, "delay", 10.0f);
    processor->generateQuarn (4242u, vortisane::QuarnPersonality::Broken, 70.0f, {}, false, false);
    const auto before = processor->getQuarnSession().baseline;

    // Away from Before in every group, so that a wider restore would show.
    setPlainValue (*processor, "drive", 61.0f);
    setPlainValue (*processor, "glitch", 44.0f);
    setPlainValue (*processor, "delay", 55.0f);
    setPlainValue (*processor, "feedback", 70.0f);
    setPlainValue (*processor, "input", 3.0f);

    EditorWindow window (*processor);
    WorkflowPanelTestAccess access (openPanel (window));
    access.tabs().setCurrentTabIndex (1);
    // The report compares the current value with the baseline: from 10 to 55 is 45, and 45.0%
    // means that the knob's range is 100 wide.
    EXPECT_TRUE (access.changeReport().getText().contains ("delay: 10.00 -> 55.00 (45.0% of range)"));
    EXPECT_EQ (access.changeReport().getComponentID(), "quarnChangeExplanation");

    // Taken after the edits above and just before the click, so a difference found later comes
    // from the restore.
    const auto valuesBefore = plainValues (*processor);
    const auto entries = ProcessorTestAccess (*processor).history().size();

    ASSERT_TRUE (access.restoreButton (2).isEnabled());
    window.click (access.restoreButton (2));
    // The editor's timer is stopped in this window, so one tick has to be run by hand before the
    // knobs and the report are looked at.
    window.tick();

    const juce::StringArray space { "delay", "delayTime", "feedback", "dimension" };

    // Goes through the whole parameter table: the four Space parameters must be back at the
    // baseline, and the rest must equal the snapshot, including input, which was moved above but
    // is not part of Space.
    for (const auto* id : parameterIdTable)
    {
        if (space.contains (id))
            EXPECT_FLOAT_EQ (plainValue (*processor, id), (float) nodeValue (before, id)) << id;
        else
            EXPECT_FLOAT_EQ (plainValue (*processor, id), valuesBefore.at (id)) << id;
    }

    // The knobs show it at the next tick, the report is fresh and the restore is one undo step.
    auto* delayKnob = window.access().knobBank().find ("delay");
    ASSERT_NE (delayKnob, nullptr);
    EXPECT_FLOAT_EQ ((float) delayKnob->getSlider().getValue(), 10.0f);
    EXPECT_TRUE (access.changeReport().getText().contains ("SPACE\nNo control changes.\n")) << access.changeReport().getText();
    EXPECT_TRUE (window.screenshot ("workflow-call-out-changes").existsAsFile());
    EXPECT_EQ (ProcessorTestAccess (*processor).history().size(), entries + 2);
    ASSERT_TRUE (processor->undo());
    // One undo brings back the 55 set by hand, not the 10 of the baseline, although the history
    // grew by two entries.
    EXPECT_FLOAT_EQ (plainValue (*processor, "delay"), 55.0f);
}

TEST (EditorWorkflowPanel, WithoutAQuarnResultNothingCanBeRestored)
{
    auto processor = makePreparedProcessor (true);
    auto panel = makePanel (*processor);
    WorkflowPanelTestAccess access (*panel);

    // With no generated result there is no baseline to compare with, so the report shows a prompt
    // and the three restore buttons are disabled.
    EXPECT_EQ (access.changeReport().getText(), "Generate a QUARN result to compare it with Before.");

    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE (access.restoreButton (i).isEnabled()) << i;

    EXPECT_EQ (access.restoreButton (1).getButtonText(), "RESTORE RHYTHM");
}

//==================================================================================================
TEST (EditorWorkflowPanel, OpeningTwiceLeavesOnePanel)
{
    auto processor = makePreparedProcessor (true);
    EditorWindow window (*processor);

    // A SafePointer turns null when its component is deleted, so the checks below can tell that
    // the first panel is really gone and not merely hidden.
    juce::Component::SafePointer<juce::Component> first (&openPanel (window));
    // Opens the tools directly while the first box is still up: that box is modal, so a click on
    // the button would be caught by it.
    window.access().showWorkflowToolsForTest();
    juce::Component::SafePointer<juce::Component> second (window.access().workflowPanel());

    EXPECT_EQ (first, nullptr);
    ASSERT_NE (second, nullptr);

    int boxes = 0;

    // Counts the call-out boxes among the editor's children, so a first box left behind hidden
    // would show up as well.
    for (auto* child : window.editor().getChildren())
        boxes += dynamic_cast<juce::CallOutBox*> (child) != nullptr ? 1 : 0;

    EXPECT_EQ (boxes, 1);
    EXPECT_TRUE (window.access().workflowCallOut()->isVisible());
}

TEST (EditorWorkflowPanel, ClosingTheEditorWithTheBoxOpenIsSafe)
{
    for (bool dismissFirst : { false, true })
    {
        auto processor = makePreparedProcessor (false);
        auto window = std::make_unique<EditorWindow> (*processor);
        // Watched through a SafePointer, because the panel is expected to be destroyed together
        // with the editor.
        juce::Component::SafePointer<juce::Component> panel (&openPanel (*window));

        if (dismissFirst) // the box's dismissal is posted and arrives after the editor is gone
            window->access().workflowCallOut()->dismiss();

        window->close();
        // Lets messages posted before or during the closing arrive while the editor no longer
        // exists.
        pumpMessages (100);

        EXPECT_EQ (panel, nullptr);
        // A modal entry left behind would go on blocking input to windows opened later in the same
        // process.
        EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
        // The processor outlives the editor, so a parameter change now would reach any listener
        // the panel had failed to remove.
        setPlainValue (*processor, "delaySync", 3.0f); // no attachment left to follow it
    }
}
