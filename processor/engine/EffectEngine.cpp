/*
 * Sets the effect up for a sample rate, puts it back to a repeatable start, and works out the
 * values that change more slowly than the samples: echo times, fracture slices and block
 * coefficients. prepare derives every rate-dependent constant and ends in reset, which clears the
 * update count. That count makes the next coefficient update load its values outright, while later
 * ones ramp from the values in force. Slice decisions draw on the generator that reset seeds, so
 * the number and order of draws are part of the sound.
 */
#include "processor/engine/EffectEngine.h"
#include "processor/engine/EngineLimits.h"

#include <algorithm>
#include <cmath>

// The engine's state outside the block: preparation, reset, what tests read of it, and the helpers
// the control and the chain draw on. Nothing here calls into the block's files.

namespace
{
constexpr uint32_t randomSeed = 0x564F5254;

// The share of the remaining distance a follower covers per sample, so that about 63 percent is
// covered after the given seconds. It is worked out in double because the result is tiny: 0.35 s
// at 48000 Hz gives about 0.00006.
float onePoleCoefficient (double sampleRate, double seconds)
{
    return static_cast<float> (1.0 - std::exp (-1.0 / (sampleRate * seconds)));
}

int fadeLength (double seconds, double sampleRate)
{
    return std::max (1, static_cast<int> (std::round (seconds * sampleRate)));
}
} // namespace

SyncedDelay computeSyncedDelay (int delaySync, double bpm, double delayTimeMs)
{
    const bool manualUsable = std::isfinite (delayTimeMs) && delayTimeMs >= 2.0 && delayTimeMs <= 1800.0;
    const double manual = manualUsable ? delayTimeMs : 180.0;

    if (delaySync == 0)
        return { manual, manualUsable };

    if (delaySync < 1 || delaySync > 18 || ! std::isfinite (bpm) || bpm < 30.0 || bpm > 300.0)
        return { manual, false };

    static constexpr double beats[] { 0.0625, 0.125, 0.25, 0.5, 1.0, 2.0 };
    const double factor = delaySync >= 13 ? 2.0 / 3.0 : (delaySync >= 7 ? 1.5 : 1.0);
    // Choice 10 at 120 bpm: index 3 is half a beat, dotted by 1.5, so 500 * 0.5 * 1.5 = 375 ms.
    const double milliseconds = 60000.0 / bpm * beats[(delaySync - 1) % 6] * factor;
    // A time out of range is still returned, but marked invalid: choice 18 at 30 bpm gives about
    // 2667 ms.
    return { milliseconds, milliseconds >= 2.0 && milliseconds <= 1800.0 };
}

//==================================================================================================
void EffectEngine::prepare (double newSampleRate, int newNumChannels)
{
    sampleRate = vortisane::engine::usableSampleRate (newSampleRate);
    sampleRateFloat = static_cast<float> (sampleRate);
    numChannels = std::clamp (newNumChannels, 1, 2);

    // Each line holds the longest time its stage reaches back, plus room for the interpolation.
    resonatorLines.prepare (1.1, sampleRate);
    dimensionLines.prepare (0.075, sampleRate);
    sliceLines.prepare (4.1, sampleRate);
    delayLines.prepare (2.1, sampleRate);

    // Reciprocal ratios, 0.0035 octave (4.2 cents) down and up.
    resonatorDetune[0] = std::exp2 (-0.0035f);
    resonatorDetune[1] = std::exp2 (0.0035f);

    smoothingRampLength = static_cast<int> (std::floor (0.025 * sampleRate));

    smoothers.reset (smoothingRampLength);

    // The cached values are keyed by the controls alone, yet the tone coefficient also depends on
    // the rate. Without this, unchanged controls would keep the old rate's value.
    steadyCoefficients.forget();
    decimate.fadeLength = fadeLength (0.012, sampleRate);
    delayTime.fadeLength = fadeLength (0.025, sampleRate);

    wanderCoefficient = onePoleCoefficient (sampleRate, 0.032);
    envelopeAttackCoefficient = onePoleCoefficient (sampleRate, 0.0009);
    envelopeReleaseCoefficient = onePoleCoefficient (sampleRate, 0.0019);
    levelDetectCoefficient = onePoleCoefficient (sampleRate, 0.35);
    // The gain comes down faster than it recovers: 0.9 s against 2.4 s.
    gainFallCoefficient = onePoleCoefficient (sampleRate, 0.9);
    gainRiseCoefficient = onePoleCoefficient (sampleRate, 2.4);

    reset();
}

void EffectEngine::reset()
{
    writtenSamples = 0;

    crush.reset();
    resonatorLines.reset();
    spectral.reset();
    dimensionLines.reset();
    fold.reset();
    sliceLines.reset();
    delayLines.reset();
    tone.reset();
    levelStage.reset();

    ringPhase = motionPhase = spectralPhase = dimensionPhase = 0.0;
    wanderCountdown = 0;
    wanderValue = wanderTarget = 0.0f;
    fracture.reset();

    decimate.reset();
    delayTime.reset();

    coefficients[driveMakeup] = 1.0f;
    // Two to the power 15, the same value updateBlockCoefficients gives for a crush of 0.
    coefficients[crushLevels] = 32768.0f;
    coefficients[toneCoefficient] = 1.0f;
    coefficients[spectralA1] = 1.0f;
    coefficients[spectralA2] = 0.0f;
    coefficients[spectralA3] = 0.0f;
    coefficients[spectralDamping] = 1.0f;
    coefficients[spectralMorph] = 0.5f;
    coefficients[ringWobble] = 1.0f;
    coefficients[resonatorWobble] = 1.0f;
    std::copy (std::begin (coefficients), std::end (coefficients), std::begin (coefficientSteps));
    coefficientCountdown = 0;
    coefficientUpdates = 0;

    activity = EngineActivity {};
    initialised = false;
    random.seed (randomSeed);
}

EffectEngine::LineLengths EffectEngine::getLineLengths (int slot) const noexcept
{
    const auto s = static_cast<size_t> (std::clamp (slot, 0, 1));
    return { resonatorLines.lines[s].length(), delayLines.lines[s].length(), sliceLines.lines[s].length(),
             dimensionLines.lines[s].length() };
}

EffectEngine::FractureState EffectEngine::getFractureState() const noexcept
{
    return { fracture.gridCountdown, fracture.sliceRemaining, fracture.sliceLength, fracture.slicePosition, fracture.sliceReverse };
}

//==================================================================================================
float EffectEngine::drawUniform() noexcept
{
    // The mapping is written out rather than left to a library distribution, whose output differs
    // between standard libraries: the fracture decisions must be the same everywhere.
    constexpr float low = 0.0f, high = 1.0f;
    const uint32_t r = random();
    // The top 24 bits fit a float exactly, so the result runs from 0 up to 16777215/16777216 and
    // never reaches 1.
    const float u = static_cast<float> (r >> 8) * (1.0f / 16777216.0f);
    return low + (high - low) * u;
}

float EffectEngine::gainOfDecibels (float decibels) noexcept
{
    return decibels <= -100.0f ? 0.0f : std::pow (10.0f, decibels * 0.05f);
}

double EffectEngine::beatsOfDivision (int division) noexcept
{
    static constexpr double beats[] { 1.0, 0.5, 0.25, 0.125, 0.0625, 0.03125 };
    return beats[std::clamp (division, 0, 5)];
}

// Takes three draws whatever the arguments are, so changing a control does not shift the random
// sequence for later slices. The tempo must be above zero, since it divides.
void EffectEngine::startFractureSlice (float reverseAmount, double tempoBpm, int division)
{
    const double beat = sampleRate * 60.0 / tempoBpm * beatsOfDivision (division);

    const float u1 = drawUniform();
    // Between 0.72 and 1.27 divisions long: at 48000 Hz, 120 bpm and division 1, a division is
    // 12000 samples and the slice 8640 to about 15240.
    auto length = static_cast<int> (static_cast<double> (0.72f + 0.55f * u1) * beat);

    if (length < 24)
        length = 24;
    else
        length = std::min (length, static_cast<int> (1.5 * sampleRate));

    fracture.sliceLength = length;
    fracture.slicePosition = 0;

    const float u2 = drawUniform();
    // About 35 slices in 100 last for two lengths.
    fracture.sliceRemaining = u2 > 0.65f ? length * 2 : length;

    const float u3 = drawUniform();
    // The draw stays below 1, so an amount of 0 never reverses and an amount of 1 always does.
    fracture.sliceReverse = reverseAmount > u3;

    // Where the slice begins in the recording is settled by the fracture stage on the slice's first
    // sample: the last `length` samples recorded before it.
}

void EffectEngine::updateBlockCoefficients (const Controls& c, double spectralPhaseNow)
{
    constexpr float pi = 3.14159265358979323846f;
    constexpr float twoPi = 2.0f * pi;

    // The parts that follow only the controls are taken again only when those have moved.
    const auto& steady = steadyCoefficients.take (c,
                                                  [this, &c]
                                                  {
                                                      SteadyCoefficients::Values v;
                                                      // The floor keeps the reciprocal finite when the
                                                      // drive gain is 0.
                                                      v.driveMakeup = 1.0f / std::max (std::tanh (c.driveGain), 0.00001f);
                                                      // Crush 0 gives 32768 and crush 1 gives 2 to the
                                                      // power 1.2, about 2.3.
                                                      v.crushLevels = std::exp2 (16.0f - 13.8f * c.crush - 1.0f);
                                                      v.toneCoefficient = 1.0f
                                                              - std::exp (-twoPi * std::clamp (c.tone, 80.0f, 20000.0f) / sampleRateFloat);
                                                      // The geometric mean of the tone and 120 Hz: a tone
                                                      // of 480 Hz centres the sweep on 240 Hz.
                                                      v.centre = std::sqrt (std::clamp (c.tone, 250.0f, 20000.0f) * 120.0f);
                                                      // The reciprocal of the resonance: about 1.43 with
                                                      // both controls at 0, about 0.14 with both at 1.
                                                      v.spectralDamping = 1.0f / (4.8f * c.spectralWave + 0.7f + 1.6f * c.chaos);
                                                      return v;
                                                  });

    float next[numCoefficients];
    next[driveMakeup] = steady.driveMakeup;
    next[crushLevels] = steady.crushLevels;
    next[toneCoefficient] = steady.toneCoefficient;

    const float sweep = std::sin (static_cast<float> (spectralPhaseNow) * twoPi);
    // The sweep is in octaves, from 0.55 either way with both controls at 0 to 4.05 with both at
    // 1.
    float centre = steady.centre * std::exp2 ((2.8f * c.spectralWave + 0.55f + 0.7f * c.chaos) * sweep);
    // The upper limit stays under half the sample rate, where the tangent below would run off to
    // infinity.
    centre = std::clamp (centre, 45.0f, 0.42f * sampleRateFloat);

    const float g = std::tan (pi * centre / sampleRateFloat);
    next[spectralDamping] = steady.spectralDamping;
    // The gains of a trapezoidal state variable filter. Each builds on the entry before it, so the
    // damping has to be stored first and the order kept.
    next[spectralA1] = 1.0f / (1.0f + g * (g + next[spectralDamping]));
    next[spectralA2] = g * next[spectralA1];
    next[spectralA3] = g * next[spectralA2];

    // The argument restarts with the spectral phase at every wrap, so the morph jumps once per sweep;
    // the ramp towards the new values softens the jump.
    next[spectralMorph] = 0.5f + 0.5f * std::sin (static_cast<float> (spectralPhaseNow) * twoPi * 0.37f + 1.7f * c.chaos);
    // Wobble counts in octaves, so 0 leaves a ratio of 1; a wobble of 1 gives about 3.48 here and
    // 1.74 for the resonator.
    next[ringWobble] = std::exp2 (1.8f * c.wobble);
    next[resonatorWobble] = std::exp2 (0.8f * c.wobble);

    for (int i = 0; i < numCoefficients; ++i)
    {
        // The first update after a reset has no earlier sound to ramp from, so it takes the new
        // values at once.
        if (coefficientUpdates == 0)
        {
            coefficients[i] = next[i];
            coefficientSteps[i] = 0.0f;
        }
        else
        {
            // One sixteenth of the way, matching the countdown of 16 below; the two must change
            // together. Going from 0.2 to 0.6 takes steps of 0.025. Measuring from the current
            // value keeps rounding errors from adding up over successive ramps.
            coefficientSteps[i] = (next[i] - coefficients[i]) * 0.0625f;
        }
    }

    ++coefficientUpdates;
    coefficientCountdown = 16;
}
