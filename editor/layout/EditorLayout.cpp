/*
 * Computes the rectangles of the editor's controls from the window size and a few flags, without
 * touching a component. Each step cuts strips off a local rectangle, and JUCE's removeFrom calls
 * clamp to what is left, so a small window gives narrow or empty rectangles, not negative sizes.
 * The steps share no running position: they agree through fixed offsets such as the 168-pixel
 * bottom band, so changing one height means checking the others. The Quarn step must run last, as
 * it overwrites rectangles set by the bottom band.
 */
#include "editor/layout/EditorLayout.h"

#include "editor/layout/PanelGeometry.h"

namespace
{
using Rect = EditorLayout::Rect;

// The inner height is 86 - 2 * 10 = 66, used up exactly by row 1 (32), a gap of 8 and row 2 (26).
void layoutHeader (EditorLayout& l, Rect bounds, const EditorLayoutInput& in)
{
    auto top = bounds.removeFromTop (86).reduced (22, 10);
    auto row1 = top.removeFromTop (32);
    row1.removeFromLeft (350); // the painted title

    // Cut from the right before the left-hand controls, so that recentProjectsBox can take
    // whatever remains between them.
    if (in.hasAppearanceSelector)
        l.appearanceSelector = row1.removeFromRight (154).reduced (2, 1);

    l.interfaceMode = row1.removeFromLeft (110);
    row1.removeFromLeft (6);
    l.setupPerformanceAdvisor = row1.removeFromLeft (130);
    row1.removeFromLeft (8);
    l.workflowTools = row1.removeFromLeft (95);
    row1.removeFromLeft (6);

    // At width 1200 the row is 1156 wide; the selector takes 154 and the left side 705, which
    // leaves 297 here, or 451 without the selector.
    if (in.standalone)
        l.recentProjectsBox = row1;

    top.removeFromTop (8);
    auto row2 = top.removeFromTop (26);
    // The right group is cut first and needs 510 pixels, the left one 474. Below a window width of
    // 984 + 44 = 1028 the left group runs short first, beginning with deleteUserPreset.
    l.presetBrowser = row2.removeFromRight (210);
    row2.removeFromRight (4);
    l.presetFavouriteFilter = row2.removeFromRight (100);
    row2.removeFromRight (4);
    l.presetTagFilter = row2.removeFromRight (88);
    row2.removeFromRight (4);
    l.presetSourceFilter = row2.removeFromRight (100);

    l.presetTextSearch = row2.removeFromLeft (220);
    row2.removeFromLeft (6);
    l.renameUserPreset = row2.removeFromLeft (66);
    row2.removeFromLeft (4);
    l.duplicateUserPreset = row2.removeFromLeft (54);
    row2.removeFromLeft (4);
    l.editUserPresetMetadata = row2.removeFromLeft (54);
    row2.removeFromLeft (4);
    l.deleteUserPreset = row2.removeFromLeft (62);
}

// The inner height of 160 is used up exactly: rows of 30, 32, 30, 32 and 21 with gaps of 4, 4, 4
// and 3. Making a row taller takes the space from the status line unless the 168 grows too.
void layoutBottomBand (EditorLayout& l, Rect bounds, const EditorLayoutInput& in)
{
    auto bottom = bounds.removeFromBottom (168).reduced (12, 4);

    auto rowA = bottom.removeFromTop (30);
    l.presetLevelLock = rowA.removeFromRight (210);
    l.keepPresetExperiment = rowA.removeFromRight (100).reduced (3, 0);
    l.revertPresetExperiment = rowA.removeFromRight (150).reduced (3, 0);
    l.recentPresets = rowA.removeFromRight (140).reduced (3, 0);
    l.matchSourceLevel = rowA.removeFromLeft (220);
    l.resultLevelLabel = rowA.removeFromLeft (100);
    // The other controls of this row take 920 pixels, so at width 1200 this gets 1176 - 920 = 256;
    // the cap of 400 is reached at 1344.
    l.resultLevel = rowA.removeFromLeft (juce::jmin (rowA.getWidth(), 400));

    bottom.removeFromTop (4);
    auto rowB = bottom.removeFromTop (32);
    l.seedEditor = rowB.removeFromLeft (74);
    rowB.removeFromLeft (4);
    l.mutationLabel = rowB.removeFromLeft (58);
    l.mutationStrength = rowB.removeFromLeft (112);
    rowB.removeFromLeft (4);
    l.mutateButton = rowB.removeFromLeft (86);
    rowB.removeFromLeft (4);
    l.generateVariantsButton = rowB.removeFromLeft (92);
    rowB.removeFromLeft (4);
    l.variantAButton = rowB.removeFromLeft (30);

    for (auto& b : l.variantBButtons)
    {
        rowB.removeFromLeft (3);
        b = rowB.removeFromLeft (34);
    }

    rowB.removeFromLeft (5);
    l.undoButton = rowB.removeFromLeft (54);
    rowB.removeFromLeft (3);
    l.redoButton = rowB.removeFromLeft (54);
    rowB.removeFromLeft (5);
    l.savePresetButton = rowB.removeFromLeft (66);
    rowB.removeFromLeft (3);
    l.loadPresetButton = rowB.removeFromLeft (66);

    if (in.standalone)
    {
        rowB.removeFromLeft (5);
        l.saveProject = rowB.removeFromLeft (98);
        rowB.removeFromLeft (3);
        l.loadProject = rowB.removeFromLeft (98);
    }

    bottom.removeFromTop (4);
    // The row is cut even when it stays empty in the plug-in, so the transport buttons and the
    // status line keep their height in both.
    auto rowC = bottom.removeFromTop (30);

    if (in.standalone)
    {
        l.sourceRangeLoop = rowC.removeFromLeft (64);
        rowC.removeFromLeft (4);
        l.sourceRangeZeroSnap = rowC.removeFromLeft (92);
        rowC.removeFromLeft (4);

        // The last part takes the rest instead of a third, so no pixel is lost to the division:
        // 1012 splits into 337, 337 and 338.
        const auto third = rowC.getWidth() / 3;

        for (size_t i = 0; i < 3; ++i)
        {
            auto part = (i == 2 ? rowC : rowC.removeFromLeft (third)).reduced (3, 0);
            // Leaves the slider at least 6 pixels when the part is that wide; the label shrinks
            // first, down to zero.
            const auto labelWidth = juce::jmax (0, juce::jmin (part.getWidth() - 6, i == 2 ? 70 : 48));
            l.sourceRangeLabels[i] = part.removeFromLeft (labelWidth);
            l.sourceRangeSliders[i] = part;
        }
    }

    bottom.removeFromTop (4);
    auto rowD = bottom.removeFromTop (32);
    l.stopButton = rowD.removeFromRight (72);
    rowD.removeFromRight (4);
    l.pauseButton = rowD.removeFromRight (76);
    rowD.removeFromRight (4);
    l.playButton = rowD.removeFromRight (92);

    if (in.standalone)
    {
        // Listed from right to left, starting beside PLAY. The entries are pointers into l, so
        // writing through slot fills the layout itself. With the transport buttons the row needs
        // 900 pixels.
        for (auto [slot, width] : std::initializer_list<std::pair<Rect*, int>> { { &l.loadAudioButton, 108 },
                                                                                 { &l.clearAudioButton, 96 },
                                                                                 { &l.dragWavButton, 78 },
                                                                                 { &l.exportWavButton, 88 },
                                                                                 { &l.captureButton, 84 },
                                                                                 { &l.captureLengthBox, 78 },
                                                                                 { &l.fadeBox, 92 } })
        {
            rowD.removeFromRight (4);
            *slot = rowD.removeFromRight (width);
        }
    }

    bottom.removeFromTop (3);
    l.statusLine = bottom.removeFromTop (21).reduced (6, 0);
}

void layoutSelectorsAndMacros (EditorLayout& l, int w)
{
    // The three boxes stand 4 pixels apart and end 20 before the right edge. The macro strip ends
    // at w - 374, 6 pixels before the first box, so the 388 below depends on these offsets.
    l.autoLevelMode = { w - 368, 125, 118, 26 };
    l.audioQualityMode = { w - 246, 125, 102, 26 };
    l.visualQualityMode = { w - 140, 125, 120, 26 };

    Rect strip (14, 103, juce::jmax (w - 388, 0), 52);
    const auto part = juce::jmax (1, strip.getWidth() / 4);

    for (size_t i = 0; i < 4; ++i)
    {
        // The last column takes the remainder: at width 1200 the strip of 812 gives four columns
        // of 203, at 1201 the fourth gets 204.
        const auto column = i == 3 ? strip : strip.removeFromLeft (part);
        l.macroLabels[i] = { column.getX() + 1, 103, juce::jmax (0, column.getWidth() - 2), 18 };
        l.macroSliders[i] = { column.getX() + 1, 121, juce::jmax (0, column.getWidth() - 2), 34 };
    }
}

// Places the master fader and four knob panels: one down each side, two side by side under the
// monitor square. Knobs are then dealt to the panels by group number.
void layoutKnobPanels (EditorLayout& l, const EditorLayoutInput& in)
{
    const auto w = in.width;
    const auto top = in.quarnSurface ? quarnPanelTop : studioPanelTop;
    // The 172 is the bottom band's 168 plus a gap of 4.
    const auto ch = juce::jmax (in.height - top - 172, 0);
    // At width 1200 this is 1176 * 0.255, cut to 299; narrow windows get the floor of 260.
    const auto side = juce::jmax (260, static_cast<int> (static_cast<float> (w - 24) * 0.255f));

    const Rect centre (22 + side, top, juce::jmax (0, w - 44 - 2 * side), ch);
    // The square comes from computePanelGeometry instead of being worked out again here, so the
    // fader and the lower panels follow it when its size rules change.
    const auto square = computePanelGeometry (in.width, in.height, in.quarnSurface).monitorSquare;
    const auto s = square.getWidth();
    l.masterEffectFader = { square.getX() + s + 14, square.getY() + 4, 82, juce::jmax (s - 8, 150) };

    const auto head = juce::jmin (ch, 42);
    const auto p = juce::jmin (ch, head + s + 12);
    // The lower panels start 33 pixels above the end of the monitor area and are never under 35
    // high. With ch 500 and s 300, p is 354, panelY is top + 321 and panelH is 142 + 35 = 177,
    // which ends 2 pixels above the side panels' bottom.
    const auto panelY = top + p - 33;
    const auto panelH = juce::jmax (ch - p - 4, 0) + 35;
    const auto inner = juce::jmax (centre.getWidth() - 12, 0);

    // The order is the group number: 0 left, 1 and 2 under the monitor, 3 right. The 6-pixel gap
    // between the middle two comes out of the second one's width.
    const std::array<Rect, 4> panels { Rect (12, top, side, ch), Rect (centre.getX() + 6, panelY, inner / 2, panelH),
                                       Rect (centre.getX() + 6 + inner / 2 + 6, panelY, juce::jmax (0, inner - inner / 2 - 6), panelH),
                                       Rect (w - 12 - side, top, side, ch) };

    // Parallel to in.knobGroups. A knob whose group is not 0 to 3 keeps this empty rectangle.
    l.knobs.assign (in.knobGroups.size(), {});

    for (int group = 0; group < 4; ++group)
    {
        std::vector<size_t> members;

        for (size_t k = 0; k < in.knobGroups.size(); ++k)
            if (in.knobGroups[k] == group)
                members.push_back (k);

        // Rows go to the members in input order: with groups 0, 2, 0 the first panel's two rows
        // belong to knobs 0 and 2. knobColumnRows has to return at least one row per member, as
        // rows[j] is read by index.
        const auto rows = knobColumnRows (panels[(size_t) group], static_cast<int> (members.size()));

        for (size_t j = 0; j < members.size(); ++j)
            l.knobs[members[j]] = rows[j];
    }
}

// Fills a control column at each side, 32 pixels from the window's edges, and the variant row. The
// left column's controls and gaps add up to 310 pixels and u is h - 326, so below a height of 636
// its lowest controls shrink first.
void layoutQuarnSurface (EditorLayout& l, const EditorLayoutInput& in)
{
    const auto w = in.width, h = in.height;
    const auto q = juce::jmax (w - 40, 0);
    const auto leftWidth = juce::jmax (248, q / 4);
    const auto r = juce::jmax (leftWidth - 24, 0);
    const auto rightWidth = juce::jmax (248, (q - leftWidth) / 4);
    const auto u = juce::jmax (h - 326, 0);

    // Each half is inset by 2, which leaves 4 pixels between the pair; row is a copy, so the
    // column's own position is not affected.
    const auto split = [] (Rect row, int half, Rect& a, Rect& b)
    {
        a = row.removeFromLeft (half).reduced (2, 2);
        b = row.reduced (2, 2);
    };

    Rect left (32, 130, r, u);
    l.quarnPersonality = left.removeFromTop (34);
    left.removeFromTop (12);
    l.quarnSanityChaosValue = left.removeFromTop (24);
    l.quarnSanityChaos = left.removeFromTop (40);
    left.removeFromTop (14);
    l.quarnGenerate = left.removeFromTop (62);
    left.removeFromTop (8);
    split (left.removeFromTop (34), r / 2, l.quarnAgain, l.dailyQuarn);
    left.removeFromTop (8);
    l.quarnReducedMotion = left.removeFromTop (28);
    left.removeFromTop (12);
    split (left.removeFromTop (34), r / 2, l.copyQuarnDna, l.pasteQuarnDna);

    const auto rightControls = juce::jmax (0, rightWidth - 24);
    Rect right (w - 8 - rightWidth, 130, rightControls, u);
    l.beforeAfterCapture = right.removeFromTop (32);
    right.removeFromTop (4);
    l.keepThat = right.removeFromTop (32);
    right.removeFromTop (4);
    l.bestMomentSuggestions = right.removeFromTop (28);
    right.removeFromTop (6);
    split (right.removeFromTop (28), rightControls / 2, l.socialAspect, l.socialDuration);
    right.removeFromTop (4);
    l.socialBackground = right.removeFromTop (28);
    right.removeFromTop (4);
    l.videoArtist = right.removeFromTop (28);
    right.removeFromTop (4);
    l.videoEffectedOnly = right.removeFromTop (24);
    right.removeFromTop (6);
    l.shareResult = right.removeFromTop (34);

    // The Quarn variant row takes the place of the mutation row; the project buttons move to its end.
    Rect row (12, h - 130, juce::jmax (0, w - 24), 32);

    // Replaces the places layoutBottomBand gave these two buttons. The row has the same position
    // and height as the band's second row: h - 168 + 4 + 30 + 4 = h - 130.
    if (in.standalone)
    {
        l.loadProject = row.removeFromRight (98);
        row.removeFromRight (4);
        l.saveProject = row.removeFromRight (98);
        row.removeFromRight (4);
    }

    l.quarnBefore = row.removeFromLeft (78);
    row.removeFromLeft (5);
    // The 104 is four gaps of 4 plus 88 for quarnKeep, so the sum works out for four variants.
    // Standalone at width 1200 has 889 left: 785 / 4 gives 196 each, and 89 remain for the 88 of
    // quarnKeep.
    const auto variantWidth = juce::jmax (0, (row.getWidth() - 104) / 4);

    for (auto& b : l.quarnVariants)
    {
        b = row.removeFromLeft (juce::jmin (row.getWidth(), variantWidth));
        row.removeFromLeft (4);
    }

    l.quarnKeep = row.removeFromLeft (juce::jmin (row.getWidth(), 88));
}
} // namespace

EditorLayout computeEditorLayout (const EditorLayoutInput& in)
{
    EditorLayout l;
    // Clamped because the first two steps cut directly from it; the later ones take the raw size
    // and clamp the widths and heights they derive.
    const Rect bounds (0, 0, juce::jmax (0, in.width), juce::jmax (0, in.height));

    layoutHeader (l, bounds, in);
    layoutBottomBand (l, bounds, in);
    layoutSelectorsAndMacros (l, in.width);
    layoutKnobPanels (l, in);

    if (in.quarnSurface)
        layoutQuarnSurface (l, in);

    return l;
}
