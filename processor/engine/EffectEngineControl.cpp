#include "processor/engine/EffectEngine.h"
#include "processor/engine/EngineRows.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{

float clamp01 (float v) noexcept
{
    return std::clamp (v, 0.0f, 1.0f);
}

double frac (double v) noexcept
{
    // A phase plus one increment is almost always below 2, where floor is 0 or 1.
    if (v < 1.0 && v >= 0.0)
        return v;

    return v < 2.0 && v >= 1.0 ? v - 1.0 : v - std::floor (v);
}

// Whether a phase that starts at `phase` and moves forwards by at most `step` a sample stays in
// [0, 1) for `count` samples, with the rounding of every sum: frac then leaves each sum as it is.
// Every rounded sum lies within a relative 2^-53 of the exact one per step, far inside the margin
// for the few samples of a run.
bool staysBelowOne (double phase, double step, int count) noexcept
{
    return phase >= 0.0 && step >= 0.0 && (phase + step * static_cast<double> (count)) * (1.0 + 1.0e-12) < 1.0;
}

enum PhaseStep
{
    motionStep,
    spectralStep,
    dimensionStep,
    numPhaseSteps
};
} // namespace

//==================================================================================================
// Per-sample control

#if defined(__GNUC__)
__attribute__ ((flatten))
#endif
void EffectEngine::runControl (Run& __restrict r, const EngineParameters& params, double tempoBpm, double tempoRatio)
{
    const int length = r.length;
    auto& rows = r.ctl;
    rows.anySliceActivity = false;
    std::fill (std::begin (rows.sliceStarts), std::end (rows.sliceStarts), false);
    std::fill (std::begin (rows.sliceOffset), std::end (rows.sliceOffset), -1);

    // While no smoother ramps, stepping them changes nothing and gives their targets every time,
    // and the oscillators that follow only the controls step by the same amounts throughout.
    const bool steady = ! smoothers.anyRamping();
    Controls c;
    double phaseSteps[numPhaseSteps] {};

    if (steady)
    {
        advanceSmoothers (c);
        takePhaseSteps (phaseSteps, c, tempoRatio);
        meters.spectralRate = std::max (meters.spectralRate, c.spectralRate);
        meters.resonatorFrequency = std::max (meters.resonatorFrequency, c.resFreq);

        if (! (rows.steady && std::memcmp (&rows.steadyControls, &c, sizeof (Controls)) == 0))
        {
            storeControls (rows, 0, maxRun, c);
            rows.steady = true;
            rows.steadyControls = c;
        }
    }
    else
    {
        rows.steady = false;
    }

    // Unless a fade runs or one is due, none can start within the run (the targets only change
    // between blocks), and the fade rows hold the same for every sample.
    const bool fading = decimate.fadeCountdown > 0 || decimate.reduceTarget != decimate.reduceCurrent || delayTime.fadeCountdown > 0
            || std::abs (delayTime.target - delayTime.current) > 0.001f;

    if (! fading)
        holdFades (rows);
    else
        rows.fadesHeld = false;

    // The chain of each sample reads the lines with the count from before it; the level stage and
    // everything after it see the new count.
    const auto writtenLimit = sliceLines.lines[0].length();
    const int writtenBefore = writtenSamples;

    // Once the lines are full, every sample reads all of them: a row that already starts at the
    // limit holds it throughout (its counts never fall along the row) and needs no filling.
    if (! (writtenBefore >= writtenLimit && rows.written[0] == writtenLimit))
        for (int n = 0; n < maxRun; ++n)
            rows.written[n] = std::min (writtenBefore + n, writtenLimit);

    writtenSamples = std::min (writtenBefore + length, writtenLimit);

    rows.anyDecimateFade = rows.anyDelayFading = false;

    // The oscillator phases run on copies too, which the compiler may keep in registers.
    double motion = motionPhase, spectralNow = spectralPhase, dimension = dimensionPhase;
    alignas (16) float ringFrequency[maxRun];

    // The block coefficients step through the run on a copy, which the compiler may keep in
    // registers throughout; an update works on the engine's own. The copies go by memcpy, which the
    // compiler writes out in place for a size it knows (a std::copy of the arrays became a call).
    float coefficient[numCoefficients], step[numCoefficients];
    std::memcpy (coefficient, coefficients, sizeof (coefficient));
    std::memcpy (step, coefficientSteps, sizeof (step));

    // The rows the block coefficients fill, in the order of Coefficient; the ring oscillator's wobble
    // only steers its frequency, so its row stays here.
    alignas (16) float ringWobbleRow[maxRun];
    float* const coefficientRows[numCoefficients] { rows.driveMakeup,     rows.crushLevels,     rows.toneCoefficient, rows.spectralA1,
                                                    rows.spectralA2,      rows.spectralA3,      rows.spectralDamping, rows.spectralMorph,
                                                    ringWobbleRow,        rows.resonatorWobble };

    // The coefficients that follow only the controls rest while the controls stay, once they have
    // reached the values taken for them: every update then finds the same values and a step of zero,
    // which leaves a finite value other than zero as it is. Their rows are then filled once for the
    // run, and the stretches below leave them.
    const auto* const held = steady ? steadyCoefficients.heldFor (c) : nullptr;
    const auto rests = [&coefficient, &step] (int i, float value)
    { return step[i] == 0.0f && std::memcmp (&coefficient[i], &value, sizeof (float)) == 0 && std::isfinite (value) && value != 0.0f; };
    const bool controlCoefficientsRest = held != nullptr && rests (driveMakeup, held->driveMakeup) && rests (crushLevels, held->crushLevels)
            && rests (toneCoefficient, held->toneCoefficient) && rests (spectralDamping, held->spectralDamping);

    if (controlCoefficientsRest)
    {
        std::fill (std::begin (rows.driveMakeup), std::end (rows.driveMakeup), coefficient[driveMakeup]);
        std::fill (std::begin (rows.crushLevels), std::end (rows.crushLevels), coefficient[crushLevels]);
        std::fill (std::begin (rows.toneCoefficient), std::end (rows.toneCoefficient), coefficient[toneCoefficient]);
        std::fill (std::begin (rows.spectralDamping), std::end (rows.spectralDamping), coefficient[spectralDamping]);
    }

    // A stretch of samples on which nothing happens but the recursions (see quietSamples): each
    // recursion goes through the stretch in a loop of its own on locals, exactly as the sample
    // loop below would take it.
    const auto runQuietStretch = [&] (int from, int count)
    {
        const int to = from + count;

        // The wander, the fracture envelope and the block coefficients' steps all at once, so that
        // their recursions overlap; each value stays in a register throughout.
        const bool playing = fracture.sliceRemaining > 0;
        const bool reversePlaying = playing && fracture.sliceReverse;
        const float wanderAim = wanderTarget, wanderStep = wanderCoefficient, chaos = c.chaos;
        const float envelopeAim = playing ? 1.0f : 0.0f;
        const float envelopeStep = playing ? envelopeAttackCoefficient : envelopeReleaseCoefficient;
        float wander = wanderValue, envelope = fracture.envelope, reverse = meters.reverse;

        // The moving coefficients step on named copies: a row of copies would be taken a vector at
        // a time, whose lanes would then have to be picked apart again for the rows.
        float a1 = coefficient[spectralA1], a2 = coefficient[spectralA2], a3 = coefficient[spectralA3];
        float morph = coefficient[spectralMorph], ringWobbleValue = coefficient[ringWobble];
        float resonatorWobbleValue = coefficient[resonatorWobble];

        for (int n = from; n < to; ++n)
        {
            wander += (wanderAim - wander) * wanderStep;
            rows.wobble[n] = wander * chaos;
            envelope += (envelopeAim - envelope) * envelopeStep;
            rows.fractureEnvelope[n] = envelope;
            reverse = reversePlaying ? std::max (reverse, envelope) : reverse;

            rows.spectralA1[n] = a1;
            rows.spectralA2[n] = a2;
            rows.spectralA3[n] = a3;
            rows.spectralMorph[n] = morph;
            ringWobbleRow[n] = ringWobbleValue;
            rows.resonatorWobble[n] = resonatorWobbleValue;
            a1 += step[spectralA1];
            a2 += step[spectralA2];
            a3 += step[spectralA3];
            morph += step[spectralMorph];
            ringWobbleValue += step[ringWobble];
            resonatorWobbleValue += step[resonatorWobble];
        }

        coefficient[spectralA1] = a1;
        coefficient[spectralA2] = a2;
        coefficient[spectralA3] = a3;
        coefficient[spectralMorph] = morph;
        coefficient[ringWobble] = ringWobbleValue;
        coefficient[resonatorWobble] = resonatorWobbleValue;

        if (! controlCoefficientsRest)
        {
            float drive = coefficient[driveMakeup], levels = coefficient[crushLevels], toneValue = coefficient[toneCoefficient];
            float damping = coefficient[spectralDamping];

            for (int n = from; n < to; ++n)
            {
                rows.driveMakeup[n] = drive;
                rows.crushLevels[n] = levels;
                rows.toneCoefficient[n] = toneValue;
                rows.spectralDamping[n] = damping;
                drive += step[driveMakeup];
                levels += step[crushLevels];
                toneValue += step[toneCoefficient];
                damping += step[spectralDamping];
            }

            coefficient[driveMakeup] = drive;
            coefficient[crushLevels] = levels;
            coefficient[toneCoefficient] = toneValue;
            coefficient[spectralDamping] = damping;
        }
        wanderValue = wander;
        c.wobble = rows.wobble[to - 1];
        fracture.envelope = envelope;
        meters.reverse = reverse;

        if (playing && fracture.sliceLength > 0)
        {
            for (int n = from; n < to; ++n)
            {
                takeSliceOffset (rows, n, true);
                ++fracture.slicePosition;
            }
        }
        else if (playing)
        {
            fracture.slicePosition += count;
        }

        if (playing)
            fracture.sliceRemaining -= count;

        // Most stretches end before any of the phases wraps; their sums then need no frac.
        if (staysBelowOne (motion, phaseSteps[motionStep], count) && staysBelowOne (spectralNow, phaseSteps[spectralStep], count)
            && staysBelowOne (dimension, phaseSteps[dimensionStep], count))
        {
            for (int n = from; n < to; ++n)
            {
                motion += phaseSteps[motionStep];
                spectralNow += phaseSteps[spectralStep];
                dimension += phaseSteps[dimensionStep];
                rows.motionPhase[n] = motion;
                rows.dimensionPhase[n] = dimension;
            }
        }
        else
        {
            for (int n = from; n < to; ++n)
            {
                motion = frac (motion + phaseSteps[motionStep]);
                spectralNow = frac (spectralNow + phaseSteps[spectralStep]);
                dimension = frac (dimension + phaseSteps[dimensionStep]);
                rows.motionPhase[n] = motion;
                rows.dimensionPhase[n] = dimension;
            }
        }

        for (int n = from; n < to; ++n)
            ringFrequency[n] = std::clamp (c.ringFreq * ringWobbleRow[n], 8.0f, 9000.0f);

        wanderCountdown -= count;
        fracture.gridCountdown -= count;
        coefficientCountdown -= count;
    };

    for (int n = 0; n < length; ++n)
    {
        // While the controls stay and no fade runs, the samples up to the next draw, coefficient
        // update, grid tick or end of a slice take only the recursions.
        if (steady && ! fading)
        {
            if (const int quiet = quietSamples (length - n); quiet > 0)
            {
                runQuietStretch (n, quiet);
                n += quiet - 1;
                continue;
            }
        }

        if (fading)
        {
            startFades (rows, n);
            takeFadePositions (rows, n);
        }

        if (! steady)
        {
            advanceSmoothers (c);
            storeControls (rows, n, n + 1, c);
            takePhaseSteps (phaseSteps, c, tempoRatio);
            meters.spectralRate = std::max (meters.spectralRate, c.spectralRate);
            meters.resonatorFrequency = std::max (meters.resonatorFrequency, c.resFreq);
        }

        advanceWander (c);
        rows.wobble[n] = c.wobble;

        if (coefficientCountdown <= 0)
        {
            std::memcpy (coefficients, coefficient, sizeof (coefficients));
            updateBlockCoefficients (c, spectralNow);
            std::memcpy (coefficient, coefficients, sizeof (coefficient));
            std::memcpy (step, coefficientSteps, sizeof (step));
        }

        // The oscillators; the chain takes the angles and their sines from these for the whole run.
        // The ring oscillator's steps follow the coefficients and are divided out after the loop.
        ringFrequency[n] = std::clamp (c.ringFreq * coefficient[ringWobble], 8.0f, 9000.0f);
        motion = frac (motion + phaseSteps[motionStep]);
        spectralNow = frac (spectralNow + phaseSteps[spectralStep]);
        dimension = frac (dimension + phaseSteps[dimensionStep]);
        rows.motionPhase[n] = motion;
        rows.dimensionPhase[n] = dimension;

        advanceFractureGrid (rows, n, c, params, tempoBpm);
        const bool playing = advanceFractureEnvelope (rows, n);

        for (int i = 0; i < numCoefficients; ++i)
            coefficientRows[i][n] = coefficient[i];

        takeSliceOffset (rows, n, playing);

        if (fading)
            takeFadeState (rows, n);

        if (playing && fracture.sliceReverse)
            meters.reverse = std::max (meters.reverse, fracture.envelope);

        finishSample (rows, n, playing, fading);
        --coefficientCountdown;

        for (int i = 0; i < numCoefficients; ++i)
            coefficient[i] += step[i];
    }

    std::memcpy (coefficients, coefficient, sizeof (coefficients));
    motionPhase = motion;
    spectralPhase = spectralNow;
    dimensionPhase = dimension;

    // The ring oscillator's steps, all divided before its phase moves through them: the divisions
    // no longer hold up the samples' recursions, and go a vector at a time. Dividing by the rate
    // keeps the order of the frequencies, so the largest step is the largest frequency's.
    alignas (16) double ringStep[maxRun];

    for (int n = 0; n < length; ++n)
        ringStep[n] = static_cast<double> (ringFrequency[n]) / sampleRate;

    const double largestRingStep = static_cast<double> (vortisane::engine::largestOf (0.0f, ringFrequency, length)) / sampleRate;

    double ring = ringPhase;

    // As in the quiet stretches, a run in which the phase cannot wrap needs no frac.
    if (staysBelowOne (ring, largestRingStep, length))
    {
        for (int n = 0; n < length; ++n)
        {
            ring += ringStep[n];
            rows.ringPhase[n] = ring;
        }
    }
    else
    {
        for (int n = 0; n < length; ++n)
        {
            ring = frac (ring + ringStep[n]);
            rows.ringPhase[n] = ring;
        }
    }

    ringPhase = ring;

    alignas (16) float wobbleSize[maxRun];

    for (int n = 0; n < length; ++n)
        wobbleSize[n] = std::abs (rows.wobble[n]);

    meters.instability = vortisane::engine::largestOf (meters.instability, wobbleSize, length);
}

void EffectEngine::startFades (ControlRows& rows, int n)
{
    const bool decimateFadeStarts = decimate.fadeCountdown <= 0 && decimate.reduceTarget != decimate.reduceCurrent;
    rows.decimateFadeStarts[n] = decimateFadeStarts;

    // The crush stage copies the hold set into the incoming decimator on this sample.
    if (decimateFadeStarts)
    {
        decimate.reduceNext = decimate.reduceTarget;
        decimate.fadeCountdown = decimate.fadeLength;
    }

    if (delayTime.fadeCountdown <= 0 && std::abs (delayTime.target - delayTime.current) > 0.001f)
    {
        delayTime.next = delayTime.target;
        delayTime.fadeCountdown = delayTime.fadeLength;
    }
}

void EffectEngine::takeFadePositions (ControlRows& rows, int n) const
{
    rows.decimateFade[n] = decimate.fadeCountdown > 0
            ? 1.0f - static_cast<float> (decimate.fadeCountdown) / static_cast<float> (decimate.fadeLength)
            : 0.0f;
    rows.delayFade[n] = delayTime.fadeCountdown > 0
            ? 1.0f - static_cast<float> (delayTime.fadeCountdown) / static_cast<float> (delayTime.fadeLength)
            : 0.0f;
}

void EffectEngine::advanceSmoothers (Controls& c)
{
    using vortisane::engine::Smoothed;
    c.inGain = smoothers[Smoothed::inputGain].getNextValue();
    c.outGain = smoothers[Smoothed::outputGain].getNextValue();
    c.resultGain = smoothers[Smoothed::resultGain].getNextValue();
    c.mix = smoothers[Smoothed::mix].getNextValue();
    c.delayMix = smoothers[Smoothed::delayMix].getNextValue();
    c.resonance = smoothers[Smoothed::resonance].getNextValue();
    c.ring = smoothers[Smoothed::ring].getNextValue();
    c.dimension = smoothers[Smoothed::dimension].getNextValue();
    c.fold = smoothers[Smoothed::fold].getNextValue();
    c.spark = smoothers[Smoothed::spark].getNextValue();
    c.quality = smoothers[Smoothed::quality].getNextValue();
    c.drive = clamp01 (smoothers[Smoothed::drive].getNextValue());
    c.crush = clamp01 (smoothers[Smoothed::crush].getNextValue());
    c.glitch = clamp01 (smoothers[Smoothed::glitch].getNextValue());
    c.reverse = clamp01 (smoothers[Smoothed::reverse].getNextValue());
    c.spectralWave = clamp01 (smoothers[Smoothed::spectralWave].getNextValue());
    c.chaos = clamp01 (smoothers[Smoothed::chaos].getNextValue());
    c.feedback = std::clamp (smoothers[Smoothed::feedback].getNextValue(), 0.0f, 0.985f);
    c.resDecay = std::clamp (smoothers[Smoothed::resDecay].getNextValue(), 0.0f, 0.985f);
    c.ringFreq = smoothers[Smoothed::ringFreq].getNextValue();
    c.resFreq = smoothers[Smoothed::resFreq].getNextValue();
    c.tone = smoothers[Smoothed::tone].getNextValue();
    c.spectralRate = smoothers[Smoothed::spectralRate].getNextValue();
    c.driveGain = 1.0f + 12.0f * c.drive;
}

void EffectEngine::storeControls (ControlRows& rows, int from, int to, const Controls& c) noexcept
{
    const auto store = [from, to] (float* row, float value) { std::fill (row + from, row + to, value); };

    store (rows.inGain, c.inGain);
    store (rows.outGain, c.outGain);
    store (rows.resultGain, c.resultGain);
    store (rows.mix, c.mix);
    store (rows.delayMix, c.delayMix);
    store (rows.resonance, c.resonance);
    store (rows.ring, c.ring);
    store (rows.dimension, c.dimension);
    store (rows.fold, c.fold);
    store (rows.spark, c.spark);
    store (rows.quality, c.quality);
    store (rows.drive, c.drive);
    store (rows.crush, c.crush);
    store (rows.glitch, c.glitch);
    store (rows.spectralWave, c.spectralWave);
    store (rows.chaos, c.chaos);
    store (rows.feedback, c.feedback);
    store (rows.resDecay, c.resDecay);
    store (rows.resFreq, c.resFreq);
    store (rows.driveGain, c.driveGain);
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

void EffectEngine::takePhaseSteps (double* phaseSteps, const Controls& c, double tempoRatio) const noexcept
{
    phaseSteps[motionStep] = static_cast<double> (0.45f * c.chaos + 0.08f) * tempoRatio / sampleRate;
    phaseSteps[spectralStep] = static_cast<double> (std::clamp (c.spectralRate, 0.02f, 16.0f)) * tempoRatio / sampleRate;
    // The dimension drifts at its own pace, whatever the tempo.
    phaseSteps[dimensionStep] = static_cast<double> (0.012f * c.spectralRate + 0.08f + 0.18f * c.chaos) / sampleRate;
}

int EffectEngine::quietSamples (int remaining) const noexcept
{
    // The counts are taken down before they are looked at (the wander's and the grid's) or after
    // (the coefficients'); a playing slice stops after its remaining samples.
    int quiet = std::min (remaining, coefficientCountdown);
    quiet = std::min (quiet, wanderCountdown - 1);
    quiet = std::min (quiet, fracture.gridCountdown - 1);

    if (fracture.sliceRemaining > 0)
        quiet = std::min (quiet, fracture.sliceRemaining);

    return quiet;
}

void EffectEngine::advanceFractureGrid (ControlRows& rows, int n, const Controls& c, const EngineParameters& params, double tempoBpm)
{
    if (--fracture.gridCountdown > 0)
        return;

    fracture.gridCountdown = std::max (32, static_cast<int> (sampleRate * 60.0 / tempoBpm * beatsOfDivision (params.division)));
    const float probability = std::clamp ((0.38f * c.chaos + 0.56f) * c.glitch, 0.0f, 0.98f);

    // A tick during a slice only restarts the count. While idle the draw is taken even when no
    // slice can start, so that the glitch amount never shifts the random sequence.
    if (fracture.sliceRemaining > 0)
        return;

    if (probability > drawUniform())
    {
        startFractureSlice (c.reverse, tempoBpm, params.division);
        ++activity.fractureCount;
        meters.sliceStarted = true;
        rows.sliceStarts[n] = true;
        rows.sliceLength[n] = fracture.sliceLength;
        rows.anySliceActivity = true;
    }
}

bool EffectEngine::advanceFractureEnvelope (ControlRows& rows, int n)
{
    const bool playing = fracture.sliceRemaining > 0;
    fracture.envelope += ((playing ? 1.0f : 0.0f) - fracture.envelope) * (playing ? envelopeAttackCoefficient : envelopeReleaseCoefficient);
    rows.fractureEnvelope[n] = fracture.envelope;
    return playing;
}

void EffectEngine::takeSliceOffset (ControlRows& rows, int n, bool playing)
{
    if (playing && fracture.sliceLength > 0)
    {
        // A slice plays once or twice, so the position is below twice the length: the remainder
        // needs no division then.
        const int k = fracture.slicePosition < fracture.sliceLength
                ? fracture.slicePosition
                : (fracture.slicePosition < 2 * fracture.sliceLength ? fracture.slicePosition - fracture.sliceLength
                                                                     : fracture.slicePosition % fracture.sliceLength);
        rows.sliceOffset[n] = fracture.sliceReverse ? fracture.sliceLength - 1 - k : k;
        rows.anySliceActivity = true;
    }
}

void EffectEngine::takeFadeState (ControlRows& rows, int n)
{
    rows.reduceCurrent[n] = decimate.reduceCurrent;
    rows.reduceNext[n] = decimate.reduceNext;
    rows.decimateFading[n] = decimate.fadeCountdown > 0;
    rows.anyDecimateFade = rows.anyDecimateFade || decimate.fadeCountdown > 0;
    rows.delayTimeCurrent[n] = delayTime.current;
    rows.delayTimeNext[n] = delayTime.next;
    rows.delayFading[n] = delayTime.fadeCountdown > 0;
    rows.anyDelayFading = rows.anyDelayFading || delayTime.fadeCountdown > 0;
}

void EffectEngine::holdFades (ControlRows& rows) const
{
    // Rows already held at the same values need no filling.
    if (rows.fadesHeld && rows.heldReduce[0] == decimate.reduceCurrent && rows.heldReduce[1] == decimate.reduceNext
        && std::memcmp (&rows.heldDelayTime[0], &delayTime.current, sizeof (float)) == 0
        && std::memcmp (&rows.heldDelayTime[1], &delayTime.next, sizeof (float)) == 0)
        return;

    rows.fadesHeld = true;
    rows.heldReduce[0] = decimate.reduceCurrent;
    rows.heldReduce[1] = decimate.reduceNext;
    rows.heldDelayTime[0] = delayTime.current;
    rows.heldDelayTime[1] = delayTime.next;
    std::fill (std::begin (rows.decimateFadeStarts), std::end (rows.decimateFadeStarts), false);
    std::fill (std::begin (rows.decimateFading), std::end (rows.decimateFading), false);
    std::fill (std::begin (rows.decimateFadeEnds), std::end (rows.decimateFadeEnds), false);
    std::fill (std::begin (rows.delayFading), std::end (rows.delayFading), false);
    std::fill (std::begin (rows.decimateFade), std::end (rows.decimateFade), 0.0f);
    std::fill (std::begin (rows.delayFade), std::end (rows.delayFade), 0.0f);
    std::fill (std::begin (rows.reduceCurrent), std::end (rows.reduceCurrent), decimate.reduceCurrent);
    std::fill (std::begin (rows.reduceNext), std::end (rows.reduceNext), decimate.reduceNext);
    std::fill (std::begin (rows.delayTimeCurrent), std::end (rows.delayTimeCurrent), delayTime.current);
    std::fill (std::begin (rows.delayTimeNext), std::end (rows.delayTimeNext), delayTime.next);
}

void EffectEngine::finishSample (ControlRows& rows, int n, bool playing, bool fading)
{
    if (playing)
    {
        ++fracture.slicePosition;
        --fracture.sliceRemaining;
    }

    if (fading)
    {
        // At the end of a decimate fade the crush stage swaps its two hold sets after this sample.
        const bool decimateFadeEnds = decimate.fadeCountdown > 0 && --decimate.fadeCountdown == 0;
        rows.decimateFadeEnds[n] = decimateFadeEnds;

        if (decimateFadeEnds)
            decimate.reduceCurrent = decimate.reduceNext;

        if (delayTime.fadeCountdown > 0 && --delayTime.fadeCountdown == 0)
            delayTime.current = delayTime.next;
    }
}
