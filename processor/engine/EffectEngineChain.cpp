#include "processor/engine/EffectEngine.h"
#include "processor/engine/EngineLimits.h"
#include "processor/engine/EngineMaths.h"
#include "processor/engine/EngineRows.h"
#include "processor/engine/kernel/LibraryPowers.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

namespace
{
constexpr float twoPi = 6.283185307179586477f;
constexpr float sign[2] { -1.0f, 1.0f }; // channel slot 0 and 1 move in opposite directions

const float lowestAutoGain = std::pow (10.0f, -1.2f);
const float highestAutoGain = std::pow (10.0f, 1.2f);

using vortisane::engine::ChannelPair;

// The recursions that go through a run beside the level stage, each a step of one sample. Each holds
// its state by value and is driven by value from the loop that steps it: the compiler then keeps the
// state in registers, which it would not do for a state reached through a reference held in memory
// (the rows' stores might reach it, as far as it can tell).

// The spectral filter of both channels, with the band and low outputs of each sample in rows of
// pairs.
struct SpectralFilterSteps
{
    ChannelPair s1, s2;
    const float *a1, *a2, *a3;
    const float* inputs;
    float *bands, *lows;

    void operator() (int n) noexcept
    {
        const auto two = ChannelPair::both (2.0f);
        const auto t = ChannelPair::load (inputs + 2 * n) - s2;
        const auto band = ChannelPair::both (a1[n]) * s1 + ChannelPair::both (a2[n]) * t;
        const auto low = s2 + ChannelPair::both (a2[n]) * s1 + ChannelPair::both (a3[n]) * t;
        s1 = two * band - s1;
        s2 = two * low - s2;
        band.store (bands + 2 * n);
        low.store (lows + 2 * n);
    }
};

// The tone filter of both channels, in place on a row of pairs.
struct ToneFilterSteps
{
    ChannelPair state;
    const float* coefficient;
    float* values;

    void operator() (int n) noexcept
    {
        state = state + (ChannelPair::load (values + 2 * n) - state) * ChannelPair::both (coefficient[n]);
        state.store (values + 2 * n);
    }
};

struct NoSteps
{
    void operator() (int) noexcept {}
};

// Two recursions stepped together, the first for `firstLength` samples and the second for
// `secondLength`.
template <typename First, typename Second, bool sameLength>
struct StepsSideBySide
{
    First first;
    Second second;
    int firstLength = 0, secondLength = 0;

    void operator() (int n) noexcept
    {
        if (sameLength || n < firstLength)
            first (n);

        if (sameLength || n < secondLength)
            second (n);
    }
};
} // namespace

// Construction picks the block for the instruction set here, beside the blocks themselves, so that
// the engine's state (EffectEngine.cpp) never calls into the block.
EffectEngine::EffectEngine() : run (std::make_unique<Run>())
{
    // The widest block the CPU runs well (see preferredInstructionSet); every block gives the same
    // output, so the choice only decides the speed.
    chooseInstructionSet (vortisane::engine::preferredInstructionSet());
    takeLevelPowersFromLibrary (false);
    levelMode = levelModeOf (levelMode.matchSource, levelMode.autoLevel);
    reset();
}

void EffectEngine::takeLevelPowersFromLibrary (bool always) noexcept
{
    levelPowersInRows = ! always && levelPowersMatchLibrary();
}

bool EffectEngine::levelPowersMatchLibrary() noexcept
{
    // Asked by the first engine built, for both Auto Level modes, and kept for the process.
    static const bool matches = []
    {
        for (const int autoLevel : { 1, 2 })
        {
            const auto mode = levelModeOf (false, autoLevel);

            if (! vortisane::engine::powRowMatchesLibrary (mode.exponent, mode.lowestGain, mode.highestGain))
                return false;
        }

        return true;
    }();

    return matches;
}

void EffectEngine::chooseInstructionSet (vortisane::engine::InstructionSet wanted) noexcept
{
    using namespace vortisane::engine;
    instructionSet = isAvailable (wanted) ? wanted : widestAvailable (lanesOf (wanted));
    blockFunction = blockFunctionFor (instructionSet);
}

//==================================================================================================
int EffectEngine::stretchFor (float shortest, int runLength) noexcept
{
    // A stretch of samples that each read at least `shortest` samples back of their own write
    // position, with `shortest` above the stretch's length plus two, reads only line samples written
    // before the stretch (both samples around a read position included). Stretches shorter than the
    // run are whole groups of sixteen, so that each starts where the rows' groups of lanes do.
    if (shortest > static_cast<float> (runLength + 2))
        return runLength;

    int stretch = runLength - runLength % 16;

    while (stretch > 0 && ! (shortest > static_cast<float> (stretch + 2)))
        stretch -= 16;

    return stretch;
}

void EffectEngine::process (juce::AudioBuffer<float>& buffer, const EngineParameters& params, double bpm)
{
    (this->*blockFunction) (buffer, params, bpm);
}

EffectEngine::BlockFunction EffectEngine::blockFunctionFor (vortisane::engine::InstructionSet set) noexcept
{
    using vortisane::engine::InstructionSet;

    switch (set)
    {
        case InstructionSet::portable: return &EffectEngine::processPortable;
        case InstructionSet::sse2: return &EffectEngine::processSse2;
        case InstructionSet::avx2: return &EffectEngine::processAvx2;
        case InstructionSet::avx512: return &EffectEngine::processAvx512;
    }

    return &EffectEngine::processPortable;
}

void EffectEngine::processPortable (juce::AudioBuffer<float>& buffer, const EngineParameters& params, double bpm)
{
    processBlock<vortisane::engine::VectorMaths<vortisane::engine::InstructionSet::portable>> (buffer, params, bpm);
}

void EffectEngine::processSse2 (juce::AudioBuffer<float>& buffer, const EngineParameters& params, double bpm)
{
    processBlock<vortisane::engine::VectorMaths<vortisane::engine::InstructionSet::sse2>> (buffer, params, bpm);
}

// The whole block with AVX2 or AVX-512 at hand: everything this file defines is built into one
// function, so that the compiler takes the chain's own loops eight or sixteen samples at a time too.
// Only these functions and the rows built for the same set use the wider instructions, and the
// arithmetic of every sample is the same as in the other builds of the block.
#if VORTISANE_KERNEL_X86
VORTISANE_TARGET_AVX2
__attribute__ ((flatten))
#endif
        void
        EffectEngine::processAvx2 (juce::AudioBuffer<float>& buffer, const EngineParameters& params, double bpm)
{
    processBlock<vortisane::engine::VectorMaths<vortisane::engine::InstructionSet::avx2>> (buffer, params, bpm);
}

#if VORTISANE_KERNEL_X86
__attribute__ ((target (VORTISANE_TARGET_AVX512_NAMES ",prefer-vector-width=512"), flatten))
#endif
void EffectEngine::processAvx512 (juce::AudioBuffer<float>& buffer, const EngineParameters& params, double bpm)
{
    processBlock<vortisane::engine::VectorMaths<vortisane::engine::InstructionSet::avx512>> (buffer, params, bpm);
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

    // Taking the write pointers marks the processed channels as not clear.
    float* channelData[2] {};

    for (int c = 0; c < channels; ++c)
        channelData[c] = buffer.getWritePointer (c);

    if (numSamples <= 0)
    {
        finishBlock (false);
        return;
    }

    const double tempoBpm = std::clamp (bpm, 30.0, 300.0);
    const double tempoRatio = std::clamp (tempoBpm / 120.0, 0.25, 2.5);

    // A run's level stage: its gain recursion (unless the tone filter of the next run took it along),
    // then the gain, which leaves the run's output in the buffer.
    const auto finishLevel = [this, &channelData] (Run::Level& level)
    {
        if (! level.stepped)
            stepLevel<Maths> (level);

        applyLevelGain<Maths> (level, channelData);
        level.length = 0;
    };

    // A run whose tone filter has gone: its output stage, then the level stage before it leaves for
    // the buffer, then its own level stage waits.
    const auto finishTone = [this, &finishLevel, &params] (Run::Level& level)
    {
        auto& waiting = run->tone;

        if (waiting.length == 0)
            return;

        applyOutputAndMix<Maths> (waiting);

        if (level.length > 0)
            finishLevel (level);

        takeLevelPowers (waiting, level, params.matchSourceLevel);
        waiting.length = 0;
    };

    // The control never depends on the audio, so it runs ahead for a short run of samples; the chain
    // then takes every stage through the run before the next stage. Each stage's state still moves
    // sample by sample, so the result is the same as taking one sample at a time through everything.
    auto& r = *run;

    for (int start = 0; start < numSamples; start += maxRun)
    {
        const int length = std::min (maxRun, numSamples - start);
        r.length = length;
        r.channels = channels;

        runControl (r, params, tempoBpm, tempoRatio);
        takeOscillatorSines<Maths> (r);

        for (int c = 0; c < 2; ++c)
        {
            if (c < channels)
                vortisane::engine::sanitiseSamples (channelData[c] + start, r.dry[c], length);
            else
                std::fill (r.dry[c], r.dry[c] + length, 0.0f);
        }

        // The chain goes up to the delay; its spectral filter takes along the tone filter of the
        // run before and the level stage of the one before that, where it can. That run's output
        // then goes to the buffer, the run before takes its output stage and its level stage waits,
        // and this run's tone filter waits.
        runChain<Maths> (r);
        finishTone (r.level);
        keepForTone (r, start);
        restartStatesIfNotFinite();
    }

    NoSteps nothing;
    applyTone<Maths> (r, 0, nothing);
    finishTone (r.level);
    finishLevel (r.level);
    restartStatesIfNotFinite();
    finishBlock (true);
}

void EffectEngine::setUpBlock (const EngineParameters& params, const SyncedDelay& sync)
{
    const int reduceAsked = std::clamp (params.reduce, 1, 32);
    const auto delayTimeAsked = static_cast<float> (std::clamp (sync.milliseconds, 2.0, 1800.0));

    if (! initialised)
    {
        setSmootherTargets (params, sync.valid, true);
        decimate.reduceCurrent = decimate.reduceNext = decimate.reduceTarget = reduceAsked;
        delayTime.current = delayTime.next = delayTime.target = delayTimeAsked;
        initialised = true;
    }

    setSmootherTargets (params, sync.valid, false);
    decimate.reduceTarget = reduceAsked;
    delayTime.target = delayTimeAsked;

    // The mode follows only these two settings; its limits and their powers take the C library's pow,
    // so they are worked out again only when one of them changes.
    if (params.matchSourceLevel != levelMode.matchSource || params.autoLevel != levelMode.autoLevel)
        levelMode = levelModeOf (params.matchSourceLevel, params.autoLevel);

    meters = BlockMeters {};
    activity.fractureFlash *= 0.72f;
}

void EffectEngine::setSmootherTargets (const EngineParameters& p, bool delayValid, bool snap)
{
    using vortisane::engine::Smoothed;

    const auto set = [this, snap] (Smoothed which, float target)
    {
        auto& smoother = smoothers[which];

        if (snap)
            smoother.setCurrentAndTargetValue (target);
        else
            smoother.setTargetValue (target);
    };

    set (Smoothed::inputGain, gainOfDecibels (p.input));
    set (Smoothed::outputGain, gainOfDecibels (p.output));
    set (Smoothed::mix, p.mix);
    set (Smoothed::delayMix, delayValid ? p.delay : 0.0f);
    set (Smoothed::resonance, p.resonance);
    set (Smoothed::ring, p.ring);
    set (Smoothed::dimension, p.dimension);
    set (Smoothed::fold, p.fold);
    set (Smoothed::spark, p.spark);
    set (Smoothed::drive, p.drive);
    set (Smoothed::crush, p.crush);
    set (Smoothed::ringFreq, p.ringFreq);
    set (Smoothed::resFreq, p.resFreq);
    set (Smoothed::resDecay, p.resDecay);
    set (Smoothed::glitch, p.glitch);
    set (Smoothed::reverse, p.reverse);
    set (Smoothed::feedback, p.feedback);
    set (Smoothed::tone, p.tone);
    set (Smoothed::spectralWave, p.spectralWave);
    set (Smoothed::spectralRate, p.spectralRate);
    set (Smoothed::chaos, p.chaos);
    set (Smoothed::quality, p.audioQuality > 0 ? 1.0f : 0.0f);
    set (Smoothed::resultGain, gainOfDecibels (p.resultLevel));
}

//==================================================================================================
// What the control leaves for the chain in whole rows: the sines of its slow oscillators, which the
// motion meters and the LFOs that steer line read positions follow.

template <typename Maths>
void EffectEngine::takeOscillatorSines (Run& __restrict r)
{
    const auto& rows = r.ctl;
    const int length = r.length;

    // The motion meters: the largest of the sines times the amounts that scale them.
    alignas (16) float scale[maxRun];

    for (int n = 0; n < length; ++n)
        scale[n] = 0.5f * rows.chaos[n] + rows.delayMix[n];

    meters.delayMotion = vortisane::engine::largestSineLevel<Maths> (meters.delayMotion, rows.motionPhase, scale, length);
    meters.dimensionMotion = vortisane::engine::largestSineLevel<Maths> (meters.dimensionMotion, rows.dimensionPhase, rows.dimension, length);

    // A read position is a float sample index whose rounding turns a difference in a sine's last
    // bit into an audible difference in the interpolated tap, so both maths flavours take the LFO
    // sines from the same function.
    for (int c = 0; c < 2; ++c)
    {
        for (int n = 0; n < length; ++n)
        {
            r.dimensionSine[c][n] = static_cast<float> (rows.dimensionPhase[n]) * twoPi + 0.85f * sign[c];
            r.delayLfoSine[c][n] = static_cast<float> (rows.motionPhase[n]) * twoPi + 0.7f * sign[c];
        }
    }

    for (int c = 0; c < 2; ++c)
    {
        Maths::lfoSinRow (r.dimensionSine[c], length);
        Maths::lfoSinRow (r.delayLfoSine[c], length);
    }
}

//==================================================================================================
// The chain. Both channel slots run through every stage; only the processed channels reach the
// buffer, the meters and the level stage.

template <typename Maths>
void EffectEngine::runChain (Run& __restrict r)
{
    applyInputGain (r);
    applyDrive<Maths> (r);
    applyCrush<Maths> (r);
    applyRing<Maths> (r);
    applyResonator<Maths> (r);
    resonatorLines.clearIfNotFinite (r.tap, r.length);
    applySpectralWave<Maths> (r);
    applySpark<Maths> (r);
    applyDimension<Maths> (r);
    dimensionLines.clearIfNotFinite (r.tap, r.length);
    applyFold<Maths> (r);
    applyFracture (r);
    sliceLines.clearIfNotFinite (r.x, r.length);
    applyDelay<Maths> (r);
    delayLines.clearIfNotFinite (r.tap, r.length);
}

void EffectEngine::applyInputGain (Run& __restrict r) const
{
    const float* gain = r.ctl.inGain;

    for (int c = 0; c < 2; ++c)
        for (int n = 0; n < r.length; ++n)
            r.x[c][n] = gain[n] * r.dry[c][n];
}

template <typename Maths>
void EffectEngine::applyDrive (Run& __restrict r) const
{
    const auto& k = r.ctl;

    // Here and in the other stages the channels' rows of sines or tanh are taken one right after the
    // other, so that the processor can work on both at once.
    for (int c = 0; c < 2; ++c)
        for (int n = 0; n < r.length; ++n)
            r.shaped[c][n] = k.driveGain[n] * r.x[c][n];

    Maths::tanhRow (r.shaped[0], r.length);
    Maths::tanhRow (r.shaped[1], r.length);

    for (int c = 0; c < 2; ++c)
        for (int n = 0; n < r.length; ++n)
            r.x[c][n] = r.x[c][n] + (r.shaped[c][n] * k.driveMakeup[n] - r.x[c][n]) * k.drive[n];
}

template <typename Maths>
void EffectEngine::applyCrush (Run& __restrict r)
{
    const auto& k = r.ctl;
    alignas (16) float quantised[maxRun], holds[maxRun];

    for (int c = 0; c < 2; ++c)
    {
        float* x = r.x[c];

        // What a decimator holds when it takes this sample.
        Maths::Rows::quantiseRow (k.crushLevels, x, quantised, r.length);

        // Without a decimate fade the rate stays the same throughout the run.
        if (! k.anyDecimateFade)
        {
            const int reduce = k.reduceCurrent[0];
            int countdown = crush.holdCountdown[c];
            float held = crush.heldSample[c];

            // The decimator takes a sample whenever its count has run out and holds it for `reduce`
            // samples: the run goes hold by hold. At the full rate it takes every sample.
            if (reduce == 1 && countdown < 1)
            {
                std::copy (quantised, quantised + r.length, holds);
                held = quantised[r.length - 1];
                countdown = 0;
            }
            else
            {
                for (int n = 0; n < r.length;)
                {
                    if (countdown < 1)
                    {
                        held = quantised[n];
                        countdown = reduce;
                    }

                    const int span = std::min (countdown, r.length - n);
                    std::fill (holds + n, holds + n + span, held);
                    countdown -= span;
                    n += span;
                }
            }

            crush.holdCountdown[c] = countdown;
            crush.heldSample[c] = held;

            // Decimation is heard only through the crush amount.
            for (int n = 0; n < r.length; ++n)
                x[n] = x[n] + (holds[n] - x[n]) * k.crush[n];

            continue;
        }

        for (int n = 0; n < r.length; ++n)
        {
            if (k.decimateFadeStarts[n])
            {
                crush.holdCountdownNext[c] = 0;
                crush.heldSampleNext[c] = crush.heldSample[c];
            }

            if (crush.holdCountdown[c] < 1)
            {
                crush.heldSample[c] = quantised[n];
                crush.holdCountdown[c] = k.reduceCurrent[n];
            }

            crush.holdCountdown[c] -= 1;
            float h = crush.heldSample[c];

            if (k.decimateFading[n])
            {
                if (crush.holdCountdownNext[c] < 1)
                {
                    crush.heldSampleNext[c] = quantised[n];
                    crush.holdCountdownNext[c] = k.reduceNext[n];
                }

                crush.holdCountdownNext[c] -= 1;
                h = h + (crush.heldSampleNext[c] - h) * k.decimateFade[n];
            }

            x[n] = x[n] + (h - x[n]) * k.crush[n];

            if (k.decimateFadeEnds[n])
            {
                std::swap (crush.holdCountdown[c], crush.holdCountdownNext[c]);
                std::swap (crush.heldSample[c], crush.heldSampleNext[c]);
            }
        }
    }
}

template <typename Maths>
void EffectEngine::applyRing (Run& __restrict r) const
{
    float* carrier = r.shaped[0];

    for (int n = 0; n < r.length; ++n)
        carrier[n] = static_cast<float> (r.ctl.ringPhase[n]) * twoPi;

    Maths::sinRow (carrier, r.length);

    for (int c = 0; c < 2; ++c)
        for (int n = 0; n < r.length; ++n)
            r.x[c][n] = r.x[c][n] + (carrier[n] * r.x[c][n] - r.x[c][n]) * r.ctl.ring[n];
}

template <typename Maths>
void EffectEngine::applyResonator (Run& __restrict r)
{
    const auto& k = r.ctl;

    // Where every sample of the run reads. The reads, feedback values and writes of a stretch of
    // samples can each be done together when no read needs a value written within the stretch (see
    // stretchFor); only the shortest combs go sample by sample.
    float shortest = std::numeric_limits<float>::max();

    for (int c = 0; c < 2; ++c)
    {
        const auto line = resonatorLines.lines[static_cast<size_t> (c)].cursor();
        const float detune = resonatorDetune[c];
        float* period = r.distance[c];

        for (int n = 0; n < r.length; ++n)
        {
            const float frequency = std::clamp (k.resFreq[n] * k.resonatorWobble[n] * detune, 25.0f, 8000.0f);
            period[n] = sampleRateFloat / frequency;
            r.position[c][n] = line.positionBehind (n, period[n]);
        }

        shortest = Maths::Rows::smallestOf (shortest, period, r.length);
    }

    if (const int stretch = stretchFor (shortest, r.length); stretch > 0)
    {
        for (int from = 0; from < r.length; from += stretch)
        {
            const int count = std::min (stretch, r.length - from);

            for (int c = 0; c < 2; ++c)
            {
                resonatorLines.lines[static_cast<size_t> (c)].readRow<Maths> (r.position[c] + from, k.written + from, r.tap[c] + from,
                                                                              count);

                for (int n = from; n < from + count; ++n)
                    r.shaped[c][n] = k.resDecay[n] * r.tap[c][n] + r.x[c][n];
            }

            Maths::tanhRow (r.shaped[0] + from, count);
            Maths::tanhRow (r.shaped[1] + from, count);

            for (int c = 0; c < 2; ++c)
                resonatorLines.lines[static_cast<size_t> (c)].writeRow (r.shaped[c] + from, count);
        }

        // The stage mixes in the delayed value, not the one just written.
        for (int c = 0; c < 2; ++c)
            for (int n = 0; n < r.length; ++n)
                r.x[c][n] = r.x[c][n] + (r.tap[c][n] - r.x[c][n]) * k.resonance[n];

        return;
    }

    for (int n = 0; n < r.length; ++n)
    {
        alignas (16) float written[4] {};

        for (int c = 0; c < 2; ++c)
        {
            r.tap[c][n] = resonatorLines.lines[static_cast<size_t> (c)].read (r.position[c][n], k.written[n]);
            written[c] = k.resDecay[n] * r.tap[c][n] + r.x[c][n];
        }

        Maths::tanh4 (written);

        for (int c = 0; c < 2; ++c)
        {
            auto& line = resonatorLines.lines[static_cast<size_t> (c)];
            line.writeOne (written[c]);
            r.x[c][n] = r.x[c][n] + (r.tap[c][n] - r.x[c][n]) * k.resonance[n];
        }
    }
}

template <typename Maths>
void EffectEngine::applySpectralWave (Run& __restrict r)
{
    const auto& k = r.ctl;

    // The filter's recursion first, the two channels' filters side by side so that neither waits
    // for the other's; then its outputs for the whole run. Rows 0 and 1 take the morphed filter
    // output of each channel, rows 2 and 3 the spark's excitation from the high-pass output, which
    // the spark stage uses next.
    using vortisane::engine::ChannelPair;
    float* inputs = r.pairs[0];
    float* bands = r.pairs[1];
    float* lows = r.pairs[2];
    vortisane::engine::interleaveRows (r.x[0], r.x[1], inputs, r.length);

    SpectralFilterSteps filter { ChannelPair::of (spectral.state[0][0], spectral.state[0][1]),
                                 ChannelPair::of (spectral.state[1][0], spectral.state[1][1]),
                                 k.spectralA1,
                                 k.spectralA2,
                                 k.spectralA3,
                                 inputs,
                                 bands,
                                 lows };

    // The tone filter of the run before and the level stage of the one before that go along: the
    // three recursions wait on nothing of each other, so the processor works on all of them at once.
    applyTone<Maths> (r, r.length, filter);

    spectral.state[0][0] = filter.s1.first();
    spectral.state[0][1] = filter.s1.second();
    spectral.state[1][0] = filter.s2.first();
    spectral.state[1][1] = filter.s2.second();
    vortisane::engine::separateRows (bands, r.band[0], r.band[1], r.length);
    vortisane::engine::separateRows (lows, r.low[0], r.low[1], r.length);

    for (int c = 0; c < 2; ++c)
    {
        // The morph moves from low-pass through band-pass to notch and high-pass; the band and low
        // rows make way for the two halves of its range.
        float* towardsBand = r.band[c];
        float* towardsHigh = r.low[c];

        for (int n = 0; n < r.length; ++n)
        {
            const float x = r.x[c][n], band = r.band[c][n], low = r.low[c][n];
            const float high = x - k.spectralDamping[n] * band - low;
            const float morph = k.spectralMorph[n];
            const float notch = high + low;
            towardsBand[n] = low + 2.0f * morph * (band - low);
            towardsHigh[n] = notch + 2.0f * (morph - 0.5f) * (high - notch);
            r.shaped[2 + c][n] = high * (5.0f * k.spark[n] + 1.4f);
        }

        Maths::Rows::selectBelowHalf (k.spectralMorph, towardsBand, towardsHigh, r.shaped[c], r.length);
    }

    for (int row = 0; row < 4; ++row)
        Maths::tanhRow (r.shaped[row], r.length);

    for (int c = 0; c < 2; ++c)
    {
        for (int n = 0; n < r.length; ++n)
        {
            r.x[c][n] = r.x[c][n] + (r.shaped[c][n] - r.x[c][n]) * k.spectralWave[n];
            r.high[c][n] = r.shaped[2 + c][n];
        }
    }
}

template <typename Maths>
void EffectEngine::applySpark (Run& __restrict r)
{
    const auto& k = r.ctl;

    for (int c = 0; c < 2; ++c)
    {
        if (c < r.channels)
        {
            alignas (16) float level[maxRun];

            for (int n = 0; n < r.length; ++n)
                level[n] = std::abs (r.high[c][n]) * k.spark[n];

            meters.spark = Maths::Rows::largestOf (meters.spark, level, r.length);
        }

        for (int n = 0; n < r.length; ++n)
            r.shaped[c][n] = (0.55f * k.spark[n] + 0.45f) * r.high[c][n] + r.x[c][n];
    }

    Maths::tanhRow (r.shaped[0], r.length);
    Maths::tanhRow (r.shaped[1], r.length);

    for (int c = 0; c < 2; ++c)
        for (int n = 0; n < r.length; ++n)
            r.x[c][n] = r.x[c][n] + (r.shaped[c][n] - r.x[c][n]) * k.spark[n];
}

template <typename Maths>
void EffectEngine::applyDimension (Run& __restrict r)
{
    const auto& k = r.ctl;
    float shortest = std::numeric_limits<float>::max();

    for (int c = 0; c < 2; ++c)
    {
        const auto line = dimensionLines.lines[static_cast<size_t> (c)].cursor();

        for (int n = 0; n < r.length; ++n)
        {
            const float time = (0.5f + 0.5f * r.dimensionSine[c][n]) * (18.0f * k.chaos[n] + 9.0f) + 4.0f;
            r.distance[c][n] = time * sampleRateFloat * 0.001f;
            r.position[c][n] = line.positionBehind (n, r.distance[c][n]);
        }

        shortest = Maths::Rows::smallestOf (shortest, r.distance[c], r.length);
    }

    // As in the resonator, stretches of the run go together when no read needs a value written
    // within them.
    const int stretch = stretchFor (shortest, r.length);

    for (int c = 0; c < 2; ++c)
    {
        auto& line = dimensionLines.lines[static_cast<size_t> (c)];

        if (stretch > 0)
        {
            for (int from = 0; from < r.length; from += stretch)
            {
                const int count = std::min (stretch, r.length - from);
                line.readRow<Maths> (r.position[c] + from, k.written + from, r.tap[c] + from, count);
                // The line keeps the stage's input, without feedback.
                line.writeRow (r.x[c] + from, count);
            }
        }
        else
        {
            for (int n = 0; n < r.length; ++n)
            {
                r.tap[c][n] = line.read (r.position[c][n], k.written[n]);
                line.writeOne (r.x[c][n]);
            }
        }

        for (int n = 0; n < r.length; ++n)
            r.x[c][n] = r.x[c][n] + (r.tap[c][n] - r.x[c][n]) * k.dimension[n];
    }
}

template <typename Maths>
void EffectEngine::applyFold (Run& __restrict r)
{
    const auto& k = r.ctl;

    for (int c = 0; c < 2; ++c)
    {
        const float* x = r.x[c];
        float* own = r.shaped[2 * c];
        float* midpoint = r.shaped[2 * c + 1];

        midpoint[0] = (x[0] + fold.state[0][c]) * 0.5f * (11.0f * k.fold[0] + 1.0f);

        for (int n = 1; n < r.length; ++n)
            midpoint[n] = (x[n] + x[n - 1]) * 0.5f * (11.0f * k.fold[n] + 1.0f);

        for (int n = 0; n < r.length; ++n)
            own[n] = (11.0f * k.fold[n] + 1.0f) * x[n];

        fold.state[0][c] = x[r.length - 1];
    }

    for (auto* row : r.shaped)
        Maths::sinRow (row, r.length);

    // The fold's scale depends on the amount alone, so both channels take it from one row.
    alignas (16) float scale[maxRun];

    for (int n = 0; n < r.length; ++n)
    {
        const float gain = 11.0f * k.fold[n] + 1.0f;
        scale[n] = 0.28f / gain + 0.72f;
    }

    for (int c = 0; c < 2; ++c)
    {
        const float* own = r.shaped[2 * c];
        const float* midpoint = r.shaped[2 * c + 1];

        for (int n = 0; n < r.length; ++n)
        {
            // In HQ the fold of the sample is averaged with the fold of the midpoint to the previous one.
            const float a = own[n] * scale[n];
            const float b = midpoint[n] * scale[n];
            const float folded = a + ((a + b) * 0.5f - a) * k.quality[n];
            r.x[c][n] = r.x[c][n] + (folded - r.x[c][n]) * k.fold[n];
        }
    }
}

void EffectEngine::applyFracture (Run& __restrict r)
{
    const auto& k = r.ctl;

    for (int c = 0; c < 2; ++c)
    {
        auto& line = sliceLines.lines[static_cast<size_t> (c)];
        const int length = line.length();

        // The recording always runs, and slices replay it rather than their own output.
        if (! k.anySliceActivity)
        {
            line.writeRow (r.x[c], r.length);
            continue;
        }

        for (int n = 0; n < r.length; ++n)
        {
            // A new slice is the last sliceLength samples recorded before its first sample.
            if (k.sliceStarts[n] && c < numChannels)
            {
                int start = line.writePosition() - k.sliceLength[n];

                while (start < 0)
                    start += length;

                fracture.sliceStart[c] = start % length;
            }

            line.writeOne (r.x[c][n]);

            if (k.sliceOffset[n] >= 0)
            {
                const int i = vortisane::engine::LineTap::wrap (k.sliceOffset[n] + fracture.sliceStart[c], length);
                // The sample recorded just now is already part of the recording.
                const float slice = i > k.written[n] ? 0.0f : line.at (i);
                r.x[c][n] = r.x[c][n] + (slice - r.x[c][n]) * k.glitch[n] * k.fractureEnvelope[n];
            }
        }
    }
}

template <typename Maths>
void EffectEngine::applyDelay (Run& __restrict r)
{
    const auto& k = r.ctl;
    const bool fading = k.anyDelayFading;

    // As in the resonator, stretches of the run go together unless an echo is short enough to need
    // a value written within them (the shortest echo, 2 ms, is shorter than a run only at low rates).
    float shortest = std::numeric_limits<float>::max();

    for (int c = 0; c < 2; ++c)
    {
        const auto line = delayLines.lines[static_cast<size_t> (c)].cursor();

        for (int n = 0; n < r.length; ++n)
        {
            const float lfo = r.delayLfoSine[c][n] * (14.0f * k.chaos[n] + 1.5f) * sign[c];
            const float wobbleFactor = 1.0f + 0.18f * k.wobble[n];
            const float time = std::clamp (k.delayTimeCurrent[n] * wobbleFactor + lfo, 2.0f, 1800.0f);
            r.distance[c][n] = sampleRateFloat * time * 0.001f;
            r.position[c][n] = line.positionBehind (n, r.distance[c][n]);
        }

        shortest = Maths::Rows::smallestOf (shortest, r.distance[c], r.length);

        // A new echo time crossfades between two taps instead of gliding in pitch.
        if (fading)
        {
            for (int n = 0; n < r.length; ++n)
            {
                const float lfo = r.delayLfoSine[c][n] * (14.0f * k.chaos[n] + 1.5f) * sign[c];
                const float wobbleFactor = 1.0f + 0.18f * k.wobble[n];
                const float nextTime = std::clamp (k.delayTimeNext[n] * wobbleFactor + lfo, 2.0f, 1800.0f);
                const float nextDistance = sampleRateFloat * nextTime * 0.001f;
                r.nextPosition[c][n] = line.positionBehind (n, nextDistance);
                r.distance[c][n] = k.delayFading[n] ? nextDistance : std::numeric_limits<float>::max();
            }

            shortest = Maths::Rows::smallestOf (shortest, r.distance[c], r.length);
        }
    }

    if (const int stretch = stretchFor (shortest, r.length); stretch > 0)
    {
        for (int from = 0; from < r.length; from += stretch)
        {
            const int count = std::min (stretch, r.length - from);

            for (int c = 0; c < 2; ++c)
            {
                auto& line = delayLines.lines[static_cast<size_t> (c)];
                line.readRow<Maths> (r.position[c] + from, k.written + from, r.tap[c] + from, count);

                if (fading)
                {
                    line.readRow<Maths> (r.nextPosition[c] + from, k.written + from, r.nextTap[c] + from, count);
                    Maths::Rows::crossfadeWhere (k.delayFading + from, r.tap[c] + from, r.nextTap[c] + from, k.delayFade + from,
                                                       count);
                }

                for (int n = from; n < from + count; ++n)
                    r.shaped[c][n] = r.tap[c][n] * k.feedback[n] + r.x[c][n];
            }

            Maths::tanhRow (r.shaped[0] + from, count);
            Maths::tanhRow (r.shaped[1] + from, count);

            for (int c = 0; c < 2; ++c)
                delayLines.lines[static_cast<size_t> (c)].writeRow (r.shaped[c] + from, count);
        }

        for (int c = 0; c < 2; ++c)
            for (int n = 0; n < r.length; ++n)
                r.y[c][n] = r.x[c][n] + (r.tap[c][n] - r.x[c][n]) * k.delayMix[n];

        return;
    }

    for (int n = 0; n < r.length; ++n)
    {
        alignas (16) float written[4] {};

        for (int c = 0; c < 2; ++c)
        {
            const auto& line = delayLines.lines[static_cast<size_t> (c)];
            float tap = line.read (r.position[c][n], k.written[n]);

            if (k.delayFading[n])
            {
                const float nextTap = line.read (r.nextPosition[c][n], k.written[n]);
                tap = tap + (nextTap - tap) * k.delayFade[n];
            }

            r.tap[c][n] = tap;
            written[c] = tap * k.feedback[n] + r.x[c][n];
        }

        Maths::tanh4 (written);

        for (int c = 0; c < 2; ++c)
        {
            auto& line = delayLines.lines[static_cast<size_t> (c)];
            line.writeOne (written[c]);
            r.y[c][n] = r.x[c][n] + (r.tap[c][n] - r.x[c][n]) * k.delayMix[n];
        }
    }
}

template <typename Maths, typename Companion>
void EffectEngine::applyTone (Run& __restrict r, int companionLength, Companion& companion)
{
    // Leaves the filter's output of every sample in the waiting run's y.
    auto& waiting = r.tone;

    if (waiting.length == 0)
    {
        stepBesideLevel<Maths> (r.level, companionLength, companion);
        return;
    }

    float* values = waiting.pairs;
    vortisane::engine::interleaveRows (waiting.y[0], waiting.y[1], values, waiting.length);
    const ToneFilterSteps filter { ChannelPair::of (tone.state[0][0], tone.state[0][1]), waiting.coefficient, values };

    // The companion and the filter go through the level stage's loop together; of the same length,
    // neither asks at every sample whether it has ended. Gives the filter's state after the run.
    const auto stepTogether = [&] (auto sameLength)
    {
        StepsSideBySide<Companion, ToneFilterSteps, decltype (sameLength)::value> both { companion, filter, companionLength, waiting.length };
        stepBesideLevel<Maths> (r.level, std::max (companionLength, waiting.length), both);
        companion = both.first;
        return both.second.state;
    };

    const auto state = waiting.length == companionLength ? stepTogether (std::true_type {}) : stepTogether (std::false_type {});

    tone.state[0][0] = state.first();
    tone.state[0][1] = state.second();
    vortisane::engine::separateRows (values, waiting.y[0], waiting.y[1], waiting.length);
}

// The loop that steps the level stage beside the other recursions is built as a function of its own
// for each instruction set rather than into the block: in a function the size of the block the
// compiler no longer keeps the recursions' states in registers, and in one of its own it does.
template <typename Maths, typename StepAt>
void EffectEngine::stepBesideLevel (Run::Level& __restrict level, int length, StepAt& stepAt)
{
    using vortisane::engine::InstructionSet;
    using vortisane::engine::VectorMaths;

    if constexpr (VORTISANE_KERNEL_X86 && std::is_same_v<Maths, VectorMaths<InstructionSet::avx2>>)
        stepBesideLevelAvx2 (level, length, stepAt);
    else if constexpr (VORTISANE_KERNEL_X86 && std::is_same_v<Maths, VectorMaths<InstructionSet::avx512>>)
        stepBesideLevelAvx512 (level, length, stepAt);
    else
        stepBesideLevelBaseline<Maths> (level, length, stepAt);
}

template <typename Maths, typename StepAt>
#if defined(__GNUC__)
__attribute__ ((noinline, flatten))
#endif
void EffectEngine::stepBesideLevelBaseline (Run::Level& __restrict level, int length, StepAt& stepAt)
{
    stepBesideLevelOn<Maths> (level, length, stepAt);
}

template <typename StepAt>
#if VORTISANE_KERNEL_X86
VORTISANE_TARGET_AVX2 __attribute__ ((noinline, flatten))
#endif
void EffectEngine::stepBesideLevelAvx2 (Run::Level& __restrict level, int length, StepAt& stepAt)
{
    stepBesideLevelOn<vortisane::engine::VectorMaths<vortisane::engine::InstructionSet::avx2>> (level, length, stepAt);
}

template <typename StepAt>
#if VORTISANE_KERNEL_X86
VORTISANE_TARGET_AVX512 __attribute__ ((noinline, flatten))
#endif
void EffectEngine::stepBesideLevelAvx512 (Run::Level& __restrict level, int length, StepAt& stepAt)
{
    stepBesideLevelOn<vortisane::engine::VectorMaths<vortisane::engine::InstructionSet::avx512>> (level, length, stepAt);
}

// The steps are taken on a copy, which never leaves the function's own storage.
template <typename Maths, typename StepAt>
void EffectEngine::stepBesideLevelOn (Run::Level& __restrict level, int length, StepAt& steppedAlong)
{
    auto stepAt = steppedAlong;
    int n = 0;

    // Auto Level takes a power of every sample's aim: in rows (see stepLevel) the detectors go along
    // with the other recursions sixteen samples at a time, and the gain of each sixteen along with
    // the next sixteen once their powers are taken; from the C library, whose call would make the
    // other states leave their registers on every sample, the level goes on its own.
    const bool powersInRows = Maths::levelPowersInRows && levelPowersInRows;

    if (level.length > 0 && ! levelTakesPower())
    {
        auto steps = levelSteps();
        const auto gainAt = [&level, &steps] (int m)
        { return steps.follow (steps.aimOf<false> (level.reference[m], level.output[m])) * level.resultGain[m]; };

        const int both = std::min (length, level.length);

        for (; n < both; ++n)
        {
            stepAt (n);
            level.gain[n] = gainAt (n);
        }

        for (int m = both; m < level.length; ++m)
            level.gain[m] = gainAt (m);

        keepLevelSteps (steps);
        level.stepped = true;
    }
    else if (level.length > 0 && powersInRows)
    {
        constexpr int group = 16;
        auto steps = levelSteps();
        alignas (64) float aims[maxRun];
        alignas (64) float powers[maxRun];
        const float exponent = steps.mode.exponent;

        const auto aimAt = [&level, &steps, &aims] (int m) { aims[m] = steps.aimOf<false> (level.reference[m], level.output[m]); };
        const auto gainAt = [&level, &steps, &powers] (int m) { level.gain[m] = steps.follow (powers[m]) * level.resultGain[m]; };

        const int both = std::min (length, level.length);
        const int groups = both - both % group;

        if (groups > 0)
        {
            for (; n < group; ++n)
            {
                stepAt (n);
                aimAt (n);
            }

            Maths::Rows::powRow (aims, exponent, powers, group);

            for (; n < groups; n += group)
            {
                for (int j = 0; j < group; ++j)
                {
                    stepAt (n + j);
                    aimAt (n + j);
                    gainAt (n - group + j);
                }

                Maths::Rows::powRow (aims + n, exponent, powers + n, group);
            }
        }

        // What is left of the level stage: the aims, the powers (the lanes beyond the run's end
        // set to one), then the gains.
        for (int m = groups; m < level.length; ++m)
            aimAt (m);

        if (groups < level.length)
        {
            const int rest = level.length - groups;
            std::fill (aims + level.length, aims + std::min (maxRun, groups + (rest + group - 1) / group * group), 1.0f);
            Maths::Rows::powRow (aims + groups, exponent, powers + groups, rest);
        }

        for (int m = std::max (0, groups - group); m < level.length; ++m)
            gainAt (m);

        keepLevelSteps (steps);
        level.stepped = true;
    }

    for (; n < length; ++n)
        stepAt (n);

    steppedAlong = stepAt;
}

void EffectEngine::keepForTone (Run& __restrict r, int start) const noexcept
{
    auto& waiting = r.tone;
    const auto& k = r.ctl;
    const int length = r.length;
    waiting.length = length;
    waiting.channels = r.channels;
    waiting.start = start;

    // Whole runs are copied with a size the compiler knows, so that they need no call.
    const auto keep = [length] (const float* from, float* to)
    {
        if (length == maxRun)
            std::memcpy (to, from, maxRun * sizeof (float));
        else
            std::copy (from, from + length, to);
    };

    keep (k.toneCoefficient, waiting.coefficient);
    keep (k.outGain, waiting.outGain);
    keep (k.mix, waiting.mix);
    keep (k.inGain, waiting.inGain);
    keep (k.resultGain, waiting.resultGain);

    for (int c = 0; c < 2; ++c)
    {
        keep (r.dry[c], waiting.dry[c]);
        keep (r.y[c], waiting.y[c]);
    }
}

template <typename Maths>
void EffectEngine::applyOutputAndMix (Run::Tone& __restrict t) const
{
    for (int c = 0; c < 2; ++c)
        for (int n = 0; n < t.length; ++n)
            t.shaped[c][n] = t.outGain[n] * t.y[c][n];

    Maths::tanhRow (t.shaped[0], t.length);
    Maths::tanhRow (t.shaped[1], t.length);

    for (int c = 0; c < 2; ++c)
    {
        for (int n = 0; n < t.length; ++n)
        {
            const float dry = t.outGain[n] * t.dry[c][n];
            t.out[c][n] = dry + (t.shaped[c][n] - dry) * t.mix[n];
        }
    }
}

//==================================================================================================
// Level stage and meters

void EffectEngine::takeLevelPowers (const Run::Tone& __restrict t, Run::Level& __restrict level, bool matchSource)
{
    const int channels = t.channels;
    const auto divisor = static_cast<float> (std::max (1, channels));

    level.length = t.length;
    level.channels = channels;
    level.start = t.start;
    level.stepped = false;

    // The powers of every sample first; the gain's recursion follows them later. The sums start from
    // the first channel's squares, which is what adding them to zero gives (a square is never -0).
    std::copy (t.resultGain, t.resultGain + t.length, level.resultGain);

    if (channels == 0)
    {
        std::fill (level.reference, level.reference + t.length, 0.0f);
        std::fill (level.output, level.output + t.length, 0.0f);
    }

    for (int c = 0; c < channels; ++c)
    {
        for (int n = 0; n < t.length; ++n)
        {
            const float v = matchSource ? t.dry[c][n] : t.inGain[n] * t.dry[c][n];
            level.reference[n] = c == 0 ? v * v : level.reference[n] + v * v;
            level.output[n] = c == 0 ? t.out[c][n] * t.out[c][n] : level.output[n] + t.out[c][n] * t.out[c][n];
            level.out[c][n] = t.out[c][n];
        }
    }

    for (int n = 0; n < t.length; ++n)
    {
        level.reference[n] = level.reference[n] / divisor;
        level.output[n] = level.output[n] / divisor;
    }
}

bool EffectEngine::levelTakesPower() const noexcept
{
    return ! levelMode.matchSource && levelMode.autoLevel >= 1;
}

EffectEngine::LevelMode EffectEngine::levelModeOf (bool matchSource, int autoLevel) noexcept
{
    LevelMode mode;
    mode.matchSource = matchSource;
    mode.autoLevel = autoLevel;
    const float limit = matchSource ? 24.0f : (autoLevel >= 2 ? 6.0f : 3.0f);
    mode.lowestGain = gainOfDecibels (-limit);
    mode.highestGain = gainOfDecibels (limit);
    mode.exponent = autoLevel >= 2 ? 0.65f : 0.35f;
    mode.lowestPower = std::pow (mode.lowestGain, mode.exponent);
    mode.highestPower = std::pow (mode.highestGain, mode.exponent);
    return mode;
}

EffectEngine::LevelSteps EffectEngine::levelSteps() noexcept
{
    LevelSteps steps;
    steps.input = levelStage.inputPower;
    steps.outputPower = levelStage.outputPower;
    steps.gain = levelStage.autoGain;
    steps.mode = levelMode;
    steps.steered = levelMode.matchSource || levelMode.autoLevel >= 1;
    steps.detect = levelDetectCoefficient;
    steps.fall = gainFallCoefficient;
    steps.rise = gainRiseCoefficient;
    steps.lowestAutoGain = lowestAutoGain;
    steps.highestAutoGain = highestAutoGain;
    steps.inputGuard = levelStage.inputGuard;
    steps.outputGuard = levelStage.outputGuard;
    return steps;
}

void EffectEngine::keepLevelSteps (const LevelSteps& steps) noexcept
{
    levelStage.inputPower = steps.input;
    levelStage.outputPower = steps.outputPower;
    levelStage.autoGain = steps.gain;
    levelStage.inputGuard = steps.inputGuard;
    levelStage.outputGuard = steps.outputGuard;
}

template <typename Maths>
void EffectEngine::stepLevel (Run::Level& __restrict level)
{
    auto steps = levelSteps();

    if (Maths::levelPowersInRows && levelPowersInRows && levelTakesPower())
    {
        // The detectors' recursion first, then the powers of all the run's aims at once, then the
        // gain's recursion: the detectors never wait for a power, and the powers are taken a whole
        // vector at a time. Every sample takes the same steps as below: the rows give the library's
        // powers of the limits (lowestPower and highestPower) and of 1, the aim where nothing is
        // measured, as the check that chose them has seen.
        alignas (64) float aims[maxRun];
        alignas (64) float powers[maxRun];

        for (int n = 0; n < level.length; ++n)
            aims[n] = steps.aimOf<false> (level.reference[n], level.output[n]);

        std::fill (aims + level.length, aims + maxRun, 1.0f); // the lanes beyond the run
        Maths::Rows::powRow (aims, steps.mode.exponent, powers, level.length);

        for (int n = 0; n < level.length; ++n)
            level.gain[n] = steps.follow (powers[n]) * level.resultGain[n];
    }
    else if (levelTakesPower())
    {
        for (int n = 0; n < level.length; ++n)
            level.gain[n] = steps.follow (steps.aimOf<true> (level.reference[n], level.output[n])) * level.resultGain[n];
    }
    else
    {
        for (int n = 0; n < level.length; ++n)
            level.gain[n] = steps.follow (steps.aimOf<false> (level.reference[n], level.output[n])) * level.resultGain[n];
    }

    keepLevelSteps (steps);
    level.stepped = true;
}

template <typename Maths>
void EffectEngine::applyLevelGain (const Run::Level& __restrict level, float* const* channelData)
{
    for (int c = 0; c < level.channels; ++c)
    {
        const float* out = level.out[c];
        float* const to = channelData[c] + level.start;
        alignas (16) float magnitude[maxRun];

        for (int n = 0; n < level.length; ++n)
        {
            const float v = out[n] * level.gain[n];
            to[n] = v;
            magnitude[n] = std::abs (v);
        }

        meters.peak = Maths::Rows::largestOf (meters.peak, magnitude, level.length);
    }
}

//==================================================================================================
// Recovery. Finite input and parameters keep every state finite; these catch whatever else might
// bring a stage's state to infinity or NaN, which would otherwise hold it there until a reset. A line
// is looked at through the values read from it (or, for the fracture, written to it) in the run.

void EffectEngine::restartStatesIfNotFinite() noexcept
{
    crush.restartIfNotFinite();
    spectral.restartIfNotFinite();
    fold.restartIfNotFinite();
    tone.restartIfNotFinite();
    levelStage.restartIfNotFinite();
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
    activity.autoLevelGain = levelStage.autoGain;
}
