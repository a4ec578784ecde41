#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

// The three painted section panels and the activity monitor square: shared by the layout, which places
// the fader and the knobs beside them, and the paint, which draws them. Pure; message thread.
struct PanelGeometry
{
    juce::Rectangle<int> leftPanel, middlePanel, rightPanel;
    // The monitor's square; the square and a 96-pixel band to its right are centred in the middle panel.
    juce::Rectangle<int> monitorSquare;
    // The square expanded by 12 on every side and cut to the editor: what each timer tick repaints.
    juce::Rectangle<int> monitorBounds;
};

// The knob panels start 60 pixels higher on the Quarn surface, where no macros or selectors sit above.
inline constexpr int studioPanelTop = 166;
inline constexpr int quarnPanelTop = 106;

PanelGeometry computePanelGeometry (int width, int height, bool quarnSurface);

// Rows for count knobs in a panel: below its 35-pixel title, inset 6 pixels left and right, each at
// least 28 pixels high (rows may run past a very low panel).
std::vector<juce::Rectangle<int>> knobColumnRows (juce::Rectangle<int> panel, int count);
