#pragma once

#include "creator/social/ScopeVisualInputs.h"
#include "creator/social/SocialExportOptions.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_graphics/juce_graphics.h>

namespace vortisane
{
// The five drive values (0..1) the visuals follow, weighed from the eased scope inputs.
struct VisualDrive
{
    float wet = 0.0f, energy = 0.0f, motion = 0.0f, heat = 0.0f, damage = 0.0f;
};

// Pure; the editor's live visuals use it on every tick.
VisualDrive mapAnalysisToVisualDrive (const ScopeVisualInputs& visuals) noexcept;

// The level (0..1) the cover reacts to: 1.7 x the peak of the first 50 ms of the teaser.
float socialCoverLevel (const juce::AudioBuffer<float>& audio, double sampleRate) noexcept;

// The still cover of a social package (also the video's background), at the package's picture size:
// gradient, light rays, the chosen background visual, title, creator, waveform strip, tagline and
// accent bar. Runs on the export job's thread with its own image; reads only its arguments.
juce::Image renderSocialCover (const juce::AudioBuffer<float>& audio, double sampleRate, const ScopeVisualInputs& visuals,
                               const SocialExportOptions& options);
} // namespace vortisane
