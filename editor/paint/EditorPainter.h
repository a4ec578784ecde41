#pragma once

#include "editor/pacing/VisualQuality.h"
#include "editor/paint/ActivityMonitorPainter.h"
#include "editor/paint/ActivityMonitorState.h"
#include "editor/paint/MonitorFrames.h"

#include <juce_gui_basics/juce_gui_basics.h>

// Everything of the editor that is not a child component: the ground, the brand header, the three
// section panels, the bottom strip behind the transport rows, the corner marks and the activity
// monitor. Called from the editor's paint on the message thread.
// What the paint keeps between paints, each rendered once per size, surface and theme (and the
// picture base once per set of its inputs), so that a paint copies it instead of drawing it again.
// Only used where one pixel of the editor is one pixel of the image drawn into.
struct MonitorBackdrop
{
    // The still layers under the monitor (ground, middle panel, the face's shadow) within the
    // monitor's repaint bounds.
    juce::Image image;
    juce::Rectangle<int> bounds;
    int width = 0, height = 0, theme = -1;
    bool quarnSurface = false;

    // The backdrop with the monitor's frame drawn over it, for the last few halo colours.
    MonitorFrames frames;

    // The frame with the picture's still part drawn over it, for the key it was drawn for; the key a
    // paint last saw, so that an image is only made once what it shows held still for two paints.
    juce::Image pictureBase;
    activity_monitor::PictureBaseKey pictureBaseKey, lastSeenKey;

    // Everything a full paint draws except the monitor, over the whole editor.
    juce::Image background;

    // What the picture's still part keeps while it is drawn on every tick (the inputs moving).
    activity_monitor::StillPartCache still;
};

struct EditorPaintInput
{
    int width = 0, height = 0;
    bool quarnSurface = false;
    int theme = 0;
    VisualQualityState visualQuality;
    const ActivityMonitorState* monitor = nullptr;
    // Optional; kept by the caller between paints.
    MonitorBackdrop* backdrop = nullptr;
};

enum class EditorPaintKind
{
    full,
    monitorOnly
};

namespace editor_paint
{
// A paint whose clip lies inside the monitor's repaint bounds is the per-tick one: it draws only the
// ground, the middle panel and the monitor. An empty clip counts as a full paint.
EditorPaintKind kindFor (juce::Rectangle<int> clip, juce::Rectangle<int> monitorBounds) noexcept;

// Paints into g (whose clip decides full or monitor-only) and says which it was.
EditorPaintKind paint (juce::Graphics& g, const EditorPaintInput& input);

// The panel titles of the surface: left, middle, right.
std::array<juce::String, 3> panelTitles (bool quarnSurface);

void drawSectionPanel (juce::Graphics& g, juce::Rectangle<int> bounds, const juce::String& title, int theme);
void drawCornerMark (juce::Graphics& g, juce::Point<float> centre, int theme);
} // namespace editor_paint
