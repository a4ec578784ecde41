#pragma once

#include "processor/parameters/EngineParameters.h"
#include "processor/source/LoadedSample.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

namespace vortisane
{
// A frozen offline render of the loaded source for a social teaser: which frames it covers and the
// function that renders them. The function owns the source by shared ownership and a copy of the
// sound, so replacing the source or turning a knob after the render was prepared changes nothing.
//
// Threads: prepareSourceVideoRender runs on the message thread; render runs on an export job's
// thread, takes no lock and touches nothing but its own captures and its own engine.
struct SourceVideoRender
{
    // effectedOnly: the processed frames; otherwise the dry frames followed by the processed ones.
    // An empty buffer (no channels, no samples) with the reason in message on failure or cancel.
    using Render = std::function<juce::AudioBuffer<float> (bool effectedOnly, std::atomic<float>& progress, const std::atomic<bool>& cancel,
                                                           juce::String& message)>;

    double rangeStart = 0.0;      // first rendered frame as a fraction of the source
    double rangeEnd = 1.0;        // end of the rendered frames as a fraction of the source
    double sampleRate = 0.0;      // the source's rate
    double durationSeconds = 0.0; // rendered frames / sampleRate
    Render render;                // empty when the render could not be prepared
};

// Whether a render of frames source frames (twice that for Before then After) with the given channel
// count stays inside the offline render's memory budget.
bool sourceRenderFitsMemoryBudget (int64_t frames, int channels, bool effectedOnly) noexcept;

// Fixes the frames of a teaser of durationSeconds (15, 30, or 0 for the whole source) from the
// selected range (fractions of the source) and freezes the sound (params, tempo). message is cleared
// first; on failure it holds the sentence for the user and the result has its default values.
SourceVideoRender prepareSourceVideoRender (std::shared_ptr<const LoadedSample> sample, double rangeStartFraction, double rangeEndFraction,
                                            double durationSeconds, const EngineParameters& params, double tempo, juce::String& message);
} // namespace vortisane
