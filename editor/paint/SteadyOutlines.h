#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <optional>
#include <vector>

// Outlines that stay the same from one paint to the next (a face's rings and spokes): each is turned
// into JUCE's edge table once and filled from it again, which gives the pixels of filling its path
// anew (the same table, the same clip, the same filler) without working the table out on every
// paint. A table is made again whenever the clip or the transform it was made under changes, and all
// of them when what the outlines are drawn from does. Message thread (the editor's paint).
class SteadyOutlines
{
public:
    // Makes sure the outlines are those of area and variant: when they are not, pathOf (i) gives the
    // path of outline i, for i from 0 to count - 1, filled as Graphics::fillPath fills it.
    void prepare (juce::Rectangle<float> area, int variant, int count, const std::function<juce::Path (int)>& pathOf);

    // Fills outline i with g's current fill, as g.fillPath of its path would.
    void fill (juce::Graphics& g, int index);

private:
    struct Outline
    {
        juce::Path path;
        std::optional<juce::EdgeTable> table; // made under clip and transform below
        juce::Rectangle<int> clip;
        juce::AffineTransform transform;
    };

    std::vector<Outline> outlines;
    juce::Rectangle<float> madeFor;
    int madeForVariant = 0;
};
