/*
 * Checks how the processor varies a sound: which controls may move, how locks, groups and focus
 * narrow that set, and which calls become undo steps. Each processor gets a known sound from
 * shapeSound, then generateVariants or mutate runs with a seed, an amount and a lock list, and
 * ProcessorTestAccess exposes the baseline, variants, seed and history. Results are compared
 * either as whole trees in XML form or through changedIds, which reports parameters only. The
 * baseline and the variants are state held in the processor, and mutate clears both, so a choice
 * made after it is refused.
 */
#include "creator/quarn/QuarnPersonality.h"
#include "processor/parameters/VariationLocks.h"
#include "tests/support/TestProcessors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace vortisane::testing;

namespace
{
// Order matters here as well as content: the first test walks parameterIdTable and expects each id
// outside nonCreativeParameterIds to be the next name in this list.
const char* const creativeIds[] { "drive",    "crush",        "reduce",       "ring",      "ringFreq", "resonance", "resFreq",
                                  "resDecay", "glitch",       "division",     "reverse",   "delay",    "delayTime", "feedback",
                                  "tone",     "spectralWave", "spectralRate", "dimension", "fold",     "spark",     "chaos" };

// A sound away from the defaults, so that locks and non-creative controls have values worth keeping.
void shapeSound (VortisaneAudioProcessor& processor)
{
    // Of these ten controls, drive, tone, delayTime and feedback are creative and may move unless
    // locked; the other six must come through a variation unchanged.
    setPlainValue (processor, "input", 3.0f);
    setPlainValue (processor, "drive", 40.0f);
    setPlainValue (processor, "tone", 9000.0f);
    setPlainValue (processor, "delayTime", 420.0f);
    setPlainValue (processor, "feedback", 50.0f);
    setPlainValue (processor, "mix", 80.0f);
    setPlainValue (processor, "output", -6.0f);
    setPlainValue (processor, "macroDamage", 10.0f);
    setPlainValue (processor, "resultLevel", -2.5f);
    setPlainValue (processor, "delaySync", 4.0f);
}

juce::String xml (const juce::ValueTree& tree)
{
    // Stricter than changedIds: the text also covers properties that are not parameters, such as
    // the stored lock word, and it depends on the order of the tree's contents.
    return tree.toXmlString();
}
} // namespace

//==============================================================================
TEST (Variation, NonCreativeParametersAreTheThirteenThatNeverVary)
{
    const auto& ids = nonCreativeParameterIds();
    ASSERT_EQ (ids.size(), 13);

    int creative = 0;

    for (const auto* id : parameterIdTable)
    {
        if (! ids.contains (id))
        {
            // The index advances only on a creative id, so an id added, dropped or moved in the
            // table shows up as a mismatch at that place.
            EXPECT_STREQ (id, creativeIds[creative]);
            ++creative;
        }
    }

    // The loop compares only the ids it meets, so a table that ended early would pass without this
    // count.
    EXPECT_EQ (creative, 21);
}

TEST (Variation, EffectiveLockedIdsExpandGroupsAndFocusThenAddTheCallersIds)
{
    // Space group, focus on Pitch Controls: everything outside Pitch is locked, in table order.
    const auto word = (uint64_t { 1 } << 26) | (uint64_t { 1 } << 27) | 1u;
    // The caller's list mixes the cases: tone is already locked by the word, macroDamage comes
    // twice, ring lies inside the focused group, and one id is unknown.
    const auto ids = effectiveLockedParameterIds (word, { "tone", "macroDamage", "ring", "notAParameter", "macroDamage" });

    // The word alone gives the first 19 ids, from input to output. The caller's ids follow in
    // their own order without repeats, so only macroDamage, ring and notAParameter are appended,
    // and the unknown id is kept.
    juce::StringArray expected { "input",     "drive",    "crush",  "reduce",       "glitch",       "division",     "reverse", "delay",
                                 "delayTime", "feedback", "tone",   "spectralWave", "spectralRate", "dimension",    "fold",    "spark",
                                 "chaos",     "mix",      "output", "macroDamage",  "ring",         "notAParameter" };
    EXPECT_EQ (ids, expected);
}

// Reviewed variants pin the draw order (host order, non-creative and locked controls skipped, then
// the stage pushes, where a locked stage costs its attempt but no sign draw) and the float
// arithmetic of the jitter.
TEST (Variation, SameInputsGiveTheSameVariantsInSeparateProcessors)
{
    // One processor of each kind, so the result may depend only on the sound, seed, amount and
    // locks, not on how the plugin is hosted.
    auto first = makePluginProcessor();
    auto second = makeStandaloneProcessor();
    shapeSound (*first);
    shapeSound (*second);

    const juce::StringArray locked { "tone", "fold" };
    first->generateVariants (0xC0FFEEu, 0.7f, locked);
    second->generateVariants (0xC0FFEEu, 0.7f, locked);

    const auto a = ProcessorTestAccess (*first).variation().getVariants();
    const auto b = ProcessorTestAccess (*second).variation().getVariants();
    ASSERT_EQ (a.size(), 4u);
    ASSERT_EQ (b.size(), 4u);

    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ (xml (a[i]), xml (b[i])) << "variant " << i;

        // Four copies of the baseline would pass the comparison above, so each variant must also
        // differ from the ones before it.
        for (size_t j = 0; j < i; ++j)
            EXPECT_NE (xml (a[i]), xml (a[j])) << "variants " << j << " and " << i;
    }
}

TEST (Variation, GenerateFourSeedsStepBy7919AndWrapAt32Bits)
{
    auto processor = makePluginProcessor();
    shapeSound (*processor);
    processor->generateVariants (0xFFFFFFFFu, 0.6f, { "drive" });

    ProcessorTestAccess access (*processor);
    const auto baseline = access.variation().getBaseline();
    const auto variants = access.variation().getVariants();
    ASSERT_EQ (variants.size(), 4u);
    EXPECT_EQ (access.variation().getSeed(), 0xFFFFFFFFu);

    // Each seed is the previous one plus 7919 (0x1EEF) modulo 2^32: 0xFFFFFFFF + 0x1EEF wraps to
    // 0x1EEE, then come 0x3DDD and 0x5CCC.
    const uint32_t seeds[] { 0xFFFFFFFFu, 0x1EEEu, 0x3DDDu, 0x5CCCu };

    // Rebuilding from the stored baseline with the same amount and locks shows that each variant
    // starts from the baseline, not from the variant before it.
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ (xml (variants[i]), xml (processor->buildVariant (baseline, seeds[i], 0.6f, { "drive" }))) << "variant " << i;
}

//==============================================================================
struct LockCase
{
    const char* name;
    // Bits 24 to 26 each lock a group, and bits 27 and 28 hold the focus as a number from 0 to 3;
    // 3 << 27 is therefore focus 3, and 1 << 24 locks the first group.
    uint64_t groupAndFocusBits;         // written into the lock word before the call
    std::vector<const char*> lockedIds; // the caller's list
    std::vector<const char*> mayChange; // empty: every creative id not locked
};

void PrintTo (const LockCase& c, std::ostream* os)
{
    *os << c.name;
}

class VariationLocks : public ::testing::TestWithParam<LockCase>
{
};

TEST_P (VariationLocks, LockedAndNonCreativeControlsKeepTheirValues)
{
    const auto& lockCase = GetParam();
    auto processor = makePluginProcessor();
    shapeSound (*processor);
    // Written directly because generateVariants takes only the caller's ids; the groups and focus
    // it must obey come from the processor's own word.
    ProcessorTestAccess (*processor).setMacroLockWord (lockCase.groupAndFocusBits);

    juce::StringArray callerIds;

    for (const auto* id : lockCase.lockedIds)
        callerIds.add (id);

    // The expected locks come from the same function that an earlier test pins to an explicit
    // list.
    const auto shielded = effectiveLockedParameterIds (lockCase.groupAndFocusBits, callerIds);
    juce::StringArray moved;

    // The amounts include both ends and a pair either side of 0.25, the seeds both ends of the
    // 32-bit range. Five amounts, four seeds and four variants give 80 variants a case.
    for (const float amount : { 0.0f, 0.2499f, 0.25f, 0.55f, 1.0f })
    {
        for (const uint32_t seed : { 0u, 7u, 99991u, 0xFFFFFFFFu })
        {
            processor->generateVariants (seed, amount, callerIds);
            ProcessorTestAccess access (*processor);
            const auto baseline = access.variation().getBaseline();

            // The group and focus bits survive; the per-parameter bits are the caller's.
            EXPECT_EQ (processor->getMacroLocks() & ~uint64_t { 0xFFFFFF }, lockCase.groupAndFocusBits);

            for (const auto& variant : access.variation().getVariants())
            {
                for (const auto& id : changedIds (baseline, variant))
                {
                    EXPECT_FALSE (nonCreativeParameterIds().contains (id)) << id;
                    EXPECT_FALSE (shielded.contains (id)) << id;
                    // Collected over all runs, since a single variant need not move every control
                    // it is free to move.
                    moved.addIfNotAlreadyThere (id);
                }
            }
        }
    }

    for (const auto* id : lockCase.mayChange)
        EXPECT_TRUE (moved.contains (id)) << id << " never moved";

    if (! lockCase.mayChange.empty())
    {
        // Together with the loop above, equal sizes mean that exactly the listed ids moved. A case
        // with an empty list skips both checks and tests only that locked and non-creative
        // controls stay put.
        EXPECT_EQ (moved.size(), (int) lockCase.mayChange.size());
    }
}

// The two Space cases differ only in the caller's feedback lock, which shows that caller locks
// narrow a focus further. The names become part of the test names, so they must be unique and made
// of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P (
        Table, VariationLocks,
        ::testing::Values (
                LockCase { "CallerList", 0, { "drive", "tone", "delayTime", "chaos", "mix", "notAParameter" }, {} },
                LockCase { "PitchGroup", uint64_t { 1 } << 24, {}, {} },
                LockCase { "FocusOnSpace", uint64_t { 3 } << 27, {}, { "delay", "delayTime", "feedback", "dimension" } },
                LockCase { "FocusOnSpaceWithFeedbackLocked", uint64_t { 3 } << 27, { "feedback" }, { "delay", "delayTime", "dimension" } },
                LockCase { "FocusOnPitchControls", uint64_t { 1 } << 27, {}, { "ring", "ringFreq", "resonance", "resFreq", "resDecay" } }),
        [] (const auto& param) { return std::string (param.param.name); });

//==============================================================================
TEST (Variation, GenerateFourKeepsTheSoundAndPushesNothing)
{
    auto processor = makePluginProcessor();
    shapeSound (*processor);
    // Starts from a complete Quarn session, so that the last check can see generateVariants end
    // it.
    processor->generateQuarn (5u, vortisane::QuarnPersonality::Glass, 50.0f, {}, false, false);
    ASSERT_TRUE (processor->getQuarnSession().isComplete());

    ProcessorTestAccess access (*processor);
    const auto before = processor->captureStateSnapshot();
    const auto historySize = access.history().size();
    const auto historyIndex = access.history().currentIndex();

    processor->generateVariants (11u, 0.8f, {});

    EXPECT_EQ (access.history().size(), historySize);
    EXPECT_EQ (access.history().currentIndex(), historyIndex);
    // The live sound is untouched and becomes the baseline; the four variants are only offered
    // until one is selected.
    EXPECT_EQ (xml (processor->captureStateSnapshot()), xml (before));
    EXPECT_EQ (xml (access.variation().getBaseline()), xml (before));
    EXPECT_EQ (processor->getVariantCount(), 4);
    EXPECT_FALSE (processor->getQuarnSession().isComplete());
}

TEST (Variation, EachVariantOrBaselineChoiceIsOneUndoStep)
{
    auto processor = makePluginProcessor();
    shapeSound (*processor);
    // The shaped sound with the lock the editor passes, as a step of its own.
    processor->setMacroLocks ({ "tone" });
    // generateVariants writes the caller's ids into the lock word. With that lock already
    // recorded, the live state matches the newest step, and selecting a variant adds one entry
    // rather than a second one for unrecorded edits.
    processor->pushStateHistory (processor->captureStateSnapshot());
    processor->generateVariants (21u, 0.6f, { "tone" });

    ProcessorTestAccess access (*processor);
    const auto variants = access.variation().getVariants();
    const auto sizeBefore = access.history().size();

    // Valid indices are 0 to 3; one past either end is refused and leaves the history alone.
    EXPECT_FALSE (processor->selectVariant (4));
    EXPECT_FALSE (processor->selectVariant (-1));
    EXPECT_EQ (access.history().size(), sizeBefore);

    ASSERT_TRUE (processor->selectVariant (2));
    ASSERT_EQ (access.history().size(), sizeBefore + 1);

    const auto newest = access.history().entry (access.history().size() - 1);
    EXPECT_EQ (xml (newest), xml (processor->captureStateSnapshot()));
    EXPECT_TRUE (changedIds (variants[2], newest).isEmpty());

    // Going back to the baseline is a new step on top, not an undo, so the history grows again and
    // the selected variant stays reachable.
    ASSERT_TRUE (processor->restoreBaseline());
    EXPECT_EQ (access.history().size(), sizeBefore + 2);
    EXPECT_TRUE (changedIds (access.variation().getBaseline(), processor->captureStateSnapshot()).isEmpty());

    // Undo walks back to B3.
    ASSERT_TRUE (processor->undo());
    EXPECT_TRUE (changedIds (variants[2], processor->captureStateSnapshot()).isEmpty());
}

TEST (Variation, MutateIsOneUndoStepAndEndsTheOfferedVariants)
{
    auto processor = makePluginProcessor();
    shapeSound (*processor);
    // Records the shaped sound first; otherwise mutate would have to record it as well and the
    // history would grow by two.
    processor->pushStateHistory (processor->captureStateSnapshot());
    processor->generateVariants (1u, 0.5f, {});

    ProcessorTestAccess access (*processor);
    const auto before = processor->captureStateSnapshot();
    const auto sizeBefore = access.history().size();

    processor->mutate (31u, 0.9f, { "drive" });

    EXPECT_EQ (access.variation().getSeed(), 31u);
    EXPECT_EQ (access.history().size(), sizeBefore + 1);
    EXPECT_EQ (processor->getVariantCount(), 0);
    EXPECT_FALSE (access.variation().getBaseline().isValid());
    // With the baseline and variants gone, both choices must refuse rather than bring back a sound
    // from before the mutation.
    EXPECT_FALSE (processor->restoreBaseline());
    EXPECT_FALSE (processor->selectVariant (0));

    const auto mutated = processor->captureStateSnapshot();
    EXPECT_FALSE (changedIds (before, mutated).isEmpty());
    EXPECT_EQ (nodeValue (mutated, "drive"), nodeValue (before, "drive"));
    // A mutation is the variant that buildVariant makes from the live sound with the same seed,
    // amount and locks, applied at once.
    EXPECT_TRUE (changedIds (processor->buildVariant (before, 31u, 0.9f, { "drive" }), mutated).isEmpty());

    ASSERT_TRUE (processor->undo());
    // The XML comparison covers the lock word too, so undo must also take back the drive lock that
    // came with the mutation.
    EXPECT_EQ (xml (processor->captureStateSnapshot()), xml (before));
}
