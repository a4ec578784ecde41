#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <vector>

// The entry of a radial gradient's colour table for every pixel of an area, kept while the gradient's
// centre, radius and table length stay: a fill then takes each pixel's entry from here instead of
// working out its distance from the centre (a square root a pixel), and blends it as JUCE's own
// gradient fill does, so the pixels are the same whatever colours the gradient has. Where it cannot
// do exactly that (another renderer, a transformed gradient, a shape outside the area), it leaves the
// fill to JUCE. Message thread (the editor's paint).
class RadialGradientIndex
{
public:
    // Fills path with g's current fill, as g.fillPath would; area (in g's coordinates) is where the
    // indices are kept.
    void fillPath (juce::Graphics& g, const juce::Path& path, juce::Rectangle<float> area);

private:
    struct Key
    {
        double centreX = 0, centreY = 0, maxDistance = 0, scale = 0;
        int entries = -1;
        juce::Rectangle<int> pixels;

        bool operator== (const Key& other) const noexcept;
    };

    Key key;
    std::vector<std::uint8_t> entries; // row by row over key.pixels
};
