#pragma once

namespace juce
{
class Component;
class ComponentPeer;
} // namespace juce

// The editor's per-tick question whether it is seen (isShownOnScreen), with the window system's part
// of the answer kept for a short while. Asking the X server is a round trip; a tick that comes within
// the hold time of an answer that said "shown" takes that answer again, as long as JUCE's own flags
// still pass and the window is the same. An answer that said "not shown" is never kept, so a window
// that comes back is seen at its first tick; one that a host hides is noticed within the hold time.
// Message thread (the editor's timer).
class ShownOnScreenCheck
{
public:
    // The longest an answer is kept, whatever the tick rate.
    static constexpr double longestHoldMilliseconds = 50.0;

    // Whether component is seen at nowMilliseconds (a monotonic clock), by ticks tickHz times a second:
    // an answer is kept for two and a half tick periods, at most longestHoldMilliseconds.
    bool isShown (const juce::Component& component, double nowMilliseconds, int tickHz);

private:
    const juce::ComponentPeer* answeredFor = nullptr;
    double answeredAt = 0.0;
    bool shownWhenAnswered = false;
};
