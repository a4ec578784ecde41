#include "processor/parameters/ParameterSnapshot.h"

#include "processor/parameters/LockWord.h"

#include <juce_core/juce_core.h>

#include <cmath>
#include <cstring>

namespace
{
namespace P = ParameterIndex;

// How far each macro pushes its targets at 100 %: a fraction added per unit of the macro, clamped
// to 0..ceiling. Listed in the order they are applied; Instability and Stereo dimension take two.
struct MacroPush
{
    int macro;
    int target;
    float perUnit;
    float ceiling;
};

// Feedback stays below self-oscillation whatever the Space macro does.
constexpr float feedbackCeiling = 0.92f;

constexpr MacroPush macroPushes[] {
    { P::macroDamage, P::drive, 0.48f, 1.0f },
    { P::macroDamage, P::crush, 0.55f, 1.0f },
    { P::macroDamage, P::fold, 0.62f, 1.0f },
    { P::macroDamage, P::spark, 0.26f, 1.0f },
    { P::macroFracture, P::glitch, 0.72f, 1.0f },
    { P::macroFracture, P::reverse, 0.52f, 1.0f },
    { P::macroFracture, P::chaos, 0.24f, 1.0f },
    { P::macroSpace, P::resonance, 0.38f, 1.0f },
    { P::macroSpace, P::resDecay, 0.34f, 1.0f },
    { P::macroSpace, P::delay, 0.58f, 1.0f },
    { P::macroSpace, P::feedback, 0.34f, feedbackCeiling },
    { P::macroSpace, P::dimension, 0.48f, 1.0f },
    { P::macroMotion, P::ring, 0.32f, 1.0f },
    { P::macroMotion, P::spectralWave, 0.54f, 1.0f },
    { P::macroMotion, P::chaos, 0.30f, 1.0f },
    { P::macroMotion, P::dimension, 0.24f, 1.0f },
};

// Whole steps a macro adds at 100 % to a stepped target (Damage decimates harder, Fracture cuts
// finer), rounded and kept inside the target's range.
struct MacroStep
{
    int macro;
    int target;
    float perUnit;
};

constexpr MacroStep macroSteps[] { { P::macroDamage, P::reduce, 12.0f }, { P::macroFracture, P::division, 2.0f } };

// Motion sweeps the spectral rate up by this many octaves at 100 %.
constexpr float motionRateOctaves = 3.2f;

// Integer fields round to the nearest integer with halves to even (the default rounding mode).
int32_t roundHalfEven (float value) noexcept
{
    return static_cast<int32_t> (std::nearbyint (value));
}

// Tested on the bits so that the check survives any floating-point relaxation a build switches on.
bool isFinite (float value) noexcept
{
    uint32_t bits = 0;
    std::memcpy (&bits, &value, sizeof (bits));
    return (bits & 0x7f800000u) != 0x7f800000u;
}

constexpr float plainMinimum (int index) noexcept
{
    return parameterTable[(size_t) index].range.minimum;
}

constexpr float plainMaximum (int index) noexcept
{
    return parameterTable[(size_t) index].range.maximum;
}

// Reads a raw value in the form its kind hands to the engine; the kind is checked at compile time.
struct RawReader
{
    const RawParameterValues& raw;

    template <int index>
    float plain() const noexcept
    {
        static_assert (parameterTable[index].kind == ParameterKind::continuous);
        return finiteRawValue (raw, index);
    }

    template <int index>
    float fraction() const noexcept
    {
        static_assert (parameterTable[index].kind == ParameterKind::percent);
        return finiteRawValue (raw, index) * 0.01f;
    }

    template <int index>
    int32_t steps() const noexcept
    {
        static_assert (parameterTable[index].kind == ParameterKind::integer || parameterTable[index].kind == ParameterKind::choice);
        return roundHalfEven (finiteRawValue (raw, index));
    }

    template <int index>
    bool toggle() const noexcept
    {
        static_assert (parameterTable[index].kind == ParameterKind::toggle);
        return finiteRawValue (raw, index) >= 0.5f;
    }
};

// The engine fields a macro can reach, by table index.
float* fractionField (EngineParameters& p, int index) noexcept
{
    switch (index)
    {
        case P::drive: return &p.drive;
        case P::crush: return &p.crush;
        case P::ring: return &p.ring;
        case P::resonance: return &p.resonance;
        case P::resDecay: return &p.resDecay;
        case P::glitch: return &p.glitch;
        case P::reverse: return &p.reverse;
        case P::delay: return &p.delay;
        case P::feedback: return &p.feedback;
        case P::spectralWave: return &p.spectralWave;
        case P::dimension: return &p.dimension;
        case P::fold: return &p.fold;
        case P::spark: return &p.spark;
        case P::chaos: return &p.chaos;
        default: return nullptr;
    }
}

int32_t* stepField (EngineParameters& p, int index) noexcept
{
    switch (index)
    {
        case P::reduce: return &p.reduce;
        case P::division: return &p.division;
        default: return nullptr;
    }
}
} // namespace

float finiteRawValue (const RawParameterValues& raw, int tableIndex) noexcept
{
    const auto value = raw[(size_t) tableIndex]->load (std::memory_order_relaxed);
    return isFinite (value) ? value : defaultPlainValue (tableIndex);
}

EngineParameters& fillEngineParameters (EngineParameters& p, const RawParameterValues& raw, uint64_t lockWord, bool tempoIsValid) noexcept
{
    const RawReader read { raw };

    p.input = read.plain<P::input>();
    p.drive = read.fraction<P::drive>();
    p.crush = read.fraction<P::crush>();
    p.reduce = read.steps<P::reduce>();
    p.ring = read.fraction<P::ring>();
    p.ringFreq = read.plain<P::ringFreq>();
    p.resonance = read.fraction<P::resonance>();
    p.resFreq = read.plain<P::resFreq>();
    p.resDecay = read.fraction<P::resDecay>();
    p.glitch = read.fraction<P::glitch>();
    p.division = read.steps<P::division>();
    p.reverse = read.fraction<P::reverse>();
    p.delay = read.fraction<P::delay>();
    p.delayTime = read.plain<P::delayTime>();
    p.delaySync = read.steps<P::delaySync>();
    p.feedback = read.fraction<P::feedback>();
    p.tone = read.plain<P::tone>();
    p.spectralWave = read.fraction<P::spectralWave>();
    p.spectralRate = read.plain<P::spectralRate>();
    p.dimension = read.fraction<P::dimension>();
    p.fold = read.fraction<P::fold>();
    p.spark = read.fraction<P::spark>();
    p.chaos = read.fraction<P::chaos>();
    p.mix = read.fraction<P::mix>();
    p.output = read.plain<P::output>();
    p.matchSourceLevel = read.toggle<P::matchSourceLevel>();
    p.resultLevel = read.plain<P::resultLevel>();
    p.autoLevel = read.steps<P::autoLevel>();
    p.audioQuality = read.steps<P::audioQuality>();

    const auto effectiveLocks = expandLockMask (lockWord);
    const auto isLocked = [effectiveLocks] (int index) { return (effectiveLocks & lockBit (index)) != 0; };
    const auto macroAmount = [&raw] (int macro) { return finiteRawValue (raw, macro) * 0.01f; };

    // A locked target is left exactly as it is.
    for (const auto& push : macroPushes)
        if (! isLocked (push.target))
            if (auto* field = fractionField (p, push.target))
                *field = juce::jlimit (0.0f, push.ceiling, *field + macroAmount (push.macro) * push.perUnit);

    for (const auto& step : macroSteps)
        if (! isLocked (step.target))
            if (auto* field = stepField (p, step.target))
                *field = juce::jlimit ((int32_t) plainMinimum (step.target), (int32_t) plainMaximum (step.target),
                                       *field + roundHalfEven (macroAmount (step.macro) * step.perUnit));

    if (! isLocked (P::spectralRate))
        p.spectralRate = juce::jlimit (plainMinimum (P::spectralRate), plainMaximum (P::spectralRate),
                                       p.spectralRate * std::pow (2.0f, motionRateOctaves * macroAmount (P::macroMotion)));

    // A synced echo without a usable tempo is silent, whatever the macros and locks say.
    if (p.delaySync != 0 && ! tempoIsValid)
        p.delay = 0.0f;

    return p;
}
