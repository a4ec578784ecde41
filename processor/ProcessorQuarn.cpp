#include "creator/quarn/QuarnRecipes.h"
#include "core/SeededRandom.h"
#include "processor/parameters/VariationLocks.h"
#include "processor/VortisaneAudioProcessor.h"

#include <utility>

using vortisane::QuarnPersonality;

namespace
{
// Below this the classifier's family is a guess, and AUTO stays blind.
constexpr float confidentSourceAnalysis = 0.52f;

// The ??? focus step draws from a sequence of its own, apart from the jitter's.
constexpr uint32_t focusSequenceMask = 0xA53C9E17u;

// ??? variants never run away in the echo or come out louder than 92 % feedback and -3 dB allow.
const std::pair<const char*, float> mysteryCeilings[] { { "feedback", 0.92f }, { "output", 0.625f } };
} // namespace

SourceAnalysis VortisaneAudioProcessor::currentSourceAnalysisForQuarn()
{
    return getSourceAnalysis();
}

void VortisaneAudioProcessor::generateQuarn (uint32_t seed, QuarnPersonality personality, float chaosPercent,
                                             const juce::StringArray& lockedIds, bool reducedMotion, bool fromSessionBaseline)
{
    const auto locked = takeLockedIds (lockedIds);
    mutationSeed = seed;

    // AUTO follows the source when the analysis is sure of its family.
    auto chosen = personality;

    if (chosen == QuarnPersonality::Auto)
    {
        const auto analysis = currentSourceAnalysisForQuarn();

        if (analysis.family != SourceFamily::Uncertain && analysis.confidence >= confidentSourceAnalysis)
            chosen = static_cast<QuarnPersonality> (analysis.suggestedPersonality);
    }

    const auto resolved = static_cast<int> (resolveQuarnPersonality (chosen, seed));
    const auto focusIds = getQuarnPersonality (resolved).focusParameterIds;

    auto base = captureStateSnapshot();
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
            [this, &locked, focusIds, resolved, requested] (const juce::ValueTree& baseline, uint32_t variantSeed, float amount)
    { return buildQuarnVariant (baseline, variantSeed, amount, locked, focusIds, resolved, requested); };

    const auto session = buildQuarnSession (quarnSessionStore, base, seed, chosen, chaosPercent, reducedMotion, recipe);

    // A and B1..B4 of the variation workflow now address this session's Before and variants.
    mutationBaseline = session.baseline.createCopy();
    mutationVariants.clear();

    for (const auto& variant : session.variants)
        mutationVariants.push_back (variant.createCopy());

    if (! auditionQuarnVariant (0))
        applyStateSnapshot (mutationBaseline);
}

juce::ValueTree VortisaneAudioProcessor::buildQuarnVariant (const juce::ValueTree& baseline, uint32_t variantSeed, float amount,
                                                            const juce::StringArray& lockedIds, const juce::StringArray& focusIds,
                                                            int resolvedPersonality, int requestedPersonality) const
{
    if (requestedPersonality == static_cast<int> (QuarnPersonality::Enhance))
        return buildEnhanceVariant (parameters, baseline, variantSeed, amount, lockedIds);

    if (requestedPersonality != static_cast<int> (QuarnPersonality::Mystery))
        return buildPersonalityVariant (parameters, baseline, variantSeed, amount, resolvedPersonality, lockedIds);

    // ???: the chaotic jitter of the variation workflow, leaning on the controls of the
    // personality the seed picked.
    auto variant = buildVariant (baseline, variantSeed, amount, lockedIds);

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

bool VortisaneAudioProcessor::auditionQuarnVariant (int index)
{
    juce::ValueTree variant;

    if (! quarnSessionStore.selectVariant (index, variant))
        return false;

    if (variant.isValid())
    {
        applyStateSnapshot (variant);
        pushStateHistory (variant);
    }

    return true;
}

bool VortisaneAudioProcessor::keepQuarnVariant()
{
    juce::ValueTree kept;

    if (! quarnSessionStore.keepSelectedVariant (kept))
        return false;

    // The variant as stored, so edits made while auditioning it are replaced.
    if (kept.isValid())
    {
        applyStateSnapshot (kept);
        pushStateHistory (kept);
    }

    return true;
}

bool VortisaneAudioProcessor::restoreQuarnBaseline()
{
    const auto session = quarnSessionStore.get();

    if (! session.baseline.isValid())
        return false;

    applyStateSnapshot (session.baseline);
    pushStateHistory (session.baseline);
    return true;
}
