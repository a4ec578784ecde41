#pragma once

#include "tests/support/TestProcessors.h"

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

    // Pumps messages until the window has gone a while without painting (mapped, exposed and painted
    // in full, with nothing more arriving), six seconds at most.
    void settle()
    {
        for (int quiet = 0, rounds = 0; quiet < 3 && rounds < 60; ++rounds)
        {
            const auto before = paints;
            pumpMessages (100);
            quiet = paints == before ? quiet + 1 : 0;
        }
    }

    int paints = 0;
    juce::Rectangle<int> lastClip;
};
} // namespace vortisane::testing
