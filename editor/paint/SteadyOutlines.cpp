/*
 * Keeps paths and their edge tables from one paint to the next: prepare has to run before fill,
 * which indexes the stored outlines without a range check, and a context with no software renderer
 * state gets a plain path fill.
 */
#include "editor/paint/SteadyOutlines.h"

#include "editor/paint/SoftwareRendererState.h"

void SteadyOutlines::prepare (juce::Rectangle<float> area, int variant, int count, const std::function<juce::Path (int)>& pathOf)
{
    if (area == madeFor && variant == madeForVariant && static_cast<int> (outlines.size()) == count)
        return;

    outlines.clear();
    // Clearing before resizing drops the old tables as well, so none outlives the path it was made
    // from.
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

    const auto placement = placementOf (*state, outline.path);

    if (! placement.has_value())
        return;

    if (! outline.table.has_value() || outline.clip != placement->clip || outline.transform != placement->transform)
    {
        outline.table.emplace (placement->tableBounds, outline.path, placement->transform);
        outline.clip = placement->clip;
        outline.transform = placement->transform;
    }

    // The region gets its own copy of the table, because clipping alters it and the cached one
    // must stay whole.
    state->fillShape (*new juce::RenderingHelpers::SoftwareRendererSavedState::EdgeTableRegionType (*outline.table), false);
}
