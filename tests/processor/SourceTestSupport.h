#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <optional>
#include <thread>

// Test sources built at test time, so no audio file is needed, and a way to cancel a pass midway.
namespace vortisane::testing
{
inline int framesFor (double seconds, double sampleRate)
{
    return static_cast<int> (std::llround (seconds * sampleRate));
}

inline juce::AudioBuffer<float> silentSource (int channels, int frames)
{
    juce::AudioBuffer<float> buffer (channels, frames);
    buffer.clear();
    return buffer;
}

// Adds a sine to every channel over [fromFrame, toFrame); toFrame < 0 means to the end.
inline void addSine (juce::AudioBuffer<float>& buffer, double sampleRate, double hz, float amplitude, int fromFrame = 0, int toFrame = -1)
{
    const int end = toFrame < 0 ? buffer.getNumSamples() : toFrame;
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        for (int i = fromFrame; i < end; ++i)
            buffer.addSample (channel, i,
                              amplitude * static_cast<float> (std::sin (juce::MathConstants<double>::twoPi * hz * i / sampleRate)));
}

// Adds uniform noise in ±amplitude, drawn independently for every channel.
inline void addNoise (juce::AudioBuffer<float>& buffer, juce::int64 seed, float amplitude, int fromFrame = 0, int toFrame = -1)
{
    juce::Random random (seed);
    const int end = toFrame < 0 ? buffer.getNumSamples() : toFrame;
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        for (int i = fromFrame; i < end; ++i)
            buffer.addSample (channel, i, amplitude * (2.0f * random.nextFloat() - 1.0f));
}

inline juce::AudioBuffer<float> sineSource (int channels, double seconds, double sampleRate, double hz, float amplitude)
{
    auto buffer = silentSource (channels, framesFor (seconds, sampleRate));
    addSine (buffer, sampleRate, hz, amplitude);
    return buffer;
}

// Runs a pass on another thread and sets its cancel flag a little after it started, as a newer
// preparation request does. `inTime` is false when the pass had already finished by then.
template <typename Result>
struct MidwayCancel
{
    Result result {};
    bool inTime = false;
};

template <typename Pass>
auto runCancellingMidway (Pass&& pass)
{
    MidwayCancel<decltype (pass (nullptr))> outcome;
    std::atomic<bool> cancel { false }, started { false }, finished { false };

    std::thread worker (
            [&]
            {
                started = true;
                outcome.result = pass (&cancel);
                finished = true;
            });

    while (! started)
        std::this_thread::yield();

    std::this_thread::sleep_for (std::chrono::milliseconds (2));
    outcome.inTime = ! finished;
    cancel = true;
    worker.join();
    return outcome;
}
} // namespace vortisane::testing
