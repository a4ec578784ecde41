/*
 * Picks the stretches of an audio buffer worth suggesting to the user and explains each choice.
 * The buffer is cut into half-overlapping windows, each window is reduced to loudness, transient,
 * band-share and peak figures, and those figures, compared with the window before, become a
 * weighted score. The best-scoring windows that do not overlap are returned, and a separate step
 * later trims such a list to a selected part of the source. Measuring has a plain path and an SSE2
 * path that takes four equally long windows at once; both finish through the same accumulator and
 * must stay in step. An optional cancel flag is polled throughout, and a cancelled ranking comes
 * back empty.
 */
#include "processor/source/SourceMoments.h"

#include <algorithm>
#include <array>
#include <cmath>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

namespace
{
// Upper bound on the frames read from one window; longer windows are read with a stride, so the
// cost per window stays bounded.
constexpr int framesPerWindowReadInFull = 200000;
constexpr juce::int64 cancelCheckMask = 4096 - 1; // the flag is read every 4096 analysed frames
// Used three ways: the least source duration that gets any windows, the lower limit of a window's
// length, and the least length a moment may keep after clipping.
constexpr double shortestMomentSeconds = 5.0;
constexpr size_t mostMoments = 5;
// A window whose peak reaches this value is left out of the candidates.
constexpr float clippedPeak = 0.995f;

// Below this a range boundary is taken to sit on the moment's own boundary: start and length are
// stored as frames / rate, and recomputing an end from them can move it by the last bit.
constexpr double boundaryTolerance = 1.0e-9;

// NaN fails the first comparison and becomes 0, so scores built through this function are always
// ordered numbers, which the sort in rankSourceMoments depends on.
float clamp01 (float value)
{
    return value > 0.0f ? (value < 1.0f ? value : 1.0f) : 0.0f;
}

float clamp01 (double value)
{
    return clamp01 (static_cast<float> (value));
}

// Widens before multiplying, so the long energy sums are accumulated in double precision from the
// first step.
double squared (float value)
{
    const auto v = static_cast<double> (value);
    return v * v;
}

// A null pointer means the work cannot be cancelled. Relaxed order is enough because the flag is
// only a signal to stop and no other data is read on the strength of it.
bool isSet (const std::atomic<bool>* cancel)
{
    return cancel != nullptr && cancel->load (std::memory_order_relaxed);
}

double levelInDecibels (float rms)
{
    // The negated test also catches NaN. Silence would give minus infinity, so it and anything
    // quieter than -90 dB are held at -90, which keeps level differences finite.
    if (! (rms > 0.0f))
        return -90.0;

    return std::max (20.0 * std::log10 (static_cast<double> (rms)), -90.0);
}

// The comparison is strict, so moments that merely touch do not overlap: for 0 to 10 s and 10 to
// 20 s the earlier end is 10 and the later start is 10.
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

    // Compares the raw metrics, not their weighted shares of the score. On a tie the earlier entry
    // wins, so a moment with all metrics at zero is described by its level.
    size_t strongest = 0;
    for (size_t i = 1; i < metrics.size(); ++i)
        if (metrics[i].second > metrics[strongest].second)
            strongest = i;

    return juce::String ("Suggested from documented ") + metrics[strongest].first + " metrics; this is not an objective quality claim.";
}
} // namespace

// Rounds the division up so that at most framesPerWindowReadInFull frames are read: 200000 frames
// give a step of 1, 200001 and 400000 give 2, and 400001 give 3.
int sourceFeatureStep (int frameCount)
{
    if (frameCount <= framesPerWindowReadInFull)
        return 1;

    return (frameCount - 1) / framesPerWindowReadInFull + 1;
}

namespace
{
// The running measurement of one window.
struct FeatureAccumulator
{
    // The first three are filter states that carry from frame to frame, so frames must be added in
    // time order. They start at zero for each window, which makes a window's result independent of
    // its neighbours.
    float low = 0.0f, lowMid = 0.0f, envelope = 0.0f, transientSum = 0.0f, peak = 0.0f;
    double totalEnergy = 0.0, lowEnergy = 0.0, midEnergy = 0.0, highEnergy = 0.0;

    void add (float x, float lowCoefficient, float midCoefficient) noexcept
    {
        // Two one-pole low-pass filters split the signal: low holds what is under the first
        // cutoff, lowMid minus low the middle band, and x minus lowMid the rest.
        low += (x - low) * lowCoefficient;
        lowMid += (x - lowMid) * midCoefficient;

        const float magnitude = std::abs (x);
        // The envelope moves before it is compared, and only by 1/400 of the gap per analysed
        // frame. A sudden frame of magnitude 1 after silence lifts it to 0.0025 and so adds about
        // 0.996 to the transient sum, while a steady level soon adds little.
        envelope += (magnitude - envelope) * 0.0025f;
        transientSum += std::max (magnitude - 1.65f * envelope, 0.0f);

        totalEnergy += squared (x);
        lowEnergy += squared (low);
        midEnergy += squared (lowMid - low);
        highEnergy += squared (x - lowMid);

        peak = std::max (peak, magnitude);
    }

    // Needs at least one analysed frame, since every mean divides by that count. The filter states
    // and the envelope are not read here.
    WindowFeatures finish (juce::int64 analysed) const noexcept
    {
        const auto n = static_cast<double> (analysed);
        const double rms = std::sqrt (totalEnergy / n);
        // The tiny addend keeps a silent window from dividing zero by zero; its three shares come
        // out as 0.
        const double bandEnergy = midEnergy + lowEnergy + highEnergy + 1.0e-12;

        WindowFeatures features;
        features.rms = static_cast<float> (rms);
        // Mean excess over the envelope relative to loudness: a mean of 0.01 at an RMS of 0.1
        // gives 0.1 * 7 = 0.7. The 0.002 floor stops near-silent windows from showing huge
        // densities.
        features.transientDensity = clamp01 ((transientSum / n) / std::max (static_cast<double> (features.rms), 0.002) * 7.0);
        features.lowShare = static_cast<float> (lowEnergy / bandEnergy);
        features.midShare = static_cast<float> (midEnergy / bandEnergy);
        features.highShare = static_cast<float> (highEnergy / bandEnergy);
        features.peak = peak;
        return features;
    }
};

// What one window's measurement reads: frames [first, first + count) of the buffer, every step-th.
struct WindowSpan
{
    juce::int64 first = 0;
    juce::int64 count = 0; // 0: nothing to read
};

// Trims a window to the buffer. The end is taken from the untrimmed start, so a window starting at
// -100 with 300 frames becomes frames 0 to 199. The sum is done in 64 bits and cannot overflow an
// int.
WindowSpan spanOf (const juce::AudioBuffer<float>& samples, juce::int64 startFrame, juce::int64 frameCount)
{
    const auto first = std::max<juce::int64> (startFrame, 0);
    const auto end = std::min<juce::int64> (startFrame + frameCount, samples.getNumSamples());
    return { first, std::max<juce::int64> (end - first, 0) };
}

// Measures one window. False when cancelled.
bool measureWindow (const juce::AudioBuffer<float>& samples, double sampleRate, const WindowSpan& span, WindowFeatures& out,
                    const std::atomic<bool>* cancel)
{
    // The span must be non-empty and the buffer must have channels. The cast is harmless because
    // spanOf has limited the count to the buffer's int length.
    const int step = sourceFeatureStep (static_cast<int> (span.count));
    // The filters see only every step-th frame, so their coefficients must be derived from the
    // reduced rate. A 15 s window at 48000 Hz has 720000 frames, giving a step of 4, a rate of
    // 12000 and 180000 analysed frames.
    const double analysedRate = sampleRate / step;
    const double twoPi = juce::MathConstants<double>::twoPi;
    const auto lowCoefficient = static_cast<float> (1.0 - std::exp (-twoPi * 180.0 / analysedRate));
    const auto midCoefficient = static_cast<float> (1.0 - std::exp (-twoPi * 2200.0 / analysedRate));
    const int channels = samples.getNumChannels();
    const auto channelCount = static_cast<float> (channels);
    const float* const* data = samples.getArrayOfReadPointers();

    FeatureAccumulator accumulator;
    juce::int64 analysed = 0;

    for (auto frame = span.first; frame < span.first + span.count; frame += step)
    {
        // Counts analysed frames rather than positions, so the interval between checks does not
        // depend on the step. The first check comes before any frame is read; on a cancel, out is
        // left untouched.
        if ((analysed & cancelCheckMask) == 0 && isSet (cancel))
            return false;

        float sum = 0.0f;

        for (int channel = 0; channel < channels; ++channel)
            sum += data[channel][frame];

        accumulator.add (sum / channelCount, lowCoefficient, midCoefficient);
        ++analysed;
    }

    out = accumulator.finish (analysed);
    return true;
}

#if defined(__SSE2__) || defined(_M_X64)
// Each window's sums depend on the previous frame's, so one window at a time waits on every
// addition. This measures four windows of one length side by side, one window to a lane. Every lane takes exactly the steps of
// FeatureAccumulator::add in the same order (std::abs, std::max written out as the standard
// defines them), so each window's figures are the ones it gets alone.
bool measureFourWindows (const juce::AudioBuffer<float>& samples, double sampleRate, const WindowSpan* spans, WindowFeatures* out,
                         const std::atomic<bool>* cancel)
{
    // All four spans must have this same non-zero count, because one loop and one set of
    // coefficients serve them all. The cutoffs, envelope rate and transient factor repeat those of
    // the single-window path, so a change to either must be made in both.
    const auto count = spans[0].count;
    const int step = sourceFeatureStep (static_cast<int> (count));
    const double analysedRate = sampleRate / step;
    const double twoPi = juce::MathConstants<double>::twoPi;
    const auto lowCoefficient = _mm_set1_ps (static_cast<float> (1.0 - std::exp (-twoPi * 180.0 / analysedRate)));
    const auto midCoefficient = _mm_set1_ps (static_cast<float> (1.0 - std::exp (-twoPi * 2200.0 / analysedRate)));
    const auto envelopeCoefficient = _mm_set1_ps (0.0025f);
    const auto transientFactor = _mm_set1_ps (1.65f);
    const auto zero = _mm_setzero_ps();
    // Clearing the sign bit gives the absolute value of each lane.
    const auto magnitudeMask = _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff));
    const int channels = samples.getNumChannels();
    const auto divisor = _mm_set1_ps (static_cast<float> (channels));
    const float* const* data = samples.getArrayOfReadPointers();

    // std::max (a, b) is (a < b) ? b : a.
    const auto maxOf = [] (__m128 a, __m128 b)
    {
        // Argument order matters: when the values are equal or one is NaN, the first is returned,
        // as with std::max. A NaN magnitude therefore leaves the peak unchanged.
        const auto aBelowB = _mm_cmplt_ps (a, b);
        return _mm_or_ps (_mm_and_ps (aBelowB, b), _mm_andnot_ps (aBelowB, a));
    };

    auto low = zero, lowMid = zero, envelope = zero, transientSum = zero, peak = zero;
    // Energies are doubles and a register holds only two of them, so each sum is split into one
    // pair for windows 0 and 1 and one for windows 2 and 3.
    auto totalEnergy01 = _mm_setzero_pd(), totalEnergy23 = _mm_setzero_pd(), lowEnergy01 = _mm_setzero_pd();
    auto lowEnergy23 = _mm_setzero_pd(), midEnergy01 = _mm_setzero_pd(), midEnergy23 = _mm_setzero_pd();
    auto highEnergy01 = _mm_setzero_pd(), highEnergy23 = _mm_setzero_pd();

    const auto addSquares = [] (__m128d& lanes01, __m128d& lanes23, __m128 values)
    {
        const auto first = _mm_cvtps_pd (values);
        // The conversion widens only the lower two lanes, so the upper two are moved down first.
        const auto second = _mm_cvtps_pd (_mm_movehl_ps (values, values));
        lanes01 = _mm_add_pd (lanes01, _mm_mul_pd (first, first));
        lanes23 = _mm_add_pd (lanes23, _mm_mul_pd (second, second));
    };

    juce::int64 analysed = 0;

    for (juce::int64 offset = 0; offset < count; offset += step)
    {
        if ((analysed & cancelCheckMask) == 0 && isSet (cancel))
            return false;

        auto sum = zero;

        for (int channel = 0; channel < channels; ++channel)
        {
            const auto* d = data[channel] + offset;
            // The spans may start anywhere; the shared offset moves all four forward together, and
            // lane g always belongs to spans[g].
            sum = _mm_add_ps (sum, _mm_setr_ps (d[spans[0].first], d[spans[1].first], d[spans[2].first], d[spans[3].first]));
        }

        const auto x = _mm_div_ps (sum, divisor);
        low = _mm_add_ps (low, _mm_mul_ps (_mm_sub_ps (x, low), lowCoefficient));
        lowMid = _mm_add_ps (lowMid, _mm_mul_ps (_mm_sub_ps (x, lowMid), midCoefficient));

        const auto magnitude = _mm_and_ps (x, magnitudeMask);
        envelope = _mm_add_ps (envelope, _mm_mul_ps (_mm_sub_ps (magnitude, envelope), envelopeCoefficient));
        transientSum = _mm_add_ps (transientSum, maxOf (_mm_sub_ps (magnitude, _mm_mul_ps (transientFactor, envelope)), zero));

        addSquares (totalEnergy01, totalEnergy23, x);
        addSquares (lowEnergy01, lowEnergy23, low);
        addSquares (midEnergy01, midEnergy23, _mm_sub_ps (lowMid, low));
        addSquares (highEnergy01, highEnergy23, _mm_sub_ps (x, lowMid));

        peak = maxOf (peak, magnitude);
        ++analysed;
    }

    // The aligned stores need 16-byte addresses. Each row of four floats, and each half row of two
    // doubles, is exactly 16 bytes, so every store below lands on a boundary.
    alignas (16) float lanes[5][4];
    alignas (16) double energies[4][4];
    _mm_store_ps (lanes[0], low);
    _mm_store_ps (lanes[1], lowMid);
    _mm_store_ps (lanes[2], envelope);
    _mm_store_ps (lanes[3], transientSum);
    _mm_store_ps (lanes[4], peak);
    _mm_store_pd (energies[0], totalEnergy01);
    _mm_store_pd (energies[0] + 2, totalEnergy23);
    _mm_store_pd (energies[1], lowEnergy01);
    _mm_store_pd (energies[1] + 2, lowEnergy23);
    _mm_store_pd (energies[2], midEnergy01);
    _mm_store_pd (energies[2] + 2, midEnergy23);
    _mm_store_pd (energies[3], highEnergy01);
    _mm_store_pd (energies[3] + 2, highEnergy23);

    for (int g = 0; g < 4; ++g)
    {
        // Refilling an accumulator per lane lets the final arithmetic live in one place for both
        // paths.
        FeatureAccumulator window;
        window.low = lanes[0][g];
        window.lowMid = lanes[1][g];
        window.envelope = lanes[2][g];
        window.transientSum = lanes[3][g];
        window.peak = lanes[4][g];
        window.totalEnergy = energies[0][g];
        window.lowEnergy = energies[1][g];
        window.midEnergy = energies[2][g];
        window.highEnergy = energies[3][g];
        out[g] = window.finish (analysed);
    }

    return true;
}

constexpr size_t windowsMeasuredTogether = 4;
#else
// With a group size of 1 the grouping loop in measureMomentWindows never advances, and every
// window takes the single path.
constexpr size_t windowsMeasuredTogether = 1;
#endif
} // namespace

// Invalid input, a window outside the buffer and a cancel all return default features. A caller
// that must tell a cancel apart has to check the flag itself.
WindowFeatures extractSourceFeatures (const juce::AudioBuffer<float>& samples, double sampleRate, int startFrame, int frameCount,
                                      const std::atomic<bool>* cancel)
{
    if (frameCount < 1 || samples.getNumChannels() <= 0 || ! (sampleRate > 0.0))
        return {};

    const auto span = spanOf (samples, startFrame, frameCount);
    WindowFeatures features;

    if (span.count <= 0 || ! measureWindow (samples, sampleRate, span, features, cancel))
        return {};

    return features;
}

// The result matches windows index by index, and windows with nothing to read keep default
// features. A cancel returns an empty vector instead, so for a non-empty request a size mismatch
// means cancelled; rankSourceMoments relies on this.
std::vector<WindowFeatures> measureMomentWindows (const juce::AudioBuffer<float>& samples, double sampleRate,
                                                  const std::vector<MomentWindow>& windows, const std::atomic<bool>* cancel)
{
    std::vector<WindowFeatures> features (windows.size());

    if (samples.getNumChannels() <= 0 || ! (sampleRate > 0.0))
        return features;

    std::vector<WindowSpan> spans;
    spans.reserve (windows.size());

    for (const auto& window : windows)
        spans.push_back (window.frameCount < 1 ? WindowSpan {} : spanOf (samples, window.startFrame, window.frameCount));

    for (size_t w = 0; w < spans.size();)
    {
        if (isSet (cancel))
            return {};

        if (spans[w].count <= 0)
        {
            ++w;
            continue;
        }

        // Windows of one length share their step and filters, so they can go through together.
        size_t together = 1;

        // Only a full group of four is measured side by side. With a shorter run, the current
        // window goes alone and the run is counted afresh from the next one, so a shorter last
        // window never joins longer ones.
        while (together < windowsMeasuredTogether && w + together < spans.size() && spans[w + together].count == spans[w].count)
            ++together;

#if defined(__SSE2__) || defined(_M_X64)
        if (together == windowsMeasuredTogether)
        {
            if (! measureFourWindows (samples, sampleRate, &spans[w], &features[w], cancel))
                return {};

            w += together;
            continue;
        }
#endif

        if (! measureWindow (samples, sampleRate, spans[w], features[w], cancel))
            return {};

        ++w;
    }

    return features;
}

// Windows last a sixth of the source, limited to 5 to 15 s, and start half a window apart. A 60 s
// source gets 10 s windows every 5 s: eleven full ones from 0 to 50 s, and a 5 s tail at 55 s that
// is just long enough to keep. Sources under 5 s get none.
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

        // Lengths only shrink from here on, so the first tail that is too short ends the plan.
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

    const auto measured = measureMomentWindows (samples, sampleRate, windows, cancel);

    // Measuring was cancelled; going on would index past the end of the empty result.
    if (measured.size() != windows.size())
        return {};

    // Contrast and novelty compare a window with the one before it in time, so this loop must run
    // in plan order, before any sorting.
    WindowFeatures previous;
    bool hasPrevious = false;

    for (size_t w = 0; w < windows.size(); ++w)
    {
        const auto& window = windows[w];
        const auto& f = measured[w];

        // A clipped window is never suggested, but the window after it is still heard against it.
        if (f.peak < clippedPeak)
        {
            const double levelDb = levelInDecibels (f.rms);

            RankedMoment m;
            m.startSeconds = window.startFrame / sampleRate;
            m.lengthSeconds = window.frameCount / sampleRate;
            // Maps -42 dB to 0 and -6 dB to 1, so -24 dB gives 0.5.
            m.level = clamp01 ((levelDb + 42.0) / 36.0);
            m.transientActivity = f.transientDensity;
            // Peak room is full at a peak of 0.82 or less, but is scaled by loudness so that a
            // window does not score merely for being quiet. A peak of 0.91 at -27 dB gives 0.5 *
            // 0.5 = 0.25.
            m.headroom = clamp01 ((1.0f - f.peak) / 0.18f) * clamp01 ((levelDb + 36.0) / 18.0);

            if (hasPrevious)
            {
                // A jump of 15 dB counts as full contrast. Band shares that moved by 0.5 in total
                // give a novelty of 0.7. The first window has nothing to compare with, so both
                // keep the defaults of RankedMoment.
                m.contrast = clamp01 (std::abs (levelDb - levelInDecibels (previous.rms)) / 15.0);
                m.novelty = clamp01 ((std::abs (f.lowShare - previous.lowShare) + std::abs (f.midShare - previous.midShare)
                                      + std::abs (f.highShare - previous.highShare))
                                     * 1.4f);
            }

            // The weights add up to 1, so the score stays comparable with the single metrics; keep
            // that sum when changing one.
            m.score = clamp01 (0.22f * m.transientActivity + 0.27f * m.level + 0.18f * m.contrast + 0.18f * m.novelty + 0.15f * m.headroom);
            m.text = explanationFor (m);
            candidates.push_back (std::move (m));
        }

        previous = f;
        hasPrevious = true;
    }

    // A cancel that arrived after the last window was measured still discards the ranking.
    if (isSet (cancel))
        return {};

    std::stable_sort (candidates.begin(), candidates.end(),
                      [] (const RankedMoment& a, const RankedMoment& b)
                      {
                          // Equal scores go to the earlier moment, which keeps the result the same
                          // from run to run.
                          if (a.score != b.score)
                              return a.score > b.score;

                          return a.startSeconds < b.startSeconds;
                      });

    // Greedy choice in score order: a taken moment blocks every later candidate that overlaps it,
    // such as its half-shifted neighbours. The result is therefore ordered by rank, not by time.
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

// The range is given as fractions of the source. For a 100 s source and a range of 0.12 to 0.5, a
// moment from 5 to 20 s becomes 12 to 20 s and stays, while one from 10 to 15 s shrinks to 3 s and
// is dropped. Order and scores are kept as they were.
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
        // An uncut moment keeps its stored length instead of a recomputed one, because a last-bit
        // change could push a moment of exactly 5 s under the limit.
        const double length = endCut ? rangeEnd - start : (startCut ? end - start : moment.lengthSeconds);

        // A moment wholly outside the range ends up with a negative length and is dropped here
        // too, as is a NaN length.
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
