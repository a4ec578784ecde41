#include "editor/paint/SteadyOutlines.h"

#include "editor/paint/SoftwareRendererState.h"

void SteadyOutlines::prepare (juce::Rectangle<float> area, int variant, int count, const std::function<juce::Path (int)>& pathOf)
{
    if (area == madeFor && variant == madeForVariant && static_cast<int> (outlines.size()) == count)
        return;

    outlines.clear();
    outlines.resize (static_cast<size_t> (count));

    for (int i = 0; i < count; ++i)
        outlines[(size_t) i].path = pathOf (i);

    madeFor = area;
    madeForVariant = variant;
}

void SteadyOutlines::fill (juce::Graphics& g, int index)
{
    auto& outline = outlines[(size_t) index];
    auto* state = softwareRendererState (g);

    if (state == nullptr)
    {
        g.fillPath (outline.path);
        return;
    }

    // What Graphics::fillPath and the renderer's fillPath do, with the edge table kept.
    if (g.getInternalContext().isClipEmpty() || outline.path.isEmpty())
        return;

    const auto transform = state->transform.getTransformWith (juce::AffineTransform());
    const auto clip = state->clip->getClipBounds();

    if (! outline.table.has_value() || outline.clip != clip || outline.transform != transform)
    {
        outline.table.emplace (edgeTableBoundsOf (outline.path, transform, clip), outline.path, transform);
        outline.clip = clip;
        outline.transform = transform;
        outline.reachesClip = outline.path.getBoundsTransformed (transform).getSmallestIntegerContainer().intersects (clip);
    }

    if (outline.reachesClip)
        state->fillShape (*new juce::RenderingHelpers::SoftwareRendererSavedState::EdgeTableRegionType (*outline.table), false);
}

juce::Path SteadyOutlines::ellipseOutline (juce::Rectangle<float> area, float lineThickness, float scale)
{
    juce::Path p;

    if (area.getWidth() == area.getHeight())
    {
        p.addEllipse (area.expanded (lineThickness * 0.5f));
        p.addEllipse (area.reduced (lineThickness * 0.5f));
        p.setUsingNonZeroWinding (false);
        return p;
    }

    p.addEllipse (area);
    juce::Path stroke;
    juce::PathStrokeType (lineThickness).createStrokedPath (stroke, p, juce::AffineTransform(), scale);
    return stroke;
}

juce::Path SteadyOutlines::lineOutline (juce::Line<float> line, float lineThickness)
{
    juce::Path p;
    p.addLineSegment (line, lineThickness);
    return p;
}
