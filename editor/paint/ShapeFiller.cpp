/*
 * Routes fills, strokes, ellipses and lines through one choice made at construction: a plain
 * Graphics fill, or one whose edge table covers just the shape. Ellipses and lines become paths
 * and go through fillPath, while strokes are outlined first. The Graphics is held by reference and
 * must outlive the filler.
 */
#include "editor/paint/ShapeFiller.h"

#include "editor/paint/SoftwareRendererState.h"

ShapeFiller::ShapeFiller (juce::Graphics& graphics, bool withinBounds) noexcept : g (graphics), withinShapeBounds (withinBounds) {}

void ShapeFiller::fillPath (const juce::Path& path) const
{
    if (withinShapeBounds)
        fillPathWithinItsBounds (g, path);
    else
        g.fillPath (path);
}

// As Graphics::strokePath: the stroke's outline, then its fill.
void ShapeFiller::strokePath (const juce::Path& path, const juce::PathStrokeType& type, const juce::AffineTransform& transform) const
{
    if (! withinShapeBounds)
    {
        g.strokePath (path, type, transform);
        return;
    }

    juce::Path stroke;
    // The outline already has transform applied, so the fill adds just the context's own.
    type.createStrokedPath (stroke, path, transform, g.getInternalContext().getPhysicalPixelScaleFactor());
    fillPathWithinItsBounds (g, stroke);
}

// As Graphics::fillEllipse.
void ShapeFiller::fillEllipse (juce::Rectangle<float> area) const
{
    juce::Path p;
    p.addEllipse (area);
    fillPath (p);
}

// As Graphics::drawLine.
void ShapeFiller::drawLine (juce::Line<float> line, float lineThickness) const
{
    fillPath (lineOutline (line, lineThickness));
}

juce::Path ShapeFiller::ellipseOutline (juce::Rectangle<float> area, float lineThickness, float scale)
{
    juce::Path p;

    // A circle's outline is the ring between two circles: diameter 10 with thickness 2 gives
    // circles of 12 and 8, and even-odd winding leaves the inner one empty.
    if (area.getWidth() == area.getHeight())
    {
        p.addEllipse (area.expanded (lineThickness * 0.5f));
        p.addEllipse (area.reduced (lineThickness * 0.5f));
        p.setUsingNonZeroWinding (false);
        return p;
    }

    // With unequal sides the line's edges are not ellipses themselves, so the path is stroked.
    p.addEllipse (area);
    juce::Path stroke;
    juce::PathStrokeType (lineThickness).createStrokedPath (stroke, p, juce::AffineTransform(), scale);
    return stroke;
}

juce::Path ShapeFiller::lineOutline (juce::Line<float> line, float lineThickness)
{
    juce::Path p;
    p.addLineSegment (line, lineThickness);
    return p;
}
