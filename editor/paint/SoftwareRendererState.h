#pragma once

#include <juce_graphics/juce_graphics.h>

// The state of JUCE's software renderer behind a Graphics (its image, clip, transform and fill), or
// nullptr when the Graphics draws through another kind of context. Filling through it is filling the
// way the Graphics does, so a caller may keep what a fill works out (an edge table, a gradient's
// indices) and hand it back on the next paint. Called by whoever paints (the message thread).
juce::RenderingHelpers::SoftwareRendererSavedState* softwareRendererState (juce::Graphics& g) noexcept;

// The bounds an edge table of path needs under this clip and transform: the clip, cut down to the
// path's own pixels and one more on each side. A table made over them holds the same levels as one
// made over the whole clip (its edges lie inside, so none is clamped, and the rows outside are empty),
// with less to clear, copy and walk.
juce::Rectangle<int> edgeTableBoundsOf (const juce::Path& path, const juce::AffineTransform& transform, juce::Rectangle<int> clip);

// Fills path with g's current fill, as g.fillPath does, with its edge table made over the bounds
// above. Falls back to g.fillPath where g is not a software renderer.
void fillPathWithinItsBounds (juce::Graphics& g, const juce::Path& path);
