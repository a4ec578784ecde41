#include "editor/pacing/ShownOnScreenCheck.h"

#include "editor/pacing/ShownOnScreen.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>

bool ShownOnScreenCheck::isShown (const juce::Component& component, double nowMilliseconds, int tickHz)
{
    if (! isVisibleInAWindow (component))
    {
        answeredFor = nullptr;
        return false;
    }

    const auto hold = std::min (longestHoldMilliseconds, 2500.0 / static_cast<double> (std::max (1, tickHz)));
    const auto* peer = component.getPeer();

    if (shownWhenAnswered && answeredFor == peer && nowMilliseconds >= answeredAt && nowMilliseconds - answeredAt < hold)
        return true;

    shownWhenAnswered = isShownOnScreen (component);
    answeredFor = peer;
    answeredAt = nowMilliseconds;
    return shownWhenAnswered;
}
