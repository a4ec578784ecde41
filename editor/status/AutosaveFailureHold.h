#pragma once

// Keeps a failing autosave from covering the status line on every poll: a failure is reported, then
// further failures stay silent for 1800 ticks. Message thread only.
class AutosaveFailureHold
{
public:
    static constexpr int holdTicks = 1800;

    // True when this failure is to be shown (and starts the hold).
    bool shouldReport (bool autosaveSucceeded) noexcept
    {
        if (autosaveSucceeded || ticksLeft > 0)
            return false;

        ticksLeft = holdTicks;
        return true;
    }

    // One timer tick, shown or not.
    void tick() noexcept
    {
        if (ticksLeft > 0)
            --ticksLeft;
    }

    int remainingTicks() const noexcept { return ticksLeft; }

private:
    int ticksLeft = 0;
};
