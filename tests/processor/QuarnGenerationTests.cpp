/*
 * Checks the generator that builds four variants of a sound from a seed, a personality, a chaos
 * value and a list of locked controls. The tests drive it through a processor: generateQuarn fills
 * a session with the starting sound and the variants and auditions the first, and the audition,
 * keep and restore calls then act on that session. Results are compared with values pinned here,
 * or with the recipe functions called directly with the same seed, amount and locks. Helpers set
 * up a known sound and recompute the seed of a variant, so a change in seeding or lock handling
 * shows up as a different state tree.
 */
#include "core/ContentHash.h"
#include "creator/quarn/QuarnRecipes.h"
#include "processor/parameters/VariationLocks.h"
#include "tests/support/TestProcessors.h"

#include <gtest/gtest.h>

#include <vector>

using namespace vortisane::testing;
using vortisane::QuarnPersonality;

namespace
{
const char* const creativeIds[] { "drive",    "crush",        "reduce",       "ring",      "ringFreq", "resonance", "resFreq",
                                  "resDecay", "glitch",       "division",     "reverse",   "delay",    "delayTime", "feedback",
                                  "tone",     "spectralWave", "spectralRate", "dimension", "fold",     "spark",     "chaos" };

// Output below -3 dB, so that the ??? ceiling leaves it alone.
void shapeSound (VortisaneAudioProcessor& processor)
{
    setPlainValue (processor, "input", -4.0f);
    setPlainValue (processor, "drive", 33.0f);
    setPlainValue (processor, "ringFreq", 1000.0f);
    setPlainValue (processor, "feedback", 45.0f);
    setPlainValue (processor, "mix", 70.0f);
    setPlainValue (processor, "output", -6.0f);
    setPlainValue (processor, "macroSpace", 25.0f);
    setPlainValue (processor, "standaloneTempo", 96.0f);
}

// Repeats the seeding rule outside the generator, so that a recipe can be called directly and
// compared with a session's variant. Pass the resolved personality, not the requested one: an Auto
// request is seeded with the tag of the recipe it ends up using.
uint32_t variantSeed (uint32_t seed, int variant, QuarnPersonality resolved)
{
    // The sum is unsigned and wraps modulo 2^32, which is part of the rule: seed 0xFFFFFFFF with
    // variant 1 gives 7918 before the tag is added. Variant 0 adds only the tag.
    return seed + (uint32_t) variant * 7919u + getQuarnPersonality ((int) resolved).seedTag;
}

// Loops over this list also cover the entries that need their own handling: Auto, which is
// resolved to another personality first, and Mystery and Enhance, which do not go through
// buildPersonalityVariant in the recipe test. A new personality has to be added by hand, or the
// loops below pass without trying it.
const QuarnPersonality allPersonalities[] { QuarnPersonality::Auto,    QuarnPersonality::Broken,       QuarnPersonality::Machine,
                                            QuarnPersonality::Ghost,   QuarnPersonality::Melt,         QuarnPersonality::Void,
                                            QuarnPersonality::Panic,   QuarnPersonality::Glass,        QuarnPersonality::Drunk,
                                            QuarnPersonality::Corrupt, QuarnPersonality::TotalFailure, QuarnPersonality::Mystery,
                                            QuarnPersonality::Enhance };
} // namespace

//==============================================================================
// One reviewed ??? variant pins the jitter, the focus step with its own sequence and the ceilings.
TEST (QuarnGeneration, GoldenMysteryVariant)
{
    auto processor = makePluginProcessor();
    // The arguments are seed, personality, chaos, locked ids, reduced motion and whether this is a
    // regeneration that keeps the previous Before. The sound is the one a new processor starts
    // with, so a changed parameter default can move the pinned values too.
    processor->generateQuarn (2024u, QuarnPersonality::Mystery, 50.0f, {}, false, false);

    const auto session = processor->getQuarnSession();
    ASSERT_TRUE (session.isComplete());
    EXPECT_EQ (session.personality, QuarnPersonality::Mystery);

    struct Pinned
    {
        const char* id;
        float value;
    };
    // Only variant 0 is pinned. Its output sits exactly on the -3 dB ceiling, so that entry fails
    // if the ceiling moves. Nine significant digits are enough to name one float exactly, which is
    // why the literals look uneven.
    const Pinned expected[] {
        { "drive", 2.20000005f },
        { "crush", 2.60000014f },
        { "reduce", 3.0f },
        { "ring", 0.0f },
        { "ringFreq", 236.569992f },
        { "resonance", 19.1000004f },
        { "resFreq", 257.22998f },
        { "resDecay", 32.2000008f },
        { "glitch", 8.40000057f },
        { "division", 2.0f },
        { "reverse", 20.1000004f },
        { "delay", 9.0f },
        { "delayTime", 126.400002f },
        { "feedback", 12.6999998f },
        { "tone", 13091.0f },
        { "spectralWave", 0.0f },
        { "spectralRate", 0.25999999f },
        { "dimension", 26.8000011f },
        { "fold", 3.9000001f },
        { "spark", 0.0f },
        { "chaos", 0.0f },
        { "output", -3.0f },
    };

    // The comparison has no tolerance: the stored value is rounded to float and must then match to
    // the last bit. Reordering random draws or changing a rounding step in the recipe is therefore
    // enough to fail it.
    for (const auto& pinned : expected)
        EXPECT_EQ ((float) nodeValue (session.variants[0], pinned.id), pinned.value) << pinned.id;
}

TEST (QuarnGeneration, SameInputsGiveTheSameVariantsInSeparateProcessors)
{
    for (const auto personality : allPersonalities)
    {
        // One plugin and one standalone processor, so the result may not depend on the kind of
        // host wrapper either.
        auto first = makePluginProcessor();
        auto second = makeStandaloneProcessor();
        shapeSound (*first);
        shapeSound (*second);

        // Whatever happened before does not matter, only the sound and the inputs.
        second->generateQuarn (1u, QuarnPersonality::Panic, 90.0f, { "drive" }, false, false);
        second->auditionQuarnVariant (3);
        // Without this the second processor would start the real run from the auditioned variant 3
        // instead of the shaped sound, and the inputs would no longer be the same.
        second->restoreQuarnBaseline();

        first->generateQuarn (0xABCDEF01u, personality, 65.0f, { "tone", "spark" }, false, false);
        second->generateQuarn (0xABCDEF01u, personality, 65.0f, { "tone", "spark" }, false, false);

        const auto a = first->getQuarnSession();
        const auto b = second->getQuarnSession();

        // Comparing the XML covers the properties of the whole tree as well as the parameter
        // values, so a lock left over from the earlier drive run would be seen here too.
        for (size_t i = 0; i < 4; ++i)
            EXPECT_EQ (a.variants[i].toXmlString(), b.variants[i].toXmlString()) << "personality " << (int) personality << " variant " << i;
    }
}

//==============================================================================
TEST (QuarnGeneration, GenerationAuditionsVariantZeroAsOneUndoStep)
{
    auto processor = makePluginProcessor();
    shapeSound (*processor);
    ProcessorTestAccess access (*processor);
    // The shaped sound with the lock the editor passes, as a step of its own.
    processor->setMacroLocks ({ "mix" });
    // With the lock already in the sound and that sound in the history, the generation has nothing
    // of its own to record beforehand, and the count below can ask for exactly one new step.
    processor->pushStateHistory (processor->captureStateSnapshot());

    const auto before = processor->captureStateSnapshot();
    const auto historySize = access.history().size();

    processor->generateQuarn (77u, QuarnPersonality::Void, 40.0f, { "mix" }, true, false);

    const auto session = processor->getQuarnSession();
    ASSERT_TRUE (session.isComplete());
    EXPECT_EQ (session.selectedVariant, 0);
    EXPECT_EQ (session.keptVariant, -1);
    // A fresh session starts with two history entries. This list is separate from the undo
    // history: auditions lengthen both, while keeping and restoring lengthen only the undo
    // history.
    EXPECT_EQ (session.history.size(), 2u);
    EXPECT_TRUE (session.reducedMotion);
    EXPECT_EQ (session.seed, 77u);
    EXPECT_EQ (access.variation().getSeed(), 77u);
    // The Before must be the sound as it was ahead of the call, not the audition of variant 0 that
    // the same call applies afterwards.
    EXPECT_TRUE (changedIds (before, session.baseline).isEmpty());

    ASSERT_EQ (access.history().size(), historySize + 1);
    EXPECT_EQ (access.history().entry (access.history().size() - 1).toXmlString(), session.variants[0].toXmlString());
    EXPECT_TRUE (changedIds (session.variants[0], processor->captureStateSnapshot()).isEmpty());

    // A and B1..B4 of the variation workflow are deep copies of the Before and the variants.
    const auto baseline = access.variation().getBaseline();
    const auto variants = access.variation().getVariants();
    ASSERT_EQ (variants.size(), 4u);
    EXPECT_EQ (baseline.toXmlString(), session.baseline.toXmlString());

    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ (variants[i].toXmlString(), session.variants[i].toXmlString());

    ASSERT_TRUE (processor->selectVariant (1));
    EXPECT_TRUE (changedIds (session.variants[1], processor->captureStateSnapshot()).isEmpty());

    // A ValueTree is a handle to shared data, so writing through the child found here changes
    // every tree that refers to the same node. If the variation workflow held the session's own
    // trees, the 99 would turn up in the session as well.
    variants[1].getChildWithProperty ("id", "drive").setProperty ("value", 99.0, nullptr);
    baseline.getChildWithProperty ("id", "drive").setProperty ("value", 99.0, nullptr);
    EXPECT_NE (nodeValue (processor->getQuarnSession().variants[1], "drive"), 99.0);
    EXPECT_NE (nodeValue (processor->getQuarnSession().baseline, "drive"), 99.0);
}

TEST (QuarnGeneration, AuditionKeepAndBeforeEachAddOneUndoStep)
{
    auto processor = makePluginProcessor();
    shapeSound (*processor);
    ProcessorTestAccess access (*processor);

    const auto before = processor->captureStateSnapshot();
    processor->generateQuarn (5u, QuarnPersonality::Glass, 60.0f, {}, false, false);
    const auto session = processor->getQuarnSession();
    // Taken after the generation, so the offsets below count only the steps that audition, keep
    // and restore add.
    const auto historySize = access.history().size();

    // Valid indices run from 0 to 3; one past each end must be refused without touching the undo
    // history, the session history or the selection.
    for (const int index : { 4, -1 })
    {
        EXPECT_FALSE (processor->auditionQuarnVariant (index));
        EXPECT_EQ (access.history().size(), historySize);
        EXPECT_EQ (processor->getQuarnSession().history.size(), 2u);
        EXPECT_EQ (processor->getQuarnSession().selectedVariant, 0);
    }

    ASSERT_TRUE (processor->auditionQuarnVariant (2));
    // Auditioning the same variant again still counts as a step of its own in both histories,
    // although the sound does not change.
    ASSERT_TRUE (processor->auditionQuarnVariant (2));
    EXPECT_EQ (access.history().size(), historySize + 2);
    EXPECT_EQ (processor->getQuarnSession().history.size(), 4u);
    EXPECT_TRUE (changedIds (session.variants[2], processor->captureStateSnapshot()).isEmpty());

    // Keeping replaces an edit made while auditioning with the stored variant; the edit is recorded first.
    setPlainValue (*processor, "crush", 1.0f);
    ASSERT_TRUE (processor->keepQuarnVariant());
    // Two steps more than before: the sound with crush edited to 1, then the stored variant 2 put
    // back over it.
    EXPECT_EQ (access.history().size(), historySize + 4);
    EXPECT_TRUE (changedIds (session.variants[2], processor->captureStateSnapshot()).isEmpty());
    EXPECT_EQ (processor->getQuarnSession().keptVariant, 2);
    // The id is the hash of the stored variant's XML, so the crush edit made while auditioning has
    // no influence on it.
    EXPECT_EQ (processor->getQuarnSession().dnaId, hashTreeXmlHex (session.variants[2]));

    ASSERT_TRUE (processor->restoreQuarnBaseline());
    EXPECT_EQ (access.history().size(), historySize + 5);
    EXPECT_TRUE (changedIds (before, processor->captureStateSnapshot()).isEmpty());
    // Going back to the Before leaves the selection alone, so variant 2 stays the selected one
    // although the Before is what sounds.
    EXPECT_EQ (processor->getQuarnSession().selectedVariant, 2);
    EXPECT_EQ (processor->getQuarnSession().history.size(), 4u);

    // Undo walks back through the steps: the kept variant, the edited audition, then the auditions.
    ASSERT_TRUE (processor->undo());
    EXPECT_TRUE (changedIds (session.variants[2], processor->captureStateSnapshot()).isEmpty());
    ASSERT_TRUE (processor->undo());
    EXPECT_NEAR (plainValue (*processor, "crush"), 1.0f, 1.0e-4f);
    // Counted from historySize, the newest step is now +3, the edit. The three undos go to +2 and
    // +1, both auditions of variant 2, and then to the step of the generation itself, which holds
    // variant 0.
    ASSERT_TRUE (processor->undo());
    ASSERT_TRUE (processor->undo());
    ASSERT_TRUE (processor->undo());
    EXPECT_TRUE (changedIds (session.variants[0], processor->captureStateSnapshot()).isEmpty());
}

TEST (QuarnGeneration, KeepRightAfterGenerationKeepsVariantZero)
{
    auto processor = makePluginProcessor();
    processor->generateQuarn (9u, QuarnPersonality::Melt, 35.0f, {}, false, false);

    // No audition call comes first: the generation has already selected variant 0, and that
    // selection is what gets kept.
    ASSERT_TRUE (processor->keepQuarnVariant());
    const auto session = processor->getQuarnSession();
    EXPECT_EQ (session.keptVariant, 0);
    EXPECT_EQ (session.dnaId, hashTreeXmlHex (session.variants[0]));
}

TEST (QuarnGeneration, NothingToAuditionKeepOrRestoreWithoutASession)
{
    auto processor = makePluginProcessor();
    ProcessorTestAccess access (*processor);
    const auto sound = processor->captureStateSnapshot().toXmlString();

    EXPECT_FALSE (processor->auditionQuarnVariant (0));
    EXPECT_FALSE (processor->keepQuarnVariant());
    EXPECT_FALSE (processor->restoreQuarnBaseline());
    // A new processor has one history entry, its starting sound. The refused calls must not add to
    // it.
    EXPECT_EQ (access.history().size(), 1u);
    EXPECT_EQ (processor->captureStateSnapshot().toXmlString(), sound);

    // GENERATE 4 ends a session.
    processor->generateQuarn (9u, QuarnPersonality::Melt, 35.0f, {}, false, false);
    // The session is complete before this call, so the refusals that follow can only come from its
    // having been ended, not from its never having existed.
    processor->generateVariants (1u, 0.4f, {});
    EXPECT_FALSE (processor->auditionQuarnVariant (0));
    EXPECT_FALSE (processor->restoreQuarnBaseline());
}

//==============================================================================
TEST (QuarnGeneration, EveryPersonalityUsesItsRecipe)
{
    const juce::StringArray locked { "tone" };
    const uint32_t seed = 31337u;

    for (const auto personality : allPersonalities)
    {
        auto processor = makePluginProcessor();
        shapeSound (*processor);
        // The lock word is part of the captured tree, so it has to be set before base is taken.
        // Otherwise the trees built from base would carry other locks than the session's variants
        // and differ in XML even with equal values.
        processor->setMacroLocks (locked);
        const auto& state = processor->getParameterState();
        const auto base = processor->captureStateSnapshot();

        processor->generateQuarn (seed, personality, 45.0f, locked, false, false);
        const auto session = processor->getQuarnSession();
        // The session stores the request, so Auto stays Auto here: no source analysis was supplied
        // that could replace it. The recipe is found separately from the seed.
        EXPECT_EQ (session.personality, personality);

        const auto resolved = resolveQuarnPersonality (personality, seed);
        const auto amount = quarnAmountForChaos ((int) resolved, 45.0f);
        // Joins the locks stored in the processor with the list passed by the caller; the recipes
        // take this joined list, not either one alone.
        const auto effective = effectiveLockedParameterIds (processor->getMacroLocks(), locked);

        for (int i = 0; i < 4; ++i)
        {
            const auto s = variantSeed (seed, i, resolved);
            juce::ValueTree expected;

            // The branch looks at the requested personality while the recipe index uses the
            // resolved one. For Auto the two differ, and buildPersonalityVariant is called with
            // the index that the seed leads to.
            if (personality == QuarnPersonality::Enhance)
                expected = buildEnhanceVariant (state, base, s, amount, effective);
            else if (personality != QuarnPersonality::Mystery)
                expected = buildPersonalityVariant (state, base, s, amount, (int) resolved, effective);
            else
                continue; // pinned by the golden and the ceiling tests

            EXPECT_EQ (session.variants[(size_t) i].toXmlString(), expected.toXmlString()) << (int) personality << " variant " << i;
        }
    }
}

TEST (QuarnGeneration, AutoFollowsAConfidentSourceAnalysis)
{
    struct Case
    {
        SourceFamily family;
        float confidence;
        QuarnPersonality stored;
    };

    // The pair at 0.52 and 0.51 fixes the edge: the first is accepted, the second is not. The
    // Uncertain row shows that 0.90 does not help when the family itself is unknown.
    const Case cases[] {
        { SourceFamily::Drums, 0.60f, QuarnPersonality::Broken },   { SourceFamily::Drums, 0.52f, QuarnPersonality::Broken },
        { SourceFamily::Drums, 0.51f, QuarnPersonality::Auto }, // not sure enough: blind AUTO
        { SourceFamily::Uncertain, 0.90f, QuarnPersonality::Auto }, { SourceFamily::Bass, 0.94f, QuarnPersonality::Machine },
        { SourceFamily::Guitar, 0.70f, QuarnPersonality::Glass },
    };

    for (const auto& c : cases)
    {
        auto processor = makePluginProcessor();
        SourceAnalysis analysis;
        analysis.family = c.family;
        analysis.confidence = c.confidence;
        analysis.suggestedPersonality = suggestedPersonalityForFamily (c.family);
        // The analysis must be in place before generating, because that is when Auto looks at it.
        supplySourceAnalysis (*processor, analysis);
        const auto base = processor->captureStateSnapshot();

        processor->generateQuarn (0u, QuarnPersonality::Auto, 35.0f, {}, false, false);
        const auto session = processor->getQuarnSession();
        // A confident analysis replaces Auto in the session by the suggested personality; in the
        // other rows Auto itself is stored and the seed decides, as without an analysis.
        EXPECT_EQ (session.personality, c.stored) << sourceFamilyName (c.family) << " at " << c.confidence;

        // The variants come from the resolved personality's recipe, seeds and range.
        const auto resolved = resolveQuarnPersonality (c.stored, 0u);
        const auto expected = buildPersonalityVariant (processor->getParameterState(), base, variantSeed (0u, 3, resolved),
                                                       quarnAmountForChaos ((int) resolved, 35.0f), (int) resolved, {});
        EXPECT_EQ (session.variants[3].toXmlString(), expected.toXmlString());
    }

    // Without an analysis AUTO with seed 0 is DRUNK.
    auto blind = makePluginProcessor();
    const auto base = blind->captureStateSnapshot();
    blind->generateQuarn (0u, QuarnPersonality::Auto, 35.0f, {}, false, false);
    // The seed is written out instead of calling variantSeed. That helper reads the tag from
    // getQuarnPersonality, so a changed tag would go unnoticed in the loop above. Variant 3
    // contributes 3 * 7919 = 23757, or 0x5CCD, which leaves 0x4452554E as the tag.
    const auto drunk = buildPersonalityVariant (blind->getParameterState(), base, 0x4452B21Bu,
                                                quarnAmountForChaos ((int) QuarnPersonality::Drunk, 35.0f), (int) QuarnPersonality::Drunk,
                                                {});
    EXPECT_EQ (blind->getQuarnSession().variants[3].toXmlString(), drunk.toXmlString());
}

TEST (QuarnGeneration, MysteryStaysBelowItsCeilingsUnlessThoseAreLocked)
{
    auto processor = makePluginProcessor();
    // Both controls start above their ceilings of 92 and -3 dB, so a variant that simply carried
    // them over would fail.
    setPlainValue (*processor, "feedback", 100.0f);
    setPlainValue (*processor, "output", 6.0f);
    const auto loud = processor->captureStateSnapshot();

    for (uint32_t seed = 0; seed < 24; ++seed)
    {
        processor->applyStateSnapshot (loud);
        processor->generateQuarn (seed, QuarnPersonality::Mystery, 100.0f, {}, false, false);

        for (const auto& variant : processor->getQuarnSession().variants)
        {
            EXPECT_LE (nodeValue (variant, "feedback"), 92.0) << seed;
            EXPECT_LE (nodeValue (variant, "output"), -3.0) << seed;
        }

        // The first run left variant 0 auditioned, with feedback and output already lowered.
        // Loading the loud sound again gives the locks values above the ceilings to protect.
        processor->applyStateSnapshot (loud);
        processor->generateQuarn (seed, QuarnPersonality::Mystery, 100.0f, { "feedback", "output" }, false, false);

        for (const auto& variant : processor->getQuarnSession().variants)
        {
            // A lock outranks the ceiling: the values stay at exactly 100 and 6 rather than being
            // pulled down to 92 and -3.
            EXPECT_EQ (nodeValue (variant, "feedback"), 100.0) << seed;
            EXPECT_EQ (nodeValue (variant, "output"), 6.0) << seed;
        }
    }
}

//==============================================================================
struct QuarnLockCase
{
    const char* name;
    // Written straight into the processor's lock word. Bits for a group or the focus cannot be
    // given through the id list, so the two ways of locking are separate fields and can be
    // combined in one case.
    uint64_t groupAndFocusBits;
    std::vector<const char*> lockedIds;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// QuarnLockCase. Without it a failing case would be printed as raw bytes.
void PrintTo (const QuarnLockCase& c, std::ostream* os)
{
    *os << c.name;
}

// Holds no state of its own; the body builds a new processor for each personality, so nothing
// carries over from one to the next.
class QuarnLocks : public ::testing::TestWithParam<QuarnLockCase>
{
};

TEST_P (QuarnLocks, NoVariantOfAnyKindChangesALockedOrNonCreativeControl)
{
    const auto& lockCase = GetParam();
    juce::StringArray callerIds;

    for (const auto* id : lockCase.lockedIds)
        callerIds.add (id);

    // The expected protection is worked out once from the same two inputs the processor gets, the
    // lock word and the caller's ids. A change is reported if it touches an id in this list or a
    // non-creative one.
    const auto shielded = effectiveLockedParameterIds (lockCase.groupAndFocusBits, callerIds);

    for (const auto personality : allPersonalities)
    {
        auto processor = makePluginProcessor();
        shapeSound (*processor);
        ProcessorTestAccess (*processor).setMacroLockWord (lockCase.groupAndFocusBits);
        const auto base = processor->captureStateSnapshot();

        // The last seed makes the unsigned sum for later variants wrap. With 13 personalities,
        // three seeds and four variants, each lock case checks 156 variants.
        for (const uint32_t seed : { 0u, 12345u, 0xFFFFFFFFu })
        {
            processor->generateQuarn (seed, personality, 100.0f, callerIds, false, false);

            for (const auto& variant : processor->getQuarnSession().variants)
            {
                for (const auto& id : changedIds (base, variant))
                {
                    EXPECT_FALSE (nonCreativeParameterIds().contains (id)) << (int) personality << " changed " << id;
                    EXPECT_FALSE (shielded.contains (id)) << (int) personality << " changed " << id;
                }
            }

            // Puts the sound back to base before the next seed. Otherwise that run would start
            // from variant 0, and comparing with base would mix the moves of two generations.
            processor->restoreQuarnBaseline();
        }
    }
}

// The last argument turns the case name into the test name suffix, so names must be unique and
// made of letters, digits or underscores. Shifting 3 by 27 sets bits 27 and 28 together,
// 0x18000000, while the group case sets bit 25 alone.
INSTANTIATE_TEST_SUITE_P (Table, QuarnLocks,
                          ::testing::Values (QuarnLockCase { "NoLocks", 0, {} },
                                             QuarnLockCase { "CallerList", 0, { "feedback", "tone", "glitch", "resDecay", "ring" } },
                                             QuarnLockCase { "RhythmicGroup", uint64_t { 1 } << 25, { "drive" } },
                                             QuarnLockCase { "FocusOnSpace", uint64_t { 3 } << 27, {} }),
                          [] (const auto& param) { return std::string (param.param.name); });

TEST (QuarnGeneration, FocusOnSpaceMovesOnlyTheSpaceControls)
{
    const juce::StringArray space { "delay", "delayTime", "feedback", "dimension" };

    for (const auto personality : { QuarnPersonality::Ghost, QuarnPersonality::Void, QuarnPersonality::Mystery, QuarnPersonality::Enhance })
    {
        auto processor = makePluginProcessor();
        shapeSound (*processor);
        ProcessorTestAccess (*processor).setMacroLockWord (uint64_t { 3 } << 27);
        const auto base = processor->captureStateSnapshot();

        processor->generateQuarn (4u, personality, 80.0f, {}, false, false);
        // Collected over all four variants, since a single one need not move each of the space
        // controls.
        juce::StringArray moved;

        for (const auto& variant : processor->getQuarnSession().variants)
            for (const auto& id : changedIds (base, variant))
                moved.addIfNotAlreadyThere (id);

        // Needed because the loop below would pass on an empty list, so a focus that froze
        // everything would look correct.
        EXPECT_FALSE (moved.isEmpty()) << (int) personality;

        for (const auto& id : moved)
            EXPECT_TRUE (space.contains (id)) << (int) personality << " moved " << id;
    }
}

//==============================================================================
TEST (QuarnGeneration, RegenerationKeepsTheBeforeButTakesProtectedControlsFromTheCurrentSound)
{
    auto processor = makePluginProcessor();
    shapeSound (*processor);
    // Programs 4 and 9 differ on purpose: the first generation stores 4 in its Before, and the
    // later switch to 9 must not reach the regenerated one.
    ProcessorTestAccess (*processor).setCurrentProgramIndex (4);

    processor->generateQuarn (1u, QuarnPersonality::Broken, 50.0f, {}, false, false);
    // This copy shares its data with the session's tree, which is what lets the last check notice
    // a regeneration that writes into the old Before instead of into a copy.
    const auto oldBefore = processor->getQuarnSession().baseline;

    // Edit the auditioned sound: a control that will be locked, a non-creative one and a free one.
    setPlainValue (*processor, "tone", 3000.0f);
    setPlainValue (*processor, "mix", 55.0f);
    setPlainValue (*processor, "fold", 66.0f);
    ProcessorTestAccess (*processor).setCurrentProgramIndex (9);

    processor->generateQuarn (2u, QuarnPersonality::Glass, 50.0f, { "tone" }, false, true);
    const auto session = processor->getQuarnSession();

    // The new Before is a mixture: tone, being locked, and mix, being non-creative, come from the
    // edited sound with 3000 and 55, while fold keeps its old value and the edit to 66 is dropped.
    EXPECT_EQ (nodeValue (session.baseline, "tone"), 3000.0);
    EXPECT_EQ (nodeValue (session.baseline, "mix"), 55.0);
    EXPECT_EQ (nodeValue (session.baseline, "fold"), nodeValue (oldBefore, "fold"));
    EXPECT_EQ (nodeValue (session.baseline, "crush"), nodeValue (oldBefore, "crush"));
    EXPECT_EQ ((int) session.baseline.getProperty ("program"), 4);
    EXPECT_EQ ((juce::int64) session.baseline.getProperty ("macroLocks"), (juce::int64) processor->getMacroLocks());
    // Exactly one bit is expected, so the list passed to this generation has become the
    // processor's lock word.
    EXPECT_EQ (processor->getMacroLocks(), VortisaneAudioProcessor::lockBitForParameter ("tone"));

    for (const auto& variant : session.variants)
        EXPECT_EQ (nodeValue (variant, "tone"), 3000.0);

    // The old session's Before itself is left as it was.
    EXPECT_NE (nodeValue (oldBefore, "tone"), 3000.0);
}

TEST (QuarnGeneration, RegenerationWithoutAPreviousBeforeStartsFromTheCurrentSound)
{
    auto processor = makePluginProcessor();
    shapeSound (*processor);
    const auto current = processor->captureStateSnapshot();

    // The last argument asks to keep an earlier Before, but there is none. The call must then act
    // like a first generation instead of working from an empty tree.
    processor->generateQuarn (2u, QuarnPersonality::Glass, 50.0f, {}, false, true);
    EXPECT_EQ (processor->getQuarnSession().baseline.toXmlString(), current.toXmlString());
}
