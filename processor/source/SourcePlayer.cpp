/*
 * Plays a published sample through two sides that share only atomics: transport calls store
 * wishes, and render picks them up once per block. Each block compares the published sample and
 * the seek count with what it last used, and a difference starts a fade to zero. Only at zero gain
 * does applyPendingChanges move the read position, after which the gain fades up again if playback
 * is wanted. The frame loop then interpolates, crossfades or ends the range, applies the gain and
 * stores the position for the transport side.
 */
#include "processor/source/SourcePlayer.h"

#include <cmath>

namespace
{
constexpr float halfPi = juce::MathConstants<float>::halfPi;

float clampedFadeMs (float milliseconds) noexcept
{
    return juce::jlimit (SourcePlayer::minimumFadeMs, SourcePlayer::maximumFadeMs, milliseconds);
}
} // namespace

SourcePlayer::SourcePlayer (SamplePublication& samplesToPlay, SourceRange& rangeToPlay) : samples (samplesToPlay), range (rangeToPlay) {}

void SourcePlayer::play()
{
    if (samples.getPublished() == nullptr)
    {
        playing.store (false);
        return;
    }

    const auto position = getPosition();

    // The end is exclusive, so a position resting exactly on it also restarts from the range
    // start.
    if (position < range.getStart() || position >= range.getEnd())
        seek (range.getStart());

    playing.store (true);
    // Withdraws the rewind of an earlier stop that render has not consumed yet, so playback goes
    // on from the current position.
    rewindRequested.store (false);
}

void SourcePlayer::pause() noexcept
{
    playing.store (false);
    rewindRequested.store (false);
}

void SourcePlayer::stop() noexcept
{
    playing.store (false);
    // The rewind is only requested here; render carries it out once the gain has reached zero, so
    // the fade still sounds the old position.
    rewindRequested.store (true);
}

void SourcePlayer::seek (double position)
{
    // A position that is not a number would reach the audio thread as a read index.
    if (samples.getPublished() == nullptr || ! std::isfinite (position))
        return;

    const auto start = range.getStart();
    // Keeps the target just inside the exclusive end; the jmax keeps the limits in order when the
    // range is narrower than that margin.
    const auto last = juce::jmax (range.getEnd() - 1.0e-9, start);

    // The target is stored before the count moves, so the block that sees the count uses it.
    seekTarget.store (juce::jlimit (start, last, position));
    ++seekCount;
}

double SourcePlayer::getPosition()
{
    const auto n = samples.withLoaded ([] (const LoadedSample* loaded) { return loaded != nullptr ? loaded->samples.getNumSamples() : 0; });

    if (n <= 0)
        return 0.0;

    // Frames become a fraction: frame 24000 of 96000 gives 0.25. The fmod folds a position left
    // from a longer sample back into this one.
    return juce::jlimit (0.0, 1.0, std::fmod (juce::jmax (playbackPosition.load(), 0.0), (double) n) / (double) n);
}

bool SourcePlayer::setFadeMs (float milliseconds)
{
    // Not a number would become the audio thread's fade length.
    if (! std::isfinite (milliseconds))
        return false;

    const auto clamped = juce::jlimit (minimumFadeMs, maximumFadeMs, milliseconds);
    // The comparison uses the clamped value, so asking for 50 ms when 30 ms is stored returns
    // false.
    const auto previous = fadeMs.exchange (clamped);
    return std::abs (clamped - previous) > 1.0e-6f;
}

void SourcePlayer::stopForNewSource() noexcept
{
    playing.store (false);
    playbackPosition.store (0.0);
}

//==============================================================================

void SourcePlayer::prepare (double deviceSampleRate) noexcept
{
    deviceRate.store (deviceSampleRate);
    playing.store (false);
    playbackPosition.store (0.0);
    rewindRequested.store (false);
    samples.setFadingOut (nullptr);
    playSample = nullptr;
    readPosition = 0.0;
    // Seeks counted before this point are taken as seen, so the first block does not act on an old
    // target.
    lastSeekCount = seekCount.load();
    fadeGain = fadeTarget = fadeStep = 0.0f;
    fadeCountdown = 0;
    swapPending = seekPending = audible = false;
}

void SourcePlayer::fadeTo (float gain, int fadeSamples) noexcept
{
    // Render calls this every block, so an unchanged target must leave a running fade alone. A
    // reversal starts from the present gain: turning back at 0.5 climbs the remaining 0.5 over the
    // full fadeSamples, without a jump.
    if (fadeTarget != gain)
    {
        fadeTarget = gain;
        fadeCountdown = fadeSamples;
        fadeStep = (gain - fadeGain) / (float) fadeSamples;
    }
}

void SourcePlayer::applyPendingChanges (LoadedSample* published) noexcept
{
    // Moving the read position while anything is audible would click, so all changes wait for a
    // finished fade at zero gain.
    if (fadeCountdown > 0 || fadeGain > 0.0f)
        return;

    const auto lastFrame = [this]
    { return playSample != nullptr ? (double) juce::jmax (0, playSample->samples.getNumSamples() - 1) : 0.0; };

    if (swapPending)
    {
        playSample = published;
        samples.setFadingOut (playSample);
        readPosition = range.getStart() * lastFrame();
        playbackPosition.store (readPosition);
        // A seek already waiting is dropped with the swap, since the new sample starts at the
        // range start.
        swapPending = seekPending = false;
    }

    if (seekPending && playSample != nullptr)
    {
        readPosition = seekTarget.load() * lastFrame();
        playbackPosition.store (readPosition);
        seekPending = false;
    }

    // Runs last, so a rewind overrides the position a swap or seek has just set; the exchange
    // consumes the request once.
    if (rewindRequested.exchange (false))
    {
        readPosition = range.getStart() * lastFrame();
        playbackPosition.store (readPosition);
    }
}

void SourcePlayer::render (juce::AudioBuffer<float>& block) noexcept
{
    // Every return path below must pair this with releaseAudio.
    auto* const p = samples.acquireForAudio();

    if (! block.hasBeenCleared())
        block.clear();

    const auto fadeLengthMs = clampedFadeMs (fadeMs.load());
    // Counted in device samples: 12 ms at 48 kHz is 576. At least 1, because fadeTo divides by it.
    const auto fadeSamples = juce::jmax (1, (int) std::lround ((double) fadeLengthMs * deviceRate.load() * 0.001));

    // Nothing is sounding yet, so the first sample is adopted without a fade-out.
    if (playSample == nullptr && p != nullptr)
    {
        playSample = p;
        samples.setFadingOut (p);
        readPosition = 0.0;
        fadeGain = fadeTarget = fadeStep = 0.0f;
        fadeCountdown = 0;
    }
    else if (playSample != p)
    {
        swapPending = true;
        audible = true;
        fadeTo (0.0f, fadeSamples);
    }

    if (playSample != nullptr && playSample == p)
    {
        const auto seeks = seekCount.load();

        // Several seeks between two blocks collapse into one fade, and the target is read only
        // when that fade ends.
        if (seeks != lastSeekCount)
        {
            lastSeekCount = seeks;
            seekPending = true;
            audible = true;
            fadeTo (0.0f, fadeSamples);
        }
    }

    applyPendingChanges (p);

    if (playSample == nullptr)
    {
        audible = false;
        fadeGain = fadeTarget = fadeStep = 0.0f;
        fadeCountdown = 0;
        samples.releaseAudio();
        return;
    }

    const auto wanted = playing.load() && playSample == p && ! swapPending && ! seekPending;

    if (wanted)
        audible = true;

    fadeTo (wanted ? 1.0f : 0.0f, fadeSamples);

    // Silent, with no fade to run and nothing to fade in (a pending swap or seek was applied above,
    // as it is while silent): a block rendered now would only move the position on over silence, so
    // a new source or a seek taken while stopped would wait a block past where it was put.
    if (! wanted && fadeCountdown == 0 && fadeGain <= 0.0f)
        audible = false;

    if (! audible)
    {
        samples.releaseAudio();
        return;
    }

    // Geometry of the range in frames of the sample being played.
    const auto& source = playSample->samples;
    const auto n = source.getNumSamples();
    const auto sourceChannels = source.getNumChannels();
    if (n <= 0 || sourceChannels <= 0)
    {
        samples.releaseAudio();
        return;
    }

    const auto loop = range.getLoop();
    // Source frames per output sample: a 48 kHz source on a 44.1 kHz device advances about 1.088
    // frames each time.
    const auto step = playSample->sampleRate / juce::jmax (deviceRate.load(), 8000.0);

    const auto startIdx = juce::jmax (0, juce::jmin ((int) std::floor (range.getStart() * n), n - 2));
    const auto endCeiling = (long long) std::ceil (range.getEnd() * n);
    // The range always holds at least one frame, even when start and end coincide.
    const auto endIdx = endCeiling < startIdx + 1 ? startIdx + 1 : (int) juce::jmin<long long> (endCeiling, n);
    const auto len = endIdx - startIdx;

    auto xf = (int) std::lround ((double) fadeLengthMs * playSample->sampleRate * 0.001);
    // The crossfade takes at most a quarter of the range: with 1000 frames at 48 kHz, 12 ms would
    // be 576 frames but becomes 250.
    xf = xf < 1 ? 1 : juce::jmin (xf, juce::jmax (1, len / 4));
    const auto xfStart = endIdx - xf;
    // The head already sounds during the crossfade, so each repeat covers only the rest of the
    // range.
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
                // The block was cleared on entry, so the frames not written stay silent.
                break;
            }

            // Continues where the faded-in head has arrived: with range 0 to 1000 and xf 250,
            // position 1000.5 becomes 250.5.
            pos = std::fmod (pos - endIdx, loopSpan) + startIdx + xf;
        }

        const auto idx = juce::jlimit (startIdx, endIdx - 1, (int) pos);
        const auto next = idx + 1 < endIdx ? idx + 1 : (loop ? startIdx : idx);
        const auto frac = (float) (pos - idx);

        if (fadeCountdown > 0)
        {
            fadeGain += fadeStep;

            // Lands exactly on the target, since summed steps can miss it by rounding and the
            // silence checks rely on it.
            if (--fadeCountdown == 0)
                fadeGain = fadeTarget;
        }

        const auto gain = std::sin (juce::jlimit (0.0f, 1.0f, fadeGain) * halfPi);

        const auto inFadeZone = idx >= xfStart;
        auto fadeIn = 0.0f, fadeOut = 1.0f, headFrac = 0.0f;
        auto hi = 0, hiNext = 0;

        if (inFadeZone)
        {
            // Sine and cosine of the same angle keep the summed power constant as t runs from 0 to
            // 1.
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
            // Outputs beyond the source's channels repeat its last one, so a mono source reaches
            // both sides.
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

    // A fade that ended inside this block applies its swap, seek or rewind now, so the next block
    // can already fade in.
    if (! wanted && fadeCountdown == 0 && fadeGain <= 0.0f)
    {
        applyPendingChanges (p);
        audible = playSample != nullptr && (swapPending || seekPending || playing.load());
    }

    samples.releaseAudio();
}
