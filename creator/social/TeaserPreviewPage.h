#pragma once

#include "creator/social/SocialExportOptions.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

namespace vortisane
{
// Text made safe for HTML element content and attribute values: "&" first, then < > " and '.
juce::String escapeHtml (const juce::String& text);

// One JavaScript statement declaring analysisHop (seconds between frames), analysisFrames and the
// analysis table (96 bytes a frame: 32 spectrum bytes, 64 waveform bytes) of the teaser audio. At
// most 6000 frames and at most ten a second.
juce::String buildTeaserAnalysisScript (const juce::AudioBuffer<float>& audio, double sampleRate);

// The whole self-contained, offline preview page on one line: it plays "vortisane-teaser.wav" from
// its own folder and animates a canvas in the package's style from the embedded analysis. Title
// and creator appear only escaped. Runs on the export job's thread; reads only its arguments.
juce::String buildTeaserPreviewHtml (const SocialExportOptions& options, const juce::AudioBuffer<float>& audio, double sampleRate);
} // namespace vortisane
