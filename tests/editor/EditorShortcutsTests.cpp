#include "creator/presets/PresetLibraryFiles.h"
#include "editor/keys/EditorShortcuts.h"
#include "processor/VortisaneAudioProcessor.h"
#include "tests/editor/support/EditorWindow.h"
#include "tests/editor/support/RecordedFeedback.h"
#include "tests/support/AudioFileFixtures.h"
#include "tests/support/TestProcessors.h"

#include <gtest/gtest.h>

#include <functional>

using namespace vortisane::testing;

namespace
{
const auto ctrl = juce::ModifierKeys::commandModifier;
const auto shift = juce::ModifierKeys::shiftModifier;
const auto alt = juce::ModifierKeys::altModifier;

// The letter as X11 reports it without Shift (lower case) and as other systems report it.
const char* const letterCases[] = { "lower", "upper" };

int letterCode (char upper, const char* letterCase)
{
    return juce::String (letterCase) == "lower" ? upper - 'A' + 'a' : upper;
}

bool press (EditorWindow& window, int code, int modifiers = 0)
{
    return window.pressKey (juce::KeyPress (code, juce::ModifierKeys (modifiers), 0));
}

// One audio block: the player takes a seek on the audio thread.
void processBlock (VortisaneAudioProcessor& processor)
{
    juce::AudioBuffer<float> block (2, 512);
    juce::MidiBuffer midi;
    block.clear();
    processor.processBlock (block, midi);
}

void loadAndWait (EditorWindow& window, VortisaneAudioProcessor& processor, const juce::String& name)
{
    window.access().loadSampleFile (writeWav (name, 2, 48000.0, 48000 * 4));
    ASSERT_EQ (waitForPreparation (processor).state, (int) SourcePreparationState::done);
    window.tick();
}

// A source loaded into the window and a one-bar capture of it started, the editor holding the focus.
void startCapture (EditorWindow& window, VortisaneAudioProcessor& processor, const juce::String& name)
{
    loadAndWait (window, processor, name);
    window.focus (window.editor());

    juce::String message;
    ASSERT_TRUE (processor.startCapture (1, false, message)) << message;
}
} // namespace

TEST (EditorShortcuts, CtrlLShowsQuarnAndGeneratesAndShiftAdvancesTheSeed)
{
    for (const auto* letterCase : letterCases)
    {
        SCOPED_TRACE (letterCase);
        auto processor = makePreparedProcessor (true);
        EditorWindow window (*processor);
        auto access = window.access();
        window.editor().setInterfaceMode (false);
        access.seedEditor().setText ("41", false);
        ASSERT_FALSE (processor->getQuarnSession().isComplete());

        // On the Studio surface: the Quarn surface comes up, then it generates with the seed as it is.
        EXPECT_TRUE (press (window, letterCode ('L', letterCase), ctrl));
        EXPECT_TRUE (access.quarnMode());
        EXPECT_TRUE (processor->getQuarnSession().isComplete());
        EXPECT_EQ (processor->getQuarnSession().seed, 41u);
        EXPECT_TRUE (access.statusMessage().startsWith ("QUARN")) << access.statusMessage();

        // On the Quarn surface it only generates; Alt does not change the row.
        const auto firstBaseline = processor->getQuarnSession().baseline;
        EXPECT_TRUE (press (window, letterCode ('L', letterCase), ctrl | alt));
        EXPECT_TRUE (access.quarnMode());
        EXPECT_EQ (processor->getQuarnSession().seed, 41u);
        EXPECT_NE (processor->getQuarnSession().baseline, firstBaseline) << "a new generation";

        EXPECT_TRUE (press (window, letterCode ('L', letterCase), ctrl | shift));
        EXPECT_EQ (processor->getQuarnSession().seed, 42u);
        EXPECT_EQ (access.seedEditor().getText(), "42");
    }
}

TEST (EditorShortcuts, KeysTheEditorDoesNotOwnReachTheWindow)
{
    struct Case
    {
        const char* name;
        bool standalone;
        int code;
        int modifiers;
        bool consumed;
    };

    const Case cases[] = {
        { "Ctrl+C", true, 'C', ctrl, false },
        { "Ctrl+V", true, 'V', ctrl, false },
        { "Ctrl+F", true, 'F', ctrl, false },
        { "Ctrl+Q", true, 'Q', ctrl, false },
        { "Alt+K", true, 'K', alt, false },
        { "K", true, 'K', 0, false },
        { "Escape without a capture", true, juce::KeyPress::escapeKey, 0, false },
        { "F11", true, juce::KeyPress::F11Key, 0, false },
        { "Ctrl+E in the plug-in", false, 'E', ctrl, true },
        { "Ctrl+Shift+E in the plug-in", false, 'E', ctrl | shift, true },
        { "Alt+F without a selection", false, 'F', alt, true },
        { "Space in the plug-in", false, juce::KeyPress::spaceKey, 0, false },
        { "Left in the plug-in", false, juce::KeyPress::leftKey, 0, false },
        { "Right in the plug-in", false, juce::KeyPress::rightKey, shift, false },
        { "Escape in the plug-in", false, juce::KeyPress::escapeKey, 0, false },
        { "Shift+Space", true, juce::KeyPress::spaceKey, shift, false },
        { "Ctrl+Escape", true, juce::KeyPress::escapeKey, ctrl, false },
    };

    auto standalone = makePreparedProcessor (true);
    auto plugin = makePreparedProcessor (false);
    EditorWindow standaloneWindow (*standalone), pluginWindow (*plugin);

    for (const auto& c : cases)
        for (const auto* letterCase : letterCases)
        {
            auto& window = c.standalone ? standaloneWindow : pluginWindow;
            const auto code = c.code >= 'A' && c.code <= 'Z' ? letterCode ((char) c.code, letterCase) : c.code;
            window.focus (window.editor());
            EXPECT_EQ (press (window, code, c.modifiers), c.consumed) << c.name << " " << letterCase;
            EXPECT_FALSE ((c.standalone ? *standalone : *plugin).isPlaying()) << c.name;
        }
}

TEST (EditorShortcuts, SpacePlaysAndPausesAndArrowsSeekWithinTheRange)
{
    auto processor = makePreparedProcessor (true);
    EditorWindow window (*processor);
    auto access = window.access();
    loadAndWait (window, *processor, "keys.wav");
    window.focus (window.editor());

    EXPECT_TRUE (press (window, juce::KeyPress::spaceKey));
    EXPECT_TRUE (processor->isPlaying());
    EXPECT_TRUE (press (window, juce::KeyPress::spaceKey));
    EXPECT_FALSE (processor->isPlaying());

    // The playhead moves on by up to a block while the key is handled, hence the tolerance.
    processor->seekSource (0.5);
    processBlock (*processor);
    auto before = processor->getPlaybackPosition();
    EXPECT_TRUE (press (window, juce::KeyPress::rightKey));
    EXPECT_EQ (access.statusMessage(), "SEEK +5% / EQUAL-POWER FADE");
    processBlock (*processor);
    EXPECT_NEAR (processor->getPlaybackPosition() - before, 0.05, 0.01);

    before = processor->getPlaybackPosition();
    EXPECT_TRUE (press (window, juce::KeyPress::leftKey, shift));
    EXPECT_EQ (access.statusMessage(), "SEEK -5% / EQUAL-POWER FADE");
    processBlock (*processor);
    EXPECT_NEAR (processor->getPlaybackPosition() - before, -0.05, 0.01);

    // At the start of the selected range the seek has nowhere to go, but the key still reports itself.
    juce::String error;
    ASSERT_TRUE (processor->setSourceRange (0.25, 0.75, true, false, error)) << error;
    processor->seekSource (0.25);
    processBlock (*processor);
    window.editor().setStatusMessage ({}, 0);
    EXPECT_TRUE (press (window, juce::KeyPress::leftKey, ctrl));
    EXPECT_EQ (access.statusMessage(), "SEEK -5% / EQUAL-POWER FADE");
    processBlock (*processor);

    // Stopped, the position stays on the range start's frame (which reads back a hair under 0.25).
    EXPECT_NEAR (processor->getPlaybackPosition(), 0.25, 1.0e-4);
}

TEST (EditorShortcuts, EscapeCancelsARunningCaptureAndIsOtherwisePassedOn)
{
    auto processor = makePreparedProcessor (true);
    EditorWindow window (*processor);
    startCapture (window, *processor, "capture.wav");
    ASSERT_TRUE (processor->isCapturing());

    EXPECT_TRUE (press (window, juce::KeyPress::escapeKey));
    EXPECT_FALSE (processor->isCapturing());
    EXPECT_EQ (window.access().statusMessage(), "CAPTURE CANCELLED");

    EXPECT_FALSE (press (window, juce::KeyPress::escapeKey));
}

// PLAY, PAUSE, STOP and the range controls are disabled while a capture records the source from its
// range start; Space paused it and the arrows moved it, and the capture recorded silence or a jump
// to its end and called that complete.
TEST (EditorShortcuts, TransportKeysLeaveARunningCaptureAlone)
{
    auto processor = makePreparedProcessor (true);
    EditorWindow window (*processor);
    startCapture (window, *processor, "capture-keys.wav");
    processBlock (*processor);
    ASSERT_TRUE (processor->isPlaying());

    for (const auto code : { (int) juce::KeyPress::spaceKey, (int) juce::KeyPress::rightKey, (int) juce::KeyPress::leftKey })
    {
        const auto before = processor->getPlaybackPosition();
        window.editor().setStatusMessage ({}, 0);
        EXPECT_TRUE (press (window, code)) << code;
        EXPECT_EQ (window.access().statusMessage(), "CAPTURE RUNNING / ESCAPE CANCELS IT") << code;
        EXPECT_TRUE (processor->isPlaying()) << code;
        EXPECT_TRUE (processor->isCapturing()) << code;
        processBlock (*processor);
        EXPECT_NEAR (processor->getPlaybackPosition() - before, 512.0 / (48000.0 * 4), 1.0e-6) << code;
    }

    // Once it has ended the keys play and seek again.
    EXPECT_TRUE (press (window, juce::KeyPress::escapeKey));
    EXPECT_TRUE (press (window, juce::KeyPress::spaceKey));
    EXPECT_FALSE (processor->isPlaying());
}

// The audio device restarting ends a recording capture; the window says so instead of just dropping it.
TEST (EditorShortcuts, ACaptureEndedByTheDevicesRestartIsToldInTheStatusLine)
{
    auto processor = makePreparedProcessor (true);
    EditorWindow window (*processor);
    startCapture (window, *processor, "capture-restart.wav");
    processBlock (*processor);
    window.tick();
    EXPECT_NE (window.access().statusMessage(), "CAPTURE CANCELLED / THE AUDIO DEVICE RESTARTED");

    processor->prepareToPlay (44100.0, 256);
    window.tick();
    EXPECT_FALSE (processor->isCapturing());
    EXPECT_EQ (window.access().statusMessage(), "CAPTURE CANCELLED / THE AUDIO DEVICE RESTARTED");
}

TEST (EditorShortcuts, AltFTogglesTheSelectedPresetsFavourite)
{
    auto processor = makePreparedProcessor (false);
    RecordedFeedback feedback;
    std::optional<PresetIndexEntry> selected;
    int refreshes = 0;

    EditorShortcuts::Editor editor;
    editor.selectedPreset = [&] { return selected; };
    editor.refreshPresetSelector = [&] (bool rescan)
    {
        EXPECT_FALSE (rescan);
        ++refreshes;
    };
    EditorShortcuts shortcuts (*processor, feedback, editor);

    // Nothing selected: the key is still the editor's, but nothing changes and nothing is said.
    EXPECT_TRUE (shortcuts.handle (juce::KeyPress ('f', juce::ModifierKeys (alt), 0)));
    EXPECT_EQ (feedback.status, "");
    EXPECT_FALSE (vortisane::presetBrowserFile().exists());

    const auto entries = processor->findEntries ({}, {}, false, {});
    ASSERT_FALSE (entries.empty());
    selected = entries.front();
    ASSERT_FALSE (selected->favourite);

    for (const auto* letterCase : letterCases)
    {
        SCOPED_TRACE (letterCase);
        selected->favourite = false;
        // Ctrl may be held too: Ctrl+F is no shortcut of its own.
        EXPECT_TRUE (shortcuts.handle (juce::KeyPress (letterCode ('F', letterCase), juce::ModifierKeys (alt | ctrl), 0)));
        EXPECT_EQ (feedback.status, "ADDED TO FAVOURITES");
        EXPECT_EQ (feedback.lifetime, 105);
        ASSERT_TRUE (vortisane::presetBrowserFile().existsAsFile());
        const auto marked = vortisane::presetBrowserFile().loadFileAsString();
        EXPECT_TRUE (processor->findEntries ({}, {}, true, {}).size() == 1);

        selected->favourite = true;
        EXPECT_TRUE (shortcuts.handle (juce::KeyPress (letterCode ('F', letterCase), juce::ModifierKeys (alt), 0)));
        EXPECT_EQ (feedback.status, "REMOVED FROM FAVOURITES");
        EXPECT_NE (vortisane::presetBrowserFile().loadFileAsString(), marked);
        EXPECT_TRUE (processor->findEntries ({}, {}, true, {}).empty());
    }

    // One refresh per toggle; without a selection there is nothing to refresh.
    EXPECT_EQ (refreshes, 4);
}

namespace
{
// The title of the modal window open now (a file dialog or a message box), or empty.
juce::String modalTitle()
{
    auto* modal = juce::Component::getCurrentlyModalComponent();
    return modal != nullptr ? modal->getName() : juce::String();
}

void closeModals()
{
    for (int guard = 0; guard < 10 && juce::Component::getNumCurrentlyModalComponents() > 0; ++guard)
    {
        if (auto* modal = juce::Component::getCurrentlyModalComponent (0))
            if (! clickButtonInWindow (*modal, "Cancel") && ! clickButtonInWindow (*modal, "OK"))
                modal->exitModalState (0);

        pumpMessages (60);
    }
}
} // namespace

// Every Ctrl shortcut through the window's peer, in the standalone program and in the plug-in: the
// dialog it opens (the program's own file dialog here) or the button it clicks, whose action answers
// on the status line.
TEST (EditorShortcuts, CtrlShortcutsOpenTheirDialogsOrClickTheirButtons)
{
    struct Case
    {
        const char* name;
        bool standalone;
        char letter;
        int modifiers;
        const char* dialog; // the modal window's title; empty: none opens
        bool statusPosted;  // the clicked button's action posted a status
    };

    const Case cases[] = {
        { "Ctrl+K", true, 'K', ctrl, "", true },
        { "Ctrl+Shift+K in the plug-in", false, 'K', ctrl | shift, "", true },
        { "Ctrl+Shift+C", true, 'C', ctrl | shift, "", true },
        { "Ctrl+Shift+V in the plug-in", false, 'V', ctrl | shift, "", true },
        { "Ctrl+S", true, 'S', ctrl, "Save Vortisane preset", false },
        { "Ctrl+S in the plug-in", false, 'S', ctrl, "Save Vortisane preset", false },
        { "Ctrl+O", true, 'O', ctrl, "Load an audio sample", false },
        { "Ctrl+O in the plug-in", false, 'O', ctrl, "Load Vortisane preset", false },
        { "Ctrl+E", true, 'E', ctrl, "No processed capture", false },
        { "Ctrl+E in the plug-in", false, 'E', ctrl, "", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto processor = makePreparedProcessor (c.standalone);
        EditorWindow window (*processor);
        auto access = window.access();
        window.editor().setInterfaceMode (true);
        // A Quarn session, so that COPY DNA has something to copy.
        window.click (*window.find ("quarnGenerate"));
        window.tick();
        juce::SystemClipboard::copyTextToClipboard ("not a sound");
        window.editor().setStatusMessage ("UNTOUCHED", 105);
        window.focus (window.editor());

        EXPECT_TRUE (press (window, c.letter, c.modifiers));
        pumpMessages (200);

        EXPECT_EQ (modalTitle(), c.dialog);
        EXPECT_EQ (access.statusMessage() != "UNTOUCHED", c.statusPosted) << access.statusMessage();
        closeModals();
        EXPECT_EQ (juce::Component::getNumCurrentlyModalComponents(), 0);
    }
}

// The workflow call-out and the program's own file dialog are modal children of the editor, so the
// keys pressed in them travel up through it; the surface, the transport and the other dialogs behind
// them must not answer.
TEST (EditorShortcuts, KeysPressedInADialogInsideTheEditorLeaveTheControlsBehindItAlone)
{
    struct Case
    {
        const char* name;
        std::function<void (EditorWindow&)> open;
    };

    const Case cases[] = {
        { "workflow call-out", [] (EditorWindow& w) { w.click (*w.find ("workflowTools")); } },
        { "sample dialog", [] (EditorWindow& w) { press (w, 'O', ctrl); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto processor = makePreparedProcessor (true);
        EditorWindow window (*processor);
        loadAndWait (window, *processor, "behind.wav");
        window.editor().setInterfaceMode (false);
        window.focus (window.editor());

        c.open (window);
        pumpMessages (100);
        ASSERT_EQ (juce::Component::getNumCurrentlyModalComponents(), 1);
        auto* dialog = juce::Component::getCurrentlyModalComponent();
        ASSERT_TRUE (window.editor().isParentOf (dialog));

        for (const auto& key : { juce::KeyPress ('l', juce::ModifierKeys (ctrl), 0), juce::KeyPress ('s', juce::ModifierKeys (ctrl), 0),
                                 juce::KeyPress (juce::KeyPress::spaceKey), juce::KeyPress (juce::KeyPress::rightKey) })
            window.pressKey (key);

        pumpMessages (100);
        EXPECT_FALSE (window.access().quarnMode());
        EXPECT_FALSE (processor->getQuarnSession().isComplete());
        EXPECT_FALSE (processor->isPlaying());
        EXPECT_EQ (juce::Component::getNumCurrentlyModalComponents(), 1);
        EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), dialog);
        closeModals();
    }
}

// Where the system offers no file dialog, JUCE's own opens inside the editor. Answered with the
// keyboard focus in it (a typed file name), it is deleted with the focus; the editor must hold the
// keyboard afterwards, or no key reaches a shortcut or a control until the user clicks.
TEST (EditorShortcuts, TheEditorKeepsTheKeyboardWhenItsFileDialogClosesWithTheFocusInside)
{
    for (const auto* answer : { "Cancel", "typed name and Return" })
    {
        SCOPED_TRACE (answer);
        auto processor = makePreparedProcessor (true);
        EditorWindow window (*processor);
        window.focus (window.editor());
        ASSERT_TRUE (press (window, 'S', ctrl));
        pumpMessages (100);

        auto* dialog = juce::Component::getCurrentlyModalComponent();
        ASSERT_NE (dialog, nullptr);
        auto* fileName = findShowingTextEditor (*dialog);

        ASSERT_NE (fileName, nullptr);
        ASSERT_TRUE (window.clickToFocus (*fileName));

        if (juce::String (answer) == "Cancel")
        {
            ASSERT_TRUE (clickButtonInWindow (*dialog, "Cancel"));
        }
        else
        {
            window.type ("Keyboard");
            window.peer().handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey));
        }

        pumpMessages (100);
        ASSERT_EQ (juce::Component::getNumCurrentlyModalComponents(), 0);
        EXPECT_TRUE (window.editor().hasKeyboardFocus (true));

        // Straight at the peer, as the next key of the user arrives: nothing repairs the focus first.
        EXPECT_TRUE (window.peer().handleKeyPress (juce::KeyPress ('l', juce::ModifierKeys (ctrl), 0)));
        EXPECT_TRUE (processor->getQuarnSession().isComplete());
    }
}
