/*
 * Checks where the editor's controls go, first as plain arithmetic and then in real windows. The
 * first tests feed a size, a surface and, for the layout, the standalone flag to the layout and
 * panel functions, and compare the rectangles with fixed numbers or with rules such as staying
 * inside the window. The last test opens real editors, resizes them and switches surfaces, and
 * compares named controls with a freshly computed layout and with a few fixed rectangles. A small
 * getter per field lets one table hold the checks for many controls.
 */
#include "editor/layout/EditorLayout.h"
#include "editor/layout/PanelGeometry.h"
#include "processor/VortisaneAudioProcessor.h"
#include "tests/editor/support/EditorWindow.h"
#include "tests/support/TestProcessors.h"

#include <gtest/gtest.h>

#include <functional>

using namespace vortisane::testing;
using Rect = juce::Rectangle<int>;

namespace
{
using Getter = std::function<Rect (const EditorLayout&)>;

// Makes a getter that reads one rectangle from whatever layout it is given. The argument is pasted
// after "l.", so an element works as well as a plain field: SLOT (variantBButtons[3]) reads
// l.variantBButtons[3]. The getter returns a copy, which stays valid when the layout was a
// temporary.
#define SLOT(field) [] (const EditorLayout& l) { return l.field; }

// The 23 knobs in creation order by panel: six left, three and four in the lower centre, ten right.
const std::vector<int> knobGroups { 0, 0, 0, 0, 0, 0, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3 };

// The same kind of getter as SLOT, for a knob whose number is a run-time value. The index is
// captured by copy because the getter outlives this call. Nothing here checks it: it must be 0 to
// 22, and the layout must have been computed with knobGroups.
Getter knob (int index)
{
    return [index] (const EditorLayout& l) { return l.knobs[(size_t) index]; };
}

// Turns a size and two flags into a layout, with the appearance selector present and the 23 knobs
// grouped as above, so that tests differ only in what they vary. The layout is computed afresh at
// each call.
EditorLayout layoutFor (int w, int h, bool quarn, bool standalone)
{
    EditorLayoutInput in;
    in.width = w;
    in.height = h;
    in.quarnSurface = quarn;
    in.standalone = standalone;
    in.hasAppearanceSelector = true;
    in.knobGroups = knobGroups;
    return computeEditorLayout (in);
}

// One expectation: the input for layoutFor(), a getter for the rectangle to look at and the
// rectangle it should be. The name is used only in the failure message, so a wrong name misleads
// the reader without changing the result.
struct Row
{
    int w, h;
    bool quarn, standalone;
    const char* name;
    Getter get;
    // An empty {} stands for a control that isn't placed in this configuration. It is compared
    // exactly, so position and size must all be 0.
    Rect expected;
};

// Flattens a layout into one list so a rule can be checked on each rectangle without naming it.
// The list is kept by hand: a field added to EditorLayout goes unchecked until it is added here.
// Unplaced controls stay in the list as empty rectangles, which callers have to allow for.
std::vector<Rect> everyRect (const EditorLayout& l)
{
    std::vector<Rect> all { l.appearanceSelector,
                            l.interfaceMode,
                            l.setupPerformanceAdvisor,
                            l.workflowTools,
                            l.recentProjectsBox,
                            l.presetBrowser,
                            l.presetFavouriteFilter,
                            l.presetTagFilter,
                            l.presetSourceFilter,
                            l.presetTextSearch,
                            l.renameUserPreset,
                            l.duplicateUserPreset,
                            l.editUserPresetMetadata,
                            l.deleteUserPreset,
                            l.presetLevelLock,
                            l.keepPresetExperiment,
                            l.revertPresetExperiment,
                            l.recentPresets,
                            l.matchSourceLevel,
                            l.resultLevelLabel,
                            l.resultLevel,
                            l.seedEditor,
                            l.mutationLabel,
                            l.mutationStrength,
                            l.mutateButton,
                            l.generateVariantsButton,
                            l.variantAButton,
                            l.undoButton,
                            l.redoButton,
                            l.savePresetButton,
                            l.loadPresetButton,
                            l.saveProject,
                            l.loadProject,
                            l.sourceRangeLoop,
                            l.sourceRangeZeroSnap,
                            l.stopButton,
                            l.pauseButton,
                            l.playButton,
                            l.loadAudioButton,
                            l.clearAudioButton,
                            l.dragWavButton,
                            l.exportWavButton,
                            l.captureButton,
                            l.captureLengthBox,
                            l.fadeBox,
                            l.statusLine,
                            l.autoLevelMode,
                            l.audioQualityMode,
                            l.visualQualityMode,
                            l.masterEffectFader,
                            l.quarnPersonality,
                            l.quarnSanityChaosValue,
                            l.quarnSanityChaos,
                            l.quarnGenerate,
                            l.quarnAgain,
                            l.dailyQuarn,
                            l.quarnReducedMotion,
                            l.copyQuarnDna,
                            l.pasteQuarnDna,
                            l.beforeAfterCapture,
                            l.keepThat,
                            l.bestMomentSuggestions,
                            l.socialAspect,
                            l.socialDuration,
                            l.socialBackground,
                            l.videoArtist,
                            l.videoEffectedOnly,
                            l.shareResult,
                            l.quarnBefore,
                            l.quarnKeep };

    // The braced list deduces a single pointer type, so only containers of the same type can share
    // this loop. The three groups below are appended one by one.
    for (const auto* group : { &l.variantBButtons, &l.macroLabels, &l.macroSliders, &l.quarnVariants })
        all.insert (all.end(), group->begin(), group->end());

    all.insert (all.end(), l.sourceRangeLabels.begin(), l.sourceRangeLabels.end());
    all.insert (all.end(), l.sourceRangeSliders.begin(), l.sourceRangeSliders.end());
    all.insert (all.end(), l.knobs.begin(), l.knobs.end());
    return all;
}
} // namespace

TEST (EditorLayout, PlacesControlsAtTheDesignedPositions)
{
    // Many of these numbers hang together, which helps when a row has to change. The six left
    // knobs are 56 high and stacked without gaps, so knob 5 starts at 205 + 5 * 56 = 485. The ten
    // right ones are 33 high, so the last starts at 205 + 9 * 33 = 502. On the Quarn surface the
    // left stack gains 60: 6 * 66 = 6 * 56 + 60. Variants 191 wide with gaps of 4 start at 95,
    // which puts the fourth at 95 + 3 * 195 = 680.
    const Row rows[] = {
        // Opening size, Studio surface, standalone.
        { 1180, 720, false, true, "appearanceSelector", SLOT (appearanceSelector), { 1006, 11, 150, 30 } },
        { 1180, 720, false, true, "interfaceMode", SLOT (interfaceMode), { 372, 10, 110, 32 } },
        { 1180, 720, false, true, "setupPerformanceAdvisor", SLOT (setupPerformanceAdvisor), { 488, 10, 130, 32 } },
        { 1180, 720, false, true, "workflowTools", SLOT (workflowTools), { 626, 10, 95, 32 } },
        { 1180, 720, false, true, "recentProjectsBox", SLOT (recentProjectsBox), { 727, 10, 277, 32 } },
        { 1180, 720, false, true, "presetBrowser", SLOT (presetBrowser), { 948, 50, 210, 26 } },
        { 1180, 720, false, true, "presetFavouriteFilter", SLOT (presetFavouriteFilter), { 844, 50, 100, 26 } },
        { 1180, 720, false, true, "presetTagFilter", SLOT (presetTagFilter), { 752, 50, 88, 26 } },
        { 1180, 720, false, true, "presetSourceFilter", SLOT (presetSourceFilter), { 648, 50, 100, 26 } },
        { 1180, 720, false, true, "presetTextSearch", SLOT (presetTextSearch), { 22, 50, 220, 26 } },
        { 1180, 720, false, true, "renameUserPreset", SLOT (renameUserPreset), { 248, 50, 66, 26 } },
        { 1180, 720, false, true, "deleteUserPreset", SLOT (deleteUserPreset), { 434, 50, 62, 26 } },
        { 1180, 720, false, true, "presetLevelLock", SLOT (presetLevelLock), { 958, 556, 210, 30 } },
        { 1180, 720, false, true, "keepPresetExperiment", SLOT (keepPresetExperiment), { 861, 556, 94, 30 } },
        { 1180, 720, false, true, "revertPresetExperiment", SLOT (revertPresetExperiment), { 711, 556, 144, 30 } },
        { 1180, 720, false, true, "recentPresets", SLOT (recentPresets), { 571, 556, 134, 30 } },
        { 1180, 720, false, true, "matchSourceLevel", SLOT (matchSourceLevel), { 12, 556, 220, 30 } },
        { 1180, 720, false, true, "resultLevelLabel", SLOT (resultLevelLabel), { 232, 556, 100, 30 } },
        { 1180, 720, false, true, "resultLevel", SLOT (resultLevel), { 332, 556, 236, 30 } },
        { 1180, 720, false, true, "seedEditor", SLOT (seedEditor), { 12, 590, 74, 32 } },
        { 1180, 720, false, true, "mutationStrength", SLOT (mutationStrength), { 148, 590, 112, 32 } },
        { 1180, 720, false, true, "variantAButton", SLOT (variantAButton), { 450, 590, 30, 32 } },
        { 1180, 720, false, true, "variantBButtons 1", SLOT (variantBButtons[0]), { 483, 590, 34, 32 } },
        { 1180, 720, false, true, "variantBButtons 4", SLOT (variantBButtons[3]), { 594, 590, 34, 32 } },
        { 1180, 720, false, true, "redoButton", SLOT (redoButton), { 690, 590, 54, 32 } },
        { 1180, 720, false, true, "loadPresetButton", SLOT (loadPresetButton), { 818, 590, 66, 32 } },
        { 1180, 720, false, true, "saveProject", SLOT (saveProject), { 889, 590, 98, 32 } },
        { 1180, 720, false, true, "loadProject", SLOT (loadProject), { 990, 590, 98, 32 } },
        { 1180, 720, false, true, "stopButton", SLOT (stopButton), { 1096, 660, 72, 32 } },
        { 1180, 720, false, true, "playButton", SLOT (playButton), { 920, 660, 92, 32 } },
        { 1180, 720, false, true, "loadAudioButton", SLOT (loadAudioButton), { 808, 660, 108, 32 } },
        { 1180, 720, false, true, "captureLengthBox", SLOT (captureLengthBox), { 364, 660, 78, 32 } },
        { 1180, 720, false, true, "fadeBox", SLOT (fadeBox), { 268, 660, 92, 32 } },
        { 1180, 720, false, true, "sourceRangeZeroSnap", SLOT (sourceRangeZeroSnap), { 80, 626, 92, 30 } },
        { 1180, 720, false, true, "sourceRangeLabel0", SLOT (sourceRangeLabels[0]), { 179, 626, 48, 30 } },
        { 1180, 720, false, true, "sourceRangeIn", SLOT (sourceRangeSliders[0]), { 227, 626, 276, 30 } },
        { 1180, 720, false, true, "sourceRangeOut", SLOT (sourceRangeSliders[1]), { 557, 626, 276, 30 } },
        { 1180, 720, false, true, "sourceRangeLabel2", SLOT (sourceRangeLabels[2]), { 839, 626, 70, 30 } },
        { 1180, 720, false, true, "sourceTimelinePosition", SLOT (sourceRangeSliders[2]), { 909, 626, 256, 30 } },
        { 1180, 720, false, true, "transportStatus", SLOT (statusLine), { 18, 695, 1144, 21 } },
        { 1180, 720, false, true, "autoLevelMode", SLOT (autoLevelMode), { 812, 125, 118, 26 } },
        { 1180, 720, false, true, "audioQualityMode", SLOT (audioQualityMode), { 934, 125, 102, 26 } },
        { 1180, 720, false, true, "visualQualityMode", SLOT (visualQualityMode), { 1040, 125, 120, 26 } },
        { 1180, 720, false, true, "macro label 1", SLOT (macroLabels[1]), { 213, 103, 196, 18 } },
        { 1180, 720, false, true, "macroMotion", SLOT (macroSliders[3]), { 609, 121, 196, 34 } },
        { 1180, 720, false, true, "knob input", knob (0), { 18, 205, 282, 56 } },
        { 1180, 720, false, true, "knob ringFreq", knob (5), { 18, 485, 282, 56 } },
        { 1180, 720, false, true, "knob resonance", knob (6), { 328, 389, 256, 51 } },
        { 1180, 720, false, true, "knob resDecay", knob (8), { 328, 491, 256, 51 } },
        { 1180, 720, false, true, "knob glitch", knob (9), { 602, 389, 250, 38 } },
        { 1180, 720, false, true, "knob chaos", knob (12), { 602, 503, 250, 38 } },
        { 1180, 720, false, true, "knob delay", knob (13), { 880, 205, 282, 33 } },
        { 1180, 720, false, true, "knob output", knob (22), { 880, 502, 282, 33 } },
        { 1180, 720, false, true, "masterEffectFader", SLOT (masterEffectFader), { 638, 214, 82, 155 } },

        // Opening size, Quarn surface, standalone: the knob panels start 60 higher and are 60 taller.
        { 1180, 720, true, true, "masterEffectFader", SLOT (masterEffectFader), { 652, 154, 82, 184 } },
        { 1180, 720, true, true, "knob input", knob (0), { 18, 145, 282, 66 } },
        { 1180, 720, true, true, "quarnPersonality", SLOT (quarnPersonality), { 32, 130, 261, 34 } },
        { 1180, 720, true, true, "quarnSanityChaosValue", SLOT (quarnSanityChaosValue), { 32, 176, 261, 24 } },
        { 1180, 720, true, true, "quarnSanityChaos", SLOT (quarnSanityChaos), { 32, 200, 261, 40 } },
        { 1180, 720, true, true, "quarnGenerate", SLOT (quarnGenerate), { 32, 254, 261, 62 } },
        { 1180, 720, true, true, "quarnAgain", SLOT (quarnAgain), { 34, 326, 126, 30 } },
        { 1180, 720, true, true, "dailyQuarn", SLOT (dailyQuarn), { 164, 326, 127, 30 } },
        { 1180, 720, true, true, "quarnReducedMotion", SLOT (quarnReducedMotion), { 32, 366, 261, 28 } },
        { 1180, 720, true, true, "copyQuarnDna", SLOT (copyQuarnDna), { 34, 408, 126, 30 } },
        { 1180, 720, true, true, "pasteQuarnDna", SLOT (pasteQuarnDna), { 164, 408, 127, 30 } },
        { 1180, 720, true, true, "beforeAfterCapture", SLOT (beforeAfterCapture), { 924, 130, 224, 32 } },
        { 1180, 720, true, true, "keepThat", SLOT (keepThat), { 924, 166, 224, 32 } },
        { 1180, 720, true, true, "bestMomentSuggestions", SLOT (bestMomentSuggestions), { 924, 202, 224, 28 } },
        { 1180, 720, true, true, "socialAspect", SLOT (socialAspect), { 926, 238, 108, 24 } },
        { 1180, 720, true, true, "socialDuration", SLOT (socialDuration), { 1038, 238, 108, 24 } },
        { 1180, 720, true, true, "socialBackground", SLOT (socialBackground), { 924, 268, 224, 28 } },
        { 1180, 720, true, true, "videoArtist", SLOT (videoArtist), { 924, 300, 224, 28 } },
        { 1180, 720, true, true, "videoEffectedOnly", SLOT (videoEffectedOnly), { 924, 332, 224, 24 } },
        { 1180, 720, true, true, "shareResult", SLOT (shareResult), { 924, 362, 224, 34 } },
        { 1180, 720, true, true, "loadProject", SLOT (loadProject), { 1070, 590, 98, 32 } },
        { 1180, 720, true, true, "saveProject", SLOT (saveProject), { 968, 590, 98, 32 } },
        { 1180, 720, true, true, "quarnBefore", SLOT (quarnBefore), { 12, 590, 78, 32 } },
        { 1180, 720, true, true, "quarnVariant0", SLOT (quarnVariants[0]), { 95, 590, 191, 32 } },
        { 1180, 720, true, true, "quarnVariant1", SLOT (quarnVariants[1]), { 290, 590, 191, 32 } },
        { 1180, 720, true, true, "quarnVariant3", SLOT (quarnVariants[3]), { 680, 590, 191, 32 } },
        { 1180, 720, true, true, "quarnKeep", SLOT (quarnKeep), { 875, 590, 88, 32 } },
        { 1180, 720, true, true, "transportStatus", SLOT (statusLine), { 18, 695, 1144, 21 } },

        // Plug-in: no row C and no standalone-only controls; the Quarn variants take the project buttons' room.
        { 1180, 720, false, false, "recentProjectsBox", SLOT (recentProjectsBox), {} },
        { 1180, 720, false, false, "saveProject", SLOT (saveProject), {} },
        { 1180, 720, false, false, "sourceRangeIn", SLOT (sourceRangeSliders[0]), {} },
        { 1180, 720, false, false, "sourceRangeLoop", SLOT (sourceRangeLoop), {} },
        { 1180, 720, false, false, "loadAudioButton", SLOT (loadAudioButton), {} },
        { 1180, 720, false, false, "fadeBox", SLOT (fadeBox), {} },
        { 1180, 720, false, false, "playButton", SLOT (playButton), { 920, 660, 92, 32 } },
        { 1180, 720, false, false, "loadPresetButton", SLOT (loadPresetButton), { 818, 590, 66, 32 } },
        { 1180, 720, false, false, "transportStatus", SLOT (statusLine), { 18, 695, 1144, 21 } },
        { 1180, 720, true, false, "quarnVariant0", SLOT (quarnVariants[0]), { 95, 590, 242, 32 } },
        { 1180, 720, true, false, "quarnVariant3", SLOT (quarnVariants[3]), { 833, 590, 242, 32 } },
        { 1180, 720, true, false, "quarnKeep", SLOT (quarnKeep), { 1079, 590, 88, 32 } },
        { 1180, 720, true, false, "saveProject", SLOT (saveProject), {} },

        // Smallest size.
        { 1100, 700, false, true, "presetSourceFilter", SLOT (presetSourceFilter), { 568, 50, 100, 26 } },
        { 1100, 700, false, true, "sourceRangeIn", SLOT (sourceRangeSliders[0]), { 227, 606, 250, 30 } },
        { 1100, 700, false, true, "sourceRangeOut", SLOT (sourceRangeSliders[1]), { 531, 606, 250, 30 } },
        { 1100, 700, false, true, "sourceTimelinePosition", SLOT (sourceRangeSliders[2]), { 857, 606, 228, 30 } },
        { 1100, 700, false, true, "masterEffectFader", SLOT (masterEffectFader), { 593, 214, 82, 150 } },
        { 1100, 700, true, true, "masterEffectFader", SLOT (masterEffectFader), { 607, 154, 82, 174 } },
        { 1100, 700, false, false, "presetSourceFilter", SLOT (presetSourceFilter), { 568, 50, 100, 26 } },

        // Largest size: the result level stops at 400, the side columns are 422 wide with 410-pixel knobs.
        { 1680, 1020, false, true, "resultLevel", SLOT (resultLevel), { 332, 856, 400, 30 } },
        { 1680, 1020, false, true, "knob input", knob (0), { 18, 205, 410, 106 } },
        { 1680, 1020, false, true, "knob delay", knob (13), { 1252, 205, 410, 63 } },
        { 1680, 1020, false, true, "masterEffectFader", SLOT (masterEffectFader), { 960, 214, 82, 299 } },
        { 1680, 1020, true, true, "masterEffectFader", SLOT (masterEffectFader), { 974, 154, 82, 328 } },
        { 1680, 1020, true, false, "knob output", knob (22), { 1252, 766, 410, 69 } },
        { 1680, 1020, false, false, "resultLevel", SLOT (resultLevel), { 332, 856, 400, 30 } },
    };

    // Each row computes its own layout, so the rows don't depend on their order. EXPECT lets the
    // loop go on after a mismatch, and one run then lists each control that moved. As an example
    // of the standalone flag, the four Quarn variants grow from 191 to 242 in the plug-in, so
    // quarnKeep moves by 4 * 51 = 204, from 875 to 1079.
    for (const auto& r : rows)
        EXPECT_EQ (r.get (layoutFor (r.w, r.h, r.quarn, r.standalone)), r.expected)
                << r.name << " at " << r.w << " x " << r.h << (r.quarn ? " quarn" : " studio")
                << (r.standalone ? " standalone" : " plug-in");
}

TEST (EditorLayout, NoControlGetsANegativeSizeOrLeavesTheWindow)
{
    // The sizes are the smallest and the largest, the opening size, mixed corners such as 1680 x
    // 700, and odd ones such as 1101 x 701, where divisions can leave a remainder. With two
    // surfaces and two program kinds that makes 28 layouts. Only the first element spells out
    // std::pair; the others take their type from it.
    for (const auto& [w, h] :
         { std::pair { 1100, 700 }, { 1101, 701 }, { 1180, 720 }, { 1399, 877 }, { 1680, 1020 }, { 1680, 700 }, { 1100, 1020 } })
        for (const bool quarn : { false, true })
            for (const bool standalone : { false, true })
                for (const auto& r : everyRect (layoutFor (w, h, quarn, standalone)))
                {
                    // Has to stay outside the isEmpty() test: JUCE also calls a rectangle with a
                    // negative width or height empty, so the containment check below would skip
                    // just the ones this rule is about.
                    EXPECT_GE (r.getWidth(), 0) << w << "x" << h;
                    EXPECT_GE (r.getHeight(), 0) << w << "x" << h;

                    // An empty rectangle is a control this configuration doesn't place, so where
                    // it lies doesn't matter.
                    if (! r.isEmpty())
                    {
                        EXPECT_TRUE (Rect (0, 0, w, h).contains (r)) << r.toString() << " at " << w << "x" << h << " quarn " << quarn;
                    }
                }

    // Far outside the limits (a host that ignores them) the layout still gives no negative sizes.
    for (const auto& [w, h] : { std::pair { 0, 0 }, { 300, 200 }, { 800, 400 } })
        for (const bool quarn : { false, true })
            for (const auto& r : everyRect (layoutFor (w, h, quarn, true)))
            {
                // Containment isn't asked for at these sizes, since a layout with visible controls
                // can't fit in 0 x 0; this catches subtractions that fall below zero. The
                // standalone layout is used because it places more controls than the plug-in's.
                EXPECT_GE (r.getWidth(), 0) << w << "x" << h;
                EXPECT_GE (r.getHeight(), 0) << w << "x" << h;
            }
}

TEST (EditorLayout, MonitorSquareAndPanelsFollowSizeAndSurface)
{
    struct Case
    {
        int w, h;
        bool quarn;
        Rect square;
    };

    // The squares fit the fader rectangles in the position table: the fader starts 14 to the right
    // of the square and 4 below its top, and is 8 shorter. For 1180 x 720 on the Studio surface,
    // 461 + 163 + 14 = 638, 210 + 4 = 214 and 163 - 8 = 155. If one set of numbers moves, look at
    // the other too.
    const Case cases[] = {
        { 1100, 700, true, { 411, 150, 182, 182 } },
        { 1180, 720, false, { 461, 210, 163, 163 } },
        { 1180, 720, true, { 446, 150, 192, 192 } },
        { 1680, 1020, false, { 639, 210, 307, 307 } },
    };

    for (const auto& c : cases)
    {
        const auto g = computePanelGeometry (c.w, c.h, c.quarn);
        EXPECT_EQ (g.monitorSquare, c.square) << c.w << "x" << c.h;
        // expanded (12) adds 12 on each side, so the bounds are 24 larger each way: { 446, 150,
        // 192, 192 } becomes { 434, 138, 216, 216 }.
        EXPECT_EQ (g.monitorBounds, c.square.expanded (12)) << c.w << "x" << c.h;
        // The three panels stand side by side with gaps of 10 between them and a margin of 12 at
        // the right, at each size tested. Because neighbours are compared with each other, a
        // column may change its width without breaking this, but it may not overlap the next one
        // or widen the gap.
        EXPECT_EQ (g.leftPanel.getRight() + 10, g.middlePanel.getX());
        EXPECT_EQ (g.middlePanel.getRight() + 10, g.rightPanel.getX());
        EXPECT_EQ (g.rightPanel.getRight(), c.w - 12);
    }

    // Far below the size limits the repaint bounds are still cut to the editor.
    for (const auto& [w, h] : { std::pair { 300, 120 }, { 400, 200 }, { 0, 0 } })
        EXPECT_TRUE (Rect (0, 0, w, h).contains (computePanelGeometry (w, h, true).monitorBounds)) << w << "x" << h;
}

// Checks that the editor really applies the layout, which tests on the functions alone can't show.
// One window per program kind goes through three sizes and both surfaces, 12 combinations in all.
// The window is reused between them, so bounds left over from an earlier size or surface would
// show up as a mismatch.
TEST (EditorLayout, RealWindowsPlaceEveryControlAsTheLayoutSays)
{
    // Component id, where the layout puts it, and whether only the standalone program places it.
    const std::tuple<const char*, Getter, bool> placements[] = {
        { "interfaceMode", SLOT (interfaceMode), false },
        { "setupPerformanceAdvisor", SLOT (setupPerformanceAdvisor), false },
        { "workflowTools", SLOT (workflowTools), false },
        { "zemkAppearance", SLOT (appearanceSelector), false },
        { "presetBrowser", SLOT (presetBrowser), false },
        { "presetSourceFilter", SLOT (presetSourceFilter), false },
        { "presetTextSearch", SLOT (presetTextSearch), false },
        { "deleteUserPreset", SLOT (deleteUserPreset), false },
        { "presetLevelLock", SLOT (presetLevelLock), false },
        { "recentPresets", SLOT (recentPresets), false },
        { "resultLevel", SLOT (resultLevel), false },
        { "macroDamage", SLOT (macroSliders[0]), false },
        { "macroMotion", SLOT (macroSliders[3]), false },
        { "visualQualityMode", SLOT (visualQualityMode), false },
        { "transportStatus", SLOT (statusLine), false },
        { "exportActivity", SLOT (statusLine), false },
        { "masterTotalEffectGroup", SLOT (masterEffectFader), false },
        { "saveProject", SLOT (saveProject), true },
        { "loadProject", SLOT (loadProject), true },
        { "sourceRangeIn", SLOT (sourceRangeSliders[0]), true },
        { "sourceRangeOut", SLOT (sourceRangeSliders[1]), true },
        { "sourceTimelinePosition", SLOT (sourceRangeSliders[2]), true },
        { "sourceRangeLabel1", SLOT (sourceRangeLabels[1]), true },
        { "sourceRangeLoop", SLOT (sourceRangeLoop), true },
    };

    // These ids are looked up only while the Quarn surface is on; with the Studio surface nothing
    // is claimed about where they are.
    const std::tuple<const char*, Getter> quarnPlacements[] = {
        { "quarnPersonality", SLOT (quarnPersonality) },
        { "quarnGenerate", SLOT (quarnGenerate) },
        { "dailyQuarn", SLOT (dailyQuarn) },
        { "pasteQuarnDna", SLOT (pasteQuarnDna) },
        { "socialDuration", SLOT (socialDuration) },
        { "shareResult", SLOT (shareResult) },
        { "quarnBefore", SLOT (quarnBefore) },
        { "quarnVariant0", SLOT (quarnVariants[0]) },
        { "quarnVariant3", SLOT (quarnVariants[3]) },
        { "quarnKeep", SLOT (quarnKeep) },
    };

    // Anchors straight from the design, one per size and surface, to keep the comparison honest.
    const std::tuple<int, int, bool, bool, const char*, Rect> anchors[] = {
        { 1180, 720, false, true, "sourceRangeIn", { 227, 626, 276, 30 } },
        { 1180, 720, false, true, "transportStatus", { 18, 695, 1144, 21 } },
        { 1180, 720, false, false, "transportStatus", { 18, 695, 1144, 21 } },
        { 1180, 720, false, true, "masterTotalEffectGroup", { 638, 214, 82, 155 } },
        { 1180, 720, false, false, "masterTotalEffectGroup", { 638, 214, 82, 155 } },
        { 1180, 720, true, true, "masterTotalEffectGroup", { 652, 154, 82, 184 } },
        { 1180, 720, true, true, "quarnVariant0", { 95, 590, 191, 32 } },
        { 1180, 720, true, true, "quarnKeep", { 875, 590, 88, 32 } },
        { 1180, 720, true, false, "quarnVariant0", { 95, 590, 242, 32 } },
        { 1180, 720, true, false, "quarnKeep", { 1079, 590, 88, 32 } },
        { 1100, 700, false, true, "presetSourceFilter", { 568, 50, 100, 26 } },
        { 1100, 700, true, false, "presetSourceFilter", { 568, 50, 100, 26 } },
        { 1680, 1020, false, true, "resultLevel", { 332, 856, 400, 30 } },
        { 1680, 1020, true, false, "resultLevel", { 332, 856, 400, 30 } },
    };

    for (const bool standalone : { true, false })
    {
        // The kind of program is settled when the processor is made, so it is the outer loop and
        // needs a new window, while size and surface can change in an open one.
        auto processor = standalone ? makeStandaloneProcessor() : makePluginProcessor();
        EditorWindow window (*processor);
        auto& editor = window.editor();

        for (const auto& [w, h] : { std::pair { 1180, 720 }, { 1100, 700 }, { 1680, 1020 } })
        {
            // From the second size on, the window is still on the Quarn surface left by the round
            // before. Resizing is therefore tried on that surface, and the switch back to Studio
            // comes after it.
            editor.setSize (w, h);

            for (const bool quarn : { false, true })
            {
                editor.setInterfaceMode (quarn);
                // Lets messages queued by the resize or the switch be handled before bounds are
                // read.
                pumpMessages (5);
                // The same size and flags the editor is in, but without knobGroups, so expected
                // must not be used to check knobs. Knob rectangles are covered by the position
                // table through layoutFor().
                EditorLayoutInput in;
                in.width = w;
                in.height = h;
                in.quarnSurface = quarn;
                in.standalone = standalone;
                in.hasAppearanceSelector = true;
                const auto expected = computeEditorLayout (in);
                const auto where = juce::String (w) + "x" + juce::String (h) + (quarn ? " quarn " : " studio ")
                        + (standalone ? "standalone" : "plug-in");

                // These placements are compared on both surfaces, whether or not the surface shows
                // the control. transportStatus and exportActivity share the statusLine slot,
                // because the export overlay takes the status line's place.
                for (const auto& [id, get, standaloneOnly] : placements)
                {
                    // ASSERT ends the test here, because the next lines use the pointer. An id
                    // that was renamed in the editor shows up as this failure.
                    auto* c = window.find (id);
                    ASSERT_NE (c, nullptr) << id;

                    if (standaloneOnly && ! standalone)
                    {
                        // In the plug-in a standalone-only control still exists, so find() returns
                        // it. Both conditions are required: either one alone would pass a control
                        // that is laid out but hidden, or one that is visible without any area.
                        EXPECT_TRUE (c->getBounds().isEmpty() && ! c->isVisible()) << id << " " << where;
                    }
                    else
                    {
                        // JUCE gives getBounds() relative to the parent component, while the
                        // layout speaks in editor coordinates, so this comparison suits controls
                        // that are direct children of the editor.
                        EXPECT_EQ (c->getBounds(), get (expected)) << id << " " << where;
                    }
                }

                if (quarn)
                {
                    for (const auto& [id, get] : quarnPlacements)
                        EXPECT_EQ (window.find (id)->getBounds(), get (expected)) << id << " " << where;
                }

                // A comparison with computeEditorLayout() alone would still pass if the function
                // and the editor were wrong in the same way; the fixed rectangles break that
                // circle.
                for (const auto& [aw, ah, aq, as, id, bounds] : anchors)
                {
                    // Picks the anchors of the current combination. An anchor whose size isn't in
                    // the loop above would match nothing and be skipped without a failure, so a
                    // new one needs its size there as well.
                    if (aw == w && ah == h && aq == quarn && as == standalone)
                    {
                        EXPECT_EQ (window.find (id)->getBounds(), bounds) << id << " " << where;
                    }
                }
            }
        }
    }
}
