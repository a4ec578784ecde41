/*
 * Cuts seeded variants from a parameter tree and keeps the seed, baseline, variant list and Quarn
 * session that belong together. offerVariants and mutate go through buildVariant and drop the
 * session; generateQuarn picks a personality and a base, gives buildQuarnSession a recipe that
 * calls buildQuarnVariant, and copies the outcome into baseline and variants. A group restore
 * takes two steps: prepareWorkflowRestore builds the trees and changes nothing here, then
 * storeWorkflowRestore writes the result to the session and the list.
 * reconcileWorkflowRestoreMarks repeats that write for a marked snapshot that was applied.
 */
#include "processor/variation/VariationSession.h"

#include "core/SeededRandom.h"
#include "creator/quarn/QuarnRecipes.h"
#include "processor/parameters/LockWord.h"
#include "processor/parameters/Parameters.h"
#include "processor/parameters/VariationLocks.h"
#include "processor/state/StateHistory.h"
#include "processor/variation/WorkflowGroups.h"

#include <algorithm>
#include <cmath>

#include <iterator>
#include <utility>

using vortisane::QuarnPersonality;

namespace
{
// The stages that give a variant its character; a stronger push lands on one of them at random.
const char* const characterStages[] { "glitch", "resonance", "ring", "crush", "delay", "spectralWave", "chaos" };
constexpr int numCharacterStages = static_cast<int> (std::size (characterStages));
// Bounds the search for an unlocked stage: with all of them locked, the push loop would otherwise
// never end.
constexpr int maximumStageAttempts = 16;

constexpr int numOfferedVariants = 4;
// From seed 100 the four variants use 100, 8019, 15938 and 23857; near the top of the range the
// unsigned sum wraps round.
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
    // Assigning a ValueTree shares its nodes, so A stays tied to the caller's tree. The loop below
    // reads this member, since newBaseline may refer into the list cleared next.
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
    // Built before anything is cleared, since current may refer to the baseline or to a variant
    // held here.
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

        // Drawn only after the skips: a locked parameter takes no number, so locking one more
        // moves the later parameters up by one draw.
        const auto r = random.nextFloat();
        const auto spread = jitterSpread (parameterId) * c;
        // r + r - 1 spreads a draw between 0 and 1 over -1 to 1. With amount 0.5 and a full spread
        // of 0.26, a draw of 0.75 adds 0.5 * 0.13 = 0.065.
        writeParameterNodeNormalised (variant, *ranged, readParameterNodeNormalised (variant, *ranged) + (r + r - 1.0f) * spread);
    }

    const auto pushesWanted = c >= 0.55f ? 3 : (c >= 0.25f ? 2 : 1);
    // Grows faster than the amount: 0.2125 at 0.5, but 0.65 at 1. At 0 the single push still takes
    // its draws and adds nothing.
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
        // The same stage may come up again; each push counts, and they add up or work against each
        // other.
        ++pushed;
    }

    // A base that was itself a named variant would otherwise pass its name on to the new sound.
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

    // A confidence of exactly 0.52 is enough. The suggestion replaces AUTO before
    // resolveQuarnPersonality runs, so the focus controls follow it too.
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
        // Edited as a copy, so values taken from the current sound do not reach the Before that
        // previous holds.
        auto before = previous.baseline.createCopy();
        before.setProperty ("macroLocks", base.getProperty ("macroLocks"), nullptr);

        // Reads from base, which must therefore stay the current sound until both loops are done.
        // Ids unknown to the parameter state are passed over.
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

    // The personality asked for, not the one AUTO turned into: an AUTO request takes the
    // buildPersonalityVariant branch whatever it resolves to, and the resolved value goes along as
    // an argument.
    const auto requested = static_cast<int> (personality);
    // locked is captured by reference, so the recipe may run only while this call lasts.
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

    // Each step adds 0.08 to 0.26 of the range times the amount to what the jitter left: a draw of
    // 0.5 at amount 0.5 gives 0.17 * 0.5 = 0.085, up or down. A locked control takes neither of
    // the two draws.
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

    // Applied last, because both the jitter and the focus step can lift these controls. The
    // ceilings are normalised values, and a locked control stays where it is even above its
    // ceiling.
    for (const auto& [parameterId, ceiling] : mysteryCeilings)
    {
        auto* parameter = parameters.getParameter (parameterId);

        if (parameter != nullptr && ! lockedIds.contains (parameterId))
            writeParameterNodeNormalised (variant, *parameter, juce::jmin (readParameterNodeNormalised (variant, *parameter), ceiling));
    }

    return variant;
}

// Leaves the session store and the seed alone. The deep copies keep later edits to A or the
// offered variants out of the session passed in.
void VariationSession::adoptSession (const QuarnSession& session)
{
    baseline = session.baseline.createCopy();
    variants.clear();

    for (const auto& variant : session.variants)
        variants.push_back (variant.createCopy());
}

// savedVariants must not be the list getVariants returns, because that list is emptied before
// savedVariants is read.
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

// The seed stays, so getSeed still gives the last one used.
void VariationSession::clear()
{
    variants.clear();
    baseline = juce::ValueTree();
    quarnSessionStore.reset();
}

//==============================================================================
namespace
{
// Guards the array access in storeSelectedVariant: only a selection from 0 to numVariants - 1
// passes. One invalid variant is enough to refuse the whole session.
bool canRestoreInto (const QuarnSession& session)
{
    if (! session.baseline.isValid() || session.selectedVariant < 0 || session.selectedVariant >= QuarnSession::numVariants)
        return false;

    for (const auto& variant : session.variants)
        if (! variant.isValid())
            return false;

    return true;
}

// The result is a handle on the child inside tree, not a copy, so setting a property on it changes
// tree. prepareWorkflowRestore relies on this to edit after. An unknown id gives an invalid tree.
juce::ValueTree parameterNode (const juce::ValueTree& tree, const juce::String& parameterId)
{
    for (const auto& child : tree)
        if (child.hasType ("PARAM") && child.getProperty ("id").toString() == parameterId)
            return child;

    return {};
}

struct ChangeLine
{
    float fractionOfRange;
    juce::String text;
};

constexpr size_t maximumLinesPerGroup = 4;
} // namespace

bool VariationSession::prepareWorkflowRestore (unsigned group, const juce::ValueTree& current, uint64_t lockWord,
                                               WorkflowRestore& restore) const
{
    auto session = quarnSessionStore.get();

    // workflowGroupMask answers any unknown group with TONE, so a group of 3 or more has to be
    // refused here.
    if (group >= numWorkflowGroups || ! canRestoreInto (session) || ! current.isValid())
        return false;

    auto before = current.createCopy();
    // Marked before after is copied from it, so both snapshots carry the same marks and either one
    // can be matched to the session later.
    StateHistory::markWorkflowRestore (before, session.seed, session.selectedVariant);
    auto after = before.createCopy();

    // The restore compares the stored values themselves: a difference too small to report still
    // goes back.
    bool changed = false;

    // Only the group's bits that no effective lock covers remain. SPACE is 0x47000; if the
    // expanded locks hold just bit 14 (0x4000), 0x43000 is left, which is three controls.
    for (const auto& parameterId : parameterIdsFromMask (workflowGroupMask (group) & ~expandLockMask (lockWord)))
    {
        const auto from = parameterNode (session.baseline, parameterId);
        auto to = parameterNode (after, parameterId);

        if (! from.isValid() || ! to.isValid() || from.getProperty ("value") == to.getProperty ("value"))
            continue;

        to.setProperty ("value", from.getProperty ("value"), nullptr);
        changed = true;
    }

    // The caller's restore is still untouched here, so false leaves whatever it held before.
    if (! changed)
        return false;

    restore = { before, after, session };
    return true;
}

// Puts back the whole session copy taken at preparation, so a session change made in between would
// be overwritten. Expects a restore that prepareWorkflowRestore filled and returned true for.
void VariationSession::storeWorkflowRestore (const WorkflowRestore& restore)
{
    storeSelectedVariant (restore.session, restore.after);
}

// session must have passed canRestoreInto, as the index is not checked against its variants here.
// It arrives by value, so the edit stays local until set publishes it. The offered list has its
// own length and may be empty, hence the check before the second write.
void VariationSession::storeSelectedVariant (QuarnSession session, const juce::ValueTree& tree)
{
    const auto selected = static_cast<size_t> (session.selectedVariant);
    session.variants[selected] = tree.createCopy();
    quarnSessionStore.set (session);

    if (selected < variants.size())
        variants[selected] = tree.createCopy();
}

juce::String VariationSession::describeQuarnChanges (const juce::ValueTree& current) const
{
    const auto session = quarnSessionStore.get();

    if (! session.baseline.isValid())
        return "Generate a QUARN result to compare it with Before.";

    juce::String report;

    for (unsigned group = 0; group < numWorkflowGroups; ++group)
    {
        report << workflowGroupHeading (group) << "\n";
        std::vector<ChangeLine> lines;

        // Locks only protect from a restore; the report shows every change.
        for (const auto& parameterId : parameterIdsFromMask (workflowGroupMask (group)))
        {
            const auto beforeNode = parameterNode (session.baseline, parameterId);
            const auto currentNode = parameterNode (current, parameterId);
            auto* parameter = parameters.getParameter (parameterId);

            if (! beforeNode.isValid() || ! currentNode.isValid() || parameter == nullptr)
                continue;

            const auto from = static_cast<float> (static_cast<double> (beforeNode.getProperty ("value")));
            const auto to = static_cast<float> (static_cast<double> (currentNode.getProperty ("value")));

            // In knob travel, as a host shows the control: on a skewed control equal steps of value
            // are unequal steps of the knob.
            const auto& range = parameter->getNormalisableRange();
            // On a linear range of 0 to 10, going from 2 to 4.5 gives 0.25 and prints as 25.0% of
            // range. Snapping first brings stored values to legal ones before they are converted;
            // the printed numbers are the unsnapped ones.
            const auto distance = std::abs (range.convertTo0to1 (range.snapToLegalValue (to))
                                            - range.convertTo0to1 (range.snapToLegalValue (from)));

            // Written as a negation so that a NaN distance is skipped too; it would break the
            // ordering the sort needs.
            if (! (distance > 1.0e-6f))
                continue;

            lines.push_back ({ distance,
                               parameterId + ": " + juce::String (static_cast<double> (from), 2) + " -> "
                                       + juce::String (static_cast<double> (to), 2) + " ("
                                       + juce::String (static_cast<double> (distance) * 100.0, 1) + "% of range)" });
        }

        // Equal distances keep the order in which they were gathered, so the same input gives the
        // same report.
        std::stable_sort (lines.begin(), lines.end(),
                          [] (const ChangeLine& a, const ChangeLine& b) { return a.fractionOfRange > b.fractionOfRange; });

        if (lines.empty())
            report << "No control changes.\n";

        // With six changes the four largest are printed, and nothing in the report hints at the
        // other two.
        for (size_t i = 0; i < juce::jmin (lines.size(), maximumLinesPerGroup); ++i)
            report << lines[i].text << "\n";

        report << "\n";
    }

    return report;
}

// Does nothing for a tree without marks, since its seed reads as -1.
void VariationSession::reconcileWorkflowRestoreMarks (const juce::ValueTree& appliedTree)
{
    const auto session = quarnSessionStore.get();

    // Only while the session is the one the marks name: after a new generation the seed differs,
    // after another audition the variant does, and the old sound then leaves the session alone.
    if (! canRestoreInto (session) || ! StateHistory::workflowRestoreMarksMatch (appliedTree, session.seed, session.selectedVariant))
        return;

    // The copy keeps its marks, just as the tree stored by storeWorkflowRestore does.
    storeSelectedVariant (session, appliedTree);
}
