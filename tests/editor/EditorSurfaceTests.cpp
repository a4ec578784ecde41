/*
 * Drives the editor's Studio and Quarn surfaces through keys, clicks, focus changes and combo box
 * notifications, and checks which controls show, where focus goes and what is posted as status.
 * Where the sound must stay untouched, the parameter tree is captured as text before the actions
 * and compared afterwards. The remaining tests measure how fast the monitor repaints and save
 * screenshots. Direct calls on the editor take effect at once, while the joined status text needs
 * a tick and painting or focus needs pumped messages.
 */
#include "processor/VortisaneAudioProcessor.h"
#include "tests/editor/support/EditorWindow.h"
#include "tests/support/TestProcessors.h"

#include <gtest/gtest.h>

using namespace vortisane::testing;

namespace
{
// Turns a copy of the whole parameter state into XML text, so one string comparison notices a
// change in any value or property it stores.
juce::String parameterTree (VortisaneAudioProcessor& p)
{
    return p.getParameterState().copyState().toXmlString();
}

// Chooses an item of a combo box as a keyboard user does: the box takes the focus and the arrow keys,
// entered at the window's peer, step to the item. (JUCE's pop-up menu on X11 reads the real pointer's
// button state, so synthetic mouse events cannot pick a menu item.)
bool chooseWithKeys (EditorWindow& window, juce::ComboBox& box, const juce::String& itemText)
{
    box.grabKeyboardFocus();
    pumpMessages (10);

    // A key moves the selection by one item, so no target is further away than the number of
    // items; the limit keeps a lost key from looping forever. If the text already matches, no key
    // is sent at all.
    for (int guard = 0; guard < box.getNumItems() && box.getText() != itemText; ++guard)
    {
        int target = -1;

        for (int i = 0; i < box.getNumItems(); ++i)
            if (box.getItemText (i) == itemText)
                target = i;

        // The target keeps its starting value of -1 when no item has this text, and pressing keys
        // could then never reach it.
        if (target < 0)
            return false;

        // A late focus event from the display can move the focus on after the box took it; the user
        // goes back to the box before the next key.
        if (! box.hasKeyboardFocus (true))
        {
            box.grabKeyboardFocus();
            pumpMessages (10);
        }

        // Compares positions in the list: from index 0 to a target at 1 the down key is sent, and
        // back again the up key. With nothing selected the index is -1, so the search goes down.
        window.pressKey (juce::KeyPress (target > box.getSelectedItemIndex() ? juce::KeyPress::downKey : juce::KeyPress::upKey));
        pumpMessages (20);
    }

    return box.getText() == itemText;
}

// Component ids expected to be visible on the Studio surface and hidden on the Quarn surface.
// Results of find are dereferenced, so an id here has to exist on both surfaces, even while
// hidden.
const juce::StringArray studioSet { "autoLevelMode",
                                    "audioQualityMode",
                                    "visualQualityMode",
                                    "presetBrowser",
                                    "presetSourceFilter",
                                    "presetTagFilter",
                                    "presetTextSearch",
                                    "presetFavouriteFilter",
                                    "revertPresetExperiment",
                                    "keepPresetExperiment",
                                    "renameUserPreset",
                                    "deleteUserPreset",
                                    "macroDamage",
                                    "macroMotion" };
// The counterpart: visible in Quarn mode and hidden in Studio mode.
const juce::StringArray quarnSet { "quarnPersonality", "quarnSanityChaos", "quarnGenerate",      "quarnAgain",    "dailyQuarn",
                                   "quarnBefore",      "quarnKeep",        "beforeAfterCapture", "keepThat",      "copyQuarnDna",
                                   "shareResult",      "socialAspect",     "videoArtist",        "quarnVariant0", "quarnVariant3" };
// Controls that stay visible whichever surface is chosen. They may still move, as saveProject
// does.
const juce::StringArray bothSets { "interfaceMode",   "setupPerformanceAdvisor", "workflowTools",
                                   "presetLevelLock", "recentPresets",           "matchSourceLevel",
                                   "resultLevel",     "transportStatus",         "masterTotalEffectGroup",
                                   "saveProject" };
} // namespace

// Walks through Studio, Quarn, Quarn again and Studio, checking visibility, status and layout
// after each choice. The parameter tree is compared at the end, so a change made by any of the
// steps would show.
TEST (EditorSurfaces, ChoosingTheSurfaceWithKeysSwapsTheSetsAndKeepsTheSound)
{
    auto processor = makeStandaloneProcessor();
    EditorWindow window (*processor);
    auto& mode = dynamic_cast<juce::ComboBox&> (*window.find ("interfaceMode"));
    const auto treeBefore = parameterTree (*processor);

    // Expected result of one choice. The save button keeps its size and height in the window but
    // shifts from x 889 in Studio to 968 in Quarn.
    struct Step
    {
        const char* item;
        bool quarn;
        const char* status;
        juce::Rectangle<int> saveProject;
    };

    const Step steps[] = {
        { "STUDIO MODE", false, "STUDIO MODE / COMPLETE SOUND DESIGN SURFACE", { 889, 590, 98, 32 } },
        { "QUARN MODE", true, "QUARN MODE / SIMPLIFIED STUDIO SURFACE / SAME SOUND ENGINE", { 968, 590, 98, 32 } },
        { "QUARN MODE", true, "QUARN MODE / SIMPLIFIED STUDIO SURFACE / SAME SOUND ENGINE", { 968, 590, 98, 32 } },
        { "STUDIO MODE", false, "STUDIO MODE / COMPLETE SOUND DESIGN SURFACE", { 889, 590, 98, 32 } },
    };

    for (const auto& step : steps)
    {
        // Staying on the shown surface sends no change through the combo box, so the status posted
        // before is cleared to see what this choice posts.
        window.editor().setStatusMessage ({}, 0);
        // Read before the choice, because a status is expected only when the surface really
        // changes. The third step finds Quarn already shown, so its status checks are skipped
        // while the visibility and position checks still run.
        const auto wasQuarn = window.access().quarnMode();
        ASSERT_TRUE (chooseWithKeys (window, mode, step.item)) << step.item;

        EXPECT_EQ (window.access().quarnMode(), step.quarn) << step.item;
        EXPECT_EQ (mode.getText(), step.item);

        if (wasQuarn != step.quarn)
        {
            EXPECT_EQ (window.access().statusMessage(), step.status) << step.item;
        }

        for (const auto& id : studioSet)
            EXPECT_EQ (window.find (id)->isVisible(), ! step.quarn) << id << " after " << step.item;

        for (const auto& id : quarnSet)
            EXPECT_EQ (window.find (id)->isVisible(), step.quarn) << id << " after " << step.item;

        for (const auto& id : bothSets)
            EXPECT_TRUE (window.find (id)->isVisible()) << id << " after " << step.item;

        EXPECT_EQ (window.find ("saveProject")->getBounds(), step.saveProject) << step.item;
        // The message is posted at once, but joining it to the transport text takes a tick.
        window.tick();

        if (wasQuarn != step.quarn)
        {
            EXPECT_TRUE (textOf (*window.find ("transportStatus")).endsWith ("  /  " + juce::String (step.status)))
                    << textOf (*window.find ("transportStatus"));
        }
    }

    EXPECT_EQ (parameterTree (*processor), treeBefore);
}

// Switching to Quarn hides the preset controls, so a focus resting on one of them must move to the
// surface box. Controls shown on both surfaces keep it, which leaves a keyboard user where they
// were.
TEST (EditorSurfaces, FocusMovesToTheSurfaceBoxOnlyFromThePresetControls)
{
    auto processor = makePluginProcessor();
    EditorWindow window (*processor);
    auto& editor = window.editor();

    struct Case
    {
        const char* focused;
        const char* focusedAfterQuarn;
    };

    const Case cases[] = {
        { "presetBrowser", "interfaceMode" },   { "presetSourceFilter", "interfaceMode" },
        { "presetTagFilter", "interfaceMode" }, { "presetFavouriteFilter", "interfaceMode" },
        { "resultLevel", "resultLevel" },       { "setupPerformanceAdvisor", "setupPerformanceAdvisor" },
    };

    for (const auto& c : cases)
    {
        // Returns to Studio first, because a hidden preset control cannot take the focus that the
        // case starts from.
        editor.setInterfaceMode (false);
        ASSERT_TRUE (window.focus (*window.find (c.focused))) << c.focused;

        editor.setInterfaceMode (true);
        // Passing true also accepts focus held by a child component, such as the inner part of a
        // combo box.
        EXPECT_TRUE (window.find (c.focusedAfterQuarn)->hasKeyboardFocus (true)) << c.focused;

        // Back to Studio moves no focus.
        ASSERT_TRUE (window.focus (*window.find ("resultLevel")));
        editor.setInterfaceMode (false);
        EXPECT_TRUE (window.find ("resultLevel")->hasKeyboardFocus (true)) << c.focused;
    }
}

// Applied advice can be taken back, but only while the advised choice is still in force. The
// record of the advice is planted by hand, so no advisor run is needed to reach that state.
TEST (EditorSurfaces, VisualChoiceAndAdvisorRevertTouchOnlyTheVisuals)
{
    auto processor = makePluginProcessor();
    EditorWindow window (*processor);
    auto access = window.access();
    auto& visual = dynamic_cast<juce::ComboBox&> (*window.find ("visualQualityMode"));
    auto& advisor = dynamic_cast<juce::TextButton&> (*window.find ("setupPerformanceAdvisor"));
    const auto treeBefore = parameterTree (*processor);

    // The user chose LOW; the advisor then applied AUTO.
    visual.setSelectedId (4, juce::sendNotificationSync);
    EXPECT_EQ (access.visualQuality().framesPerSecond, 24);
    // Marks advice as applied, with 3 as the mode to return to and 0 as the advised one. Modes are
    // one less than the combo box ids: LOW has id 4 and mode 3, AUTO has id 1 and mode 0.
    access.appliedAdvisorAdvice() = { true, 3, 0, "fingerprint" };
    visual.setSelectedId (1, juce::sendNotificationSync);
    advisor.setButtonText ("REVERT ADVICE");
    EXPECT_EQ (access.visualQuality().mode, 0);
    EXPECT_EQ (access.visualQuality().tier, 2); // AUTO starts from where LOW left the pacing

    // The current mode 0 equals the advised mode, so the click restores mode 3, which is id 4 at
    // 24 frames per second.
    window.click (advisor);

    EXPECT_EQ (visual.getSelectedId(), 4);
    EXPECT_EQ (access.visualQuality().mode, 3);
    EXPECT_EQ (access.visualQuality().framesPerSecond, 24);
    // The record has to be cleared along with the revert, or the next click would try to take the
    // same advice back again.
    EXPECT_FALSE (access.appliedAdvisorAdvice().applied);
    EXPECT_TRUE (access.appliedAdvisorAdvice().profileFingerprint.isEmpty());
    EXPECT_EQ (advisor.getButtonText(), "SETUP & PERFORMANCE ADVISOR");
    EXPECT_EQ (access.statusMessage(), "ADVISOR VISUAL SETTING REVERTED / AUDIO AND PROJECT UNCHANGED");
    // No tick has run since the click, so the full lifetime of 105 is still there.
    EXPECT_EQ (access.statusLifetimeTicks(), 105);

    // Advice taken back after the user chose MED leaves MED.
    access.appliedAdvisorAdvice() = { true, 3, 0, {} };
    visual.setSelectedId (3, juce::sendNotificationSync);
    // MED has id 3 and so mode 2, which differs from the advised 0; the later choice of the user
    // wins and only the record is cleared. The button already shows its normal caption here, so
    // the click acts on the record and not on the text.
    window.click (advisor);
    EXPECT_EQ (visual.getSelectedId(), 3);
    EXPECT_EQ (access.visualQuality().framesPerSecond, 40);
    EXPECT_FALSE (access.appliedAdvisorAdvice().applied);

    // Without applied advice the button starts an advisor run and leaves the visual choice alone.
    window.click (advisor);
    EXPECT_EQ (visual.getSelectedId(), 3);
    EXPECT_EQ (access.statusMessage(), "LOCAL ADVISOR RUNNING OFF THE AUDIO AND MESSAGE CALLBACKS");
    EXPECT_EQ (advisor.getButtonText(), "CANCEL ADVISOR");

    // Covers the whole test: the visual choices, both reverts and the start of the advisor run.
    EXPECT_EQ (parameterTree (*processor), treeBefore);
}

TEST (EditorSurfaces, VisualQualityChoicesSetTheMonitorsRepaintRate)
{
#if ! VORTISANE_COUNTING_AVAILABLE
    // A sanitizer slows painting far below real time, so the rates measured here mean nothing there.
    GTEST_SKIP() << "repaint rates are measured only in uninstrumented builds";
#endif

    auto processor = makePluginProcessor();
    EditorWindow window (*processor);
    auto access = window.access();
    auto& visual = dynamic_cast<juce::ComboBox&> (*window.find ("visualQualityMode"));

    // A combo box id, the timer rate and interval it should give, and the accepted range of
    // measured paints per second. The interval is 1000 divided by the rate, cut to whole
    // milliseconds: 1000 / 24 gives 41 and 1000 / 60 gives 16.
    struct Case
    {
        int id, hz, interval;
        double low, high;
    };

    // Generous bounds: the machine running the tests is shared, the rates must still be told apart.
    const Case cases[] = { { 4, 24, 41, 14.0, 26.0 }, { 3, 40, 25, 26.0, 42.0 }, { 2, 60, 16, 40.0, 64.0 } };
    // The accepted ranges touch or overlap, for example 26 to 42 and 40 to 64, so they cannot
    // separate the choices alone. The cases run from slow to fast, and each measured rate must
    // also exceed the one before.
    double previousRate = 0.0;

    for (const auto& c : cases)
    {
        visual.setSelectedId (c.id, juce::sendNotificationSync);
        access.startTimer();
        pumpMessages (300); // the first tick restarts the timer at the chosen rate

        EXPECT_EQ (access.currentTimerHz(), c.hz);
        EXPECT_EQ (access.timerInterval(), c.interval);

        // Taken after the settling time, so paints made at the previous rate do not enter the
        // difference.
        const auto before = access.monitorPaints();
        const auto start = juce::Time::getMillisecondCounterHiRes();
        pumpMessages (2000);
        // Divides by the time that really passed, as pumping can run longer than asked: 48 paints
        // in 2.0 seconds give 24 per second, but in 2.4 seconds only 20.
        const auto seconds = (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;
        const auto rate = static_cast<double> (access.monitorPaints() - before) / seconds;
        // Stops the timer, so the next case sets its choice without ticks arriving and starts it
        // afresh.
        access.stopTimer();

        EXPECT_GE (rate, c.low) << "visual id " << c.id;
        EXPECT_LE (rate, c.high) << "visual id " << c.id;
        EXPECT_GT (rate, previousRate) << "visual id " << c.id;
        previousRate = rate;
    }
}

// Saves a picture of both surfaces for each wrapper and size. The standalone gives six of them
// plus one with low visuals, the plugin two. Existence is checked, and a minimum file size for the
// regular ones; the content is not compared.
TEST (EditorSurfaces, ScreenshotsAtEverySizeSurfaceAndLowVisuals)
{
    for (const bool standalone : { true, false })
    {
        auto processor = standalone ? makeStandaloneProcessor() : makePluginProcessor();
        // Parameter values are set in the normalised range from 0 to 1, before the window opens,
        // so the pictures show settings chosen here.
        processor->getParameterState().getParameter ("mix")->setValueNotifyingHost (0.8f);
        processor->getParameterState().getParameter ("ring")->setValueNotifyingHost (0.6f);
        processor->getParameterState().getParameter ("glitch")->setValueNotifyingHost (0.4f);
        EditorWindow window (*processor);
        auto& editor = window.editor();
        const juce::String wrapper (standalone ? "standalone" : "plugin");

        for (const auto& [w, h] : { std::pair { 1180, 720 }, { 1100, 700 }, { 1680, 1020 } })
        {
            // The plugin is pictured at 1180 by 720 alone; the other two sizes are for the
            // standalone.
            if (! standalone && w != 1180)
                continue;

            editor.setSize (w, h);

            for (const bool quarn : { false, true })
            {
                editor.setInterfaceMode (quarn);
                // The ticks bring the editor's state up to date, and pumping then gives the
                // pending repaints time to run before the picture is taken.
                window.tick (40);
                pumpMessages (60);
                // Wrapper, size and surface make the name unique, as in
                // look-plugin-1180x720-quarn, so no picture overwrites another.
                const auto shot = window.screenshot ("look-" + wrapper + "-" + juce::String (w) + "x" + juce::String (h) + "-"
                                                     + (quarn ? "quarn" : "studio"));
                ASSERT_TRUE (shot.existsAsFile()) << shot.getFullPathName();
                EXPECT_GT (shot.getSize(), 20000);
            }
        }

        if (standalone)
        {
            // The loop ends in Quarn at 1680 by 1020. The visual quality box is hidden there, so
            // Studio is restored first, while the size is left as it is; the fixed file name below
            // depends on 1680 by 1020 being the last size in the list.
            editor.setInterfaceMode (false);
            dynamic_cast<juce::ComboBox&> (*window.find ("visualQualityMode")).setSelectedId (4, juce::sendNotificationSync);
            window.tick (40);
            pumpMessages (60);
            EXPECT_TRUE (window.screenshot ("look-standalone-1680x1020-studio-visual-low").existsAsFile());
        }
    }
}
