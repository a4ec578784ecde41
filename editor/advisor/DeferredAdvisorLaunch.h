#pragma once

// The advisor offer that waits a few ticks after the standalone editor opens, so that it never covers
// the first frame, and that waits further while a dialog is open. Message thread only.
struct DeferredAdvisorLaunch
{
    int ticksRemaining = 0;
    bool armed = false;
};

inline void armDeferredAdvisorLaunch (DeferredAdvisorLaunch& launch, int ticks) noexcept
{
    launch.ticksRemaining = ticks > 0 ? ticks : 0;
    launch.armed = true;
}

// One timer tick of the countdown: true at most once per arming, on the first tick at zero that is not
// blocked. A blocked tick at zero keeps the offer armed for the next one.
inline bool advanceDeferredAdvisorLaunch (DeferredAdvisorLaunch& launch, bool blocked) noexcept
{
    if (! launch.armed)
        return false;

    if (launch.ticksRemaining > 0 && --launch.ticksRemaining > 0)
        return false;

    if (blocked)
        return false;

    launch.armed = false;
    return true;
}
