/*
 * Reaches the software renderer's current state and uses it to fill a path through a smaller edge
 * table. A fill first fetches the state, then has the path placed under its transform and clip,
 * and last hands the resulting shape to the renderer. Other kinds of context give no state and get
 * the ordinary fill.
 */
#include "editor/paint/SoftwareRendererState.h"

namespace
{
// The renderer keeps its states on a protected stack; a class derived from it may name the member,
// and the pointer to it then reads the member of any renderer.
struct RendererStack : juce::LowLevelGraphicsSoftwareRenderer
{
    static juce::RenderingHelpers::SoftwareRendererSavedState& currentState (juce::LowLevelGraphicsSoftwareRenderer& renderer) noexcept
    {
        return *(renderer.*(&RendererStack::stack));
    }
};
} // namespace

juce::RenderingHelpers::SoftwareRendererSavedState* softwareRendererState (juce::Graphics& g) noexcept
{
    auto* renderer = dynamic_cast<juce::LowLevelGraphicsSoftwareRenderer*> (&g.getInternalContext());

    if (renderer == nullptr)
        return nullptr;

    // This points into the renderer's stack; restoreState replaces the current state, so don't
    // keep the pointer across it.
    return &RendererStack::currentState (*renderer);
}

std::optional<PathPlacement> placementOf (const juce::RenderingHelpers::SoftwareRendererSavedState& state, const juce::Path& path)
{
    if (state.clip == nullptr || path.isEmpty())
        return {};

    PathPlacement placement;
    placement.transform = state.transform.getTransformWith (juce::AffineTransform());
    placement.clip = state.clip->getClipBounds();
    const auto pathPixels = path.getBoundsTransformed (placement.transform).getSmallestIntegerContainer();

    if (! pathPixels.intersects (placement.clip))
        return {};

    // For a clip spanning 0 to 800 and a path spanning 10 to 20, the table spans 9 to 21.
    placement.tableBounds = placement.clip.getIntersection (pathPixels.expanded (1));
    return placement;
}

void fillPathWithinItsBounds (juce::Graphics& g, const juce::Path& path)
{
    auto* state = softwareRendererState (g);

    if (state == nullptr)
    {
        g.fillPath (path);
        return;
    }

    // No placement means nothing to draw, so there is no fallback here. The shape is reference
    // counted and fillShape takes it over; it also applies the real clip, which may be smaller
    // than its bounds.
    if (const auto placement = placementOf (*state, path))
        state->fillShape (*new juce::RenderingHelpers::SoftwareRendererSavedState::EdgeTableRegionType (placement->tableBounds, path,
                                                                                                        placement->transform),
                          false);
}
