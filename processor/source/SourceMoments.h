#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <vector>

// Suggested regions of a long source: overlapping windows scored on five documented metrics, of
// which up to five non-overlapping ones are kept. The text of each says which metric carried it and
// that it is no quality judgement.

struct RankedMoment
{
    double startSeconds = 0.0;
    double lengthSeconds = 0.0;
    float score = 0.0f;
    float level = 0.0f;    // "clear level"
    float contrast = 0.0f; // level change against the preceding window
    float transientActivity = 0.0f;
    float novelty = 0.0f; // "spectral novelty": band-share change against the preceding window
    float headroom = 0.0f;
    juce::String text;
};

struct WindowFeatures
{
    float rms = 0.0f;
    float transientDensity = 0.0f;
    float lowShare = 0.0f;
    float midShare = 0.0f;
    float highShare = 0.0f;
    float peak = 0.0f;
};

// The source analysis's measurement restricted to one window of frames. Frames outside the buffer
// are never read. All zero for an empty window, a buffer without channels, a rate not above 0, or
// when `cancel` (may be null; read every 4096 analysed frames) is set.
WindowFeatures extractSourceFeatures (const juce::AudioBuffer<float>& samples, double sampleRate, int startFrame, int frameCount,
                                      const std::atomic<bool>* cancel);

// At most five moments in ranking order (score, then earlier start); none for sources shorter than
// 5 s, and none once `cancel` (may be null) is set. Runs on the preparation job's thread.
std::vector<RankedMoment> rankSourceMoments (const juce::AudioBuffer<float>& samples, double sampleRate, const std::atomic<bool>* cancel);

// Every how many frames a window's measurement reads one: max(1, ceil(frames / 200,000)).
int sourceFeatureStep (int frameCount);

struct MomentWindow
{
    int startFrame = 0;
    int frameCount = 0;
};

// The windows the ranking scans, in order: a sixth of the source clamped to 5..15 s (never more
// than the source), hopping by half a window, ending at the first window shorter than 5 s or at one
// that covers the whole source.
std::vector<MomentWindow> planMomentWindows (int frames, double sampleRate);

// extractSourceFeatures for each of windows, in order, with the same results; windows of equal
// length are measured several at a time. Empty when `cancel` (may be null) is set on the way.
std::vector<WindowFeatures> measureMomentWindows (const juce::AudioBuffer<float>& samples, double sampleRate,
                                                  const std::vector<MomentWindow>& windows, const std::atomic<bool>* cancel);

// The moments as seen through a selected source range given as fractions of a source of
// `sourceSeconds`: each is cut to the range, marked "; clipped to the selected source range" when
// the range cut it, and dropped when less than 5 s of it remains. Order is kept.
std::vector<RankedMoment> clipRankedMomentsToRange (const std::vector<RankedMoment>& moments, double sourceSeconds,
                                                    double rangeStartFraction, double rangeEndFraction);
