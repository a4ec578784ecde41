#pragma once

#include "processor/engine/EngineActivity.h"
#include "processor/engine/control/ControlSmoothers.h"
#include "processor/engine/kernel/InstructionSet.h"
#include "processor/engine/stages/CrushState.h"
#include "processor/engine/stages/DecimateFade.h"
#include "processor/engine/stages/DelayTimeFade.h"
#include "processor/engine/stages/FilterState.h"
#include "processor/engine/stages/FractureGrid.h"
#include "processor/engine/stages/LevelState.h"
#include "processor/engine/stages/LineStageState.h"
#include "processor/parameters/EngineParameters.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

// The echo time a "delaySync" choice gives at a tempo: the time in milliseconds, and whether the
// echo may sound at it.
struct SyncedDelay
{
    double milliseconds = 180.0;
    bool valid = false;
};

// delaySync 0 uses the manual time; 1..18 are the straight, dotted and triplet divisions from 1/64
// to 1/2 of the given tempo. A manual time outside 2..1800 ms is replaced by 180 ms.
SyncedDelay computeSyncedDelay (int delaySync, double bpm, double delayTimeMs);

// The real-time effect: input level, drive, bit damage with decimation, ring modulation, a tuned
// resonator, the spectral wave, spark, stereo dimension, the wave folder, the tempo-synced fracture
// grid, the echo, the tone filter, output level and Total Effect, then the level stage.
//
// One thread at a time. prepare() is the only call that allocates; reset() and process() take no
// lock, allocate nothing and never wait. After every reset the random generator restarts from the
// same seed, so equal input, parameters and reset points always give equal output.
class EffectEngine
{
public:
    EffectEngine();

    // Sizes the lines for the rate (8000 Hz to 768 kHz; a rate that is no number or not above zero
    // counts as 8000 Hz) and for one or two channels, then resets.
    void prepare (double sampleRate, int numChannels);

    // A fresh start without touching the line storage: old audio is hidden, not cleared.
    void reset();

    // Processes the first min(buffer channels, prepared channels) channels in place and leaves the
    // others untouched; `activity` holds the block's meters afterwards. Must be prepared first. A
    // sample that is not finite enters as 0 and a huge one is held at +120 dB over full scale, so
    // the output is finite for any input; a stage whose state is found not finite starts afresh.
    void process (juce::AudioBuffer<float>& buffer, const EngineParameters& params, double bpm);

    // The same processing with the sines and tanh of the per-sample chain taken from the C library
    // one value at a time (all but the two LFO sines that steer line read positions); process() uses
    // faster approximations of the same functions. Kept so that the two can be compared.
    void processWithLibraryMaths (juce::AudioBuffer<float>& buffer, const EngineParameters& params, double bpm);

    // The instruction set process() takes its rows with: by default preferredInstructionSet().
    // Another is taken if the CPU has it, otherwise the widest it has below it. The result is the
    // same to the last bit on every set; tests choose them in turn to compare them. The block
    // function is chosen here, once, so that process() never asks again.
    void chooseInstructionSet (vortisane::engine::InstructionSet wanted) noexcept;
    vortisane::engine::InstructionSet getInstructionSet() const noexcept { return instructionSet; }

    // Auto Level takes a power of every sample's aim. process() takes them a run at a time with the
    // rows' powRow wherever that gives the C library's powers to the last bit on this system (asked
    // once per process, see LibraryPowers.h), and otherwise one at a time from the C library, as
    // processWithLibraryMaths() always does. The output is the same either way; tests may make
    // process() take the library's too, to compare the two.
    void takeLevelPowersFromLibrary (bool always) noexcept;
    bool takesLevelPowersInRows() const noexcept { return levelPowersInRows; }

    // What the last process() call left behind; read after it returns, on the same thread.
    EngineActivity activity;

    double getSampleRate() const noexcept { return sampleRate; }
    int getNumChannels() const noexcept { return numChannels; }

    struct LineLengths
    {
        int resonator = 0, delay = 0, slice = 0, dimension = 0;
    };
    LineLengths getLineLengths (int slot) const noexcept;

    int getDecimateFadeLength() const noexcept { return decimate.fadeLength; }
    int getDelayFadeLength() const noexcept { return delayTime.fadeLength; }
    int getSmoothingRampLength() const noexcept { return smoothingRampLength; }

    struct FractureState
    {
        int gridCountdown = 0;
        int sliceRemaining = 0;
        int sliceLength = 0;
        int slicePosition = 0;
        bool sliceReverse = false;
    };
    FractureState getFractureState() const noexcept;

    int getDecimateFadeCountdown() const noexcept { return decimate.fadeCountdown; }
    int getCurrentReduce() const noexcept { return decimate.reduceCurrent; }
    int getDelayFadeCountdown() const noexcept { return delayTime.fadeCountdown; }
    float getCurrentDelayTime() const noexcept { return delayTime.current; }

private:
    // Per-sample control values, taken once after every smoother has stepped.
    struct Controls
    {
        float inGain = 0, outGain = 0, resultGain = 0;
        float mix = 0, delayMix = 0, resonance = 0, ring = 0, dimension = 0, fold = 0, spark = 0, quality = 0;
        float drive = 0, crush = 0, glitch = 0, reverse = 0, spectralWave = 0, chaos = 0;
        float feedback = 0, resDecay = 0;
        float ringFreq = 0, resFreq = 0, tone = 0, spectralRate = 0;
        float driveGain = 1, wobble = 0;
    };

    // Rows are taken in groups of up to sixteen lanes, so a run is a whole number of such groups.
    static constexpr int maxRun = vortisane::engine::runLength;
    static_assert (maxRun % 16 == 0);

    // The control runs ahead of the chain for a few samples at a time (it never depends on the
    // audio) and leaves everything the chain needs to know about each of those samples besides the
    // audio in one row per value: the control values, the fades, the oscillators, the fracture and
    // the block coefficients. The chain then takes each stage through the run before the next stage.
    struct ControlRows
    {
        // The control values the chain reads (see Controls).
        alignas (16) float inGain[maxRun] {};
        alignas (16) float outGain[maxRun] {};
        alignas (16) float resultGain[maxRun] {};
        alignas (16) float mix[maxRun] {};
        alignas (16) float delayMix[maxRun] {};
        alignas (16) float resonance[maxRun] {};
        alignas (16) float ring[maxRun] {};
        alignas (16) float dimension[maxRun] {};
        alignas (16) float fold[maxRun] {};
        alignas (16) float spark[maxRun] {};
        alignas (16) float quality[maxRun] {};
        alignas (16) float drive[maxRun] {};
        alignas (16) float crush[maxRun] {};
        alignas (16) float glitch[maxRun] {};
        alignas (16) float spectralWave[maxRun] {};
        alignas (16) float chaos[maxRun] {};
        alignas (16) float feedback[maxRun] {};
        alignas (16) float resDecay[maxRun] {};
        alignas (16) float resFreq[maxRun] {};
        alignas (16) float driveGain[maxRun] {};
        alignas (16) float wobble[maxRun] {};

        // The block coefficients the chain reads.
        alignas (16) float driveMakeup[maxRun] {};
        alignas (16) float crushLevels[maxRun] {};
        alignas (16) float toneCoefficient[maxRun] {};
        alignas (16) float spectralA1[maxRun] {};
        alignas (16) float spectralA2[maxRun] {};
        alignas (16) float spectralA3[maxRun] {};
        alignas (16) float spectralDamping[maxRun] {};
        alignas (16) float spectralMorph[maxRun] {};
        alignas (16) float resonatorWobble[maxRun] {};

        // Fades, oscillators and fracture.
        alignas (16) float decimateFade[maxRun] {};
        alignas (16) float delayFade[maxRun] {};
        alignas (16) float delayTimeCurrent[maxRun] {};
        alignas (16) float delayTimeNext[maxRun] {};
        alignas (16) float fractureEnvelope[maxRun] {};
        alignas (16) double ringPhase[maxRun] {};
        alignas (16) double motionPhase[maxRun] {};
        alignas (16) double dimensionPhase[maxRun] {};
        alignas (16) int reduceCurrent[maxRun] {};
        alignas (16) int reduceNext[maxRun] {};
        alignas (16) int sliceLength[maxRun] {}; // on the samples a slice starts
        alignas (16) int sliceOffset[maxRun] {}; // the slice sample to play, or -1 when none plays
        alignas (16) int written[maxRun] {};     // lines written before this sample
        bool decimateFading[maxRun] {}, decimateFadeStarts[maxRun] {}, decimateFadeEnds[maxRun] {};
        bool delayFading[maxRun] {}, sliceStarts[maxRun] {};

        // Whether any sample of the run has the flag set.
        bool anyDecimateFade = false, anyDelayFading = false, anySliceActivity = false;

        // Whether the fade rows hold no fade and these rates and echo times throughout (see
        // holdFades); they then need no filling while those stay.
        bool fadesHeld = false;
        int heldReduce[2] {};
        float heldDelayTime[2] {};

        // When every sample of the control value rows holds the same values (all but the wobble),
        // these are they; the rows then need no filling while the values stay.
        bool steady = false;
        Controls steadyControls;
    };

    // A run of up to maxRun samples of both channel slots moving through the chain.
    struct Run
    {
        int length = 0;
        int channels = 0;
        ControlRows ctl;
        alignas (16) float dry[2][maxRun] {};
        alignas (16) float x[2][maxRun] {};
        alignas (16) float shaped[4][maxRun] {};
        alignas (16) float high[2][maxRun] {}; // the spark's excitation, from the spectral high-pass
        alignas (16) float y[2][maxRun] {};
        alignas (16) float dimensionSine[2][maxRun] {}; // the dimension LFO of each channel
        alignas (16) float delayLfoSine[2][maxRun] {};  // the delay-tap LFO of each channel
        alignas (16) float tap[2][maxRun] {};
        alignas (16) float nextTap[2][maxRun] {};
        alignas (16) float position[2][maxRun] {};
        alignas (16) float nextPosition[2][maxRun] {};
        alignas (16) float distance[2][maxRun] {};
        alignas (16) float band[2][maxRun] {}; // the spectral filter's band and low outputs
        alignas (16) float low[2][maxRun] {};
        alignas (16) float pairs[3][2 * maxRun] {}; // rows of both channels' values, sample by sample

        // A run's tone filter and output stage wait for the next run, whose spectral filter takes the
        // tone's recursion along sample by sample (see applySpectralWave): the delay's output and the
        // rows of the controls they read. The last run of a block takes them on its own.
        struct Tone
        {
            int length = 0; // 0 while none waits
            int channels = 0;
            int start = 0;
            alignas (16) float coefficient[maxRun] {};
            alignas (16) float outGain[maxRun] {};
            alignas (16) float mix[maxRun] {};
            alignas (16) float inGain[maxRun] {};
            alignas (16) float resultGain[maxRun] {};
            alignas (16) float dry[2][maxRun] {};
            alignas (16) float y[2][maxRun] {}; // the delay's output, then the filter's
            alignas (16) float shaped[2][maxRun] {};
            alignas (16) float out[2][maxRun] {};
            alignas (16) float pairs[2 * maxRun] {};
        };
        Tone tone;

        // The level stage of the run whose output stage has gone waits for the run after next, whose
        // spectral filter takes its recursion along too: its powers, its output before the gain and
        // where that goes in the buffer. The last runs of a block take it on their own.
        struct Level
        {
            int length = 0; // 0 while none waits
            int channels = 0;
            int start = 0;
            bool stepped = false; // whether the gain row holds the run's gains
            alignas (16) float reference[maxRun] {};
            alignas (16) float output[maxRun] {};
            alignas (16) float resultGain[maxRun] {};
            alignas (16) float out[2][maxRun] {};
            alignas (16) float gain[maxRun] {};
        };
        Level level;
    };

    // How the level stage steers the gain during this block.
    struct LevelMode
    {
        bool matchSource = true;
        int autoLevel = 0;
        float lowestGain = 1, highestGain = 1, exponent = 1;
        float lowestPower = 1, highestPower = 1; // the limits to the exponent
    };

    // The level stage's recursions through one run on copies, which the compiler may keep in
    // registers: the detectors' levels, then the gain they steer.
    struct LevelSteps
    {
        float input = 0, outputPower = 0, gain = 1;
        LevelMode mode;
        bool steered = true; // a source match or auto level
        float detect = 0, fall = 0, rise = 0, lowestAutoGain = 1, highestAutoGain = 1;
        vortisane::engine::ShortBurstGuard inputGuard, outputGuard;

        // The aim of the sample with these mean powers of the reference and of the output, after the
        // detectors have taken them in. Auto Level takes a power of it (withPower); without that the
        // loop has no call in it, and the power may be taken afterwards (see stepLevel).
        template <bool withPower>
        float aimOf (float reference, float output) noexcept
        {
            inputGuard.takeBackShortBurst (reference, input, detect);
            outputGuard.takeBackShortBurst (output, outputPower, detect);
            input += (reference - input) * detect;
            outputPower += (output - outputPower) * detect;

            // Where there is nothing to measure, a source match holds its gain and auto level lets it
            // return to unity.
            float aim = 1.0f;

            if (steered)
            {
                const bool measured = input > 1.0e-8f && outputPower > 1.0e-10f;

                if (measured)
                {
                    aim = std::clamp (std::sqrt ((input + 1.0e-8f) / (outputPower + 1.0e-8f)), mode.lowestGain, mode.highestGain);

                    // An aim held at a limit takes the power found for the limit once per block.
                    if (withPower && ! mode.matchSource)
                        aim = aim == mode.lowestGain ? mode.lowestPower
                                                     : (aim == mode.highestGain ? mode.highestPower : std::pow (aim, mode.exponent));
                }
                else if (mode.matchSource)
                {
                    aim = gain;
                }
            }

            return aim;
        }

        // The gain of the sample, moved towards its aim.
        float follow (float aim) noexcept
        {
            gain += (aim - gain) * (gain > aim ? fall : rise);
            gain = std::clamp (gain, lowestAutoGain, highestAutoGain);
            return gain;
        }
    };

    // Block-wide maxima of the meters.
    struct BlockMeters
    {
        float peak = 0, spark = 0, instability = 0, delayMotion = 0, dimensionMotion = 0, reverse = 0;
        float spectralRate = 0, resonatorFrequency = 30.0f;
        bool sliceStarted = false;
    };

    // The block coefficient parts that follow only the controls (at the prepared rate), from the
    // controls they were last taken for.
    struct SteadyCoefficients
    {
        struct Values
        {
            float driveMakeup = 1, crushLevels = 1, toneCoefficient = 1, centre = 1, spectralDamping = 1;
        };

        template <typename Compute>
        const Values& take (const Controls& c, Compute&& compute)
        {
            const float key[] { c.driveGain, c.crush, c.tone, c.spectralWave, c.chaos };

            if (! (known && std::memcmp (key, controls, sizeof (key)) == 0))
            {
                values = compute();
                std::memcpy (controls, key, sizeof (key));
                known = true;
            }

            return values;
        }

        // The values last taken, if they were taken for these controls; otherwise none.
        const Values* heldFor (const Controls& c) const noexcept
        {
            const float key[] { c.driveGain, c.crush, c.tone, c.spectralWave, c.chaos };
            return known && std::memcmp (key, controls, sizeof (key)) == 0 ? &values : nullptr;
        }

        void forget() noexcept { known = false; }

        float controls[5] {};
        Values values;
        bool known = false;
    };

    template <typename Maths>
    void processBlock (juce::AudioBuffer<float>& buffer, const EngineParameters& params, double bpm);
    // The block built for each instruction set, and the one process() calls.
    using BlockFunction = void (EffectEngine::*) (juce::AudioBuffer<float>&, const EngineParameters&, double);
    static BlockFunction blockFunctionFor (vortisane::engine::InstructionSet set) noexcept;
    void processPortable (juce::AudioBuffer<float>& buffer, const EngineParameters& params, double bpm);
    void processSse2 (juce::AudioBuffer<float>& buffer, const EngineParameters& params, double bpm);
    void processAvx2 (juce::AudioBuffer<float>& buffer, const EngineParameters& params, double bpm);
    void processAvx512 (juce::AudioBuffer<float>& buffer, const EngineParameters& params, double bpm);
    void setUpBlock (const EngineParameters& params, const SyncedDelay& sync);
    void setSmootherTargets (const EngineParameters& params, bool delayValid, bool snap);

    // Per-sample control, in the order the sample runs through it.
    void runControl (Run& __restrict r, const EngineParameters& params, double tempoBpm, double tempoRatio);
    void startFades (ControlRows& rows, int n);
    void takeFadePositions (ControlRows& rows, int n) const;
    void advanceSmoothers (Controls& c);
    static void storeControls (ControlRows& rows, int from, int to, const Controls& c) noexcept;
    void advanceWander (Controls& c);
    void updateBlockCoefficients (const Controls& c, double spectralPhaseNow);
    void takePhaseSteps (double* phaseSteps, const Controls& c, double tempoRatio) const noexcept;
    // How many of the next samples (at most `remaining`) pass without a random draw, a coefficient
    // update, a grid tick or the end of a slice.
    int quietSamples (int remaining) const noexcept;
    void advanceFractureGrid (ControlRows& rows, int n, const Controls& c, const EngineParameters& params, double tempoBpm);
    bool advanceFractureEnvelope (ControlRows& rows, int n);
    void takeSliceOffset (ControlRows& rows, int n, bool playing);
    void takeFadeState (ControlRows& rows, int n);
    void holdFades (ControlRows& rows) const;
    template <typename Maths>
    void takeOscillatorSines (Run& __restrict r);
    void finishSample (ControlRows& rows, int n, bool playing, bool fading);

    // The chain, both channel slots at once, stage after stage, in signal order.
    template <typename Maths>
    void runChain (Run& __restrict r);
    void applyInputGain (Run& __restrict r) const;
    template <typename Maths>
    void applyDrive (Run& __restrict r) const;
    template <typename Maths>
    void applyCrush (Run& __restrict r);
    template <typename Maths>
    void applyRing (Run& __restrict r) const;
    template <typename Maths>
    void applyResonator (Run& __restrict r);
    template <typename Maths>
    void applySpectralWave (Run& __restrict r);
    template <typename Maths>
    void applySpark (Run& __restrict r);
    template <typename Maths>
    void applyDimension (Run& __restrict r);
    template <typename Maths>
    void applyFold (Run& __restrict r);
    void applyFracture (Run& __restrict r);
    template <typename Maths>
    void applyDelay (Run& __restrict r);
    // The tone filter of the run that waits for it, beside companion (n) for every n below
    // companionLength (the next run's spectral filter, or nothing for the last run of a block), and
    // the level stage that waits beside both.
    template <typename Maths, typename Companion>
    void applyTone (Run& __restrict r, int companionLength, Companion& companion);
    // Steps the level stage that waits (unless Auto Level takes its powers from the C library) beside
    // stepAt (n) for every n below length, so that their recursions overlap.
    template <typename Maths, typename StepAt>
    void stepBesideLevel (Run::Level& __restrict level, int length, StepAt& stepAt);
    template <typename Maths, typename StepAt>
    void stepBesideLevelOn (Run::Level& __restrict level, int length, StepAt& stepAt);
    template <typename Maths, typename StepAt>
    void stepBesideLevelBaseline (Run::Level& __restrict level, int length, StepAt& stepAt);
    template <typename StepAt>
    void stepBesideLevelAvx2 (Run::Level& __restrict level, int length, StepAt& stepAt);
    template <typename StepAt>
    void stepBesideLevelAvx512 (Run::Level& __restrict level, int length, StepAt& stepAt);
    void keepForTone (Run& __restrict r, int start) const noexcept;
    bool levelTakesPower() const noexcept;
    static LevelMode levelModeOf (bool matchSource, int autoLevel) noexcept;
    static bool levelPowersMatchLibrary() noexcept;
    LevelSteps levelSteps() noexcept;
    void keepLevelSteps (const LevelSteps& steps) noexcept;
    template <typename Maths>
    void applyOutputAndMix (Run::Tone& __restrict t) const;

    static void takeLevelPowers (const Run::Tone& __restrict t, Run::Level& __restrict level, bool matchSource);
    template <typename Maths>
    void stepLevel (Run::Level& __restrict level);
    template <typename Maths>
    void applyLevelGain (const Run::Level& __restrict level, float* const* channelData);
    void finishBlock (bool hadSamples);
    void restartStatesIfNotFinite() noexcept;

    void startFractureSlice (float reverseAmount, double tempoBpm, int division);
    float drawUniform() noexcept;
    static int stretchFor (float shortest, int runLength) noexcept;

    static float gainOfDecibels (float decibels) noexcept;
    static double beatsOfDivision (int division) noexcept;

    //==============================================================================================
    double sampleRate = 44100.0;
    int numChannels = 2;
    int writtenSamples = 0;

    // The state of the chain's stages, in signal order.
    vortisane::engine::CrushState crush;
    vortisane::engine::LineStageState resonatorLines;
    float resonatorDetune[2] { 1.0f, 1.0f };
    vortisane::engine::FilterState<2> spectral;
    vortisane::engine::LineStageState dimensionLines;
    vortisane::engine::FilterState<1> fold; // the previous input of each slot
    vortisane::engine::LineStageState sliceLines;
    vortisane::engine::LineStageState delayLines;
    vortisane::engine::FilterState<1> tone;
    vortisane::engine::LevelState levelStage;

    double ringPhase = 0, motionPhase = 0, spectralPhase = 0, dimensionPhase = 0;

    int wanderCountdown = 0;
    float wanderValue = 0, wanderTarget = 0;

    vortisane::engine::FractureGrid fracture;

    vortisane::engine::ControlSmoothers smoothers;

    vortisane::engine::DecimateFade decimate;
    vortisane::engine::DelayTimeFade delayTime;

    float wanderCoefficient = 0, envelopeAttackCoefficient = 0, envelopeReleaseCoefficient = 0, levelDetectCoefficient = 0,
          gainFallCoefficient = 0, gainRiseCoefficient = 0;

    // The ten block coefficients and their per-sample steps, in this order: driveMakeup,
    // crushLevels, toneCoefficient, spectralA1, spectralA2, spectralA3, spectralDamping,
    // spectralMorph, ringWobble, resonatorWobble.
    enum Coefficient
    {
        driveMakeup,
        crushLevels,
        toneCoefficient,
        spectralA1,
        spectralA2,
        spectralA3,
        spectralDamping,
        spectralMorph,
        ringWobble,
        resonatorWobble,
        numCoefficients
    };
    float coefficients[numCoefficients] {};
    float coefficientSteps[numCoefficients] {};
    int coefficientCountdown = 0;
    uint64_t coefficientUpdates = 0;

    bool initialised = false;
    std::mt19937 random;

    vortisane::engine::InstructionSet instructionSet = vortisane::engine::baselineInstructionSet;
    BlockFunction blockFunction = nullptr;
    bool levelPowersInRows = false;

    // Not among the engine's state proper: cached per prepare or per block.
    int smoothingRampLength = 0;
    float sampleRateFloat = 44100.0f;
    SteadyCoefficients steadyCoefficients;
    BlockMeters meters;
    LevelMode levelMode;
    // Apart from the engine, so that the compiler may take it that the run's rows and the engine's
    // own state never share memory.
    std::unique_ptr<Run> run;
};
