#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace radoviri
{
// The standalone window's constrainer: its size limits (set by the window from its scaled editor's)
// apply as usual, and an edge the user drags stops at the display's user area, so resizing never
// takes the window past it. Moving the window is left alone: a user may move it to another display.
//
// Message thread only.
class UserAreaWindowConstrainer : public juce::ComponentBoundsConstrainer
{
public:
    void checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previousBounds, const juce::Rectangle<int>& limits,
                      bool isStretchingTop, bool isStretchingLeft, bool isStretchingBottom, bool isStretchingRight) override;
};
} // namespace radoviri
