#pragma once

namespace juce
{
class Component;
}

// Paints now what the component's window has been asked to repaint, so that a repaint asked for next
// is painted in a pass of its own instead of together with it. The window otherwise collects every
// request until its next frame and paints them in one pass over the bounds of all of them. On X11 the
// window holds paints back while the server has not confirmed the last image it was sent; the
// confirmations already received are taken first. Message thread only.
void paintPendingRepaintsNow (juce::Component& component);
