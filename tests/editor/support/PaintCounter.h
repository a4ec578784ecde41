#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vortisane::testing
{
// An opaque window content that fills itself in one colour and counts its paints, with the clip of the
// last one: what a test needs to see whether, when and where the window system had it painted.
struct PaintCounter final : juce::Component
{
    PaintCounter() { setOpaque (true); }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colours::darkslateblue);
        ++paints;
        lastClip = g.getClipBounds();
    }

    int paints = 0;
    juce::Rectangle<int> lastClip;
};
} // namespace vortisane::testing
