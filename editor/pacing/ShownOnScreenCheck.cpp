#include "editor/pacing/ShownOnScreenCheck.h"

#include "editor/pacing/ShownOnScreen.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>

bool ShownOnScreenCheck::isShown (const juce::Component& component, double nowMilliseconds, int tickHz)
{
    const auto hold = std::min (longestHoldMilliseconds, 2500.0 / static_cast<double> (std::max (1, tickHz)));
    const auto* peer = component.getPeer();
    const auto kept = shownWhenAnswered && peer != nullptr && answeredFor == peer && nowMilliseconds >= answeredAt
            && nowMilliseconds - answeredAt < hold;

    if (kept && isVisibleInAWindow (component))
        return true;

    // Asked anew (isShownOnScreen looks at JUCE's flags first).
    shownWhenAnswered = isShownOnScreen (component);
    answeredFor = peer;
    answeredAt = nowMilliseconds;
    return shownWhenAnswered;
}
