#pragma once

#include "creator/social/SocialExportProfile.h"

#include <juce_core/juce_core.h>

#include <atomic>

namespace vortisane
{
// The teaser MP4, made by an outside ffmpeg found through PATH. ffmpeg is always started as an
// argument vector (never through a shell), reading /dev/null and with its error output sent to the
// null device, and so is the standard output of the probe and the encode: an unread pipe that fills
// up would stall it for good, and the program's terminal stays the program's. Only the help text of
// one filter is read, through a pipe drained to its end. Every run has a time limit; past it ffmpeg
// is killed and reaped.
//
// Threads: everything runs on the export job's thread; cancel and progress are the job's atomics.

// True when "ffmpeg -version" ends with exit code 0 within 3 seconds. A probe that is still running
// then is ended.
bool probeFfmpeg();

// True when the ffmpeg on PATH draws anti-aliased vector-scope lines ("draw=aaline"): asked with
// "ffmpeg -h filter=avectorscope" within 3 seconds. Older releases, Debian 12's 5.1 among them, know
// only "dot" and "line" and refuse a whole filter graph that names "aaline".
bool ffmpegDrawsAntialiasedVectorLines();

// The filter graph for the profile's picture size and the background style. The "Vector Bloom"
// scope draws its lines anti-aliased, or plain where the ffmpeg cannot (antialiasedVectorLines false).
juce::String buildTeaserFilterGraph (const SocialExportProfile& profile, int background, bool antialiasedVectorLines = true);

// The complete argument vector (executable first) of one encode. The cover is read with "-f image2
// -pattern_type none", so no character of its path is an image-sequence pattern.
juce::StringArray buildTeaserFfmpegArguments (const juce::String& executable, const juce::String& frameRate, const juce::File& cover,
                                              const juce::File& wav, const juce::String& filterGraph, const juce::String& duration,
                                              const juce::File& mp4);

enum class TeaserVideoOutcome
{
    written,  // ffmpeg ended with 0 and left a finished MP4 (isCompleteMp4)
    failed,   // did not start, ended with an error or left no MP4; nothing is left at the MP4 path
    cancelled // cancel arrived while ffmpeg ran; it was ended and the MP4 removed
};

// How long one encode of a teaser of durationSeconds may take: a minute plus twenty times the
// teaser's length, far beyond what a working ffmpeg needs.
int teaserEncodeTimeLimitMilliseconds (double durationSeconds);

// Encodes "vortisane-teaser.mp4" in folder from the folder's cover and teaser WAV; for the "Vector
// Bloom" background the ffmpeg is first asked how it can draw lines. Sets progress to
// 0.25 when ffmpeg starts; polls cancel every 50 ms. An ffmpeg still running after
// timeLimitMilliseconds (negative: teaserEncodeTimeLimitMilliseconds of the profile's duration) is
// killed and reaped, and the outcome is failed.
TeaserVideoOutcome writeTeaserVideo (const juce::File& folder, const SocialExportProfile& profile, int background,
                                     std::atomic<float>* progress, const std::atomic<bool>* cancel, int timeLimitMilliseconds = -1);
} // namespace vortisane
