#pragma once

#include <juce_graphics/juce_graphics.h>

// Fills and strokes shapes the way juce::Graphics does. Where the same picture is painted again and
// again (the activity monitor's per-tick paint) it can make each shape's edge table over the shape's
// own bounds instead of over the whole clip, which gives the same pixels with less to clear and walk
// (see PathPlacement). Message thread (the editor's paint).
class ShapeFiller
{
public:
    ShapeFiller (juce::Graphics& g, bool withinShapeBounds) noexcept;

    void fillPath (const juce::Path& path) const;
    void strokePath (const juce::Path& path, const juce::PathStrokeType& type, const juce::AffineTransform& transform = {}) const;
    void fillEllipse (juce::Rectangle<float> area) const;
    void drawLine (juce::Line<float> line, float lineThickness) const;

    // The path Graphics::drawEllipse fills for an ellipse's outline (scale: the context's physical
    // pixel scale, which a stroke's flattening follows).
    static juce::Path ellipseOutline (juce::Rectangle<float> area, float lineThickness, float scale);

    // The path Graphics::drawLine fills.
    static juce::Path lineOutline (juce::Line<float> line, float lineThickness);

private:
    juce::Graphics& g;
    bool withinShapeBounds;
};
