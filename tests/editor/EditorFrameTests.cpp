/*
 * Drives the editor through a native test window and checks the frame around its controls: size
 * limits, child order, opening values, visibility, layout and how captions fit. Each test builds a
 * prepared processor for one wrapper, plug-in or standalone, then places an EditorWindow over it
 * and finds controls by component id or through the access object. Several outcomes hang on that
 * one wrapper flag, since standalone opens on the Quarn surface and the plug-in on Studio.
 * Synthetic mouse and key input and message pumping move the state on between checks. The recovery
 * prompt counter is read through a static call, so tests compare it with a value taken beforehand.
 */
#include "processor/VortisaneAudioProcessor.h"
#include "tests/editor/support/EditorWindow.h"
#include "tests/support/TestProcessors.h"

#include <gtest/gtest.h>

using namespace vortisane::testing;

namespace
{
// Every id the editor assigns, in the order they lie among its children; the export overlay lies
// above the status line it shares its bounds with.
const juce::StringArray directChildIdOrder { "interfaceMode",
                                             "setupPerformanceAdvisor",
                                             "quarnPersonality",
                                             "quarnSanityChaos",
                                             "quarnSanityChaosValue",
                                             "quarnGenerate",
                                             "quarnAgain",
                                             "dailyQuarn",
                                             "quarnBefore",
                                             "quarnKeep",
                                             "beforeAfterCapture",
                                             "keepThat",
                                             "copyQuarnDna",
                                             "pasteQuarnDna",
                                             "shareResult",
                                             "quarnReducedMotion",
                                             "quarnVariant0",
                                             "quarnVariant1",
                                             "quarnVariant2",
                                             "quarnVariant3",
                                             "bestMomentSuggestions",
                                             "socialAspect",
                                             "socialDuration",
                                             "socialBackground",
                                             "videoArtist",
                                             "videoEffectedOnly",
                                             "presetSourceFilter",
                                             "presetTagFilter",
                                             "presetTextSearch",
                                             "presetFavouriteFilter",
                                             "presetLevelLock",
                                             "recentPresets",
                                             "revertPresetExperiment",
                                             "keepPresetExperiment",
                                             "presetBrowser",
                                             "renameUserPreset",
                                             "duplicateUserPreset",
                                             "editUserPresetMetadata",
                                             "deleteUserPreset",
                                             "workflowTools",
                                             "saveProject",
                                             "loadProject",
                                             "sourceRangeIn",
                                             "sourceRangeOut",
                                             "sourceTimelinePosition",
                                             "sourceRangeLabel0",
                                             "sourceRangeLabel1",
                                             "sourceRangeLabel2",
                                             "sourceRangeLoop",
                                             "sourceRangeZeroSnap",
                                             "transportStatus",
                                             "exportActivity",
                                             "macroDamage",
                                             "macroFracture",
                                             "macroSpace",
                                             "macroMotion",
                                             "matchSourceLevel",
                                             "resultLevel",
                                             "autoLevelMode",
                                             "audioQualityMode",
                                             "visualQualityMode",
                                             "masterTotalEffectGroup",
                                             "zemkAppearance" };

// Ids that must be direct children of the editor and carry the keyboard focus flag. They are a
// subset of the ordered list above, so an id renamed in the editor has to change in both places.
const juce::StringArray selfCheckIds { "presetTextSearch",
                                       "presetFavouriteFilter",
                                       "presetBrowser",
                                       "macroDamage",
                                       "audioQualityMode",
                                       "visualQualityMode",
                                       "saveProject",
                                       "loadProject",
                                       "sourceRangeIn",
                                       "sourceRangeOut",
                                       "sourceTimelinePosition",
                                       "sourceRangeLoop",
                                       "quarnGenerate",
                                       "quarnKeep",
                                       "beforeAfterCapture",
                                       "shareResult" };

// Controls whose visibility must equal the standalone flag. The standalone editor is checked on
// its opening Quarn surface, so these controls have to show there too and not just on Studio.
const juce::StringArray standaloneOnlyIds {
    "saveProject",       "loadProject",       "sourceRangeIn",     "sourceRangeOut",  "sourceTimelinePosition",
    "sourceRangeLabel0", "sourceRangeLabel1", "sourceRangeLabel2", "sourceRangeLoop", "sourceRangeZeroSnap"
};

} // namespace

// Drags far past both limits, so the expected sizes come from the editor's own constraints and not
// from the distance of the drag.
TEST (EditorFrame, RealWindowOpensAtItsSizeAndTheCornerDragStopsAtTheLimits)
{
    // The argument selects the wrapper: false gives the plug-in, true the standalone application.
    auto processor = makePreparedProcessor (false);
    EditorWindow window (*processor);
    auto& editor = window.editor();

    ASSERT_TRUE (editor.isShowing());
    EXPECT_EQ (editor.getBounds().getWidth(), 1180);
    EXPECT_EQ (editor.getHeight(), 720);
    EXPECT_EQ (editor.getTitle(), "Vortisane recombinant signal processor");
    EXPECT_TRUE (processor->isKeepThatAllocated());

    // Grabs a point four pixels inside the bottom right corner, at (1176, 716). Moving it by 900
    // both ways would ask for about 2080 by 1620, which must stop at 1680 by 1020.
    const juce::Point<int> corner (1180 - 4, 720 - 4);
    window.drag (corner, corner + juce::Point<int> (900, 900));
    EXPECT_EQ (editor.getWidth(), 1680);
    EXPECT_EQ (editor.getHeight(), 1020);
    // The native window has to grow along with the component, or the enlarged editor would be cut
    // off.
    EXPECT_EQ (window.peer().getBounds().getWidth(), 1680);

    // The corner has moved with the first drag, so the grab point is worked out again from 1680 by
    // 1020. Pulling back by 1200 would make the height negative, and the minimum of 1100 by 700
    // must hold instead.
    const juce::Point<int> bigCorner (1680 - 4, 1020 - 4);
    window.drag (bigCorner, bigCorner - juce::Point<int> (1200, 1200));
    EXPECT_EQ (editor.getWidth(), 1100);
    EXPECT_EQ (editor.getHeight(), 700);
}

TEST (EditorFrame, TreeDumpListsTheIdsInOrderAndTheSelfCheckSet)
{
    auto processor = makePreparedProcessor (true);
    EditorWindow window (*processor);

    // Compares the whole list, so a missing, additional or moved id fails the test. A new control
    // with an id must be entered at its place among the children. The dump is printed on failure
    // to show the actual tree.
    EXPECT_EQ (window.directChildIds(), directChildIdOrder) << window.dumpTree();

    for (const auto& id : selfCheckIds)
    {
        // The assertion on the next line ends the test on a null result, which keeps the later
        // uses of the pointer valid.
        auto* child = window.find (id);
        ASSERT_NE (child, nullptr) << id;
        EXPECT_EQ (child->getParentComponent(), &window.editor()) << id;
        // A disabled control takes no focus (KEEP without a variant, SHARE RESULT without a source);
        // the focus flag itself must be set.
        const auto enabled = child->isEnabled();
        // JUCE reports that a disabled component does not want focus, whatever its flag says.
        // Enabling the control for a moment exposes the flag itself.
        child->setEnabled (true);
        EXPECT_TRUE (child->getWantsKeyboardFocus()) << id;
        // Puts the earlier state back, so that the remaining checks and the tree dump see the
        // editor as it opened.
        child->setEnabled (enabled);
    }

    // The ids that name children of the overlay, the fader and the theme selector.
    for (const auto& [id, parent] :
         std::initializer_list<std::pair<const char*, const char*>> { { "exportAnimation", "exportActivity" },
                                                                      { "cancelExport", "exportActivity" },
                                                                      { "masterTotalEffect", "masterTotalEffectGroup" },
                                                                      { "zemkThemeChoice", "zemkAppearance" } })
    {
        // The search also reaches nested components, so the parent is compared separately to prove
        // where the control sits.
        auto* child = window.find (id);
        ASSERT_NE (child, nullptr) << id;
        EXPECT_EQ (child->getParentComponent(), window.find (parent)) << id;
    }

    const auto dump = window.dumpTree();
    EXPECT_TRUE (dump.contains ("transportStatus | label | visible")) << dump;
    // The two leading spaces are part of the check: they are the indentation of a nested entry.
    // The group's own row cannot match, because its id goes on with "Group" before the separator.
    EXPECT_TRUE (dump.contains ("  masterTotalEffect | slider")) << dump;
}

TEST (EditorFrame, PluginHidesTheStandaloneControlsAndKeepsTransportButtons)
{
    for (const bool standalone : { false, true })
    {
        // Names the wrapper in failure messages, which would otherwise read the same for both
        // passes of the loop.
        SCOPED_TRACE (standalone ? "standalone" : "plug-in");
        auto processor = makePreparedProcessor (standalone);
        EditorWindow window (*processor);
        auto access = window.access();

        for (const auto& id : standaloneOnlyIds)
            EXPECT_EQ (window.find (id)->isVisible(), standalone) << id;

        // The list mixes boxes and buttons, and an initializer list needs a single element type,
        // hence the casts to the common base.
        for (auto* c :
             { static_cast<juce::Component*> (&access.recentProjectsBox()), static_cast<juce::Component*> (&access.clearAudioButton()),
               static_cast<juce::Component*> (&access.captureButton()), static_cast<juce::Component*> (&access.fadeBox()) })
            EXPECT_EQ (c->isVisible(), standalone);

        // The transport buttons stay in both wrappers. Just the tooltip of the play button
        // changes, because a plug-in follows the transport of its host.
        EXPECT_TRUE (access.playButton().isVisible());
        EXPECT_TRUE (access.stopButton().isVisible());
        EXPECT_EQ (access.playButton().getTooltip(),
                   standalone ? "Start or resume the loaded sample" : "Playback follows the DAW transport");
        EXPECT_EQ (access.recentProjectsBox().getTextWhenNothingSelected(), "RECENT PROJECTS");
    }
}

TEST (EditorFrame, ControlsStartWithTheirCaptionsItemsAndValues)
{
    // The plug-in opens on the Studio surface, where the seed field is shown and can take the focus.
    auto processor = makePreparedProcessor (false);
    EditorWindow window (*processor);
    auto access = window.access();

    // The cast to a reference throws if the id belongs to another type of control, so the type is
    // checked along with the value.
    auto& personality = dynamic_cast<juce::ComboBox&> (*window.find ("quarnPersonality"));
    ASSERT_EQ (personality.getNumItems(), 13);
    EXPECT_EQ (personality.getItemText (0), "AUTO");
    EXPECT_EQ (personality.getItemText (12), "ENHANCE");
    // Item ids run one above the index here, so index 12 has id 13. JUCE keeps id 0 for "nothing
    // selected", which is why the first entry cannot use it.
    EXPECT_EQ (personality.getItemId (12), 13);
    EXPECT_EQ (personality.getSelectedId(), 1);

    EXPECT_EQ (dynamic_cast<juce::Slider&> (*window.find ("quarnSanityChaos")).getValue(), 35.0);
    // The label names both ends of the scale, with 25 spaces between them. The current value of 35
    // appears in the slider's title instead, as the next check shows.
    EXPECT_EQ (textOf (*window.find ("quarnSanityChaosValue")), "SANITY 0%" + juce::String::repeatedString (" ", 25) + "CHAOS 100%");
    EXPECT_EQ (window.find ("quarnSanityChaos")->getTitle(), "Sanity to Chaos intensity: 35%");
    // Variant indexes count from zero while the captions use letters, so index 1 is variant B. The
    // mutation buttons checked next are a separate set with their own tooltip.
    EXPECT_EQ (dynamic_cast<juce::TextButton&> (*window.find ("quarnVariant1")).getTooltip(), "Audition exact QUARN variant B");
    EXPECT_EQ (access.mutationVariantButton (1).getTooltip(), "Apply variation B2");
    EXPECT_EQ (dynamic_cast<juce::ComboBox&> (*window.find ("presetTagFilter")).getNumItems(), 28);
    EXPECT_EQ (dynamic_cast<juce::ComboBox&> (*window.find ("presetSourceFilter")).getNumItems(), 15);

    EXPECT_TRUE (dynamic_cast<juce::ToggleButton&> (*window.find ("sourceRangeLoop")).getToggleState());
    EXPECT_FALSE (dynamic_cast<juce::ToggleButton&> (*window.find ("sourceRangeZeroSnap")).getToggleState());
    EXPECT_EQ (access.fadeBox().getText(), "12 MS FADE");
    EXPECT_EQ (access.captureLengthBox().getText(), "4 BARS");
    EXPECT_EQ (textOf (*window.find ("visualQualityMode")), "VISUAL AUTO");
    EXPECT_EQ (dynamic_cast<juce::TextButton&> (*window.find ("quarnGenerate")).findColour (juce::TextButton::buttonColourId),
               juce::Colour (0xFFE62CD4));

    const auto seed = access.seedEditor().getText();
    EXPECT_TRUE (seed.containsOnly ("0123456789"));
    // Reads the seed as 64 bits, so a value too large for a signed 32-bit integer is caught and
    // does not wrap around. The limit, 2147483648, has ten digits, which matches the length the
    // field accepts.
    EXPECT_LT (seed.getLargeIntValue(), juce::int64 (1) << 31);

    // Typing into the seed field keeps digits only, at most ten. On a busy display a late window
    // focus event can take the focus from the field, or hand it back with the whole text selected.
    // The field is then clicked (at its right end) until it has the focus and no selection: the click
    // that gives it the focus selects the whole text, the next one puts the caret at the end, as a
    // user would click before typing on.
    auto& seedField = access.seedEditor();
    // Clears the random opening text without notifying listeners, so the typed characters are the
    // whole content.
    seedField.setText ({}, juce::dontSendNotification);
    const auto focusSeedField = [&]
    {
        // Mouse helpers take editor coordinates, so the field's own bounds are converted first.
        // Clicking three pixels from the right edge puts the caret behind the text.
        const auto area = window.editor().getLocalArea (&seedField, seedField.getLocalBounds());
        window.click ({ area.getRight() - 3, area.getCentreY() });
        // Away from the field, so that its tooltip does not open while typing.
        window.moveMouse ({ 600, 480 });
    };

    // The input holds eleven digits and two letters. The letters a and b are dropped, the digits 1
    // to 9 and 0 fill the ten places, and the last 1 is refused, which leaves 1234567890.
    for (const auto c : juce::String ("12ab345678901"))
    {
        // Checked before each character, because focus can change between two key presses. A
        // remaining selection would let the next digit replace everything typed so far. Five
        // attempts bound the wait, so a display that withholds focus gives a failed comparison and
        // not an endless loop.
        for (int attempt = 0; attempt < 5 && (! seedField.hasKeyboardFocus (false) || ! seedField.getHighlightedRegion().isEmpty());
             ++attempt)
            focusSeedField();

        window.pressKey (juce::KeyPress (c, {}, c));
    }

    EXPECT_EQ (access.seedEditor().getText(), "1234567890");
}

TEST (EditorFrame, MacroSliderAndParameterFollowEachOther)
{
    auto processor = makePreparedProcessor (false);
    EditorWindow window (*processor);
    auto* parameter = processor->getParameterState().getParameter ("macroDamage");
    ASSERT_NE (parameter, nullptr);
    auto& slider = dynamic_cast<juce::Slider&> (*window.find ("macroDamage"));

    // Starts the parameter at zero, so the high value expected later can come from nothing but the
    // drag. Parameter values are normalised from 0 to 1.
    parameter->setValueNotifyingHost (0.0f);
    // Runs the message loop so that a queued parameter change can reach the slider before the
    // mouse touches it.
    pumpMessages (20);
    const auto track = window.editor().getLocalArea (&slider, slider.getLocalBounds());
    // The track lies left of the 72-pixel value box.
    window.drag ({ track.getX() + 4, track.getCentreY() }, { track.getRight() - 72 - 2, track.getCentreY() });
    // Uses a threshold and not equality, since the drag starts four pixels inside the track and
    // stops two pixels short of its end.
    EXPECT_GT (parameter->getValue(), 0.9f);

    parameter->setValueNotifyingHost (0.25f);
    pumpMessages (20);
    // Compares positions along the track, so the check holds whatever range of values the slider
    // displays.
    EXPECT_NEAR (slider.valueToProportionOfLength (slider.getValue()), 0.25, 1.0e-3);
}

TEST (EditorFrame, WrapperDecidesSurfaceRecoveryPromptAndAdvisorCountdown)
{
    // One row of expectations per wrapper. The values belong together: the wrapper alone decides
    // the opening surface, the recovery prompt and the advisor countdown.
    struct Case
    {
        bool standalone;
        bool quarnSurface;
        int promptsDelivered;
        bool advisorArmed;
        int advisorTicks;
        const char* surfaceStatus;
    };

    const Case cases[] = {
        { true, true, 1, true, 180, "QUARN MODE / SIMPLIFIED STUDIO SURFACE / SAME SOUND ENGINE" },
        { false, false, 0, false, 0, "STUDIO MODE / COMPLETE SOUND DESIGN SURFACE" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.standalone ? "standalone" : "plug-in");
        auto processor = makePreparedProcessor (c.standalone);
        // The counter is shared by all editors in the process, so just the difference counts. It
        // is read before the window exists, because opening the editor is what leads to the
        // prompt.
        const auto promptsBefore = EditorTestAccess::recoveryPromptsShown();
        EditorWindow window (*processor);
        auto access = window.access();

        EXPECT_EQ (access.quarnMode(), c.quarnSurface);
        EXPECT_EQ (window.find ("quarnGenerate")->isVisible(), c.quarnSurface);
        EXPECT_EQ (window.find ("presetBrowser")->isVisible(), ! c.quarnSurface);
        EXPECT_EQ (textOf (*window.find ("interfaceMode")), c.quarnSurface ? "QUARN MODE" : "STUDIO MODE");
        // Read ahead of the pump and the tick below, while the countdown still has its opening
        // value. At a 60 Hz timer, 180 ticks come to three seconds.
        EXPECT_EQ (access.deferredAdvisorLaunch().armed, c.advisorArmed);
        EXPECT_EQ (access.deferredAdvisorLaunch().ticksRemaining, c.advisorTicks);

        // The prompt arrives through the message queue, so it can be counted only after messages
        // have run.
        pumpMessages (30);
        EXPECT_EQ (EditorTestAccess::recoveryPromptsShown() - promptsBefore, c.promptsDelivered);

        window.tick();
        // Compares just the end of the text, because the status line puts other information in
        // front of the separator.
        EXPECT_TRUE (textOf (*window.find ("transportStatus")).endsWith (juce::String ("  /  ") + c.surfaceStatus));
    }
}

// Closes the editor while its posted prompt is still waiting in the queue. The callback must
// notice that its editor is gone and do nothing.
TEST (EditorFrame, RecoveryPromptPostedToAClosedEditorDoesNothing)
{
    auto processor = makePreparedProcessor (true);
    const auto promptsBefore = EditorTestAccess::recoveryPromptsShown();

    {
        // The caller owns the editor it gets back. The processor also remembers it as the active
        // one and has to be told before the deletion, or a later request would return a dangling
        // pointer. No messages are pumped inside this block, as that would deliver the prompt too
        // early.
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditorIfNeeded());
        processor->editorBeingDeleted (editor.get());
    }

    pumpMessages (50);
    EXPECT_EQ (EditorTestAccess::recoveryPromptsShown(), promptsBefore);

    // A second editor for the same processor starts afresh: timer at 60 Hz, the surface status again.
    EditorWindow window (*processor);
    auto access = window.access();
    EXPECT_TRUE (access.quarnMode());
    // A full count shows that the second editor has its own status message and did not take over a
    // partly expired one. At 60 Hz, 105 ticks last 1.75 seconds.
    EXPECT_EQ (access.statusLifetimeTicks(), 105);
}

TEST (EditorFrame, InterfaceModeBoxSwitchesSurfacesThroughTheMouse)
{
    auto processor = makePreparedProcessor (false);
    EditorWindow window (*processor);
    auto& mode = dynamic_cast<juce::ComboBox&> (*window.find ("interfaceMode"));

    // Synchronous notification runs the listeners before the call returns, so the new surface can
    // be checked without pumping messages. Id 2 is the Quarn entry, and the plug-in opens on
    // Studio, so this is a real change.
    mode.setSelectedId (2, juce::sendNotificationSync);
    EXPECT_TRUE (window.access().quarnMode());
    EXPECT_TRUE (window.find ("quarnVariant3")->isVisible());
    EXPECT_FALSE (window.find ("macroDamage")->isVisible());
    // The four variants share what is left of the row: 1156 - 83 - 104 is 969, and integer
    // division by four gives 242. In the standalone layout checked further down they are 191 wide,
    // since the save button also sits in that row.
    EXPECT_EQ (window.find ("quarnVariant0")->getBounds(), juce::Rectangle<int> (95, 590, (1156 - 83 - 104) / 4, 32));
}

TEST (EditorFrame, ScreenshotsOfBothWrappersAndSurfaces)
{
    for (const bool standalone : { true, false })
    {
        auto processor = makePreparedProcessor (standalone);
        EditorWindow window (*processor);
        // Runs one editor tick by hand, so the picture does not depend on when the real timer
        // fires.
        window.tick();
        const juce::String wrapper (standalone ? "standalone" : "plugin");

        const auto first = window.screenshot (wrapper + "-" + (standalone ? "quarn" : "studio"));
        ASSERT_TRUE (first.existsAsFile()) << first.getFullPathName();
        // A lower bound in bytes catches a file that was created but holds almost no image data.
        EXPECT_GT (first.getSize(), 2000);

        // True selects Quarn and false Studio, so negating the flag picks the surface the wrapper
        // did not open on. Standalone therefore writes "standalone-quarn" first and
        // "standalone-studio" second, and the plug-in does the reverse.
        window.editor().setInterfaceMode (! standalone);
        window.tick();
        EXPECT_TRUE (window.screenshot (wrapper + "-" + (standalone ? "studio" : "quarn")).existsAsFile());
    }
}

TEST (EditorFrame, LayoutPlacesControlsAtTheirOpeningPositions)
{
    auto processor = makePreparedProcessor (true);
    EditorWindow window (*processor);
    auto& editor = window.editor();

    // Pairs an id with its expected x, y, width and height, relative to the editor at its opening
    // size of 1180 by 720.
    struct Place
    {
        const char* id;
        juce::Rectangle<int> bounds;
    };

    // Positions on the Quarn surface, which the standalone editor shows first. They must be
    // checked before the switch below, because some controls move: the master effect group goes
    // from (652, 154) to (638, 214) and shrinks from 184 to 155 in height.
    const Place quarn[] = {
        { "quarnPersonality", { 32, 130, 261, 34 } }, { "dailyQuarn", { 164, 326, 127, 30 } },
        { "socialDuration", { 1038, 238, 108, 24 } }, { "shareResult", { 924, 362, 224, 34 } },
        { "quarnVariant0", { 95, 590, 191, 32 } },    { "quarnKeep", { 875, 590, 88, 32 } },
        { "saveProject", { 968, 590, 98, 32 } },      { "masterTotalEffectGroup", { 652, 154, 82, 184 } },
        { "zemkAppearance", { 1006, 11, 150, 30 } },  { "transportStatus", { 18, 695, 1144, 21 } },
    };

    for (const auto& p : quarn)
        EXPECT_EQ (window.find (p.id)->getBounds(), p.bounds) << p.id;

    editor.setInterfaceMode (false);

    // Positions after switching the same window to Studio. Neighbours in a row depend on each
    // other: the third range label starts at 839 and is 70 wide, so it ends at 909, exactly where
    // the timeline position begins.
    const Place studio[] = {
        { "presetBrowser", { 948, 50, 210, 26 } },
        { "resultLevel", { 332, 556, 236, 30 } },
        { "loadProject", { 990, 590, 98, 32 } },
        { "sourceRangeIn", { 227, 626, 276, 30 } },
        { "sourceTimelinePosition", { 909, 626, 256, 30 } },
        { "sourceRangeLabel2", { 839, 626, 70, 30 } },
        { "macroMotion", { 609, 121, 196, 34 } },
        { "masterTotalEffectGroup", { 638, 214, 82, 155 } },
        { "visualQualityMode", { 1040, 125, 120, 26 } },
        { "keepPresetExperiment", { 861, 556, 94, 30 } },
    };

    for (const auto& p : studio)
        EXPECT_EQ (window.find (p.id)->getBounds(), p.bounds) << p.id;

    auto access = window.access();
    // These controls are reached through the access object, and their positions are those of the
    // Studio surface selected above.
    EXPECT_EQ (access.recentProjectsBox().getBounds(), juce::Rectangle<int> (727, 10, 277, 32));
    EXPECT_EQ (access.fadeBox().getBounds(), juce::Rectangle<int> (268, 660, 92, 32));
    EXPECT_EQ (access.seedEditor().getBounds(), juce::Rectangle<int> (12, 590, 74, 32));
}

TEST (EditorFrame, FixedChoiceBoxesShowTheirWholeCaptionsAtTheDefaultSize)
{
    // The lists whose texts come from the user (presets, projects, moments) may still be cut short.
    const juce::StringArray userTexts { "presetBrowser", "recentProjectsBox", "bestMomentSuggestions" };

    // Both surfaces are tested in the standalone wrapper, with a new window each time, so neither
    // pass inherits state from the other.
    for (const bool quarn : { true, false })
    {
        auto processor = makePreparedProcessor (true);
        EditorWindow window (*processor);
        window.editor().setInterfaceMode (quarn);
        window.tick();
        // Counts the boxes that were really measured. Without it, the test would pass with nothing
        // checked if the filter below skipped them all.
        int checked = 0;

        for (auto* child : window.editor().getChildren())
        {
            auto* box = dynamic_cast<juce::ComboBox*> (child);
            if (box == nullptr || ! box->isVisible() || userTexts.contains (box->getComponentID()))
                continue;

            // A JUCE combo box draws its text in a child label, so the font, border and available
            // width have to be taken from there.
            juce::Label* label = nullptr;
            for (auto* part : box->getChildren())
                if (auto* l = dynamic_cast<juce::Label*> (part))
                    label = l;
            ASSERT_NE (label, nullptr);

            const auto room = (float) (label->getWidth() - label->getBorderSize().getLeftAndRight());
            // A label squeezes its text horizontally down to a minimum scale before it cuts it
            // short. Zero means that the label has no scale of its own and the global default
            // applies. At a scale of 0.7, for example, a text 100 pixels wide needs 70 pixels of
            // room.
            const auto scale = label->getMinimumHorizontalScale() > 0.0f ? label->getMinimumHorizontalScale()
                                                                         : juce::Font::getDefaultMinimumHorizontalScaleFactor();

            // Measures each entry and not just the selected one, since the user may choose a
            // longer caption later.
            for (int i = 0; i < box->getNumItems(); ++i)
                EXPECT_LE (label->getFont().getStringWidthFloat (box->getItemText (i)) * scale, room)
                        << box->getComponentID() << " / " << box->getName() << ": " << box->getItemText (i);

            ++checked;
        }

        EXPECT_GT (checked, 3);
        // The measurement leaves the selection alone, so the fade box must still show its opening
        // entry on either surface.
        EXPECT_EQ (window.access().fadeBox().getText(), "12 MS FADE");
    }
}
