#include "processor/variation/VariationSession.h"

#include "core/SeededRandom.h"
#include "creator/quarn/QuarnRecipes.h"
#include "processor/parameters/Parameters.h"
#include "processor/parameters/VariationLocks.h"

#include <iterator>
#include <utility>

using vortisane::QuarnPersonality;

namespace
{
// The stages that give a variant its character; a stronger push lands on one of them at random.
const char* const characterStages[] { "glitch", "resonance", "ring", "crush", "delay", "spectralWave", "chaos" };
constexpr int numCharacterStages = static_cast<int> (std::size (characterStages));
constexpr int maximumStageAttempts = 16;

constexpr int numOfferedVariants = 4;
constexpr uint32_t variantSeedStep = 7919;

// Below this the classifier's family is a guess, and AUTO stays blind.
constexpr float confidentSourceAnalysis = 0.52f;

// The ??? focus step draws from a sequence of its own, apart from the jitter's.
constexpr uint32_t focusSequenceMask = 0xA53C9E17u;

// ??? variants never run away in the echo or come out louder than 92 % feedback and -3 dB allow.
const std::pair<const char*, float> mysteryCeilings[] { { "feedback", 0.92f }, { "output", 0.625f } };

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

VariationSession::VariationSession (juce::AudioProcessorValueTreeState& parameterState) : parameters (parameterState) {}

void VariationSession::offerVariants (const juce::ValueTree& newBaseline, uint32_t newSeed, float amount,
                                      const juce::StringArray& lockedIds)
{
    seed = newSeed;
    baseline = newBaseline;
    variants.clear();
    quarnSessionStore.reset();

    for (uint32_t i = 0; i < numOfferedVariants; ++i)
        variants.push_back (buildVariant (baseline, newSeed + i * variantSeedStep, amount, lockedIds));
}

juce::ValueTree VariationSession::mutate (const juce::ValueTree& current, uint32_t newSeed, float amount,
                                          const juce::StringArray& lockedIds)
{
    seed = newSeed;
    auto variant = buildVariant (current, newSeed, amount, lockedIds);

    variants.clear();
    baseline = juce::ValueTree();
    quarnSessionStore.reset();
    return variant;
}

juce::ValueTree VariationSession::buildVariant (const juce::ValueTree& base, uint32_t variantSeed, float amount,
                                                const juce::StringArray& locked) const
{
    auto variant = base.createCopy();

    const auto c = juce::jlimit (0.0f, 1.0f, amount);
    SeededRandom random (variantSeed);

    // Host order, not the tree's child order, decides which parameter takes which draw.
    const auto& nonCreative = nonCreativeParameterIds();

    for (auto* parameter : parameters.processor.getParameters())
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

void VariationSession::generateQuarn (const juce::ValueTree& current, uint32_t newSeed, QuarnPersonality personality, float chaosPercent,
                                      const juce::StringArray& locked, bool reducedMotion, bool fromSessionBaseline,
                                      const SourceAnalysis& analysis)
{
    seed = newSeed;

    // AUTO follows the source when the analysis is sure of its family.
    auto chosen = personality;

    if (chosen == QuarnPersonality::Auto && analysis.family != SourceFamily::Uncertain && analysis.confidence >= confidentSourceAnalysis)
        chosen = static_cast<QuarnPersonality> (analysis.suggestedPersonality);

    const auto resolved = static_cast<int> (resolveQuarnPersonality (chosen, newSeed));
    const auto focusIds = getQuarnPersonality (resolved).focusParameterIds;

    auto base = current;
    const auto previous = quarnSessionStore.get();

    // A regeneration keeps the old Before, except for what the user protects now: the lock word,
    // every locked control and every non-creative one come from the current sound.
    if (fromSessionBaseline && previous.baseline.isValid())
    {
        auto before = previous.baseline.createCopy();
        before.setProperty ("macroLocks", base.getProperty ("macroLocks"), nullptr);

        const auto takeFromCurrentSound = [&] (const juce::String& parameterId)
        {
            if (auto* parameter = parameters.getParameter (parameterId))
                writeParameterNodeNormalised (before, *parameter, readParameterNodeNormalised (base, *parameter));
        };

        for (const auto& parameterId : locked)
            takeFromCurrentSound (parameterId);

        for (const auto& parameterId : nonCreativeParameterIds())
            takeFromCurrentSound (parameterId);

        base = before;
    }

    const auto requested = static_cast<int> (personality);
    const QuarnVariantRecipe recipe =
            [this, &locked, focusIds, resolved, requested] (const juce::ValueTree& variantBase, uint32_t variantSeed, float amount)
    { return buildQuarnVariant (variantBase, variantSeed, amount, locked, focusIds, resolved, requested); };

    adoptSession (buildQuarnSession (quarnSessionStore, base, newSeed, chosen, chaosPercent, reducedMotion, recipe));
}

juce::ValueTree VariationSession::buildQuarnVariant (const juce::ValueTree& base, uint32_t variantSeed, float amount,
                                                     const juce::StringArray& lockedIds, const juce::StringArray& focusIds,
                                                     int resolvedPersonality, int requestedPersonality) const
{
    if (requestedPersonality == static_cast<int> (QuarnPersonality::Enhance))
        return buildEnhanceVariant (parameters, base, variantSeed, amount, lockedIds);

    if (requestedPersonality != static_cast<int> (QuarnPersonality::Mystery))
        return buildPersonalityVariant (parameters, base, variantSeed, amount, resolvedPersonality, lockedIds);

    // ???: the chaotic jitter of the variation workflow, leaning on the controls of the
    // personality the seed picked.
    auto variant = buildVariant (base, variantSeed, amount, lockedIds);

    if (focusIds.isEmpty())
        return variant;

    SeededRandom random (variantSeed ^ focusSequenceMask);

    for (const auto& parameterId : focusIds)
    {
        auto* parameter = parameters.getParameter (parameterId);

        if (parameter == nullptr || lockedIds.contains (parameterId))
            continue;

        const auto sign = random.nextBool() ? 1.0f : -1.0f;
        const auto r = random.nextFloat();
        writeParameterNodeNormalised (variant, *parameter,
                                      readParameterNodeNormalised (variant, *parameter) + (r * 0.18f + 0.08f) * (sign * amount));
    }

    for (const auto& [parameterId, ceiling] : mysteryCeilings)
    {
        auto* parameter = parameters.getParameter (parameterId);

        if (parameter != nullptr && ! lockedIds.contains (parameterId))
            writeParameterNodeNormalised (variant, *parameter, juce::jmin (readParameterNodeNormalised (variant, *parameter), ceiling));
    }

    return variant;
}

void VariationSession::adoptSession (const QuarnSession& session)
{
    baseline = session.baseline.createCopy();
    variants.clear();

    for (const auto& variant : session.variants)
        variants.push_back (variant.createCopy());
}

void VariationSession::restore (const juce::ValueTree& savedBaseline, const std::vector<juce::ValueTree>& savedVariants,
                                const QuarnSession& session, uint32_t savedSeed)
{
    baseline = savedBaseline.isValid() ? savedBaseline.createCopy() : juce::ValueTree();
    variants.clear();

    for (const auto& variant : savedVariants)
        variants.push_back (variant.createCopy());

    if (session.isComplete())
        quarnSessionStore.set (session);
    else
        quarnSessionStore.reset();

    seed = savedSeed;
}

void VariationSession::clear()
{
    variants.clear();
    baseline = juce::ValueTree();
    quarnSessionStore.reset();
}

// Nothing writes workflow-restore marks yet: the group restore that marks its snapshots, and with
// it the session bookkeeping these marks drive, is still to come. Applying a marked snapshot
// therefore has nothing to bring back in step.
void VariationSession::reconcileWorkflowRestoreMarks (const juce::ValueTree& appliedTree)
{
    juce::ignoreUnused (appliedTree);
}
