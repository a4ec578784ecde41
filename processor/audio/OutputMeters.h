#pragma once

#include "processor/engine/EngineActivity.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <cstdint>

// The output meters and the engine's activity as the editor reads them, one atomic per value so a
// reader never sees a torn one.
//
// Threads: publish and zero run on the audio thread (no locks, no allocation); the getters run on
// any thread, usually the editor's timer on the message thread.
class OutputMeters
{
public:
    // RMS, peak and roughness of channel 0 of block, each clamped to 0..1.
    void publish (const juce::AudioBuffer<float>& block) noexcept;
    void publishActivity (const EngineActivity& activity) noexcept;

    // Meters and activity to zero (the fracture count stays).
    void zero() noexcept;

    float getRms() const noexcept { return rms.load (std::memory_order_relaxed); }
    float getPeak() const noexcept { return peak.load (std::memory_order_relaxed); }
    float getRoughness() const noexcept { return roughness.load (std::memory_order_relaxed); }
    EngineActivity getActivity() const noexcept;

private:
    // The activity fields in EngineActivity's order.
    enum ActivityField
    {
        spectralLevel,
        resonatorLevel,
        fractureFlash,
        reverseActivity,
        delayMotion,
        dimensionMotion,
        outputPeak,
        sparkActivity,
        instability,
        autoLevelGain,
        numActivityFields
    };

    // How much a sample-to-sample step counts towards the roughness reading.
    static constexpr float roughnessScale = 4.0f;

    std::atomic<float> rms { 0.0f }, peak { 0.0f }, roughness { 0.0f };
    std::array<std::atomic<float>, numActivityFields> activity {};
    std::atomic<uint64_t> fractureCount { 0 };
};
