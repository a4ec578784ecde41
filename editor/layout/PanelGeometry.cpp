/*
 * Divides the editor's width into three side-by-side panels and fits the monitor square into the
 * middle one, with sizes clamped at zero so that a tiny window yields empty rectangles instead of
 * negative ones.
 */
#include "editor/layout/PanelGeometry.h"

PanelGeometry computePanelGeometry (int width, int height, bool quarnSurface)
{
    PanelGeometry p;
    const auto top = quarnSurface ? quarnPanelTop : studioPanelTop;
    const auto panelH = juce::jmax (0, juce::jmax (0, height - top) - 172);
    const auto innerW = juce::jmax (0, width - 24);
    // Float on purpose: the column width is a 32-bit product truncated to whole pixels.
    const auto side = juce::jmax (260, static_cast<int> (static_cast<float> (innerW) * 0.255f));

    // Space is handed out in the order left, gap, right, gap, so in a narrow window the middle
    // panel gives way first. At width 1024, innerW is 1000 and side is 260: midX is 282, the
    // middle panel is 460 wide and the right one runs from 752 to 1012.
    const auto leftW = juce::jmin (innerW, side);
    auto rest = innerW - leftW;
    const auto gap1 = juce::jmin (10, rest);
    const auto midX = 12 + leftW + gap1;
    rest -= gap1;
    const auto rightW = juce::jmin (side, rest);
    rest -= rightW;
    const auto gap2 = juce::jmin (10, rest);
    p.leftPanel = { 12, top, leftW, panelH };
    p.rightPanel = { midX + rest, top, rightW, panelH };
    p.middlePanel = { midX, top, rest - gap2, panelH };

    const auto col = side + 10;
    const auto left = juce::jmin (innerW, col);
    const auto midW = innerW - left - juce::jmin (innerW - left, col);
    const auto titleArea = juce::jmin (panelH, 42);
    const auto size = juce::jmax (0, juce::jmin (static_cast<int> (static_cast<float> (panelH - titleArea) * 0.48f), midW - 126));
    const auto x = midW / 2 - (size + 96) / 2 + 12 + left;
    p.monitorSquare = { x, top + 2 + titleArea, size, size };
    p.monitorBounds = p.monitorSquare.expanded (12).getIntersection ({ 0, 0, width, height });

    if (p.monitorBounds.isEmpty())
        p.monitorBounds = {};

    return p;
}

std::vector<juce::Rectangle<int>> knobColumnRows (juce::Rectangle<int> panel, int count)
{
    std::vector<juce::Rectangle<int>> rows;
    const auto header = juce::jmin (panel.getHeight(), 35);
    const auto avail = juce::jmax (0, panel.getHeight() - header - 8);
    // The inner jmax keeps a count of 0 from dividing by zero. Leftover pixels stay below the last
    // row: 419 / 8 gives rows of 52 and leaves 3.
    const auto rowH = juce::jmax (28, avail / juce::jmax (1, count));

    for (int j = 0; j < count; ++j)
        rows.emplace_back (panel.getX() + 6, panel.getY() + header + 4 + j * rowH, juce::jmax (0, panel.getWidth() - 12), rowH);

    return rows;
}
