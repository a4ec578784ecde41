#include "processor/VortisaneAudioProcessor.h"

#include "creator/projects/SourceRangeRule.h"

#include <cmath>
#include <cstdlib>

// The message-thread side of standalone playback: transport, seeks and the selected range. The
// audio thread picks every change up at its next block (ProcessorSourcePlayback.cpp).

void VortisaneAudioProcessor::play()
{
    if (! isStandalone() || publishedSample.load() == nullptr)
    {
        playing.store (false);
        return;
    }

    const auto position = getPlaybackPosition();

    if (position < rangeStart.load() || position >= rangeEnd.load())
        seekSource (rangeStart.load());

    playing.store (true);
    rewindRequested.store (false);
}

void VortisaneAudioProcessor::pause()
{
    playing.store (false);
    rewindRequested.store (false);
}

void VortisaneAudioProcessor::stop()
{
    playing.store (false);
    rewindRequested.store (true);
}

void VortisaneAudioProcessor::seekSource (double position)
{
    // A position that is not a number would reach the audio thread as a read index.
    if (! isStandalone() || publishedSample.load() == nullptr || ! std::isfinite (position))
        return;

    const auto start = rangeStart.load();
    const auto last = juce::jmax (rangeEnd.load() - 1.0e-9, start);

    // The target is stored before the count moves, so the block that sees the count uses it.
    seekTarget.store (juce::jlimit (start, last, position));
    ++seekCount;
}

double VortisaneAudioProcessor::getPlaybackPosition()
{
    const std::lock_guard<std::mutex> lock (sampleMutex);
    const auto n = loadedSample != nullptr ? loadedSample->samples.getNumSamples() : 0;

    if (n <= 0)
        return 0.0;

    return juce::jlimit (0.0, 1.0, std::fmod (juce::jmax (playbackPosition.load(), 0.0), (double) n) / (double) n);
}

SourceRangeState VortisaneAudioProcessor::getSourceRange()
{
    SourceRangeState range;
    range.start = rangeStart.load();
    range.end = rangeEnd.load();
    range.playbackPosition = getPlaybackPosition();
    range.loop = rangeLoop.load();
    range.snap = rangeSnap.load();

    const std::lock_guard<std::mutex> lock (sampleMutex);
    const auto n = loadedSample != nullptr ? (double) loadedSample->samples.getNumSamples() : 0.0;
    range.startSample = std::llround (range.start * n);
    range.endSample = std::llround (range.end * n);
    return range;
}

void VortisaneAudioProcessor::setPlaybackFadeMs (float milliseconds)
{
    // Not a number would become the audio thread's fade length.
    if (! std::isfinite (milliseconds))
        return;

    const auto clamped = juce::jlimit (5.0f, 30.0f, milliseconds);
    const auto previous = playbackFadeMs.exchange (clamped);

    if (std::abs (clamped - previous) > 1.0e-6f)
        markStateDirty();
}

//==============================================================================
bool VortisaneAudioProcessor::setSourceRange (double start, double end, bool loop, bool snap, juce::String& error)
{
    double newStart = 0.0, newEnd = 1.0;

    if (! validateSourceRange (start, end, newStart, newEnd, error))
        return false;

    {
        const std::lock_guard<std::mutex> lock (sampleMutex);
        const auto n = loadedSample != nullptr ? loadedSample->samples.getNumSamples() : 0;

        if (snap && n > 2)
        {
            const auto s0 = (int) juce::jlimit<long long> (0, n - 2, std::llround ((double) n * newStart));
            const auto e0 = std::llround ((double) n * newEnd);
            const auto e1 = e0 < s0 + 1 ? s0 + 1 : (int) juce::jmin<long long> (e0, n);

            const auto s = nearestZeroCrossing (loadedSample->samples, s0, 0, n - 2);
            const auto e = nearestZeroCrossing (loadedSample->samples, e1, s + 1, n - 1);

            newStart = (double) s / (double) n;
            newEnd = (double) juce::jmax (s + 1, e) / (double) n;
        }
    }

    rangeStart.store (newStart);
    rangeEnd.store (newEnd);
    rangeLoop.store (loop);
    rangeSnap.store (snap);

    endCaptureAndKeepThatWork();

    const auto position = getPlaybackPosition();

    if (position < newStart || position >= newEnd)
        seekSource (newStart);

    markStateDirty();
    error.clear();
    return true;
}

void VortisaneAudioProcessor::resetSourceRange()
{
    resetSourceRangeFields();
}

std::pair<int, int> VortisaneAudioProcessor::sourceRangeSamples (int n, double start, double end)
{
    const auto s = juce::jmax (0LL, juce::jmin<long long> (std::llround ((double) n * start), (long long) n - 1));
    const auto e = std::llround ((double) n * end);
    const auto endFrame = e < s + 1 ? s + 1 : juce::jmin<long long> (e, n);
    return { (int) s, (int) juce::jmax (s, endFrame) };
}

double VortisaneAudioProcessor::getSelectedSourceSeconds()
{
    {
        const std::lock_guard<std::mutex> lock (sampleMutex);

        if (loadedSample != nullptr)
        {
            const auto frames = sourceRangeSamples (loadedSample->samples.getNumSamples(), rangeStart.load(), rangeEnd.load());
            return (double) (frames.second - frames.first) / loadedSample->sampleRate;
        }
    }

    return keepThatWindowSeconds();
}

int VortisaneAudioProcessor::nearestZeroCrossing (const juce::AudioBuffer<float>& samples, int target, int low, int high)
{
    const auto d = juce::jmax (low, juce::jmin (target, high));

    if (samples.getNumChannels() == 0)
        return d;

    const auto* x = samples.getReadPointer (0);
    const auto first = juce::jmax (1, low, d - 2048);
    const auto last = juce::jmin (d + 2048, high, samples.getNumSamples() - 1);

    auto best = d;
    auto bestDistance = -1;

    for (auto i = first; i <= last; ++i)
    {
        const auto crosses = (x[i - 1] <= 0.0f && x[i] >= 0.0f) || (x[i - 1] >= 0.0f && x[i] <= 0.0f);

        if (crosses && (bestDistance < 0 || std::abs (i - d) < bestDistance))
        {
            best = i;
            bestDistance = std::abs (i - d);
        }
    }

    return best;
}
