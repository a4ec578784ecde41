#pragma once

#include "creator/social/ScopeVisualInputs.h"
#include "creator/social/SocialExportOptions.h"
#include "creator/social/VisualDrive.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_graphics/juce_graphics.h>

namespace vortisane
{
// The level (0..1) the cover reacts to: 1.7 x the peak of the first 50 ms of the teaser.
float socialCoverLevel (const juce::AudioBuffer<float>& audio, double sampleRate) noexcept;

// The still cover of a social package (also the video's background), at the package's picture size:
// gradient, light rays, the chosen background visual, title, creator, waveform strip, tagline and
// accent bar. Runs on the export job's thread with its own image; reads only its arguments.
juce::Image renderSocialCover (const juce::AudioBuffer<float>& audio, double sampleRate, const ScopeVisualInputs& visuals,
                               const SocialExportOptions& options);

// A typeface of the cover's own for one export, the same face the shared one would give. JUCE's shared
// typefaces load their glyphs lazily and without a lock, so the export thread drawing text with them
// while the editor paints would write the glyph tables under the painter's feet. Message thread only
// (FreeType opens and closes faces on one library, which is not safe from several threads at once).
juce::Typeface::Ptr makeCoverTypeface();
} // namespace vortisane
