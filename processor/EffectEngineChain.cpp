#include "processor/EffectEngine.h"
#include "processor/EngineMaths.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float twoPi = 6.283185307179586477f;
constexpr float sign[2] { -1.0f, 1.0f }; // channel slot 0 and 1 move in opposite directions

float clamp01 (float v) noexcept
{
    return std::clamp (v, 0.0f, 1.0f);
}

double frac (double v) noexcept
{
    return v - std::floor (v);
}

int wrapIndex (int index, int length) noexcept
{
    return index >= length ? index - length : index;
}

const float lowestAutoGain = std::pow (10.0f, -1.2f);
const float highestAutoGain = std::pow (10.0f, 1.2f);
} // namespace

void EffectEngine::process (juce::AudioBuffer<float>& buffer, const EngineParameters& params, double bpm)
{
    processBlock<vortisane::engine::FastMaths> (buffer, params, bpm);
}

void EffectEngine::processWithLibraryMaths (juce::AudioBuffer<float>& buffer, const EngineParameters& params, double bpm)
{
    processBlock<vortisane::engine::LibraryMaths> (buffer, params, bpm);
}

//==================================================================================================
template <typename Maths>
void EffectEngine::processBlock (juce::AudioBuffer<float>& buffer, const EngineParameters& params, double bpm)
{
    // The sync is judged on the tempo exactly as given; only afterwards does a missing tempo count
    // as 120 BPM for the grid, the oscillators and the slices.
    const auto sync = computeSyncedDelay (params.delaySync, bpm, params.delayTime);

    if (! std::isfinite (bpm))
        bpm = 120.0;

    const int channels = std::min (buffer.getNumChannels(), numChannels);
    const int numSamples = buffer.getNumSamples();

    setUpBlock (params, sync);

    if (numSamples <= 0)
    {
        finishBlock (false);
        return;
    }

    const double tempoBpm = std::clamp (bpm, 30.0, 300.0);
    const double tempoRatio = std::clamp (tempoBpm / 120.0, 0.25, 2.5);

    float* channelData[2] {};

    for (int c = 0; c < channels; ++c)
        channelData[c] = buffer.getWritePointer (c);

    for (int n = 0; n < numSamples; ++n)
    {
        SampleContext s;
        s.channels = channels;

        startFades();
        takeFadePositions (s);
        advanceSmoothers (s.ctl);
        advanceWander (s.ctl);

        if (coefficientCountdown <= 0)
            updateBlockCoefficients (s.ctl);

        advanceOscillators<Maths> (s, tempoRatio);
        advanceFractureGrid (s.ctl, params, tempoBpm);
        advanceFractureEnvelope (s);

        Frame f;

        for (int c = 0; c < channels; ++c)
            f.dry[c] = channelData[c][n];

        const float reference = referencePower (f, s, params.matchSourceLevel);

        applyInputGain (f, s);
        applyDrive<Maths> (f, s);
        applyCrush (f, s);
        applyRing (f, s);
        applyResonator<Maths> (f, s);
        applySpectralWave<Maths> (f, s);
        applySpark<Maths> (f, s);
        applyDimension (f, s);
        applyFold<Maths> (f, s);
        applyFracture (f, s);
        applyDelay<Maths> (f, s);
        applyTone (f);
        applyOutputAndMix<Maths> (f, s);

        if (writtenSamples < static_cast<int> (sliceLine[0].size()))
            ++writtenSamples;

        applyLevelStage (f, s, reference);

        for (int c = 0; c < channels; ++c)
            channelData[c][n] = f.out[c];

        accumulateMeters<Maths> (s);
        finishSample (s);
    }

    finishBlock (true);
}

void EffectEngine::setUpBlock (const EngineParameters& params, const SyncedDelay& sync)
{
    const int reduceAsked = std::clamp (params.reduce, 1, 32);
    const auto delayTimeAsked = static_cast<float> (std::clamp (sync.milliseconds, 2.0, 1800.0));

    if (! initialised)
    {
        setSmootherTargets (params, sync.valid, true);
        reduceCurrent = reduceNext = reduceTarget = reduceAsked;
        delayTimeCurrent = delayTimeNext = delayTimeTarget = delayTimeAsked;
        initialised = true;
    }

    setSmootherTargets (params, sync.valid, false);
    reduceTarget = reduceAsked;
    delayTimeTarget = delayTimeAsked;

    levelMode.matchSource = params.matchSourceLevel;
    levelMode.autoLevel = params.autoLevel;
    const float limit = params.matchSourceLevel ? 24.0f : (params.autoLevel >= 2 ? 6.0f : 3.0f);
    levelMode.lowestGain = gainOfDecibels (-limit);
    levelMode.highestGain = gainOfDecibels (limit);
    levelMode.exponent = params.autoLevel >= 2 ? 0.65f : 0.35f;

    meters = BlockMeters {};
    activity.fractureFlash *= 0.72f;
}

void EffectEngine::setSmootherTargets (const EngineParameters& p, bool delayValid, bool snap)
{
    const auto set = [snap] (auto& smoother, float target)
    {
        if (snap)
            smoother.setCurrentAndTargetValue (target);
        else
            smoother.setTargetValue (target);
    };

    set (smoothedInputGain, gainOfDecibels (p.input));
    set (smoothedOutputGain, gainOfDecibels (p.output));
    set (smoothedMix, p.mix);
    set (smoothedDelayMix, delayValid ? p.delay : 0.0f);
    set (smoothedResonance, p.resonance);
    set (smoothedRing, p.ring);
    set (smoothedDimension, p.dimension);
    set (smoothedFold, p.fold);
    set (smoothedSpark, p.spark);
    set (smoothedDrive, p.drive);
    set (smoothedCrush, p.crush);
    set (smoothedRingFreq, p.ringFreq);
    set (smoothedResFreq, p.resFreq);
    set (smoothedResDecay, p.resDecay);
    set (smoothedGlitch, p.glitch);
    set (smoothedReverse, p.reverse);
    set (smoothedFeedback, p.feedback);
    set (smoothedTone, p.tone);
    set (smoothedSpectralWave, p.spectralWave);
    set (smoothedSpectralRate, p.spectralRate);
    set (smoothedChaos, p.chaos);
    set (smoothedQuality, p.audioQuality > 0 ? 1.0f : 0.0f);
    set (smoothedResultGain, gainOfDecibels (p.resultLevel));
}

//==================================================================================================
// Per-sample control

void EffectEngine::startFades()
{
    if (decimateFadeCountdown <= 0 && reduceTarget != reduceCurrent)
    {
        reduceNext = reduceTarget;

        for (int c = 0; c < 2; ++c)
        {
            holdCountdownNext[c] = 0;
            heldSampleNext[c] = heldSample[c];
        }

        decimateFadeCountdown = decimateFadeLength;
    }

    if (delayFadeCountdown <= 0 && std::abs (delayTimeTarget - delayTimeCurrent) > 0.001f)
    {
        delayTimeNext = delayTimeTarget;
        delayFadeCountdown = delayFadeLength;
    }
}

void EffectEngine::takeFadePositions (SampleContext& s) const
{
    s.decimateFade = decimateFadeCountdown > 0
                         ? 1.0f - static_cast<float> (decimateFadeCountdown) / static_cast<float> (decimateFadeLength)
                         : 0.0f;
    s.delayFade = delayFadeCountdown > 0
                      ? 1.0f - static_cast<float> (delayFadeCountdown) / static_cast<float> (delayFadeLength)
                      : 0.0f;
}

void EffectEngine::advanceSmoothers (Controls& c)
{
    c.inGain = smoothedInputGain.getNextValue();
    c.outGain = smoothedOutputGain.getNextValue();
    c.resultGain = smoothedResultGain.getNextValue();
    c.mix = smoothedMix.getNextValue();
    c.delayMix = smoothedDelayMix.getNextValue();
    c.resonance = smoothedResonance.getNextValue();
    c.ring = smoothedRing.getNextValue();
    c.dimension = smoothedDimension.getNextValue();
    c.fold = smoothedFold.getNextValue();
    c.spark = smoothedSpark.getNextValue();
    c.quality = smoothedQuality.getNextValue();
    c.drive = clamp01 (smoothedDrive.getNextValue());
    c.crush = clamp01 (smoothedCrush.getNextValue());
    c.glitch = clamp01 (smoothedGlitch.getNextValue());
    c.reverse = clamp01 (smoothedReverse.getNextValue());
    c.spectralWave = clamp01 (smoothedSpectralWave.getNextValue());
    c.chaos = clamp01 (smoothedChaos.getNextValue());
    c.feedback = std::clamp (smoothedFeedback.getNextValue(), 0.0f, 0.985f);
    c.resDecay = std::clamp (smoothedResDecay.getNextValue(), 0.0f, 0.985f);
    c.ringFreq = smoothedRingFreq.getNextValue();
    c.resFreq = smoothedResFreq.getNextValue();
    c.tone = smoothedTone.getNextValue();
    c.spectralRate = smoothedSpectralRate.getNextValue();
    c.driveGain = 1.0f + 12.0f * c.drive;
}

void EffectEngine::advanceWander (Controls& c)
{
    if (--wanderCountdown <= 0)
    {
        // Two draws, always in this order: the new target, then the time until the next one.
        wanderTarget = 2.0f * drawUniform() - 1.0f;
        const float u = drawUniform();
        wanderCountdown = static_cast<int> (static_cast<double> (0.035f + 0.22f * u) * sampleRate);
    }

    wanderValue += (wanderTarget - wanderValue) * wanderCoefficient;
    c.wobble = wanderValue * c.chaos;
}

template <typename Maths>
void EffectEngine::advanceOscillators (SampleContext& s, double tempoRatio)
{
    const auto& c = s.ctl;

    const float ringFrequency = std::clamp (c.ringFreq * coefficients[ringWobble], 8.0f, 9000.0f);
    ringPhase = frac (ringPhase + static_cast<double> (ringFrequency) / sampleRate);

    motionPhase = frac (motionPhase + static_cast<double> (0.45f * c.chaos + 0.08f) * tempoRatio / sampleRate);
    spectralPhase = frac (spectralPhase + static_cast<double> (std::clamp (c.spectralRate, 0.02f, 16.0f)) * tempoRatio / sampleRate);
    // The dimension drifts at its own pace, whatever the tempo.
    dimensionPhase = frac (dimensionPhase + static_cast<double> (0.012f * c.spectralRate + 0.08f + 0.18f * c.chaos) / sampleRate);

    const float dimensionAngle = static_cast<float> (dimensionPhase) * twoPi;
    const float motionAngle = static_cast<float> (motionPhase) * twoPi;

    alignas (16) float channelSines[4] { dimensionAngle + 0.85f * sign[0], dimensionAngle + 0.85f * sign[1],
                                         motionAngle + 0.7f * sign[0], motionAngle + 0.7f * sign[1] };
    alignas (16) float carrier[4] { static_cast<float> (ringPhase) * twoPi, 0.0f, 0.0f, 0.0f };
    // These two sines steer the read positions of the dimension and delay lines. A position is a
    // float sample index, and its rounding turns a difference in the sine's last bit into an audible
    // difference in the interpolated tap, so both flavours take them from the library.
    vortisane::engine::LibraryMaths::sin4 (channelSines);
    Maths::sin4 (carrier);

    s.carrier = carrier[0];

    for (int ch = 0; ch < 2; ++ch)
    {
        s.dimensionSine[ch] = channelSines[ch];
        s.delayLfoSine[ch] = channelSines[2 + ch];
    }
}

void EffectEngine::advanceFractureGrid (const Controls& c, const EngineParameters& params, double tempoBpm)
{
    if (--gridCountdown > 0)
        return;

    gridCountdown = std::max (32, static_cast<int> (sampleRate * 60.0 / tempoBpm * beatsOfDivision (params.division)));
    const float probability = std::clamp ((0.38f * c.chaos + 0.56f) * c.glitch, 0.0f, 0.98f);

    // A tick during a slice only restarts the count. While idle the draw is taken even when no
    // slice can start, so that the glitch amount never shifts the random sequence.
    if (sliceRemaining > 0)
        return;

    if (probability > drawUniform())
    {
        startFractureSlice (c.reverse, tempoBpm, params.division);
        ++activity.fractureCount;
        meters.sliceStarted = true;
    }
}

void EffectEngine::advanceFractureEnvelope (SampleContext& s)
{
    s.playing = sliceRemaining > 0;
    fractureEnvelope += ((s.playing ? 1.0f : 0.0f) - fractureEnvelope)
                        * (s.playing ? envelopeAttackCoefficient : envelopeReleaseCoefficient);
}

float EffectEngine::referencePower (const Frame& f, const SampleContext& s, bool matchSource) const
{
    float sum = 0.0f;

    for (int c = 0; c < s.channels; ++c)
    {
        const float v = matchSource ? f.dry[c] : s.ctl.inGain * f.dry[c];
        sum += v * v;
    }

    return sum / static_cast<float> (std::max (1, s.channels));
}

void EffectEngine::finishSample (const SampleContext& s)
{
    if (s.playing)
    {
        ++slicePosition;
        --sliceRemaining;
    }

    if (decimateFadeCountdown > 0 && --decimateFadeCountdown == 0)
    {
        reduceCurrent = reduceNext;

        for (int c = 0; c < 2; ++c)
        {
            std::swap (holdCountdown[c], holdCountdownNext[c]);
            std::swap (heldSample[c], heldSampleNext[c]);
        }
    }

    if (delayFadeCountdown > 0 && --delayFadeCountdown == 0)
        delayTimeCurrent = delayTimeNext;

    for (int i = 0; i < numCoefficients; ++i)
        coefficients[i] += coefficientSteps[i];

    --coefficientCountdown;
}

//==================================================================================================
// The chain. Both channel slots run through every stage; only the processed channels reach the
// buffer, the meters and the level stage.

void EffectEngine::applyInputGain (Frame& f, const SampleContext& s) const
{
    for (int c = 0; c < 2; ++c)
        f.x[c] = s.ctl.inGain * f.dry[c];
}

template <typename Maths>
void EffectEngine::applyDrive (Frame& f, const SampleContext& s) const
{
    alignas (16) float shaped[4] { s.ctl.driveGain * f.x[0], s.ctl.driveGain * f.x[1], 0.0f, 0.0f };
    Maths::tanh4 (shaped);

    for (int c = 0; c < 2; ++c)
        f.x[c] = f.x[c] + (shaped[c] * coefficients[driveMakeup] - f.x[c]) * s.ctl.drive;
}

void EffectEngine::applyCrush (Frame& f, const SampleContext& s)
{
    const float levels = coefficients[crushLevels];

    for (int c = 0; c < 2; ++c)
    {
        const float x = f.x[c];

        if (holdCountdown[c] < 1)
        {
            heldSample[c] = std::round (levels * x) / levels;
            holdCountdown[c] = reduceCurrent;
        }

        holdCountdown[c] -= 1;
        float h = heldSample[c];

        if (decimateFadeCountdown > 0)
        {
            if (holdCountdownNext[c] < 1)
            {
                heldSampleNext[c] = std::round (levels * x) / levels;
                holdCountdownNext[c] = reduceNext;
            }

            holdCountdownNext[c] -= 1;
            h = h + (heldSampleNext[c] - h) * s.decimateFade;
        }

        // Decimation is heard only through the crush amount.
        f.x[c] = x + (h - x) * s.ctl.crush;
    }
}

void EffectEngine::applyRing (Frame& f, const SampleContext& s) const
{
    for (int c = 0; c < 2; ++c)
        f.x[c] = f.x[c] + (s.carrier * f.x[c] - f.x[c]) * s.ctl.ring;
}

template <typename Maths>
void EffectEngine::applyResonator (Frame& f, const SampleContext& s)
{
    float tap[2];
    alignas (16) float written[4] {};

    for (int c = 0; c < 2; ++c)
    {
        const float frequency = std::clamp (s.ctl.resFreq * coefficients[resonatorWobble] * resonatorDetune[c], 25.0f, 8000.0f);
        tap[c] = readInterpolated (resonatorLine[static_cast<size_t> (c)],
                                   static_cast<float> (resonatorWrite[c]) - sampleRateFloat / frequency);
        written[c] = s.ctl.resDecay * tap[c] + f.x[c];
    }

    Maths::tanh4 (written);

    for (int c = 0; c < 2; ++c)
    {
        auto& line = resonatorLine[static_cast<size_t> (c)];
        line[static_cast<size_t> (resonatorWrite[c])] = written[c];
        resonatorWrite[c] = wrapIndex (resonatorWrite[c] + 1, static_cast<int> (line.size()));
        // The stage mixes in the delayed value, not the one just written.
        f.x[c] = f.x[c] + (tap[c] - f.x[c]) * s.ctl.resonance;
    }
}

template <typename Maths>
void EffectEngine::applySpectralWave (Frame& f, const SampleContext& s)
{
    const float a1 = coefficients[spectralA1];
    const float a2 = coefficients[spectralA2];
    const float a3 = coefficients[spectralA3];
    const float damping = coefficients[spectralDamping];
    const float morph = coefficients[spectralMorph];
    const float excitationGain = 5.0f * s.ctl.spark + 1.4f;

    // Lanes 0 and 1 shape the morphed filter output; lanes 2 and 3 form the spark's excitation from
    // the high-pass output, which the spark stage uses next.
    alignas (16) float shaped[4];

    for (int c = 0; c < 2; ++c)
    {
        const float x = f.x[c];
        const float t = x - spectralState2[c];
        const float band = a1 * spectralState1[c] + a2 * t;
        const float low = spectralState2[c] + a2 * spectralState1[c] + a3 * t;
        spectralState1[c] = 2.0f * band - spectralState1[c];
        spectralState2[c] = 2.0f * low - spectralState2[c];
        const float high = x - damping * band - low;

        float morphed;

        if (morph < 0.5f)
        {
            morphed = low + 2.0f * morph * (band - low);
        }
        else
        {
            const float notch = high + low;
            morphed = notch + 2.0f * (morph - 0.5f) * (high - notch);
        }

        shaped[c] = morphed;
        shaped[2 + c] = high * excitationGain;
    }

    Maths::tanh4 (shaped);

    for (int c = 0; c < 2; ++c)
    {
        f.x[c] = f.x[c] + (shaped[c] - f.x[c]) * s.ctl.spectralWave;
        f.high[c] = shaped[2 + c];
    }
}

template <typename Maths>
void EffectEngine::applySpark (Frame& f, const SampleContext& s)
{
    const float spark = s.ctl.spark;
    alignas (16) float shaped[4] {};

    for (int c = 0; c < 2; ++c)
    {
        const float excitation = f.high[c];

        if (c < s.channels)
            meters.spark = std::max (meters.spark, std::abs (excitation) * spark);

        shaped[c] = (0.55f * spark + 0.45f) * excitation + f.x[c];
    }

    Maths::tanh4 (shaped);

    for (int c = 0; c < 2; ++c)
        f.x[c] = f.x[c] + (shaped[c] - f.x[c]) * spark;
}

void EffectEngine::applyDimension (Frame& f, const SampleContext& s)
{
    const float depth = 18.0f * s.ctl.chaos + 9.0f;

    for (int c = 0; c < 2; ++c)
    {
        auto& line = dimensionLine[static_cast<size_t> (c)];
        const float time = (0.5f + 0.5f * s.dimensionSine[c]) * depth + 4.0f;
        const float tap = readInterpolated (line, static_cast<float> (dimensionWrite[c]) - time * sampleRateFloat * 0.001f);
        // The line keeps the stage's input, without feedback.
        line[static_cast<size_t> (dimensionWrite[c])] = f.x[c];
        dimensionWrite[c] = wrapIndex (dimensionWrite[c] + 1, static_cast<int> (line.size()));
        f.x[c] = f.x[c] + (tap - f.x[c]) * s.ctl.dimension;
    }
}

template <typename Maths>
void EffectEngine::applyFold (Frame& f, const SampleContext& s)
{
    const float k = 11.0f * s.ctl.fold + 1.0f;
    const float scale = 0.28f / k + 0.72f;

    alignas (16) float sines[4];

    for (int c = 0; c < 2; ++c)
    {
        sines[c] = k * f.x[c];
        sines[2 + c] = (f.x[c] + foldPrevious[c]) * 0.5f * k;
    }

    Maths::sin4 (sines);

    for (int c = 0; c < 2; ++c)
    {
        // In HQ the fold of the sample is averaged with the fold of the midpoint to the previous one.
        const float a = sines[c] * scale;
        const float b = sines[2 + c] * scale;
        foldPrevious[c] = f.x[c];
        const float folded = a + ((a + b) * 0.5f - a) * s.ctl.quality;
        f.x[c] = f.x[c] + (folded - f.x[c]) * s.ctl.fold;
    }
}

void EffectEngine::applyFracture (Frame& f, const SampleContext& s)
{
    for (int c = 0; c < 2; ++c)
    {
        auto& line = sliceLine[static_cast<size_t> (c)];
        const auto length = static_cast<int> (line.size());

        // The recording always runs, and slices replay it rather than their own output.
        line[static_cast<size_t> (sliceWrite[c])] = f.x[c];

        if (s.playing && sliceLength > 0)
        {
            int k = slicePosition % sliceLength;

            if (sliceReverse)
                k = sliceLength - 1 - k;

            const int i = wrapIndex (k + sliceStart[c], length);
            // The sample written just now is already part of the recording.
            const float slice = i > writtenSamples ? 0.0f : line[static_cast<size_t> (i)];
            f.x[c] = f.x[c] + (slice - f.x[c]) * s.ctl.glitch * fractureEnvelope;
        }

        sliceWrite[c] = wrapIndex (sliceWrite[c] + 1, length);
    }
}

template <typename Maths>
void EffectEngine::applyDelay (Frame& f, const SampleContext& s)
{
    const float depth = 14.0f * s.ctl.chaos + 1.5f;
    const float wobbleFactor = 1.0f + 0.18f * s.ctl.wobble;

    float tap[2];
    alignas (16) float written[4] {};

    for (int c = 0; c < 2; ++c)
    {
        const auto& line = delayLine[static_cast<size_t> (c)];
        const float lfo = s.delayLfoSine[c] * depth * sign[c];
        const float write = static_cast<float> (delayWrite[c]);

        const float time = std::clamp (delayTimeCurrent * wobbleFactor + lfo, 2.0f, 1800.0f);
        tap[c] = readInterpolated (line, write - sampleRateFloat * time * 0.001f);

        // A new echo time crossfades between two taps instead of gliding in pitch.
        if (delayFadeCountdown > 0)
        {
            const float nextTime = std::clamp (delayTimeNext * wobbleFactor + lfo, 2.0f, 1800.0f);
            const float nextTap = readInterpolated (line, write - sampleRateFloat * nextTime * 0.001f);
            tap[c] = tap[c] + (nextTap - tap[c]) * s.delayFade;
        }

        written[c] = tap[c] * s.ctl.feedback + f.x[c];
    }

    Maths::tanh4 (written);

    for (int c = 0; c < 2; ++c)
    {
        auto& line = delayLine[static_cast<size_t> (c)];
        line[static_cast<size_t> (delayWrite[c])] = written[c];
        delayWrite[c] = wrapIndex (delayWrite[c] + 1, static_cast<int> (line.size()));
        f.y[c] = f.x[c] + (tap[c] - f.x[c]) * s.ctl.delayMix;
    }
}

void EffectEngine::applyTone (Frame& f)
{
    for (int c = 0; c < 2; ++c)
        toneState[c] += (f.y[c] - toneState[c]) * coefficients[toneCoefficient];
}

template <typename Maths>
void EffectEngine::applyOutputAndMix (Frame& f, const SampleContext& s) const
{
    const float outGain = s.ctl.outGain;
    alignas (16) float shaped[4] { outGain * toneState[0], outGain * toneState[1], 0.0f, 0.0f };
    Maths::tanh4 (shaped);

    for (int c = 0; c < 2; ++c)
    {
        const float dry = outGain * f.dry[c];
        f.out[c] = dry + (shaped[c] - dry) * s.ctl.mix;
    }
}

//==================================================================================================
// Level stage and meters

void EffectEngine::applyLevelStage (Frame& f, const SampleContext& s, float reference)
{
    const int channels = s.channels;
    float outputSum = 0.0f;

    for (int c = 0; c < channels; ++c)
        outputSum += f.out[c] * f.out[c];

    inputPower += (reference - inputPower) * levelDetectCoefficient;
    outputPower += (outputSum / static_cast<float> (std::max (1, channels)) - outputPower) * levelDetectCoefficient;

    float target;

    if (! levelMode.matchSource && levelMode.autoLevel < 1)
    {
        target = 1.0f;
    }
    else if (inputPower > 1.0e-8f && outputPower > 1.0e-10f)
    {
        float g = std::sqrt ((inputPower + 1.0e-8f) / (outputPower + 1.0e-8f));
        g = std::clamp (g, levelMode.lowestGain, levelMode.highestGain);

        if (! levelMode.matchSource)
            g = std::pow (g, levelMode.exponent);

        target = g;
    }
    else
    {
        // Through silence a source match holds its gain; auto level lets it return to unity.
        target = levelMode.matchSource ? autoGain : 1.0f;
    }

    autoGain += (target - autoGain) * (autoGain > target ? gainFallCoefficient : gainRiseCoefficient);
    autoGain = std::clamp (autoGain, lowestAutoGain, highestAutoGain);

    const float gain = autoGain * s.ctl.resultGain;

    for (int c = 0; c < channels; ++c)
    {
        f.out[c] *= gain;
        meters.peak = std::max (meters.peak, std::abs (f.out[c]));
    }
}

template <typename Maths>
void EffectEngine::accumulateMeters (const SampleContext& s)
{
    const auto& c = s.ctl;
    meters.instability = std::max (meters.instability, std::abs (c.wobble));

    const auto motion = std::abs (Maths::sinCycles (motionPhase)) * static_cast<double> (0.5f * c.chaos + c.delayMix);
    meters.delayMotion = std::max (meters.delayMotion, static_cast<float> (motion));

    meters.spectralRate = std::max (meters.spectralRate, c.spectralRate);
    meters.resonatorFrequency = std::max (meters.resonatorFrequency, c.resFreq);

    const auto dimension = std::abs (Maths::sinCycles (dimensionPhase)) * static_cast<double> (c.dimension);
    meters.dimensionMotion = std::max (meters.dimensionMotion, static_cast<float> (dimension));

    if (s.playing && sliceReverse)
        meters.reverse = std::max (meters.reverse, fractureEnvelope);
}

void EffectEngine::finishBlock (bool hadSamples)
{
    if (hadSamples)
    {
        activity.spectralLevel = std::clamp (std::log2 (1.0f + meters.spectralRate) / std::log2 (13.0f), 0.0f, 1.0f);
        activity.resonatorLevel = std::clamp (std::log2 (meters.resonatorFrequency / 30.0f) / std::log2 (133.33333f), 0.0f, 1.0f);
    }
    else
    {
        activity.spectralLevel = 0.0f;
        activity.resonatorLevel = 0.0f;
    }

    if (meters.sliceStarted)
        activity.fractureFlash = 1.0f;

    activity.reverseActivity = meters.reverse;
    activity.delayMotion = meters.delayMotion;
    activity.dimensionMotion = meters.dimensionMotion;
    activity.sparkActivity = meters.spark;
    activity.instability = meters.instability;
    activity.outputPeak = std::min (meters.peak, 1.0f);
    activity.autoLevelGain = autoGain;
}
