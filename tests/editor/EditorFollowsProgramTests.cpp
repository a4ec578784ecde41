#include "creator/recovery/AutosaveGeneration.h"
#include "editor/look/Palette.h"
#include "editor/look/ThemeColours.h"
#include "editor/transport/TransportActions.h"
#include "processor/VortisaneAudioProcessor.h"
#include "tests/editor/advisor/AlertDriver.h"
#include "tests/editor/support/EditorWindow.h"
#include "tests/support/AudioFileFixtures.h"
#include "tests/support/KilledChild.h"
#include "tests/support/TestProcessors.h"

#include <gtest/gtest.h>

#include <random>

using namespace vortisane::testing;

// The window shows what the program holds: sliders keep following after a click, an end the user did
// not move keeps its exact value, STOP is no pause, a cleared source takes its moments with it and an
// answered file dialog lets the start-up advisor offer come.

namespace
{
void load (VortisaneAudioProcessor& processor, const juce::File& file)
{
    juce::String error;
    ASSERT_TRUE (processor.startSourcePreparation (file, error, false)) << error;
    ASSERT_EQ (waitForPreparation (processor).state, (int) SourcePreparationState::done);
}

// Runs the audio callback as a device would, so that transport requests land.
void runAudio (VortisaneAudioProcessor& processor, int blocks = 4)
{
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;

    for (int i = 0; i < blocks; ++i)
    {
        buffer.clear();
        processor.processBlock (buffer, midi);
    }
}

juce::Slider& slider (EditorWindow& window, const char* id)
{
    return *dynamic_cast<juce::Slider*> (window.find (id));
}

juce::String statusLine (EditorWindow& window)
{
    return textOf (*window.find ("transportStatus"));
}
} // namespace

// A click gives a range slider the keyboard focus; the slider still shows what the program does next,
// and an arrow key then nudges that value rather than a stale one.
TEST (EditorFollowsProgram, ClickedSlidersKeepFollowingAndArrowsNudgeTheHeldValue)
{
    struct Row
    {
        const char* id;
        std::function<void (VortisaneAudioProcessor&)> moveInProgram;
        double movedTo;                                         // where the program went, in percent
        std::function<double (VortisaneAudioProcessor&)> shown; // what the program holds now, in percent
        std::function<double (VortisaneAudioProcessor&)> held;  // where a nudge took the program, in percent
    };

    const auto rangeStart = [] (VortisaneAudioProcessor& p) { return p.getSourceRange().start * 100.0; };
    const auto rangeEnd = [] (VortisaneAudioProcessor& p) { return p.getSourceRange().end * 100.0; };
    const Row rows[] = {
        { "sourceRangeIn",
          [] (VortisaneAudioProcessor& p)
          {
              juce::String error;
              ASSERT_TRUE (p.setSourceRange (0.3, 1.0, true, false, error)) << error;
          },
          30.0, rangeStart, rangeStart },
        { "sourceRangeOut",
          [] (VortisaneAudioProcessor& p)
          {
              juce::String error;
              ASSERT_TRUE (p.setSourceRange (0.0, 0.6, true, false, error)) << error;
          },
          60.0, rangeEnd, rangeEnd },
        { "sourceTimelinePosition",
          [] (VortisaneAudioProcessor& p)
          {
              juce::String error;
              ASSERT_TRUE (p.setSourceRange (0.0, 1.0, true, false, error)) << error;
              p.seekSource (0.7);
              runAudio (p);
          },
          70.0, [] (VortisaneAudioProcessor& p) { return p.getSourceRange().playbackPosition * 100.0; },
          [] (VortisaneAudioProcessor& p) { return ProcessorTestAccess (p).sourcePlayer().getSeekTarget() * 100.0; } },
    };
    const juce::NormalisableRange<double> sliderSteps (0.0, 100.0, 0.01);

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.id);
        auto processor = makePreparedProcessor (true);
        load (*processor, writeWav ("follow.wav", 1, 48000.0, 48000 * 4));
        EditorWindow window (*processor);
        window.tick();

        auto& s = slider (window, row.id);
        ASSERT_TRUE (window.clickToFocus (s));
        runAudio (*processor);

        row.moveInProgram (*processor);
        window.tick (2);
        EXPECT_NEAR (row.shown (*processor), row.movedTo, 0.5);
        EXPECT_DOUBLE_EQ (s.getValue(), sliderSteps.snapToLegalValue (row.shown (*processor)));

        // The nudge starts from the value shown, which is the program's.
        const auto shownBefore = s.getValue();
        window.pressKey (juce::KeyPress (juce::KeyPress::rightKey));
        EXPECT_NEAR (row.held (*processor), shownBefore + 0.01, 1.0e-7);
    }
}

// While the user types into a slider's text box the timer leaves the slider alone.
TEST (EditorFollowsProgram, ASliderBeingTypedIntoIsLeftAlone)
{
    auto processor = makePreparedProcessor (true);
    load (*processor, writeWav ("typed.wav", 1, 48000.0, 48000));
    EditorWindow window (*processor);
    window.tick();

    auto& in = slider (window, "sourceRangeIn");
    EXPECT_FALSE (TransportActions::isSliderInUserHands (in));
    in.showTextBox();
    pumpMessages (20);
    ASSERT_TRUE (in.hasKeyboardFocus (true));
    EXPECT_TRUE (TransportActions::isSliderInUserHands (in));

    juce::String error;
    ASSERT_TRUE (processor->setSourceRange (0.4, 1.0, true, false, error)) << error;
    window.tick();
    EXPECT_DOUBLE_EQ (in.getValue(), 0.0);

    in.hideTextBox (false);
    window.editor().grabKeyboardFocus();
    window.tick();
    EXPECT_DOUBLE_EQ (in.getValue(), 40.0);
}

// Toggling LOOP or ZERO SNAP, or moving one end, keeps the other ends at the exact values the program
// holds; only the slider the user moved takes the sliders' 0.01 % step.
TEST (EditorFollowsProgram, OnlyTheMovedEndTakesTheSlidersStep)
{
    auto processor = makePreparedProcessor (true);
    load (*processor, writeWav ("exact.wav", 1, 48000.0, 48000 * 4));
    EditorWindow window (*processor);

    const double start = 1.0 / 12.0, end = 11.0 / 12.0;
    juce::String error;
    ASSERT_TRUE (processor->setSourceRange (start, end, true, false, error)) << error;
    window.tick();
    ASSERT_DOUBLE_EQ (slider (window, "sourceRangeOut").getValue(), 91.67);

    window.click (*window.find ("sourceRangeLoop"));
    auto range = processor->getSourceRange();
    EXPECT_FALSE (range.loop);
    EXPECT_DOUBLE_EQ (range.start, start);
    EXPECT_DOUBLE_EQ (range.end, end);

    window.click (*window.find ("sourceRangeZeroSnap"));
    range = processor->getSourceRange();
    EXPECT_TRUE (range.snap);
    window.tick();

    // Moving OUT by one step by key keeps IN where the program had it (the snap moves only OUT's frame).
    juce::String unused;
    ASSERT_TRUE (processor->setSourceRange (start, end, false, false, unused)) << unused;
    window.tick();
    auto& out = slider (window, "sourceRangeOut");
    ASSERT_TRUE (window.focus (out));
    window.pressKey (juce::KeyPress (juce::KeyPress::leftKey));
    range = processor->getSourceRange();
    EXPECT_DOUBLE_EQ (range.start, start);
    EXPECT_NEAR (range.end, 0.9166, 1.0e-12);

    // What the sliders stand for when nothing was moved, and when one was.
    EXPECT_DOUBLE_EQ (TransportActions::rangeEndFromSlider (slider (window, "sourceRangeIn"), start), start);
    slider (window, "sourceRangeIn").setValue (20.0, juce::dontSendNotification);
    EXPECT_DOUBLE_EQ (TransportActions::rangeEndFromSlider (slider (window, "sourceRangeIn"), start), 0.2);
}

// STOP rewinds to the start of the range: the program is stopped there, not paused, even when the
// range starts later than the source. PAUSE away from the start is a pause.
TEST (EditorFollowsProgram, StopAtALaterRangeStartIsNoPause)
{
    struct Row
    {
        const char* button;
        const char* statusStart;
        bool stopEnabled;
        juce::Colour statusColour; // teal when stopped, purple when paused
    };
    const Row rows[] = {
        { "STOP", "READY  /  ", false, paletteTeal },
        { "PAUSE", "PAUSED  /  ", true, palettePurple },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.button);
        auto processor = makePreparedProcessor (true);
        load (*processor, writeWav ("stop.wav", 1, 48000.0, 48000 * 4));
        EditorWindow window (*processor);
        auto access = window.access();

        juce::String error;
        ASSERT_TRUE (processor->setSourceRange (0.25, 0.75, true, false, error)) << error;
        window.tick();
        window.click (access.playButton());
        runAudio (*processor, 40);
        ASSERT_TRUE (processor->isSourcePlaying());
        window.tick();

        window.click (juce::String (row.button) == "STOP" ? access.stopButton() : access.pauseButton());
        runAudio (*processor);
        window.tick();
        EXPECT_TRUE (statusLine (window).startsWith (row.statusStart)) << statusLine (window);
        EXPECT_EQ (access.stopButton().isEnabled(), row.stopEnabled);
        EXPECT_EQ (window.find ("transportStatus")->findColour (juce::Label::textColourId),
                   themedColour (themeIndexOfComponent (&window.editor()), row.statusColour));

        if (juce::String (row.button) == "STOP")
        {
            window.editor().setStatusMessage ({}, 0);
            window.tick();
            window.screenshot ("stop-at-range-start-is-ready");
        }
    }
}

// CLEAR AUDIO takes the old source's moments with it: with no source the moments box is empty.
TEST (EditorFollowsProgram, ClearAudioEmptiesTheMoments)
{
    auto processor = makePreparedProcessor (true);
    load (*processor, writeWav ("moments.wav", 2, 48000.0, 48000 * 20));
    ASSERT_FALSE (processor->getRankedMoments().empty());
    EditorWindow window (*processor);
    window.editor().setInterfaceMode (true);
    window.tick();

    auto& moments = *dynamic_cast<juce::ComboBox*> (window.find ("bestMomentSuggestions"));
    ASSERT_GT (moments.getNumItems(), 1);

    window.click (window.access().clearAudioButton());
    window.tick();
    EXPECT_FALSE (processor->hasLoadedSample());
    EXPECT_EQ (moments.getNumItems(), 0);
    EXPECT_EQ (moments.getTextWhenNothingSelected(), "NO SAFE MOMENT / LOAD 5S+ AUDIO");

    window.editor().setStatusMessage ({}, 0);
    window.tick();
    window.screenshot ("clear-audio-empties-moments");
}

// A file dialog answered in the first seconds no longer holds the start-up advisor offer back.
TEST (EditorFollowsProgram, AnAnsweredFileDialogLetsTheStartupOfferCome)
{
    auto processor = makePreparedProcessor (true);
    EditorWindow window (*processor);
    auto access = window.access();
    ASSERT_TRUE (access.deferredAdvisorLaunch().armed);

    window.click (access.loadAudioButton());
    pumpMessages (200);

    // The program's own file dialog (no desktop dialog tool runs here) is modal; the user cancels it.
    auto* dialog = juce::Component::getCurrentlyModalComponent();
    ASSERT_NE (dialog, nullptr);
    ASSERT_NE (dialog->getPeer(), nullptr);
    window.tick (30);
    EXPECT_TRUE (access.deferredAdvisorLaunch().armed);
    ASSERT_TRUE (clickButtonInWindow (*dialog, "Cancel"));
    pumpMessages (100);
    ASSERT_EQ (juce::Component::getNumCurrentlyModalComponents(), 0);

    window.tick (180);
    EXPECT_FALSE (access.deferredAdvisorLaunch().armed);
    auto* offer = AlertDriver::openAlert();
    ASSERT_NE (offer, nullptr);
    AlertDriver::screenshotOfScreen ("advisor-offer-after-answered-chooser");
    AlertDriver::dismissAll();
}

namespace
{
juce::File recoveryFolder()
{
    return vortisane::recovery::defaultFolder();
}

// Lets a project or recovery preparation run to its end; its publication needs the message loop.
void settle (VortisaneAudioProcessor& processor)
{
    for (int i = 0; i < 3000 && ! isFinalPreparationState (processor.getSourcePreparationStatus().state); ++i)
        pumpMessages (5);
}

// Every restorable control against what the program holds.
void expectControlsShowTheProgram (EditorWindow& window, VortisaneAudioProcessor& processor, const juce::String& path)
{
    SCOPED_TRACE (path);
    auto access = window.access();
    const auto range = processor.getSourceRange();
    const auto percent = [] (double fraction) { return juce::NormalisableRange<double> (0.0, 100.0, 0.01).snapToLegalValue (fraction * 100.0); };

    EXPECT_EQ (access.fadeBox().getSelectedId(), TransportActions::fadeIdForMilliseconds (processor.getPlaybackFadeMs()));
    EXPECT_EQ (access.captureLengthBox().getSelectedId(), TransportActions::captureLengthIdForBars (processor.getCaptureBars()));
    EXPECT_DOUBLE_EQ (access.sourceRangeIn().getValue(), percent (range.start));
    EXPECT_DOUBLE_EQ (access.sourceRangeOut().getValue(), percent (range.end));
    EXPECT_EQ (dynamic_cast<juce::Button*> (window.find ("sourceRangeLoop"))->getToggleState(), range.loop);
    EXPECT_EQ (dynamic_cast<juce::Button*> (window.find ("sourceRangeZeroSnap"))->getToggleState(), range.snap);
    EXPECT_FLOAT_EQ ((float) access.knobBank().knob (1).getSlider().getValue(), plainValue (processor, "drive"));
}

// A standalone session killed after it autosaved with a 20 ms fade, 16 bars and drive at 61.
[[maybe_unused]] void leaveAKilledSession()
{
    std::mt19937 random (35);
    auto processor = makeStandaloneProcessor();

    ASSERT_TRUE (runChildUntilKilled (
            [&] (const std::function<void()>& reportReady)
            {
                processor->checkRecoveryAtStartup();
                processor->setPlaybackFadeMs (20.0f);
                ProcessorTestAccess (*processor).captureRecorder().restoreSettings (16, true);
                setPlainValue (*processor, "drive", 61.0f);
                juce::String message;

                for (;;)
                {
                    processor->autosaveCreatorProjectIfNeeded (message);

                    if (recoveryFolder().getChildFile (vortisane::recovery::newestName).existsAsFile())
                        reportReady();

                    usleep (2000);
                }
            },
            random, 1000));
}
} // namespace

// After every restore path every control shows the program's value: the fade and capture-length
// boxes, the range sliders and toggles, and a knob.
TEST (EditorFollowsProgram, RestoresLeaveNoControlBehind)
{
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    const auto source = writeWav ("restored.wav", 1, 48000.0, 48000 * 2);
    const auto project = home.getChildFile ("Restore.vortisaneproject");
    const auto preset = home.getChildFile ("Restore.vortisane");
    juce::MemoryBlock hostState;

    // What the files and the host state hold, made by another processor.
    {
        auto other = makePreparedProcessor (true);
        load (*other, source);
        other->setPlaybackFadeMs (30.0f);
        ProcessorTestAccess (*other).captureRecorder().restoreSettings (8, true);
        setPlainValue (*other, "drive", 37.0f);
        juce::String error;
        ASSERT_TRUE (other->setSourceRange (0.2, 0.6, false, true, error)) << error;
        ASSERT_TRUE (other->saveCreatorProject (project, error)) << error;
        ASSERT_TRUE (other->savePresetFile (preset, error)) << error;
        ASSERT_TRUE (other->setSourceRange (0.1, 0.5, false, false, error)) << error;
        other->getStateInformation (hostState);
    }

    struct Row
    {
        const char* path;
        std::function<void (VortisaneAudioProcessor&, EditorWindow&)> restore;
        std::function<void (VortisaneAudioProcessor&)> expectRestored; // the row really moved the program
    };

    const Row rows[] = {
        { "project open",
          [&] (VortisaneAudioProcessor& p, EditorWindow& w)
          {
              w.access().projectActions().openProjectFile (project);
              settle (p);
          },
          [] (VortisaneAudioProcessor& p)
          {
              EXPECT_FLOAT_EQ (p.getPlaybackFadeMs(), 30.0f);
              EXPECT_EQ (p.getCaptureBars(), 8);
              EXPECT_DOUBLE_EQ (p.getSourceRange().start, 0.2);
          } },
        { "recovery restore",
          [] (VortisaneAudioProcessor& p, EditorWindow&)
          {
              pumpMessages (100);
              auto* box = AlertDriver::openAlert();
              ASSERT_NE (box, nullptr);
              ASSERT_TRUE (AlertDriver::click (*box, "Restore"));
              pumpMessages (50);
              settle (p);
          },
          [] (VortisaneAudioProcessor& p)
          {
              EXPECT_FLOAT_EQ (p.getPlaybackFadeMs(), 20.0f);
              EXPECT_EQ (p.getCaptureBars(), 16);
              EXPECT_FLOAT_EQ (plainValue (p, "drive"), 61.0f);
          } },
        { "host state",
          [&] (VortisaneAudioProcessor& p, EditorWindow&)
          {
              p.setStateInformation (hostState.getData(), (int) hostState.getSize());
              settle (p);
          },
          [] (VortisaneAudioProcessor& p)
          {
              EXPECT_DOUBLE_EQ (p.getSourceRange().start, 0.1);
              EXPECT_FLOAT_EQ (plainValue (p, "drive"), 37.0f);
          } },
        { "preset load",
          [&] (VortisaneAudioProcessor& p, EditorWindow&)
          {
              juce::String error;
              ASSERT_TRUE (p.loadPresetFile (preset, error)) << error;
          },
          [] (VortisaneAudioProcessor& p) { EXPECT_FLOAT_EQ (plainValue (p, "drive"), 37.0f); } },
        { "undo and redo",
          [] (VortisaneAudioProcessor& p, EditorWindow& w)
          {
              p.mutate (7u, 1.0f, {});
              w.tick();
              ASSERT_TRUE (p.undo());
              w.tick();
              expectControlsShowTheProgram (w, p, "undo");
              ASSERT_TRUE (p.redo());
          },
          [] (VortisaneAudioProcessor& p) { EXPECT_TRUE (p.canUndo()); } },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.path);
        recoveryFolder().deleteRecursively();

        if (juce::String (row.path) == "recovery restore")
        {
#if defined(__SANITIZE_THREAD__)
            // The killed session is a forked child of this process, whose windows have started threads
            // by now; ThreadSanitizer cannot follow a child that starts threads after such a fork. The
            // Release and AddressSanitizer runs cover this row.
            continue;
#else
            leaveAKilledSession();
#endif
        }

        auto processor = makePreparedProcessor (true);
        EditorWindow window (*processor);
        window.tick();
        expectControlsShowTheProgram (window, *processor, "before");

        row.restore (*processor, window);
        window.tick (2);
        row.expectRestored (*processor);
        expectControlsShowTheProgram (window, *processor, row.path);

        if (juce::String (row.path) == "project open")
        {
            window.editor().setStatusMessage ({}, 0);
            window.tick();
            window.screenshot ("project-open-fade-and-capture-length");
        }

        AlertDriver::dismissAll();
    }

    recoveryFolder().deleteRecursively();
}

// The highlighted variant is the one the window chose. Variants the host put in place (a program
// with variations, a state it restored) were shown under the old highlight: B2 lit while the program's
// own sound played. The window now shows whichever of them sounds, or none.
TEST (EditorFollowsProgram, TheHighlightedVariantIsTheOneThatSoundsAfterTheHostChangesThem)
{
    auto processor = makePreparedProcessor (false);
    EditorWindow window (*processor);
    auto access = window.access();

    const auto lit = [&access]
    {
        juce::StringArray names;
        if (access.variantAButton().getToggleState())
            names.add ("A");
        for (int i = 0; i < 4; ++i)
            if (access.mutationVariantButton (i).getToggleState())
                names.add ("B" + juce::String (i + 1));
        if (access.quarnBeforeButton().getToggleState())
            names.add ("BEFORE");
        return names.joinIntoString (",");
    };

    processor->generateVariants (5u, 0.6f, {});
    access.mutationVariantButton (1).onClick(); // the row is hidden in the Quarn mode the window opens in
    window.tick();
    ASSERT_EQ (lit(), "B2");

    // A program with variations: its own sound plays, which is its A and its Quarn Before.
    processor->setCurrentProgram (15);
    window.tick();
    EXPECT_EQ (lit(), "A,BEFORE");

    // A host state saved while the Quarn session's fourth variant played, which is B4 of the row.
    juce::MemoryBlock state;
    {
        auto other = makePluginProcessor();
        other->generateQuarn (9u, vortisane::QuarnPersonality::Glass, 50.0f, {}, false, false);
        ASSERT_TRUE (other->auditionQuarnVariant (3));
        other->getStateInformation (state);
    }

    processor->setStateInformation (state.getData(), (int) state.getSize());
    window.tick();
    EXPECT_EQ (lit(), "B4");

    // A program without variations leaves nothing to highlight.
    processor->setCurrentProgram (3);
    window.tick();
    EXPECT_EQ (lit(), "");
}
