#pragma once

#include "creator/social/ScopeVisualInputs.h"
#include "creator/social/SocialExportOptions.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>

namespace vortisane
{
struct SocialExportResult
{
    bool succeeded = false;
    juce::String message;
};

// The storage refusal sentence when a package predicted to need predictedBytes does not safely fit
// (more than 4 GiB, or less than 128 MiB to spare on a volume whose free space is known, free > 0);
// empty when it fits.
juce::String checkSocialStorage (int64_t predictedBytes, int64_t freeBytes);

// Writes one social result package into folder: "vortisane-teaser.wav", "vortisane-cover.png",
// "preview.html", "vortisane-result.json" and, when ffmpeg runs, "vortisane-teaser.mp4". Runs on
// the export job's thread and reads only its arguments; progress and cancel may be null. The first
// failing step ends the package with its sentence.
SocialExportResult writeSocialPackage (const juce::File& folder, const juce::AudioBuffer<float>& audio, double sampleRate,
                                       const ScopeVisualInputs& visuals, const SocialExportOptions& options,
                                       std::atomic<float>* progress = nullptr, const std::atomic<bool>* cancel = nullptr);
} // namespace vortisane
