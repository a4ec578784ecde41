#pragma once

#include "creator/social/SocialExportOptions.h"
#include "creator/social/SocialExportProfile.h"

#include <juce_core/juce_core.h>

namespace vortisane
{
// Both builders are pure and run on the export job's thread.

// The comment the teaser WAV carries: the source range with nine decimals and its mode.
juce::String buildTeaserWavComment (const SocialExportOptions& options);

// "vortisane-result.json": one line, keys in their fixed order. inputSamples and teaserSamples are
// the sample counts of the package's input audio and of the teaser cut from it.
juce::String buildSocialResultJson (const SocialExportProfile& profile, const SocialExportOptions& options, int64_t inputSamples,
                                    int64_t teaserSamples, double sampleRate);
} // namespace vortisane
