#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

namespace radoviri
{
// How the standalone window fits a display. "Frame" is everything the window puts around its editor
// (the system's frame, the title bar, the resize border); "outer bounds" are the window's bounds with
// that system frame, which is what must lie inside the display's user area. Pure functions.

// The editor's scale (at most 1) that makes an editor of editorSize, with the frame around it, fit
// the user area. Kept to three decimals, rounded down, so the editor's scaled size (JUCE takes the
// smallest whole-pixel rectangle around it) still fits. An empty user area leaves the scale at 1.
float fitEditorScale (juce::Rectangle<int> userArea, juce::BorderSize<int> frame, juce::Point<int> editorSize);

// Where a window of outerSize opens: at the saved top-left when there is one, moved just as far as it
// takes to lie inside the user area, otherwise centred in it. A window larger than the area is put at
// the area's top-left.
juce::Rectangle<int> placeWindowInUserArea (juce::Rectangle<int> userArea, juce::Point<int> outerSize,
                                            std::optional<juce::Point<int>> savedTopLeft);

// The editor's size limits (in its own coordinates) while its window stays inside the user area:
// the editor's own limits, with the largest size cut to what fits between the editor's on-screen
// top-left and the area's right and bottom edges at the given scale. The smallest size always wins.
struct EditorSizeLimits
{
    juce::Point<int> minimum, maximum;
};

EditorSizeLimits fitEditorSizeLimits (EditorSizeLimits own, float scale, juce::Rectangle<int> userArea,
                                      juce::BorderSize<int> frame, juce::Point<int> outerTopLeft);

// The smallest whole-pixel size that holds an editor of editorSize drawn at scale, as JUCE lays it out.
juce::Point<int> scaledEditorSize (juce::Point<int> editorSize, float scale);
} // namespace radoviri
