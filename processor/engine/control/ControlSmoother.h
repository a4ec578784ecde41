#pragma once

#include <cmath>

namespace vortisane::engine
{
// One control value gliding to its target over a fixed number of samples, either in equal steps or
// in equal ratios (for frequencies). The arithmetic is that of juce::SmoothedValue with the linear
// and the multiplicative smoothing, step for step, so either kind sits in one array.
class ControlSmoother
{
public:
    enum class Ramp
    {
        linear,
        multiplicative
    };

    explicit ControlSmoother (Ramp rampKind = Ramp::linear) noexcept
        : ramp (rampKind), current (rampKind == Ramp::linear ? 0.0f : 1.0f), target (current)
    {
    }

    bool isSmoothing() const noexcept { return countdown > 0; }
    float getTargetValue() const noexcept { return target; }

    // Sets the ramp length and ends any ramp at its target.
    void reset (int numSteps) noexcept
    {
        stepsToTarget = numSteps;
        setCurrentAndTargetValue (target);
    }

    void setCurrentAndTargetValue (float value) noexcept
    {
        target = current = value;
        countdown = 0;
    }

    void setTargetValue (float value) noexcept
    {
        if (value == target)
            return;

        if (stepsToTarget <= 0)
        {
            setCurrentAndTargetValue (value);
            return;
        }

        target = value;
        countdown = stepsToTarget;
        step = ramp == Ramp::linear
                ? (target - current) / static_cast<float> (countdown)
                : std::exp ((std::log (std::abs (target)) - std::log (std::abs (current))) / static_cast<float> (countdown));
    }

    float getNextValue() noexcept
    {
        if (countdown <= 0)
            return target;

        if (--countdown > 0)
            current = ramp == Ramp::linear ? current + step : current * step;
        else
            current = target;

        return current;
    }

private:
    Ramp ramp;
    float current, target;
    float step = 0.0f;
    int countdown = 0, stepsToTarget = 0;
};
} // namespace vortisane::engine
