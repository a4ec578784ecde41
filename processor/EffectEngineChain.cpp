/*
 * Processes audio in short runs, each in two passes. The control pass steps smoothers, fades,
 * oscillators, random draws and the slice grid sample by sample and leaves a snapshot of each
 * sample in contexts. The chain reads those snapshots while it takes the run's audio from one
 * stage to the next, and the level stage sets the final gain. Line contents, write positions,
 * filter states and countdowns last from run to run and block to block, so each stage must go once
 * through every run, in order. Maxima met on the way become the block's activity figures.
 */
#include "processor/EffectEngine.h"
#include "processor/EngineMaths.h"

#include <algorithm>
#include <cmath>
#include <limits>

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
    // A phase plus one increment is almost always below 2, where floor is 0 or 1.
    if (v < 1.0 && v >= 0.0)
        return v;

    // 1.3 takes the subtraction and gives 0.3; 2.25 and -0.25 take the floor and give 0.25 and
    // 0.75.
    return v < 2.0 && v >= 1.0 ? v - 1.0 : v - std::floor (v);
}

// A single subtraction is enough only for an index from 0 to below twice the length: with length
// 100, 99 stays and 100 becomes 0.
int wrapIndex (int index, int length) noexcept
{
    return index >= length ? index - length : index;
}

// Amplitude factors of -24 and +24 dB, about 0.063 and 15.85. They bound the smoothed gain in
// every level mode.
const float lowestAutoGain = std::pow (10.0f, -1.2f);
const float highestAutoGain = std::pow (10.0f, 1.2f);
} // namespace

// Defined here, next to the stages, so that the three reads of every channel and sample inline.
inline float EffectEngine::readInterpolated (const Line& line, float position, int written) noexcept
{
    // Callers pass a write position less a delay, so one wrap is enough while the delay is no
    // longer than the line. With 1000 cells, -2.25 becomes 997.75: cell 997 and three quarters of
    // the way to cell 998.
    const auto length = static_cast<int> (line.size());
    const auto span = static_cast<float> (length);

    if (position < 0.0f)
        position += span;

    // Must follow the wrap above: a tiny negative position plus the span can round to the span
    // itself, and this brings it back to 0.
    if (position >= span)
        position -= span;

    // Written as a negation so that NaN fails too. It also stops an empty line and a delay longer
    // than the line, before either gives an index outside it.
    if (! (position >= 0.0f && position < span))
        return 0.0f;

    const auto i = static_cast<int> (position);
    const int j = i + 1 < length ? i + 1 : 0;
    // Cells at or above the written count read as zero, whatever the line holds there.
    const float si = i < written ? line[static_cast<size_t> (i)] : 0.0f;
    const float sj = j < written ? line[static_cast<size_t> (j)] : 0.0f;
    return si + (position - static_cast<float> (i)) * (sj - si);
}

void EffectEngine::process (juce::AudioBuffer<float>& buffer, const EngineParameters& params, double bpm)
{
    processBlock<vortisane::engine::FastMaths> (buffer, params, bpm);
}

// Works on the same state as process; what differs is the sine and tanh functions used by the
// templated stages.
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

    // Further channels stay in the buffer as they came. channelData and the run have two slots, so
    // numChannels must not exceed 2.
    const int channels = std::min (buffer.getNumChannels(), numChannels);
    const int numSamples = buffer.getNumSamples();

    setUpBlock (params, sync);

    // Taking the write pointers marks the processed channels as not clear.
    float* channelData[2] {};

    for (int c = 0; c < channels; ++c)
        channelData[c] = buffer.getWritePointer (c);

    // An empty block has by now set its targets and lowered the flash, so new settings are not
    // lost; it leaves before any smoother or countdown moves.
    if (numSamples <= 0)
    {
        finishBlock (false);
        return;
    }

    const double tempoBpm = std::clamp (bpm, 30.0, 300.0);
    // 120 BPM gives 1 and 90 gives 0.75. The clamped tempo already keeps this within 0.25 to 2.5.
    const double tempoRatio = std::clamp (tempoBpm / 120.0, 0.25, 2.5);

    // The control never depends on the audio, so it runs ahead for a short run of samples; the chain
    // then takes every stage through the run before the next stage. Each stage's state still moves
    // sample by sample, so the result is the same as taking one sample at a time through everything.
    for (int start = 0; start < numSamples; start += maxRun)
    {
        const int length = std::min (maxRun, numSamples - start);
        run.length = length;
        run.channels = channels;

        runControl<Maths> (run, params, tempoBpm, tempoRatio);

        for (int c = 0; c < 2; ++c)
        {
            // A mono block still runs both slots, so the second gets silence instead of the dry
            // audio of an earlier run.
            if (c < channels)
                std::copy (channelData[c] + start, channelData[c] + start + length, run.dry[c]);
            else
                std::fill (run.dry[c], run.dry[c] + length, 0.0f);
        }

        // The chain needs the contexts and LFO rows that runControl has just filled, and the level
        // stage scales the output the chain leaves in run.out.
        runChain<Maths> (run);
        applyLevelStage (run, params.matchSourceLevel);

        for (int c = 0; c < channels; ++c)
            std::copy (run.out[c], run.out[c] + length, channelData[c] + start);
    }

    finishBlock (true);
}

void EffectEngine::setUpBlock (const EngineParameters& params, const SyncedDelay& sync)
{
    const int reduceAsked = std::clamp (params.reduce, 1, 32);
    const auto delayTimeAsked = static_cast<float> (std::clamp (sync.milliseconds, 2.0, 1800.0));

    // The first block has nothing to ramp from: smoothers jump to their values, and current and
    // target are made equal so that startFades finds no change to fade.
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
    // Source match may correct by 24 dB, auto level by 6 dB from setting 2 and by 3 dB below it.
    // The exponent then shrinks the auto level's share: 6 dB at 0.65 leaves 3.9 dB, and 3 dB at
    // 0.35 leaves about 1 dB.
    const float limit = params.matchSourceLevel ? 24.0f : (params.autoLevel >= 2 ? 6.0f : 3.0f);
    levelMode.lowestGain = gainOfDecibels (-limit);
    levelMode.highestGain = gainOfDecibels (limit);
    levelMode.exponent = params.autoLevel >= 2 ? 0.65f : 0.35f;

    meters = BlockMeters {};
    // Falls once per block, 1, 0.72, 0.52 and so on, until finishBlock sets it to 1 for a block in
    // which a slice started.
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
    // Without a valid sync the echo is faded out through its mix; the delay time itself still
    // holds a usable value.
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
    // The switch is smoothed like an amount, so the fold stage passes gradually between its plain
    // and its averaged result.
    set (smoothedQuality, p.audioQuality > 0 ? 1.0f : 0.0f);
    set (smoothedResultGain, gainOfDecibels (p.resultLevel));
}

//==================================================================================================
// Per-sample control

template <typename Maths>
void EffectEngine::runControl (Run& r, const EngineParameters& params, double tempoBpm, double tempoRatio)
{
    const int length = r.length;

    // While no smoother ramps, stepping them changes nothing and gives their targets every time.
    const bool steady = ! anySmootherRamping();
    Controls steadyControls;

    // Targets change only in setUpBlock, between runs, so a run that begins steady stays steady to
    // its end and one step serves all its samples.
    if (steady)
        advanceSmoothers (steadyControls);

    for (int n = 0; n < length; ++n)
    {
        auto& s = contexts[n];

        // The order of these calls is part of the result. A fade must start before its position is
        // taken, the wander must draw before the grid to keep the random sequence, the grid must
        // come before the envelope so that a slice plays from its first sample, and finishSample
        // must move the counters last.
        startFades (s);
        takeFadePositions (s);

        if (steady)
            s.ctl = steadyControls;
        else
            advanceSmoothers (s.ctl);

        // Has to follow the assignment above, which overwrites the whole of ctl, the wobble
        // included.
        advanceWander (s.ctl);

        // finishSample counts this down and moves the coefficients by their steps, so the costlier
        // update is not needed on every sample.
        if (coefficientCountdown <= 0)
            updateBlockCoefficients (s.ctl);

        advanceOscillators (s, tempoRatio);
        advanceFractureGrid (s, params, tempoBpm);
        advanceFractureEnvelope (s);
        takeChainState (s);

        // The chain of this sample reads the lines with the count from before it; the level stage
        // and everything after it see the new count.
        if (writtenSamples < static_cast<int> (sliceLine[0].size()))
            ++writtenSamples;

        accumulateMeters<Maths> (s);
        finishSample (s);
    }

    // The LFO sines steer the read positions of the dimension and delay lines. A position is a float
    // sample index whose rounding turns a difference in a sine's last bit into an audible difference
    // in the interpolated tap, so both maths flavours take these sines from the same function.
    for (int c = 0; c < 2; ++c)
    {
        for (int n = 0; n < length; ++n)
        {
            // Slot 0 lags and slot 1 leads by the same angle, so the two channels' sines stand 1.7
            // radians apart here and 1.4 for the delay.
            r.dimensionSine[c][n] = contexts[n].dimensionAngle + 0.85f * sign[c];
            r.delayLfoSine[c][n] = contexts[n].motionAngle + 0.7f * sign[c];
        }

        vortisane::engine::FastMaths::sinRow (r.dimensionSine[c], length);
        vortisane::engine::FastMaths::sinRow (r.delayLfoSine[c], length);
    }
}

// A running fade is not interrupted. A target that changes meanwhile waits, and the first sample
// after the fade compares again and starts the next one, going straight to the latest value.
void EffectEngine::startFades (SampleContext& s)
{
    s.decimateFadeStarts = decimateFadeCountdown <= 0 && reduceTarget != reduceCurrent;

    // The crush stage copies the hold set into the incoming decimator on this sample.
    if (s.decimateFadeStarts)
    {
        reduceNext = reduceTarget;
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
    // The position starts at 0 and ends one step short of 1; finishSample then makes the new value
    // current, which is the missing step. A fade of 100 samples runs 0, 0.01 and on to 0.99.
    s.decimateFade = decimateFadeCountdown > 0
                         ? 1.0f - static_cast<float> (decimateFadeCountdown) / static_cast<float> (decimateFadeLength)
                         : 0.0f;
    s.delayFade = delayFadeCountdown > 0
                      ? 1.0f - static_cast<float> (delayFadeCountdown) / static_cast<float> (delayFadeLength)
                      : 0.0f;
}

// Must name every smoother that advanceSmoothers steps. One left out would move just once per run,
// not once per sample, whenever it ramped alone.
bool EffectEngine::anySmootherRamping() const noexcept
{
    return smoothedInputGain.isSmoothing() || smoothedOutputGain.isSmoothing() || smoothedMix.isSmoothing()
        || smoothedDelayMix.isSmoothing() || smoothedResonance.isSmoothing() || smoothedRing.isSmoothing()
        || smoothedDimension.isSmoothing() || smoothedFold.isSmoothing() || smoothedSpark.isSmoothing()
        || smoothedDrive.isSmoothing() || smoothedCrush.isSmoothing() || smoothedRingFreq.isSmoothing()
        || smoothedResFreq.isSmoothing() || smoothedResDecay.isSmoothing() || smoothedGlitch.isSmoothing()
        || smoothedReverse.isSmoothing() || smoothedFeedback.isSmoothing() || smoothedTone.isSmoothing()
        || smoothedSpectralWave.isSmoothing() || smoothedSpectralRate.isSmoothing() || smoothedChaos.isSmoothing()
        || smoothedQuality.isSmoothing() || smoothedResultGain.isSmoothing();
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
    // Staying below 1 lets the echoes, and the combs with the decay below, die away after the
    // input stops.
    c.feedback = std::clamp (smoothedFeedback.getNextValue(), 0.0f, 0.985f);
    c.resDecay = std::clamp (smoothedResDecay.getNextValue(), 0.0f, 0.985f);
    c.ringFreq = smoothedRingFreq.getNextValue();
    c.resFreq = smoothedResFreq.getNextValue();
    c.tone = smoothedTone.getNextValue();
    c.spectralRate = smoothedSpectralRate.getNextValue();
    // From 1 without drive to 13 at full drive; 0.5 gives 7.
    c.driveGain = 1.0f + 12.0f * c.drive;
}

void EffectEngine::advanceWander (Controls& c)
{
    // The wander picks a new target from -1 to 1 after a random wait and glides towards it. For
    // draws from 0 to 1 the wait is 0.035 to 0.255 seconds, about 1680 to 12240 samples at 48 kHz.
    if (--wanderCountdown <= 0)
    {
        // Two draws, always in this order: the new target, then the time until the next one.
        wanderTarget = 2.0f * drawUniform() - 1.0f;
        const float u = drawUniform();
        wanderCountdown = static_cast<int> (static_cast<double> (0.035f + 0.22f * u) * sampleRate);
    }

    wanderValue += (wanderTarget - wanderValue) * wanderCoefficient;
    // Chaos scales the result and not the draws, so the wander keeps moving at zero chaos, where
    // the wobble is 0.
    c.wobble = wanderValue * c.chaos;
}

void EffectEngine::advanceOscillators (SampleContext& s, double tempoRatio)
{
    const auto& c = s.ctl;

    const float ringFrequency = std::clamp (c.ringFreq * coefficients[ringWobble], 8.0f, 9000.0f);
    // Phases are kept in cycles as doubles, because the slow ones gain only millionths of a cycle
    // per sample; the wrapped value is narrowed to float afterwards.
    ringPhase = frac (ringPhase + static_cast<double> (ringFrequency) / sampleRate);
    s.carrier = static_cast<float> (ringPhase) * twoPi; // the ring stage takes its sine

    // At 120 BPM this goes from 0.08 Hz without chaos to 0.53 Hz at full chaos; 240 BPM doubles
    // both.
    motionPhase = frac (motionPhase + static_cast<double> (0.45f * c.chaos + 0.08f) * tempoRatio / sampleRate);
    spectralPhase = frac (spectralPhase + static_cast<double> (std::clamp (c.spectralRate, 0.02f, 16.0f)) * tempoRatio / sampleRate);
    // The dimension drifts at its own pace, whatever the tempo.
    dimensionPhase = frac (dimensionPhase + static_cast<double> (0.012f * c.spectralRate + 0.08f + 0.18f * c.chaos) / sampleRate);

    s.dimensionAngle = static_cast<float> (dimensionPhase) * twoPi;
    s.motionAngle = static_cast<float> (motionPhase) * twoPi;
}

void EffectEngine::advanceFractureGrid (SampleContext& s, const EngineParameters& params, double tempoBpm)
{
    s.sliceStarts = false;

    if (--gridCountdown > 0)
        return;

    // At 48 kHz and 120 BPM a division of half a beat gives 12000 samples. Tempo and division are
    // read at a tick, so a change is first felt in the interval after the next tick.
    gridCountdown = std::max (32, static_cast<int> (sampleRate * 60.0 / tempoBpm * beatsOfDivision (params.division)));
    // At full glitch this is 0.56 without chaos and 0.94 with full chaos; without glitch it is 0.
    const float probability = std::clamp ((0.38f * s.ctl.chaos + 0.56f) * s.ctl.glitch, 0.0f, 0.98f);

    // A tick during a slice only restarts the count. While idle the draw is taken even when no
    // slice can start, so that the glitch amount never shifts the random sequence.
    if (sliceRemaining > 0)
        return;

    // The comparison is strict so that a probability of 0 starts nothing, even on a draw of
    // exactly 0.
    if (probability > drawUniform())
    {
        startFractureSlice (s.ctl.reverse, tempoBpm, params.division);
        ++activity.fractureCount;
        meters.sliceStarted = true;
        // The chain has not reached this sample yet, so the slice's place in the lines is not
        // known here. The flag makes applyFracture work it out from its own write position.
        s.sliceStarts = true;
    }
}

void EffectEngine::advanceFractureEnvelope (SampleContext& s)
{
    // Taken before finishSample lowers the count, so the last sample of a slice still plays. The
    // fracture stage uses the envelope only while playing; the release therefore decides how much
    // is left when the next slice begins.
    s.playing = sliceRemaining > 0;
    fractureEnvelope += ((s.playing ? 1.0f : 0.0f) - fractureEnvelope)
                        * (s.playing ? envelopeAttackCoefficient : envelopeReleaseCoefficient);
}

void EffectEngine::takeChainState (SampleContext& s)
{
    // The control pass finishes the whole run before the chain starts, so a stage that read these
    // members directly would get values from the run's end. Whatever changes within a run and is
    // used by the chain has to be copied here.
    s.driveMakeup = coefficients[driveMakeup];
    s.crushLevels = coefficients[crushLevels];
    s.toneCoefficient = coefficients[toneCoefficient];
    s.spectralA1 = coefficients[spectralA1];
    s.spectralA2 = coefficients[spectralA2];
    s.spectralA3 = coefficients[spectralA3];
    s.spectralDamping = coefficients[spectralDamping];
    s.spectralMorph = coefficients[spectralMorph];
    s.resonatorWobble = coefficients[resonatorWobble];

    s.reduceCurrent = reduceCurrent;
    s.reduceNext = reduceNext;
    s.decimateFading = decimateFadeCountdown > 0;
    s.delayTimeCurrent = delayTimeCurrent;
    s.delayTimeNext = delayTimeNext;
    s.delayFading = delayFadeCountdown > 0;

    s.fractureEnvelope = fractureEnvelope;
    s.slicePosition = slicePosition;
    s.sliceLength = sliceLength;
    s.sliceReverse = sliceReverse;
    s.written = writtenSamples;
}

template <typename Maths>
void EffectEngine::accumulateMeters (const SampleContext& s)
{
    const auto& c = s.ctl;
    meters.instability = std::max (meters.instability, std::abs (c.wobble));

    // Half of the chaos counts as motion besides the echo mix, so the figure can reach 1.5 when
    // both are 1.
    const auto motion = std::abs (Maths::sinCycles (motionPhase)) * static_cast<double> (0.5f * c.chaos + c.delayMix);
    meters.delayMotion = std::max (meters.delayMotion, static_cast<float> (motion));

    meters.spectralRate = std::max (meters.spectralRate, c.spectralRate);
    meters.resonatorFrequency = std::max (meters.resonatorFrequency, c.resFreq);

    const auto dimension = std::abs (Maths::sinCycles (dimensionPhase)) * static_cast<double> (c.dimension);
    meters.dimensionMotion = std::max (meters.dimensionMotion, static_cast<float> (dimension));

    // Forward slices leave this meter alone; the figure is the highest envelope reached during a
    // reversed one.
    if (s.playing && s.sliceReverse)
        meters.reverse = std::max (meters.reverse, s.fractureEnvelope);
}

void EffectEngine::finishSample (SampleContext& s)
{
    if (s.playing)
    {
        ++slicePosition;
        --sliceRemaining;
    }

    // At the end of a decimate fade the crush stage swaps its two hold sets after this sample.
    s.decimateFadeEnds = decimateFadeCountdown > 0 && --decimateFadeCountdown == 0;

    // From the next sample startFades compares against the new value, and the crush stage swaps
    // its hold sets at this same sample to match.
    if (s.decimateFadeEnds)
        reduceCurrent = reduceNext;

    if (delayFadeCountdown > 0 && --delayFadeCountdown == 0)
        delayTimeCurrent = delayTimeNext;

    // Between two updates the coefficients move in straight lines. This sample has already used
    // and copied its values, so the step counts from the next one.
    for (int i = 0; i < numCoefficients; ++i)
        coefficients[i] += coefficientSteps[i];

    --coefficientCountdown;
}

//==================================================================================================
// The chain. Both channel slots run through every stage; only the processed channels reach the
// buffer, the meters and the level stage.

template <typename Maths>
void EffectEngine::runChain (Run& r)
{
    // x carries the wet signal up to the delay, which writes y; tone filters y in place, and the
    // last stage makes out from y and dry. Rows such as shaped, tap and position are scratch that
    // the next stage may overwrite, while high is handed from the spectral wave to the spark.
    applyInputGain (r);
    applyDrive<Maths> (r);
    applyCrush (r);
    applyRing<Maths> (r);
    applyResonator<Maths> (r);
    applySpectralWave<Maths> (r);
    applySpark<Maths> (r);
    applyDimension (r);
    applyFold<Maths> (r);
    applyFracture (r);
    applyDelay<Maths> (r);
    applyTone (r);
    applyOutputAndMix<Maths> (r);
}

void EffectEngine::applyInputGain (Run& r) const
{
    for (int c = 0; c < 2; ++c)
        for (int n = 0; n < r.length; ++n)
            r.x[c][n] = contexts[n].ctl.inGain * r.dry[c][n];
}

template <typename Maths>
void EffectEngine::applyDrive (Run& r) const
{
    for (int c = 0; c < 2; ++c)
    {
        for (int n = 0; n < r.length; ++n)
            r.shaped[c][n] = contexts[n].ctl.driveGain * r.x[c][n];

        Maths::tanhRow (r.shaped[c], r.length);

        // The blend used by most stages: an amount of 0 gives x unchanged and 1 the full effect.
        // At drive 0.5 the result lies halfway between x and the tanh of 7x times its makeup.
        for (int n = 0; n < r.length; ++n)
            r.x[c][n] = r.x[c][n] + (r.shaped[c][n] * contexts[n].driveMakeup - r.x[c][n]) * contexts[n].ctl.drive;
    }
}

void EffectEngine::applyCrush (Run& r)
{
    for (int c = 0; c < 2; ++c)
    {
        for (int n = 0; n < r.length; ++n)
        {
            const auto& s = contexts[n];
            const float levels = s.crushLevels;
            const float x = r.x[c][n];

            if (s.decimateFadeStarts)
            {
                // The zero count makes the incoming decimator take its own sample at once. Its
                // weight is still 0 at the start of the fade, so the change is not heard as a
                // step.
                holdCountdownNext[c] = 0;
                heldSampleNext[c] = heldSample[c];
            }

            if (holdCountdown[c] < 1)
            {
                // Rounds to steps of one over levels: with 8 levels, 0.3 becomes 2.4, then 2, then
                // 0.25. The count is lowered on this sample too, so a reduce of 3 holds the value
                // for exactly three samples.
                heldSample[c] = std::round (levels * x) / levels;
                holdCountdown[c] = s.reduceCurrent;
            }

            holdCountdown[c] -= 1;
            float h = heldSample[c];

            if (s.decimateFading)
            {
                if (holdCountdownNext[c] < 1)
                {
                    heldSampleNext[c] = std::round (levels * x) / levels;
                    holdCountdownNext[c] = s.reduceNext;
                }

                holdCountdownNext[c] -= 1;
                h = h + (heldSampleNext[c] - h) * s.decimateFade;
            }

            // Decimation is heard only through the crush amount.
            r.x[c][n] = x + (h - x) * s.ctl.crush;

            if (s.decimateFadeEnds)
            {
                // The swap keeps the incoming decimator's held value and its remaining count, so
                // the hold pattern goes on unbroken after the fade.
                std::swap (holdCountdown[c], holdCountdownNext[c]);
                std::swap (heldSample[c], heldSampleNext[c]);
            }
        }
    }
}

template <typename Maths>
void EffectEngine::applyRing (Run& r) const
{
    // Both channels share one carrier, so its sine is taken once, in a scratch row.
    float* carrier = r.shaped[0];

    for (int n = 0; n < r.length; ++n)
        carrier[n] = contexts[n].carrier;

    Maths::sinRow (carrier, r.length);

    for (int c = 0; c < 2; ++c)
        for (int n = 0; n < r.length; ++n)
            r.x[c][n] = r.x[c][n] + (carrier[n] * r.x[c][n] - r.x[c][n]) * contexts[n].ctl.ring;
}

template <typename Maths>
void EffectEngine::applyResonator (Run& r)
{
    // Where every sample of the run reads. When even the shortest comb of the run reaches back
    // beyond the run's start, no read needs a value written within the run, and the run's feedback
    // values can be shaped together; otherwise (short combs at low rates) it goes sample by sample.
    float shortest = std::numeric_limits<float>::max();

    for (int c = 0; c < 2; ++c)
    {
        // A local copy walks ahead to find the read positions; resonatorWrite itself moves when
        // the values are written, further down.
        int write = resonatorWrite[c];
        const auto length = static_cast<int> (resonatorLine[static_cast<size_t> (c)].size());

        for (int n = 0; n < r.length; ++n)
        {
            const auto& s = contexts[n];
            const float frequency = std::clamp (s.ctl.resFreq * s.resonatorWobble * resonatorDetune[c], 25.0f, 8000.0f);
            // The comb's length in samples: 480 Hz at 48 kHz gives 100. The clamp on the frequency
            // keeps it between 6 and 1920 samples at that rate, and the line has to be longer than
            // the longest.
            const float period = sampleRateFloat / frequency;
            shortest = std::min (shortest, period);
            r.position[c][n] = static_cast<float> (write) - period;
            write = wrapIndex (write + 1, length);
        }
    }

    // In a run of 32 the period must exceed 34. The last sample, 31 cells after the run's start,
    // then reads more than 3 cells before that start, so the following cell, which interpolation
    // also uses, is old as well.
    const bool together = shortest > static_cast<float> (r.length + 2);

    if (together)
    {
        for (int c = 0; c < 2; ++c)
        {
            const auto& line = resonatorLine[static_cast<size_t> (c)];

            for (int n = 0; n < r.length; ++n)
            {
                r.tap[c][n] = readInterpolated (line, r.position[c][n], contexts[n].written);
                r.shaped[c][n] = contexts[n].ctl.resDecay * r.tap[c][n] + r.x[c][n];
            }

            Maths::tanhRow (r.shaped[c], r.length);
        }
    }

    for (int n = 0; n < r.length; ++n)
    {
        const auto& s = contexts[n];

        if (! together)
        {
            // tanh4 works on four values; the two channels fill the first places, and the zeros
            // behind them are not read back.
            alignas (16) float written[4] {};

            for (int c = 0; c < 2; ++c)
            {
                r.tap[c][n] = readInterpolated (resonatorLine[static_cast<size_t> (c)], r.position[c][n], s.written);
                written[c] = s.ctl.resDecay * r.tap[c][n] + r.x[c][n];
            }

            Maths::tanh4 (written);
            r.shaped[0][n] = written[0];
            r.shaped[1][n] = written[1];
        }

        for (int c = 0; c < 2; ++c)
        {
            auto& line = resonatorLine[static_cast<size_t> (c)];
            // Without the shared shaping, this write must happen before the next sample reads its
            // tap, which may need it. The value has been through tanh, which bounds what goes
            // round the comb.
            line[static_cast<size_t> (resonatorWrite[c])] = r.shaped[c][n];
            resonatorWrite[c] = wrapIndex (resonatorWrite[c] + 1, static_cast<int> (line.size()));
            // The stage mixes in the delayed value, not the one just written.
            r.x[c][n] = r.x[c][n] + (r.tap[c][n] - r.x[c][n]) * s.ctl.resonance;
        }
    }
}

template <typename Maths>
void EffectEngine::applySpectralWave (Run& r)
{
    // Rows 0 and 1 take the morphed filter output of each channel, rows 2 and 3 the spark's
    // excitation from the high-pass output, which the spark stage uses next. The two channels'
    // filters step side by side, so that neither waits for the other's recursion.
    float s1[2] { spectralState1[0], spectralState1[1] };
    float s2[2] { spectralState2[0], spectralState2[1] };

    for (int n = 0; n < r.length; ++n)
    {
        const auto& s = contexts[n];
        // Gives 1.4 without spark and 6.4 at full spark, ahead of the tanh that turns it into
        // harmonics.
        const float excitationGain = 5.0f * s.ctl.spark + 1.4f;

        for (int c = 0; c < 2; ++c)
        {
            const float x = r.x[c][n];
            // One step of a state-variable filter gives low, band and high together. Both band and
            // low need the states from before this sample, so they are worked out before s1 and s2
            // move.
            const float t = x - s2[c];
            const float band = s.spectralA1 * s1[c] + s.spectralA2 * t;
            const float low = s2[c] + s.spectralA2 * s1[c] + s.spectralA3 * t;
            s1[c] = 2.0f * band - s1[c];
            s2[c] = 2.0f * low - s2[c];
            const float high = x - s.spectralDamping * band - low;

            float morphed;

            // 0 gives the low-pass and 0.25 an even mix of low and band. The upper half starts
            // again from the notch at 0.5, is halfway to the high-pass at 0.75 and reaches it at
            // 1.
            if (s.spectralMorph < 0.5f)
            {
                morphed = low + 2.0f * s.spectralMorph * (band - low);
            }
            else
            {
                const float notch = high + low;
                morphed = notch + 2.0f * (s.spectralMorph - 0.5f) * (high - notch);
            }

            r.shaped[c][n] = morphed;
            r.shaped[2 + c][n] = high * excitationGain;
        }
    }

    for (int c = 0; c < 2; ++c)
    {
        spectralState1[c] = s1[c];
        spectralState2[c] = s2[c];
    }

    for (int row = 0; row < 4; ++row)
        Maths::tanhRow (r.shaped[row], r.length);

    for (int c = 0; c < 2; ++c)
    {
        for (int n = 0; n < r.length; ++n)
        {
            r.x[c][n] = r.x[c][n] + (r.shaped[c][n] - r.x[c][n]) * contexts[n].ctl.spectralWave;
            r.high[c][n] = r.shaped[2 + c][n];
        }
    }
}

template <typename Maths>
void EffectEngine::applySpark (Run& r)
{
    for (int c = 0; c < 2; ++c)
    {
        for (int n = 0; n < r.length; ++n)
        {
            const float spark = contexts[n].ctl.spark;
            const float excitation = r.high[c][n];

            if (c < r.channels)
                meters.spark = std::max (meters.spark, std::abs (excitation) * spark);

            // The excitation's weight rises from 0.45 to 1 with the spark. At zero spark the sum
            // still holds some of it, but the blend below then takes none of the sum.
            r.shaped[c][n] = (0.55f * spark + 0.45f) * excitation + r.x[c][n];
        }

        Maths::tanhRow (r.shaped[c], r.length);

        for (int n = 0; n < r.length; ++n)
            r.x[c][n] = r.x[c][n] + (r.shaped[c][n] - r.x[c][n]) * contexts[n].ctl.spark;
    }
}

void EffectEngine::applyDimension (Run& r)
{
    for (int c = 0; c < 2; ++c)
    {
        auto& line = dimensionLine[static_cast<size_t> (c)];
        const auto length = static_cast<int> (line.size());

        for (int n = 0; n < r.length; ++n)
        {
            const auto& s = contexts[n];
            // The delay in milliseconds. The sine sweeps it from 4 up to 13 without chaos and up
            // to 31 at full chaos; at 48 kHz the shortest is 192 samples.
            const float time = (0.5f + 0.5f * r.dimensionSine[c][n]) * (18.0f * s.ctl.chaos + 9.0f) + 4.0f;
            const float tap = readInterpolated (line, static_cast<float> (dimensionWrite[c]) - time * sampleRateFloat * 0.001f, s.written);
            // The line keeps the stage's input, without feedback.
            line[static_cast<size_t> (dimensionWrite[c])] = r.x[c][n];
            dimensionWrite[c] = wrapIndex (dimensionWrite[c] + 1, length);
            r.x[c][n] = r.x[c][n] + (tap - r.x[c][n]) * s.ctl.dimension;
        }
    }
}

template <typename Maths>
void EffectEngine::applyFold (Run& r)
{
    for (int c = 0; c < 2; ++c)
    {
        // Two rows for each channel: 0 and 1 for the first, 2 and 3 for the second.
        float* own = r.shaped[2 * c];
        float* midpoint = r.shaped[2 * c + 1];
        float previous = foldPrevious[c];

        for (int n = 0; n < r.length; ++n)
        {
            const float k = 11.0f * contexts[n].ctl.fold + 1.0f;
            own[n] = k * r.x[c][n];
            // The midpoint uses this sample's k on both sides, so a moving fold amount does not
            // need the earlier k.
            midpoint[n] = (r.x[c][n] + previous) * 0.5f * k;
            previous = r.x[c][n];
        }

        // Carried into the next run, whose first midpoint needs this run's last input. It is the
        // stage's input, not its folded output.
        foldPrevious[c] = previous;
        Maths::sinRow (own, r.length);
        Maths::sinRow (midpoint, r.length);

        for (int n = 0; n < r.length; ++n)
        {
            // In HQ the fold of the sample is averaged with the fold of the midpoint to the previous one.
            const auto& ctl = contexts[n].ctl;
            const float k = 11.0f * ctl.fold + 1.0f;
            // Lowers the level as the fold deepens: 1 at no fold, where k is 1, and about 0.74 at
            // full fold, where k is 12.
            const float scale = 0.28f / k + 0.72f;
            const float a = own[n] * scale;
            const float b = midpoint[n] * scale;
            // Quality 0 gives a, 1 the mean of a and b, and 0.5, during a switch, three quarters
            // of a and one quarter of b.
            const float folded = a + ((a + b) * 0.5f - a) * ctl.quality;
            r.x[c][n] = r.x[c][n] + (folded - r.x[c][n]) * ctl.fold;
        }
    }
}

void EffectEngine::applyFracture (Run& r)
{
    for (int c = 0; c < 2; ++c)
    {
        auto& line = sliceLine[static_cast<size_t> (c)];
        const auto length = static_cast<int> (line.size());

        for (int n = 0; n < r.length; ++n)
        {
            const auto& s = contexts[n];

            // A new slice is the last sliceLength samples recorded before its first sample.
            if (s.sliceStarts && c < numChannels)
            {
                // With 1000 cells, a write position of 100 and a slice of 300, this is -200, which
                // wraps to 800: cells 800 to 999, then 0 to 99. Recording goes on from cell 100
                // and reaches the slice's start only after 700 samples.
                int start = sliceWrite[c] - s.sliceLength;

                while (start < 0)
                    start += length;

                sliceStart[c] = start % length;
            }

            // The recording always runs, and slices replay it rather than their own output.
            line[static_cast<size_t> (sliceWrite[c])] = r.x[c][n];

            if (s.playing && s.sliceLength > 0)
            {
                // The slice repeats for as long as it plays. With a length of 4, position 5 gives
                // k 1 forwards and 2 in reverse.
                int k = s.slicePosition % s.sliceLength;

                if (s.sliceReverse)
                    k = s.sliceLength - 1 - k;

                const int i = wrapIndex (k + sliceStart[c], length);
                // The sample recorded just now is already part of the recording.
                const float slice = i > s.written ? 0.0f : line[static_cast<size_t> (i)];
                // Glitch sets the depth here as well as the chance of a slice. Glitch 0.5 with the
                // envelope at 0.8 replaces 40 percent of the signal.
                r.x[c][n] = r.x[c][n] + (slice - r.x[c][n]) * s.ctl.glitch * s.fractureEnvelope;
            }

            sliceWrite[c] = wrapIndex (sliceWrite[c] + 1, length);
        }
    }
}

template <typename Maths>
void EffectEngine::applyDelay (Run& r)
{
    // As in the resonator: the run's feedback values are shaped together unless an echo of the run
    // is short enough to need a value written within it (the shortest echo, 2 ms, is shorter than a
    // run only at low rates).
    float shortest = std::numeric_limits<float>::max();

    for (int c = 0; c < 2; ++c)
    {
        int write = delayWrite[c];
        const auto length = static_cast<int> (delayLine[static_cast<size_t> (c)].size());

        for (int n = 0; n < r.length; ++n)
        {
            const auto& s = contexts[n];
            // Milliseconds to add: at most 1.5 either way without chaos and 15.5 at full chaos,
            // with the sense reversed between the channels.
            const float lfo = r.delayLfoSine[c][n] * (14.0f * s.ctl.chaos + 1.5f) * sign[c];
            const float wobbleFactor = 1.0f + 0.18f * s.ctl.wobble;
            const auto writePosition = static_cast<float> (write);

            // The wobble scales the time by up to 18 percent. 500 ms at a wobble of 0.5 becomes
            // 545 ms before the LFO is added, and the clamp then applies to the sum.
            const float time = std::clamp (s.delayTimeCurrent * wobbleFactor + lfo, 2.0f, 1800.0f);
            const float distance = sampleRateFloat * time * 0.001f;
            r.position[c][n] = writePosition - distance;
            shortest = std::min (shortest, distance);

            // A new echo time crossfades between two taps instead of gliding in pitch.
            if (s.delayFading)
            {
                // The same wobble and LFO act on both taps, so they differ by the change of echo
                // time alone.
                const float nextTime = std::clamp (s.delayTimeNext * wobbleFactor + lfo, 2.0f, 1800.0f);
                const float nextDistance = sampleRateFloat * nextTime * 0.001f;
                r.nextPosition[c][n] = writePosition - nextDistance;
                // The incoming tap counts too: a fade to a short echo may need values from within
                // the run although the old echo does not.
                shortest = std::min (shortest, nextDistance);
            }

            write = wrapIndex (write + 1, length);
        }
    }

    const bool together = shortest > static_cast<float> (r.length + 2);

    // Leaves the tap for the mix and the feedback sum in shaped, still without its tanh; both
    // paths below have to shape it before it is written to the line.
    const auto readTaps = [this, &r] (int c, int n)
    {
        const auto& s = contexts[n];
        const auto& line = delayLine[static_cast<size_t> (c)];
        float tap = readInterpolated (line, r.position[c][n], s.written);

        if (s.delayFading)
        {
            const float nextTap = readInterpolated (line, r.nextPosition[c][n], s.written);
            tap = tap + (nextTap - tap) * s.delayFade;
        }

        r.tap[c][n] = tap;
        r.shaped[c][n] = tap * s.ctl.feedback + r.x[c][n];
    };

    if (together)
    {
        for (int c = 0; c < 2; ++c)
        {
            for (int n = 0; n < r.length; ++n)
                readTaps (c, n);

            Maths::tanhRow (r.shaped[c], r.length);
        }
    }

    for (int n = 0; n < r.length; ++n)
    {
        if (! together)
        {
            alignas (16) float written[4] {};

            for (int c = 0; c < 2; ++c)
            {
                readTaps (c, n);
                written[c] = r.shaped[c][n];
            }

            Maths::tanh4 (written);
            r.shaped[0][n] = written[0];
            r.shaped[1][n] = written[1];
        }

        for (int c = 0; c < 2; ++c)
        {
            auto& line = delayLine[static_cast<size_t> (c)];
            // The line is fed whatever the delay mix is, so raising the mix later brings in echoes
            // of what was played before.
            line[static_cast<size_t> (delayWrite[c])] = r.shaped[c][n];
            delayWrite[c] = wrapIndex (delayWrite[c] + 1, static_cast<int> (line.size()));
            r.y[c][n] = r.x[c][n] + (r.tap[c][n] - r.x[c][n]) * contexts[n].ctl.delayMix;
        }
    }
}

void EffectEngine::applyTone (Run& r)
{
    // Leaves the filter's output of every sample in y.
    float state[2] { toneState[0], toneState[1] };

    for (int n = 0; n < r.length; ++n)
    {
        for (int c = 0; c < 2; ++c)
        {
            // A one-pole low-pass: each sample moves the state by the coefficient's share of the
            // distance to the input, so 0.25 closes a quarter of the gap.
            state[c] += (r.y[c][n] - state[c]) * contexts[n].toneCoefficient;
            r.y[c][n] = state[c];
        }
    }

    toneState[0] = state[0];
    toneState[1] = state[1];
}

template <typename Maths>
void EffectEngine::applyOutputAndMix (Run& r) const
{
    for (int c = 0; c < 2; ++c)
    {
        for (int n = 0; n < r.length; ++n)
            r.shaped[c][n] = contexts[n].ctl.outGain * r.y[c][n];

        Maths::tanhRow (r.shaped[c], r.length);

        for (int n = 0; n < r.length; ++n)
        {
            const auto& ctl = contexts[n].ctl;
            // The dry side takes the output gain but neither the input gain nor the tanh, so at
            // mix 0 the result is the incoming sample times the output gain and may exceed 1.
            const float dry = ctl.outGain * r.dry[c][n];
            r.out[c][n] = dry + (r.shaped[c][n] - dry) * ctl.mix;
        }
    }
}

//==================================================================================================
// Level stage and meters

void EffectEngine::applyLevelStage (Run& r, bool matchSource)
{
    const int channels = r.channels;
    // The floor of 1 avoids dividing 0 by 0 in a block without channels; that NaN would stay in
    // both running powers.
    const auto divisor = static_cast<float> (std::max (1, channels));

    for (int n = 0; n < r.length; ++n)
    {
        const auto& ctl = contexts[n].ctl;
        float referenceSum = 0.0f, outputSum = 0.0f;

        for (int c = 0; c < channels; ++c)
        {
            // A source match compares with the sound as it came in. Auto level compares with it
            // after the input gain, so the user's own gain change is not taken for a level error.
            const float v = matchSource ? r.dry[c][n] : ctl.inGain * r.dry[c][n];
            referenceSum += v * v;
            outputSum += r.out[c][n] * r.out[c][n];
        }

        inputPower += (referenceSum / divisor - inputPower) * levelDetectCoefficient;
        // Measured before the gain below is applied, so the gain does not feed back into its own
        // measurement. One mean over the channels means one gain for both, which keeps the stereo
        // balance.
        outputPower += (outputSum / divisor - outputPower) * levelDetectCoefficient;

        float target;

        if (! levelMode.matchSource && levelMode.autoLevel < 1)
        {
            target = 1.0f;
        }
        else if (inputPower > 1.0e-8f && outputPower > 1.0e-10f)
        {
            // Powers are squares, so the root turns their ratio into an amplitude gain: 0.04 in
            // and 0.01 out ask for about 2. The added constants keep the ratio moderate near
            // silence.
            float g = std::sqrt ((inputPower + 1.0e-8f) / (outputPower + 1.0e-8f));
            g = std::clamp (g, levelMode.lowestGain, levelMode.highestGain);

            // Source match aims at the full correction; auto level applies part of it.
            if (! levelMode.matchSource)
                g = std::pow (g, levelMode.exponent);

            target = g;
        }
        else
        {
            // Through silence a source match holds its gain; auto level lets it return to unity.
            target = levelMode.matchSource ? autoGain : 1.0f;
        }

        // Falling and rising have their own speeds. A held gain has itself as target and so stays
        // put.
        autoGain += (target - autoGain) * (autoGain > target ? gainFallCoefficient : gainRiseCoefficient);
        autoGain = std::clamp (autoGain, lowestAutoGain, highestAutoGain);

        // The result level comes after the measurement and the compensation, so neither level mode
        // can cancel it.
        const float gain = autoGain * ctl.resultGain;

        for (int c = 0; c < channels; ++c)
        {
            r.out[c][n] *= gain;
            meters.peak = std::max (meters.peak, std::abs (r.out[c][n]));
        }
    }
}

void EffectEngine::finishBlock (bool hadSamples)
{
    if (hadSamples)
    {
        // Places the rate on a logarithmic scale where 0 gives 0, 3 gives about 0.54 and 12 gives
        // 1.
        activity.spectralLevel = std::clamp (std::log2 (1.0f + meters.spectralRate) / std::log2 (13.0f), 0.0f, 1.0f);
        // 30 Hz gives 0, 120 Hz about 0.28 and 4000 Hz gives 1; the clamp holds frequencies
        // outside that span at the ends.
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
    // Caps the displayed peak at 1; the audio in the buffer is not limited here.
    activity.outputPeak = std::min (meters.peak, 1.0f);
    activity.autoLevelGain = autoGain;
}
