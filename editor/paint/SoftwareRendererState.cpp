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

    return &RendererStack::currentState (*renderer);
}

juce::Rectangle<int> edgeTableBoundsOf (const juce::Path& path, const juce::AffineTransform& transform, juce::Rectangle<int> clip)
{
    return clip.getIntersection (path.getBoundsTransformed (transform).getSmallestIntegerContainer().expanded (1));
}

void fillPathWithinItsBounds (juce::Graphics& g, const juce::Path& path)
{
    auto* state = softwareRendererState (g);

    if (state == nullptr)
    {
        g.fillPath (path);
        return;
    }

    // What Graphics::fillPath and the renderer's fillPath do.
    if (g.getInternalContext().isClipEmpty() || path.isEmpty())
        return;

    const auto transform = state->transform.getTransformWith (juce::AffineTransform());
    const auto clip = state->clip->getClipBounds();

    if (path.getBoundsTransformed (transform).getSmallestIntegerContainer().intersects (clip))
        state->fillShape (*new juce::RenderingHelpers::SoftwareRendererSavedState::EdgeTableRegionType (
                                  edgeTableBoundsOf (path, transform, clip), path, transform),
                          false);
}
