#pragma once

namespace juce
{
class Component;
}

// Whether the user can see a component at all: it and its parents are visible, it has a window that
// is not minimised, and the window system maps that window. The last check catches what JUCE's
// isShowing does not: a host that hides the window it embedded the editor's window into (instead of
// closing the view) leaves every JUCE flag as it was, but the embedded window is no longer viewable.
// Message thread only; one request to the X server (for the map state) when the JUCE flags pass.
bool isShownOnScreen (const juce::Component& component);

// The part of the above that asks nothing of the window system: the component and its parents are
// visible and it has a window.
bool isVisibleInAWindow (const juce::Component& component);
