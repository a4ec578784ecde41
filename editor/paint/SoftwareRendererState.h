#pragma once

#include <juce_graphics/juce_graphics.h>

#include <optional>

// The state of JUCE's software renderer behind a Graphics (its image, clip, transform and fill), or
// nullptr when the Graphics draws through another kind of context. Filling through it is filling the
// way the Graphics does, so a caller may keep what a fill works out (an edge table, a gradient's
// indices) and hand it back on the next paint. Called by whoever paints (the message thread).
juce::RenderingHelpers::SoftwareRendererSavedState* softwareRendererState (juce::Graphics& g) noexcept;

// Where the renderer's fillPath puts a path: under this transform, into this clip. tableBounds is the
// clip cut down to the path's own pixels and one more on each side; an edge table made over it holds
// the same levels as one made over the whole clip (the path's edges lie inside, so none is clamped,
// and the rows outside are empty), with less to clear, copy and walk.
struct PathPlacement
{
    juce::AffineTransform transform;
    juce::Rectangle<int> clip, tableBounds;
};

// The placement of path in state, or nothing where the renderer draws nothing of it (an empty clip or
// path, or a path wholly outside the clip), as Graphics::fillPath and the renderer's fillPath decide.
std::optional<PathPlacement> placementOf (const juce::RenderingHelpers::SoftwareRendererSavedState& state, const juce::Path& path);

// Fills path with g's current fill, as g.fillPath does, with its edge table made over the placement's
// tableBounds. Falls back to g.fillPath where g is not a software renderer.
void fillPathWithinItsBounds (juce::Graphics& g, const juce::Path& path);
