/*
 * Cuts a resize at the display's user area before the inherited size limits apply. For each edge
 * being stretched, the proposed position is held to the area's edge or to where that edge already
 * was, whichever lies further out.
 */
#include "app/window/UserAreaWindowConstrainer.h"

namespace radoviri
{
void UserAreaWindowConstrainer::checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previousBounds,
                                             const juce::Rectangle<int>& limits, bool isStretchingTop, bool isStretchingLeft,
                                             bool isStretchingBottom, bool isStretchingRight)
{
    // JUCE passes the user area of the display under the window as the limits (empty when it knows none).
    if (! limits.isEmpty())
    {
        if (isStretchingLeft)
            bounds.setLeft (std::max (bounds.getX(), std::min (limits.getX(), previousBounds.getX())));

        if (isStretchingTop)
            bounds.setTop (std::max (bounds.getY(), std::min (limits.getY(), previousBounds.getY())));

        // A window already past the edge may stay there but not grow: with the area ending at 1920
        // and the edge at 2000, a drag to 2100 gives 2000.
        if (isStretchingRight)
            bounds.setRight (std::min (bounds.getRight(), std::max (limits.getRight(), previousBounds.getRight())));

        if (isStretchingBottom)
            bounds.setBottom (std::min (bounds.getBottom(), std::max (limits.getBottom(), previousBounds.getBottom())));
    }

    juce::ComponentBoundsConstrainer::checkBounds (bounds, previousBounds, limits, isStretchingTop, isStretchingLeft,
                                                   isStretchingBottom, isStretchingRight);
}
} // namespace radoviri
