#pragma once

namespace juce
{
class Component;
class ComponentPeer;
} // namespace juce

// The editor's per-tick question whether it is seen (isShownOnScreen), with the window system's part
// of the answer kept for a while. Asking the X server is a round trip; a tick that comes within the
// hold time of the server's answer takes that answer again, as long as JUCE's own flags still pass
// and the window is the same. JUCE's flags are looked at on every tick and count at once.
//
// "Shown" is kept briefly, so that a window a host hides is noticed within longestHoldMilliseconds.
// "Not shown" is kept longer, so that a hidden editor (a host that hides its plug-in windows instead
// of closing them, on every track) does not ask the server on every tick; it is dropped as soon as the
// component is painted, since a window that comes back gets its exposed area painted first, so the
// tick after that paint sees it. Only a window that comes back without being painted waits for the
// hold to end.
//
// Message thread (the editor's timer and paint).
class ShownOnScreenCheck
{
public:
    // The longest a "shown" answer is kept, whatever the tick rate.
    static constexpr double longestHoldMilliseconds = 50.0;
    // How long a "not shown" answer from the window system is kept unless a paint comes first.
    static constexpr double hiddenHoldMilliseconds = 250.0;

    // Whether component is seen at nowMilliseconds (a monotonic clock), by ticks tickHz times a second:
    // a "shown" answer is kept for two and a half tick periods, at most longestHoldMilliseconds.
    bool isShown (const juce::Component& component, double nowMilliseconds, int tickHz);

    // The component was painted: a kept "not shown" answer is asked again at the next call.
    void notePainted() noexcept { paintedSinceAnswer = true; }

private:
    const juce::ComponentPeer* answeredFor = nullptr;
    double answeredAt = 0.0;
    bool shownWhenAnswered = false;
    bool paintedSinceAnswer = false;
};
