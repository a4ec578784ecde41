/*
 * Keeps the selected part of a source as two fractions and turns them into whole frames on
 * request. A new range goes through set, which checks it, may move it onto zero crossings of the
 * loaded source, and only then stores it and calls the change callback; restore stores and
 * notifies without the check. Methods that need the source's length look at it inside
 * publication.withLoaded and cope with there being none.
 */
#include "processor/source/SourceRange.h"

#include "creator/projects/SourceRangeRule.h"

#include <cmath>
#include <cstdlib>

bool SourceRange::set (double newStartFraction, double newEndFraction, bool newLoop, bool newSnap, juce::String& error)
{
    double newStart = 0.0, newEnd = 1.0;

    // A refused range returns before any store, so the previous range and settings stay in force.
    if (! validateSourceRange (newStartFraction, newEndFraction, newStart, newEnd, error))
        return false;

    if (newSnap)
    {
        publication.withLoaded (
                [&] (const LoadedSample* loaded)
                {
                    const auto n = loaded != nullptr ? loaded->samples.getNumSamples() : 0;

                    // Without a source, or with at most two frames, the checked fractions are
                    // stored unsnapped.
                    if (n <= 2)
                        return;

                    // The start stops at n - 2 so that an end frame still fits after it: with n =
                    // 1000, a start of 0.9999 rounds to 1000 and becomes 998.
                    const auto s0 = (int) juce::jlimit<long long> (0, n - 2, std::llround ((double) n * newStart));
                    const auto e0 = std::llround ((double) n * newEnd);
                    const auto e1 = e0 < s0 + 1 ? s0 + 1 : (int) juce::jmin<long long> (e0, n);

                    const auto s = nearestZeroCrossing (loaded->samples, s0, 0, n - 2);
                    // Searching from s + 1 keeps the end after the snapped start even where both
                    // lie near the same crossing. The upper limit is n - 1, so in 1000 frames an
                    // end of 1.0 is stored as 0.999 at most.
                    const auto e = nearestZeroCrossing (loaded->samples, e1, s + 1, n - 1);

                    newStart = (double) s / (double) n;
                    newEnd = (double) juce::jmax (s + 1, e) / (double) n;
                });
    }

    start.store (newStart);
    end.store (newEnd);
    loop.store (newLoop);
    snap.store (newSnap);

    if (onChange)
        onChange();

    error.clear();
    return true;
}

void SourceRange::reset() noexcept
{
    // The same values the members start with. Unlike set and restore, this does not call onChange.
    start.store (0.0);
    end.store (1.0);
    loop.store (true);
    snap.store (false);
}

SourceRangeState SourceRange::getState (double playbackFraction)
{
    SourceRangeState range;
    range.start = start.load();
    range.end = end.load();
    range.playbackPosition = playbackFraction;
    range.loop = loop.load();
    range.snap = snap.load();

    const auto n = publication.withLoaded ([] (const LoadedSample* loaded)
                                           { return loaded != nullptr ? (double) loaded->samples.getNumSamples() : 0.0; });
    range.startSample = std::llround (range.start * n);
    range.endSample = std::llround (range.end * n);
    return range;
}

std::optional<double> SourceRange::getSelectedSeconds()
{
    return publication.withLoaded (
            [this] (const LoadedSample* loaded) -> std::optional<double>
            {
                if (loaded == nullptr)
                    return std::nullopt;

                // For example, 0.25 to 0.75 of 96000 frames gives frames 24000 to 72000, which at
                // 48000 Hz is one second.
                const auto frames = rangeSamples (loaded->samples.getNumSamples(), start.load(), end.load());
                return (double) (frames.second - frames.first) / loaded->sampleRate;
            });
}

std::pair<int, int> SourceRange::rangeSamples (int n, double startFraction, double endFraction)
{
    // With n = 10, a range of 0.5 to 0.52 rounds to 5 and 5 and becomes { 5, 6 }; a start of 1.0
    // is pulled back to frame 9.
    const auto s = juce::jmax (0LL, juce::jmin<long long> (std::llround ((double) n * startFraction), (long long) n - 1));
    const auto e = std::llround ((double) n * endFraction);
    const auto endFrame = e < s + 1 ? s + 1 : juce::jmin<long long> (e, n);
    return { (int) s, (int) juce::jmax (s, endFrame) };
}

int SourceRange::nearestZeroCrossing (const juce::AudioBuffer<float>& samples, int target, int low, int high)
{
    const auto d = juce::jmax (low, juce::jmin (target, high));

    if (samples.getNumChannels() == 0)
        return d;

    const auto* x = samples.getReadPointer (0);
    // Never below 1, because each step compares a sample with the one before it.
    const auto first = juce::jmax (1, low, d - zeroCrossingSearchFrames);
    const auto last = juce::jmin (d + zeroCrossingSearchFrames, high, samples.getNumSamples() - 1);

    auto best = d;
    auto bestDistance = -1;

    for (auto i = first; i <= last; ++i)
    {
        const auto crosses = (x[i - 1] <= 0.0f && x[i] >= 0.0f) || (x[i - 1] >= 0.0f && x[i] <= 0.0f);

        // The strict comparison lets the earlier of two equally distant crossings win. The index
        // returned is that of the second sample of the pair.
        if (crosses && (bestDistance < 0 || std::abs (i - d) < bestDistance))
        {
            best = i;
            bestDistance = std::abs (i - d);
        }
    }

    return best;
}

void SourceRange::restore (double newStart, double newEnd, bool newLoop, bool newSnap)
{
    start.store (newStart);
    end.store (newEnd);
    loop.store (newLoop);
    snap.store (newSnap);

    if (onChange)
        onChange();
}
