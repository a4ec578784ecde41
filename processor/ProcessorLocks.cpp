#include "processor/VortisaneAudioProcessor.h"

#include <cmath>

uint64_t VortisaneAudioProcessor::getMacroLocks() const
{
    return macroLockMask.load();
}

void VortisaneAudioProcessor::setMacroLocks (const juce::StringArray& lockedParameterIds)
{
    auto updated = macroLockMask.load() & ~lockableBitsMask;

    for (const auto& parameterId : lockedParameterIds)
    {
        const auto index = lockableParameterIndex (parameterId);

        if (index >= 0)
            updated |= uint64_t { 1 } << index;
    }

    if (macroLockMask.exchange (updated) != updated)
        markStateDirty();
}

uint64_t VortisaneAudioProcessor::lockBitForParameter (const char* parameterId)
{
    const auto index = lockableParameterIndex (juce::String (juce::CharPointer_UTF8 (parameterId)));
    return index >= 0 ? uint64_t { 1 } << index : 0;
}

bool VortisaneAudioProcessor::isParameterLocked (const juce::String& parameterId) const
{
    const auto index = lockableParameterIndex (parameterId);
    return index >= 0 && ((macroLockMask.load() >> index) & 1u) != 0;
}

bool VortisaneAudioProcessor::isPresetLevelLocked() const
{
    return static_cast<bool> (parameters.state.getProperty ("presetLevelLock", false));
}

//==============================================================================
namespace
{
// Integer fields round to the nearest integer with halves to even (the default rounding mode).
int32_t roundHalfEven (float value) noexcept
{
    return static_cast<int32_t> (std::nearbyint (value));
}

struct MacroApplier
{
    uint64_t effectiveLocks;

    bool isLocked (int lockBit) const noexcept { return ((effectiveLocks >> lockBit) & 1u) != 0; }

    // Adds m x coefficient to an unlocked fraction and clamps it; a locked target is left exactly as it is.
    void add (float& target, int lockBit, float m, float coefficient, float upper = 1.0f) const noexcept
    {
        if (! isLocked (lockBit))
            target = juce::jlimit (0.0f, upper, target + m * coefficient);
    }

    void addSteps (int32_t& target, int lockBit, float m, float coefficient, int32_t lower, int32_t upper) const noexcept
    {
        if (! isLocked (lockBit))
            target = juce::jlimit (lower, upper, target + roundHalfEven (m * coefficient));
    }
};
} // namespace

EngineParameters& VortisaneAudioProcessor::snapshotEngineParameters (EngineParameters& p) const
{
    namespace P = ParameterIndex;
    const auto fraction = [this] (int index) { return rawValue (index) * 0.01f; };

    p.input = rawValue (P::input);
    p.drive = fraction (P::drive);
    p.crush = fraction (P::crush);
    p.reduce = roundHalfEven (rawValue (P::reduce));
    p.ring = fraction (P::ring);
    p.ringFreq = rawValue (P::ringFreq);
    p.resonance = fraction (P::resonance);
    p.resFreq = rawValue (P::resFreq);
    p.resDecay = fraction (P::resDecay);
    p.glitch = fraction (P::glitch);
    p.division = roundHalfEven (rawValue (P::division));
    p.reverse = fraction (P::reverse);
    p.delay = fraction (P::delay);
    p.delayTime = rawValue (P::delayTime);
    p.delaySync = roundHalfEven (rawValue (P::delaySync));
    p.feedback = fraction (P::feedback);
    p.tone = rawValue (P::tone);
    p.spectralWave = fraction (P::spectralWave);
    p.spectralRate = rawValue (P::spectralRate);
    p.dimension = fraction (P::dimension);
    p.fold = fraction (P::fold);
    p.spark = fraction (P::spark);
    p.chaos = fraction (P::chaos);
    p.mix = fraction (P::mix);
    p.output = rawValue (P::output);
    p.matchSourceLevel = rawValue (P::matchSourceLevel) >= 0.5f;
    p.resultLevel = rawValue (P::resultLevel);
    p.autoLevel = roundHalfEven (rawValue (P::autoLevel));
    p.audioQuality = roundHalfEven (rawValue (P::audioQuality));

    const MacroApplier macro { expandLockMask (macroLockMask.load (std::memory_order_relaxed)) };

    const auto damage = fraction (P::macroDamage);
    macro.add (p.drive, P::drive, damage, 0.48f);
    macro.add (p.crush, P::crush, damage, 0.55f);
    macro.add (p.fold, P::fold, damage, 0.62f);
    macro.add (p.spark, P::spark, damage, 0.26f);
    macro.addSteps (p.reduce, P::reduce, damage, 12.0f, 1, 32);

    const auto fracture = fraction (P::macroFracture);
    macro.add (p.glitch, P::glitch, fracture, 0.72f);
    macro.add (p.reverse, P::reverse, fracture, 0.52f);
    macro.add (p.chaos, P::chaos, fracture, 0.24f);
    macro.addSteps (p.division, P::division, fracture, 2.0f, 0, 5);

    const auto space = fraction (P::macroSpace);
    macro.add (p.resonance, P::resonance, space, 0.38f);
    macro.add (p.resDecay, P::resDecay, space, 0.34f);
    macro.add (p.delay, P::delay, space, 0.58f);
    macro.add (p.feedback, P::feedback, space, 0.34f, 0.92f);
    macro.add (p.dimension, P::dimension, space, 0.48f);

    const auto motion = fraction (P::macroMotion);
    macro.add (p.ring, P::ring, motion, 0.32f);
    macro.add (p.spectralWave, P::spectralWave, motion, 0.54f);
    macro.add (p.chaos, P::chaos, motion, 0.30f);
    macro.add (p.dimension, P::dimension, motion, 0.24f);

    if (! macro.isLocked (P::spectralRate))
        p.spectralRate = juce::jlimit (0.03f, 12.0f, p.spectralRate * std::pow (2.0f, 3.2f * motion));

    // A synced echo without a usable tempo is silent, whatever the macros and locks say.
    if (p.delaySync != 0 && ! transport.isTempoValid())
        p.delay = 0.0f;

    return p;
}
