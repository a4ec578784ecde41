#pragma once

// The advisor offer that waits a few ticks after the standalone editor opens, so that it never covers
// the first frame. Message thread only.
struct DeferredAdvisorLaunch
{
    int ticks = 0;
    bool armed = false;
};

inline void armDeferredAdvisorLaunch (DeferredAdvisorLaunch& launch, int ticks) noexcept
{
    launch.ticks = ticks > 0 ? ticks : 0;
    launch.armed = true;
}
