#include "processor/VortisaneAudioProcessor.h"

#include <cmath>

// The standalone program's source player, run inside the audio callback. It reads the published
// sample at the device rate with linear interpolation, loops the selected range with an
// equal-power crossfade or plays it once with an end fade, and fades every start, stop, seek and
// sample change so that none of them clicks. Seeks and sample changes wait until the playback has
// faded to silence, so there is only ever one read position. No lock, no allocation.

namespace
{
constexpr float halfPi = juce::MathConstants<float>::halfPi;

float clampedFadeMs (float milliseconds) noexcept
{
    return juce::jlimit (5.0f, 30.0f, milliseconds);
}
} // namespace

void VortisaneAudioProcessor::resetPlaybackState() noexcept
{
    playing.store (false);
    playbackPosition.store (0.0);
    rewindRequested.store (false);
    sampleFadingOut.store (nullptr);
    playSample = nullptr;
    readPosition = 0.0;
    lastSeekCount = seekCount.load();
    fadeGain = fadeTarget = fadeStep = 0.0f;
    fadeCountdown = 0;
    swapPending = seekPending = audible = false;
}

void VortisaneAudioProcessor::fadePlaybackTo (float gain, int fadeSamples) noexcept
{
    if (fadeTarget != gain)
    {
        fadeTarget = gain;
        fadeCountdown = fadeSamples;
        fadeStep = (gain - fadeGain) / (float) fadeSamples;
    }
}

void VortisaneAudioProcessor::applyPendingPlaybackChanges (LoadedSample* published) noexcept
{
    if (fadeCountdown > 0 || fadeGain > 0.0f)
        return;

    const auto lastFrame = [this]
    { return playSample != nullptr ? (double) juce::jmax (0, playSample->samples.getNumSamples() - 1) : 0.0; };

    if (swapPending)
    {
        playSample = published;
        sampleFadingOut.store (playSample);
        readPosition = rangeStart.load() * lastFrame();
        playbackPosition.store (readPosition);
        swapPending = seekPending = false;
    }

    if (seekPending && playSample != nullptr)
    {
        readPosition = seekTarget.load() * lastFrame();
        playbackPosition.store (readPosition);
        seekPending = false;
    }

    if (rewindRequested.exchange (false))
    {
        readPosition = rangeStart.load() * lastFrame();
        playbackPosition.store (readPosition);
    }
}

void VortisaneAudioProcessor::renderSourcePlayback (juce::AudioBuffer<float>& block) noexcept
{
    // Name the sample in sampleInUse before reading it, and make sure it was still the published
    // one after it was named: the publisher frees nothing that a slot names.
    auto* p = publishedSample.load();

    for (;;)
    {
        sampleInUse.store (p);
        auto* const again = publishedSample.load();

        if (again == p)
            break;

        p = again;
    }

    if (! block.hasBeenCleared())
        block.clear();

    const auto fadeMs = clampedFadeMs (playbackFadeMs.load());
    const auto fadeSamples = juce::jmax (1, (int) std::lround ((double) fadeMs * currentSampleRate.load() * 0.001));

    if (playSample == nullptr && p != nullptr)
    {
        playSample = p;
        sampleFadingOut.store (p);
        readPosition = 0.0;
        fadeGain = fadeTarget = fadeStep = 0.0f;
        fadeCountdown = 0;
    }
    else if (playSample != p)
    {
        swapPending = true;
        audible = true;
        fadePlaybackTo (0.0f, fadeSamples);
    }

    if (playSample != nullptr && playSample == p)
    {
        const auto seeks = seekCount.load();

        if (seeks != lastSeekCount)
        {
            lastSeekCount = seeks;
            seekPending = true;
            audible = true;
            fadePlaybackTo (0.0f, fadeSamples);
        }
    }

    applyPendingPlaybackChanges (p);

    if (playSample == nullptr)
    {
        audible = false;
        fadeGain = fadeTarget = fadeStep = 0.0f;
        fadeCountdown = 0;
        sampleInUse.store (nullptr);
        return;
    }

    const auto wanted = playing.load() && playSample == p && ! swapPending && ! seekPending;

    if (wanted)
        audible = true;

    fadePlaybackTo (wanted ? 1.0f : 0.0f, fadeSamples);

    if (! audible)
    {
        sampleInUse.store (nullptr);
        return;
    }

    // Geometry of the range in frames of the sample being played.
    const auto& source = playSample->samples;
    const auto n = source.getNumSamples();
    const auto sourceChannels = source.getNumChannels();
    if (n <= 0 || sourceChannels <= 0)
    {
        sampleInUse.store (nullptr);
        return;
    }

    const auto loop = rangeLoop.load();
    const auto step = playSample->sampleRate / juce::jmax (currentSampleRate.load(), 8000.0);

    const auto startIdx = juce::jmax (0, juce::jmin ((int) std::floor (rangeStart.load() * n), n - 2));
    const auto endCeiling = (long long) std::ceil (rangeEnd.load() * n);
    const auto endIdx = endCeiling < startIdx + 1 ? startIdx + 1 : (int) juce::jmin<long long> (endCeiling, n);
    const auto len = endIdx - startIdx;

    auto xf = (int) std::lround ((double) fadeMs * playSample->sampleRate * 0.001);
    xf = xf < 1 ? 1 : juce::jmin (xf, juce::jmax (1, len / 4));
    const auto xfStart = endIdx - xf;
    const auto loopSpan = (double) juce::jmax (1, len - xf);

    // Written so that a position that is not a number also lands on the range start.
    if (! (readPosition >= startIdx && readPosition < endIdx))
        readPosition = startIdx;

    const auto numSamples = block.getNumSamples();
    const auto outputChannels = block.getNumChannels();
    auto* const* out = block.getArrayOfWritePointers();
    auto pos = readPosition;

    for (int i = 0; i < numSamples; ++i)
    {
        if (pos >= endIdx)
        {
            if (! loop)
            {
                // The end fade has already brought the output to zero: stay silent from here on
                // rather than sounding the head of the range again while the stop fade runs, and
                // wait at the range start, as after a stop, so that the next play starts there.
                playing.store (false);
                pos = startIdx;
                fadeGain = fadeTarget = fadeStep = 0.0f;
                fadeCountdown = 0;
                audible = false;
                break;
            }

            pos = std::fmod (pos - endIdx, loopSpan) + startIdx + xf;
        }

        const auto idx = juce::jlimit (startIdx, endIdx - 1, (int) pos);
        const auto next = idx + 1 < endIdx ? idx + 1 : (loop ? startIdx : idx);
        const auto frac = (float) (pos - idx);

        if (fadeCountdown > 0)
        {
            fadeGain += fadeStep;

            if (--fadeCountdown == 0)
                fadeGain = fadeTarget;
        }

        const auto gain = std::sin (juce::jlimit (0.0f, 1.0f, fadeGain) * halfPi);

        const auto inFadeZone = idx >= xfStart;
        auto fadeIn = 0.0f, fadeOut = 1.0f, headFrac = 0.0f;
        auto hi = 0, hiNext = 0;

        if (inFadeZone)
        {
            const auto t = (float) juce::jlimit (0.0, 1.0, (pos - xfStart) / xf);
            fadeIn = std::sin (t * halfPi);
            fadeOut = std::cos (t * halfPi);

            const auto head = juce::jlimit ((double) startIdx, (double) (endIdx - 1), startIdx + pos - xfStart);
            hi = (int) head;
            hiNext = juce::jmin (hi + 1, n - 1);
            headFrac = (float) (head - hi);
        }

        for (int c = 0; c < outputChannels; ++c)
        {
            const auto* x = source.getReadPointer (juce::jmin (c, sourceChannels - 1));
            auto v = x[idx] + (x[next] - x[idx]) * frac;

            if (inFadeZone)
            {
                if (loop)
                    v = fadeIn * (x[hi] + (x[hiNext] - x[hi]) * headFrac) + fadeOut * v;
                else
                    v *= fadeOut;
            }

            out[c][i] = v * gain;
        }

        pos += step;
    }

    if (loop && pos >= endIdx)
        pos = std::fmod (pos - endIdx, loopSpan) + startIdx + xf;

    readPosition = pos;
    playbackPosition.store (readPosition);

    if (! wanted && fadeCountdown == 0 && fadeGain <= 0.0f)
    {
        applyPendingPlaybackChanges (p);
        audible = playSample != nullptr && (swapPending || seekPending || playing.load());
    }

    sampleInUse.store (nullptr);
}
