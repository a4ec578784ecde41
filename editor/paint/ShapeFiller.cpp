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
    juce::Path p;
    p.addLineSegment (line, lineThickness);
    fillPath (p);
}
