#include "core/SeededRandom.h"
#include "processor/parameters/VariationLocks.h"
#include "processor/VortisaneAudioProcessor.h"

#include <iterator>

namespace
{
// The stages that give a variant its character; a stronger push lands on one of them at random.
const char* const characterStages[] { "glitch", "resonance", "ring", "crush", "delay", "spectralWave", "chaos" };
constexpr int numCharacterStages = static_cast<int> (std::size (characterStages));
constexpr int maximumStageAttempts = 16;

constexpr uint32_t variantSeedStep = 7919;

// How far the jitter may move a parameter at full amount, in normalised units: stepped controls and
// those heard as pitch or time move less than the rest.
float jitterSpread (const juce::String& parameterId)
{
    if (parameterId == "reduce" || parameterId == "division")
        return 0.18f;

    if (parameterId == "ringFreq" || parameterId == "resFreq" || parameterId == "delayTime" || parameterId == "tone"
        || parameterId == "spectralRate")
        return 0.22f;

    return 0.26f;
}
} // namespace

juce::StringArray VortisaneAudioProcessor::takeLockedIds (const juce::StringArray& lockedIds)
{
    setMacroLocks (lockedIds);
    return effectiveLockedParameterIds (macroLockMask.load(), lockedIds);
}

void VortisaneAudioProcessor::generateVariants (uint32_t seed, float amount, const juce::StringArray& lockedIds)
{
    mutationSeed = seed;
    const auto locked = takeLockedIds (lockedIds);

    mutationBaseline = captureStateSnapshot();
    mutationVariants.clear();
    quarnSessionStore.reset();

    for (uint32_t i = 0; i < 4; ++i)
        mutationVariants.push_back (buildVariant (mutationBaseline, seed + i * variantSeedStep, amount, locked));

    // The sound stays A, so this is no undo step.
    applyStateSnapshot (mutationBaseline);
}

void VortisaneAudioProcessor::mutate (uint32_t seed, float amount, const juce::StringArray& lockedIds)
{
    mutationSeed = seed;
    const auto locked = takeLockedIds (lockedIds);

    const auto variant = buildVariant (captureStateSnapshot(), seed, amount, locked);
    applyStateSnapshot (variant);

    mutationVariants.clear();
    mutationBaseline = juce::ValueTree();
    quarnSessionStore.reset();

    pushStateHistory (variant);
}

juce::ValueTree VortisaneAudioProcessor::buildVariant (const juce::ValueTree& base, uint32_t seed, float amount,
                                                       const juce::StringArray& locked) const
{
    auto variant = base.createCopy();

    const auto c = juce::jlimit (0.0f, 1.0f, amount);
    SeededRandom random (seed);

    // Host order, not the tree's child order, decides which parameter takes which draw.
    const auto& nonCreative = nonCreativeParameterIds();

    for (auto* parameter : getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);

        if (ranged == nullptr)
            continue;

        const auto parameterId = ranged->getParameterID();

        if (nonCreative.contains (parameterId) || locked.contains (parameterId))
            continue;

        const auto r = random.nextFloat();
        const auto spread = jitterSpread (parameterId) * c;
        writeParameterNodeNormalised (variant, *ranged, readParameterNodeNormalised (variant, *ranged) + (r + r - 1.0f) * spread);
    }

    const auto pushesWanted = c >= 0.55f ? 3 : (c >= 0.25f ? 2 : 1);
    const auto pushSize = (0.45f * c + 0.2f) * c;

    for (int pushed = 0, attempts = 0; pushed < pushesWanted && attempts < maximumStageAttempts; ++attempts)
    {
        const juce::String stageId (characterStages[random.nextInt (numCharacterStages)]);
        auto* stage = parameters.getParameter (stageId);

        // A locked stage costs the attempt but not the sign draw.
        if (stage == nullptr || locked.contains (stageId))
            continue;

        const auto sign = random.nextFloat() < 0.5f ? -1.0f : 1.0f;
        writeParameterNodeNormalised (variant, *stage, readParameterNodeNormalised (variant, *stage) + pushSize * sign);
        ++pushed;
    }

    variant.removeProperty ("quarnVariantName", nullptr);
    return variant;
}

bool VortisaneAudioProcessor::restoreBaseline()
{
    if (! mutationBaseline.isValid())
        return false;

    const auto baseline = mutationBaseline;
    applyStateSnapshot (baseline);
    pushStateHistory (captureStateSnapshot());
    return true;
}

bool VortisaneAudioProcessor::selectVariant (int index)
{
    if (static_cast<unsigned int> (index) >= mutationVariants.size())
        return false;

    const auto variant = mutationVariants[static_cast<size_t> (index)];
    applyStateSnapshot (variant);
    pushStateHistory (captureStateSnapshot());
    return true;
}
