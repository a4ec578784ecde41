#pragma once

#include "creator/social/SocialExportOptions.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <cstdint>
#include <utility>

namespace vortisane
{
// Pure functions of their arguments: the export job's thread calls them, tests and the editor may
// call them from any thread.

// What a social package will be: picture size, teaser length, the storage it is predicted to need
// and its human-readable name.
struct SocialExportProfile
{
    int width = 0, height = 0;
    double durationSeconds = 0.0; // 0 when the audio cannot be exported with the options
    int64_t predictedTemporaryBytes = 0;
    juce::String description; // e.g. "9:16 / Quarn Rings / 15.0 s"
    juce::String visualName;  // the background style's name
};

// The picture size is set for any input; the rest stays empty unless the audio (at least one channel
// and sample, rate finite and at least 8000 Hz) is long enough for the chosen duration.
SocialExportProfile makeSocialExportProfile (const juce::AudioBuffer<float>& audio, double sampleRate, const SocialExportOptions& options);

// Cuts the teaser out of the input: the first seconds of an effected-only input, or the start of the
// Before half followed by the start of the After half. An empty buffer when it cannot cut.
juce::AudioBuffer<float> fitAudioToSocialDuration (const juce::AudioBuffer<float>& audio, double sampleRate,
                                                   const SocialExportOptions& options);

// The picture size of an aspect (0 portrait, 1 square, 2 landscape).
std::pair<int, int> socialPictureSize (int aspect) noexcept;
} // namespace vortisane
