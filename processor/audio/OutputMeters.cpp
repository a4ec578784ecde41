/*
 * Reduces each output block to three level readings and hands them, together with the engine's
 * activity values, to readers through relaxed atomics. The values are stored one by one, so a
 * reader may combine numbers from two neighbouring blocks.
 */
#include "processor/audio/OutputMeters.h"

#include <cmath>

void OutputMeters::publish (const juce::AudioBuffer<float>& block) noexcept
{
    // The code below needs a channel 0 to read and at least one sample to divide by; a cleared
    // block gives zeros without a scan.
    if (block.hasBeenCleared() || block.getNumChannels() == 0 || block.getNumSamples() == 0)
    {
        rms.store (0.0f, std::memory_order_relaxed);
        peak.store (0.0f, std::memory_order_relaxed);
        roughness.store (0.0f, std::memory_order_relaxed);
        return;
    }

    const auto n = block.getNumSamples();
    const auto* x = block.getReadPointer (0);

    // Summed in double so that small squares are not lost against a large running total.
    double sumOfSquares = 0.0;
    float highest = 0.0f;
    float rough = 0.0f;

    for (int i = 0; i < n; ++i)
        sumOfSquares += (double) x[i] * (double) x[i];

    for (int i = 0; i < n; ++i)
        highest = juce::jmax (highest, std::abs (x[i]));

    // A single sample has no step, and n - 1 would divide by zero.
    if (n > 1)
    {
        float sumOfSteps = 0.0f;

        for (int i = 1; i < n; ++i)
            sumOfSteps += std::abs (x[i] - x[i - 1]);

        // The scaled mean step: samples 0, 0.1, 0 have steps of 0.1 and 0.1, so the reading is
        // 0.4. A mean of 0.25 or more reads as 1.
        rough = roughnessScale * sumOfSteps / (float) (n - 1);
    }

    rms.store (juce::jlimit (0.0f, 1.0f, (float) std::sqrt (sumOfSquares / n)), std::memory_order_relaxed);
    peak.store (juce::jlimit (0.0f, 1.0f, highest), std::memory_order_relaxed);
    roughness.store (juce::jlimit (0.0f, 1.0f, rough), std::memory_order_relaxed);
}

void OutputMeters::publishActivity (const EngineActivity& a) noexcept
{
    // The order must match ActivityField, because the loop stores by position while getActivity
    // reads by enumerator.
    const float values[numActivityFields] { a.spectralLevel,   a.resonatorLevel, a.fractureFlash, a.reverseActivity, a.delayMotion,
                                            a.dimensionMotion, a.outputPeak,     a.sparkActivity, a.instability,     a.autoLevelGain };

    for (size_t i = 0; i < activity.size(); ++i)
        activity[i].store (values[i], std::memory_order_relaxed);

    // Kept outside the float array, since a float cannot hold every whole number above 2^24.
    fractureCount.store (a.fractureCount, std::memory_order_relaxed);
}

void OutputMeters::zero() noexcept
{
    rms.store (0.0f, std::memory_order_relaxed);
    peak.store (0.0f, std::memory_order_relaxed);
    roughness.store (0.0f, std::memory_order_relaxed);

    // This includes autoLevelGain, which reads 0 until the next publishActivity.
    for (auto& value : activity)
        value.store (0.0f, std::memory_order_relaxed);
}

EngineActivity OutputMeters::getActivity() const noexcept
{
    EngineActivity a;
    a.spectralLevel = activity[spectralLevel].load (std::memory_order_relaxed);
    a.resonatorLevel = activity[resonatorLevel].load (std::memory_order_relaxed);
    a.fractureFlash = activity[fractureFlash].load (std::memory_order_relaxed);
    a.reverseActivity = activity[reverseActivity].load (std::memory_order_relaxed);
    a.delayMotion = activity[delayMotion].load (std::memory_order_relaxed);
    a.dimensionMotion = activity[dimensionMotion].load (std::memory_order_relaxed);
    a.outputPeak = activity[outputPeak].load (std::memory_order_relaxed);
    a.sparkActivity = activity[sparkActivity].load (std::memory_order_relaxed);
    a.instability = activity[instability].load (std::memory_order_relaxed);
    a.autoLevelGain = activity[autoLevelGain].load (std::memory_order_relaxed);
    a.fractureCount = fractureCount.load (std::memory_order_relaxed);
    return a;
}
