#pragma once

#include "creator/social/SocialExportProfile.h"

#include <juce_core/juce_core.h>

#include <atomic>

namespace vortisane
{
// The teaser MP4, made by an outside ffmpeg found through PATH. ffmpeg is always started as an
// argument vector (never through a shell) with its output sent to the null device: nothing of it is
// read, and an unread pipe that fills up would stall it for good.
//
// Threads: everything runs on the export job's thread; cancel and progress are the job's atomics.

// True when "ffmpeg -version" ends with exit code 0 within 3 seconds. A probe that is still running
// then is ended.
bool probeFfmpeg();

// The filter graph for the profile's picture size and the background style.
juce::String buildTeaserFilterGraph (const SocialExportProfile& profile, int background);

// The complete argument vector (executable first) of one encode.
juce::StringArray buildTeaserFfmpegArguments (const juce::String& executable, const juce::String& frameRate, const juce::File& cover,
                                              const juce::File& wav, const juce::String& filterGraph, const juce::String& duration,
                                              const juce::File& mp4);

enum class TeaserVideoOutcome
{
    written,  // ffmpeg ended with 0 and left a finished MP4 (isCompleteMp4)
    failed,   // did not start, ended with an error or left no MP4; nothing is left at the MP4 path
    cancelled // cancel arrived while ffmpeg ran; it was ended and the MP4 removed
};

// Encodes "vortisane-teaser.mp4" in folder from the folder's cover and teaser WAV. Sets progress to
// 0.25 when ffmpeg starts; polls cancel every 50 ms; no overall time limit.
TeaserVideoOutcome writeTeaserVideo (const juce::File& folder, const SocialExportProfile& profile, int background,
                                     std::atomic<float>* progress, const std::atomic<bool>* cancel);
} // namespace vortisane
