/*
 * Returns the kept answer while window, clock and hold time allow it; otherwise asks
 * isShownOnScreen and starts a new hold, forgetting paints noted before.
 */
#include "editor/pacing/ShownOnScreenCheck.h"

#include "editor/pacing/ShownOnScreen.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>

bool ShownOnScreenCheck::isShown (const juce::Component& component, double nowMilliseconds, int tickHz)
{
    // Not seen by JUCE's own flags: nothing to ask, and nothing kept for when they pass again.
    if (! isVisibleInAWindow (component))
    {
        answeredFor = nullptr;
        return false;
    }

    const auto* peer = component.getPeer();
    // At 60 ticks a second the hold is 2500 / 60, about 41.7 ms; at 24 it would be 104 ms and is
    // cut to 50.
    const auto hold = shownWhenAnswered ? std::min (longestHoldMilliseconds, 2500.0 / static_cast<double> (std::max (1, tickHz)))
                                        : hiddenHoldMilliseconds;
    const auto kept = answeredFor == peer && nowMilliseconds >= answeredAt && nowMilliseconds - answeredAt < hold
            && (shownWhenAnswered || ! paintedSinceAnswer);

    if (kept)
        return shownWhenAnswered;

    shownWhenAnswered = isShownOnScreen (component);
    answeredFor = peer;
    answeredAt = nowMilliseconds;
    paintedSinceAnswer = false;
    return shownWhenAnswered;
}
