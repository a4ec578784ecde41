#include "processor/source/SourceMoments.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace
{
constexpr int framesPerWindowReadInFull = 200000;
constexpr juce::int64 cancelCheckMask = 4096 - 1; // the flag is read every 4096 analysed frames
constexpr double shortestMomentSeconds = 5.0;
constexpr size_t mostMoments = 5;
constexpr float clippedPeak = 0.995f;

// Below this a range boundary is taken to sit on the moment's own boundary: start and length are
// stored as frames / rate, and recomputing an end from them can move it by the last bit.
constexpr double boundaryTolerance = 1.0e-9;

float clamp01 (float value)
{
    return value > 0.0f ? (value < 1.0f ? value : 1.0f) : 0.0f;
}

float clamp01 (double value)
{
    return clamp01 (static_cast<float> (value));
}

double squared (float value)
{
    const auto v = static_cast<double> (value);
    return v * v;
}

bool isSet (const std::atomic<bool>* cancel)
{
    return cancel != nullptr && cancel->load (std::memory_order_relaxed);
}

double levelInDecibels (float rms)
{
    if (! (rms > 0.0f))
        return -90.0;

    return std::max (20.0 * std::log10 (static_cast<double> (rms)), -90.0);
}

bool overlaps (const RankedMoment& a, const RankedMoment& b)
{
    return std::min (a.startSeconds + a.lengthSeconds, b.startSeconds + b.lengthSeconds) > std::max (a.startSeconds, b.startSeconds);
}

juce::String explanationFor (const RankedMoment& m)
{
    const std::array<std::pair<const char*, float>, 5> metrics { { { "clear level", m.level },
                                                                   { "transient activity", m.transientActivity },
                                                                   { "contrast", m.contrast },
                                                                   { "spectral novelty", m.novelty },
                                                                   { "headroom", m.headroom } } };

    size_t strongest = 0;
    for (size_t i = 1; i < metrics.size(); ++i)
        if (metrics[i].second > metrics[strongest].second)
            strongest = i;

    return juce::String ("Suggested from documented ") + metrics[strongest].first + " metrics; this is not an objective quality claim.";
}
} // namespace

int sourceFeatureStep (int frameCount)
{
    if (frameCount <= framesPerWindowReadInFull)
        return 1;

    return (frameCount - 1) / framesPerWindowReadInFull + 1;
}

WindowFeatures extractSourceFeatures (const juce::AudioBuffer<float>& samples, double sampleRate, int startFrame, int frameCount,
                                      const std::atomic<bool>* cancel)
{
    const int channels = samples.getNumChannels();

    if (frameCount < 1 || channels <= 0 || ! (sampleRate > 0.0))
        return {};

    const auto first = std::max<juce::int64> (startFrame, 0);
    const auto end = std::min<juce::int64> (static_cast<juce::int64> (startFrame) + frameCount, samples.getNumSamples());

    if (end <= first)
        return {};

    const int step = sourceFeatureStep (static_cast<int> (end - first));
    const double analysedRate = sampleRate / step;
    const double twoPi = juce::MathConstants<double>::twoPi;
    const auto lowCoefficient = static_cast<float> (1.0 - std::exp (-twoPi * 180.0 / analysedRate));
    const auto midCoefficient = static_cast<float> (1.0 - std::exp (-twoPi * 2200.0 / analysedRate));
    const auto channelCount = static_cast<float> (channels);
    const float* const* data = samples.getArrayOfReadPointers();

    float low = 0.0f, lowMid = 0.0f, envelope = 0.0f, transientSum = 0.0f, peak = 0.0f;
    double totalEnergy = 0.0, lowEnergy = 0.0, midEnergy = 0.0, highEnergy = 0.0;
    juce::int64 analysed = 0;

    for (auto frame = first; frame < end; frame += step)
    {
        if ((analysed & cancelCheckMask) == 0 && isSet (cancel))
            return {};

        float sum = 0.0f;
        for (int channel = 0; channel < channels; ++channel)
            sum += data[channel][frame];

        const float x = sum / channelCount;

        low += (x - low) * lowCoefficient;
        lowMid += (x - lowMid) * midCoefficient;

        const float magnitude = std::abs (x);
        envelope += (magnitude - envelope) * 0.0025f;
        transientSum += std::max (magnitude - 1.65f * envelope, 0.0f);

        totalEnergy += squared (x);
        lowEnergy += squared (low);
        midEnergy += squared (lowMid - low);
        highEnergy += squared (x - lowMid);

        peak = std::max (peak, magnitude);
        ++analysed;
    }

    const auto n = static_cast<double> (analysed);
    const double rms = std::sqrt (totalEnergy / n);
    const double bandEnergy = midEnergy + lowEnergy + highEnergy + 1.0e-12;

    WindowFeatures features;
    features.rms = static_cast<float> (rms);
    features.transientDensity = clamp01 ((transientSum / n) / std::max (static_cast<double> (features.rms), 0.002) * 7.0);
    features.lowShare = static_cast<float> (lowEnergy / bandEnergy);
    features.midShare = static_cast<float> (midEnergy / bandEnergy);
    features.highShare = static_cast<float> (highEnergy / bandEnergy);
    features.peak = peak;
    return features;
}

std::vector<MomentWindow> planMomentWindows (int frames, double sampleRate)
{
    std::vector<MomentWindow> windows;

    if (frames <= 0 || ! (sampleRate > 0.0))
        return windows;

    const double duration = frames / sampleRate;

    if (duration < shortestMomentSeconds)
        return windows;

    const double seconds = std::min (juce::jlimit (shortestMomentSeconds, 15.0, duration / 6.0), duration);

    // nearbyint under the default rounding mode sends halves to the even neighbour.
    const auto windowFrames = std::max<juce::int64> (1, static_cast<juce::int64> (std::nearbyint (seconds * sampleRate)));
    const auto hop = std::max<juce::int64> (1, windowFrames / 2);
    const auto shortest = static_cast<juce::int64> (std::nearbyint (shortestMomentSeconds * sampleRate));

    for (juce::int64 start = 0; start < frames; start += hop)
    {
        const auto length = std::min<juce::int64> (frames - start, windowFrames);

        if (length < shortest)
            break;

        windows.push_back ({ static_cast<int> (start), static_cast<int> (length) });

        if (length == frames)
            break;
    }

    return windows;
}

std::vector<RankedMoment> rankSourceMoments (const juce::AudioBuffer<float>& samples, double sampleRate, const std::atomic<bool>* cancel)
{
    if (samples.getNumChannels() <= 0)
        return {};

    const auto windows = planMomentWindows (samples.getNumSamples(), sampleRate);

    std::vector<RankedMoment> candidates;
    candidates.reserve (windows.size());

    WindowFeatures previous;
    bool hasPrevious = false;

    for (const auto& window : windows)
    {
        if (isSet (cancel))
            return {};

        const auto f = extractSourceFeatures (samples, sampleRate, window.startFrame, window.frameCount, cancel);

        // A clipped window is never suggested, but the window after it is still heard against it.
        if (f.peak < clippedPeak)
        {
            const double levelDb = levelInDecibels (f.rms);

            RankedMoment m;
            m.startSeconds = window.startFrame / sampleRate;
            m.lengthSeconds = window.frameCount / sampleRate;
            m.level = clamp01 ((levelDb + 42.0) / 36.0);
            m.transientActivity = f.transientDensity;
            m.headroom = clamp01 ((1.0f - f.peak) / 0.18f) * clamp01 ((levelDb + 36.0) / 18.0);

            if (hasPrevious)
            {
                m.contrast = clamp01 (std::abs (levelDb - levelInDecibels (previous.rms)) / 15.0);
                m.novelty = clamp01 ((std::abs (f.lowShare - previous.lowShare) + std::abs (f.midShare - previous.midShare)
                                      + std::abs (f.highShare - previous.highShare))
                                     * 1.4f);
            }

            m.score = clamp01 (0.22f * m.transientActivity + 0.27f * m.level + 0.18f * m.contrast + 0.18f * m.novelty + 0.15f * m.headroom);
            m.text = explanationFor (m);
            candidates.push_back (std::move (m));
        }

        previous = f;
        hasPrevious = true;
    }

    // A cancel that arrived inside the last window left it measured as silence.
    if (isSet (cancel))
        return {};

    std::stable_sort (candidates.begin(), candidates.end(),
                      [] (const RankedMoment& a, const RankedMoment& b)
                      {
                          if (a.score != b.score)
                              return a.score > b.score;

                          return a.startSeconds < b.startSeconds;
                      });

    std::vector<RankedMoment> taken;

    for (auto& candidate : candidates)
    {
        if (taken.size() == mostMoments)
            break;

        const bool free = std::none_of (taken.begin(), taken.end(), [&] (const RankedMoment& t) { return overlaps (t, candidate); });
        if (free)
            taken.push_back (std::move (candidate));
    }

    return taken;
}

std::vector<RankedMoment> clipRankedMomentsToRange (const std::vector<RankedMoment>& moments, double sourceSeconds,
                                                    double rangeStartFraction, double rangeEndFraction)
{
    const double rangeStart = sourceSeconds * rangeStartFraction;
    const double rangeEnd = sourceSeconds * rangeEndFraction;

    std::vector<RankedMoment> visible;

    for (const auto& moment : moments)
    {
        const double end = moment.startSeconds + moment.lengthSeconds;
        const bool startCut = rangeStart > moment.startSeconds + boundaryTolerance;
        const bool endCut = rangeEnd < end - boundaryTolerance;

        const double start = startCut ? rangeStart : moment.startSeconds;
        const double length = endCut ? rangeEnd - start : (startCut ? end - start : moment.lengthSeconds);

        if (! (length >= shortestMomentSeconds))
            continue;

        auto clipped = moment;
        clipped.startSeconds = start;
        clipped.lengthSeconds = length;

        if (startCut || endCut)
            clipped.text << "; clipped to the selected source range";

        visible.push_back (std::move (clipped));
    }

    return visible;
}
