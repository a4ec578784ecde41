#include "creator/quarn/QuarnPersonality.h"
#include "processor/parameters/VariationLocks.h"
#include "tests/support/TestProcessors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace vortisane::testing;

namespace
{
const char* const creativeIds[] { "drive",    "crush",        "reduce",       "ring",      "ringFreq", "resonance", "resFreq",
                                  "resDecay", "glitch",       "division",     "reverse",   "delay",    "delayTime", "feedback",
                                  "tone",     "spectralWave", "spectralRate", "dimension", "fold",     "spark",     "chaos" };

// A sound away from the defaults, so that locks and non-creative controls have values worth keeping.
void shapeSound (VortisaneAudioProcessor& processor)
{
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
            EXPECT_STREQ (id, creativeIds[creative]);
            ++creative;
        }
    }

    EXPECT_EQ (creative, 21);
}

TEST (Variation, EffectiveLockedIdsExpandGroupsAndFocusThenAddTheCallersIds)
{
    // Space group, focus on Pitch Controls: everything outside Pitch is locked, in table order.
    const auto word = (uint64_t { 1 } << 26) | (uint64_t { 1 } << 27) | 1u;
    const auto ids = effectiveLockedParameterIds (word, { "tone", "macroDamage", "ring", "notAParameter", "macroDamage" });

    juce::StringArray expected { "input",     "drive",    "crush",  "reduce",       "glitch",       "division",     "reverse", "delay",
                                 "delayTime", "feedback", "tone",   "spectralWave", "spectralRate", "dimension",    "fold",    "spark",
                                 "chaos",     "mix",      "output", "macroDamage",  "ring",         "notAParameter" };
    EXPECT_EQ (ids, expected);
}

// Reviewed variants pin the draw order (host order, non-creative and locked controls skipped, then
// the stage pushes, where a locked stage costs its attempt but no sign draw) and the float
// arithmetic of the jitter.
TEST (Variation, GoldenVariantsOfTheDefaultSound)
{
    struct Pinned
    {
        const char* id;
        float value;
    };
    struct Golden
    {
        uint32_t seed;
        float amount;
        juce::StringArray locked;
        std::vector<Pinned> values;
    };

    const Golden goldens[] {
        { 1u,
          0.5f,
          {},
          { { "drive", 0.0f },
            { "crush", 10.0f },
            { "reduce", 3.0f },
            { "ring", 0.0f },
            { "ringFreq", 349.039978f },
            { "resonance", 4.5f },
            { "resFreq", 335.679993f },
            { "resDecay", 46.6000023f },
            { "glitch", 0.0f },
            { "division", 2.0f },
            { "reverse", 1.60000002f },
            { "delay", 23.2000008f },
            { "delayTime", 152.900009f },
            { "feedback", 9.60000038f },
            { "tone", 15699.0f },
            { "spectralWave", 28.8000011f },
            { "spectralRate", 0.579999983f },
            { "dimension", 8.40000057f },
            { "fold", 0.0f },
            { "spark", 17.7000008f },
            { "chaos", 32.7999992f } } },
        // Five of the eight stage attempts land on a locked stage.
        { 2u,
          0.9f,
          { "glitch", "crush", "chaos" },
          { { "drive", 0.0f },
            { "crush", 4.0f },
            { "reduce", 1.0f },
            { "ring", 9.5f },
            { "ringFreq", 273.070007f },
            { "resonance", 54.4000015f },
            { "resFreq", 610.789978f },
            { "resDecay", 36.2999992f },
            { "glitch", 0.0f },
            { "division", 2.0f },
            { "reverse", 13.4000006f },
            { "delay", 0.0f },
            { "delayTime", 352.700012f },
            { "feedback", 0.100000001f },
            { "tone", 20000.0f },
            { "spectralWave", 61.2000008f },
            { "spectralRate", 0.639999986f },
            { "dimension", 37.1000023f },
            { "fold", 6.0999999f },
            { "spark", 0.0f },
            { "chaos", 5.0f } } },
    };

    auto processor = makePluginProcessor();
    const auto base = processor->captureStateSnapshot();

    for (const auto& golden : goldens)
    {
        const auto variant = processor->buildVariant (base, golden.seed, golden.amount, golden.locked);

        for (const auto& pinned : golden.values)
            EXPECT_EQ ((float) nodeValue (variant, pinned.id), pinned.value) << "seed " << golden.seed << " " << pinned.id;

        for (const auto& id : nonCreativeParameterIds())
            EXPECT_EQ (nodeValue (variant, id), nodeValue (base, id)) << id;

        EXPECT_EQ (variant.getProperty ("program"), base.getProperty ("program"));
        EXPECT_EQ (variant.getProperty ("macroLocks"), base.getProperty ("macroLocks"));
    }
}

TEST (Variation, SameInputsGiveTheSameVariantsInSeparateProcessors)
{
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

    const uint32_t seeds[] { 0xFFFFFFFFu, 0x1EEEu, 0x3DDDu, 0x5CCCu };

    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ (xml (variants[i]), xml (processor->buildVariant (baseline, seeds[i], 0.6f, { "drive" }))) << "variant " << i;
}

//==============================================================================
struct LockCase
{
    const char* name;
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
    ProcessorTestAccess (*processor).setMacroLockWord (lockCase.groupAndFocusBits);

    juce::StringArray callerIds;

    for (const auto* id : lockCase.lockedIds)
        callerIds.add (id);

    const auto shielded = effectiveLockedParameterIds (lockCase.groupAndFocusBits, callerIds);
    juce::StringArray moved;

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
                    moved.addIfNotAlreadyThere (id);
                }
            }
        }
    }

    for (const auto* id : lockCase.mayChange)
        EXPECT_TRUE (moved.contains (id)) << id << " never moved";

    if (! lockCase.mayChange.empty())
    {
        EXPECT_EQ (moved.size(), (int) lockCase.mayChange.size());
    }
}

INSTANTIATE_TEST_SUITE_P (
        Table, VariationLocks,
        ::testing::Values (
                LockCase { "CallerList", 0, { "drive", "tone", "delayTime", "chaos", "mix", "notAParameter" }, {} },
                LockCase { "PitchGroup", uint64_t { 1 } << 24, {}, {} },
                LockCase { "FocusOnSpace", uint64_t { 3 } << 27, {}, { "delay", "delayTime", "feedback", "dimension" } },
                LockCase { "FocusOnSpaceWithFeedbackLocked", uint64_t { 3 } << 27, { "feedback" }, { "delay", "delayTime", "dimension" } },
                LockCase { "FocusOnPitchControls", uint64_t { 1 } << 27, {}, { "ring", "ringFreq", "resonance", "resFreq", "resDecay" } }),
        [] (const auto& param) { return std::string (param.param.name); });

TEST (Variation, EveryCreativeControlLockedLeavesTheBaseWithoutItsVariantName)
{
    auto processor = makePluginProcessor();
    shapeSound (*processor);

    auto base = processor->captureStateSnapshot();
    base.setProperty ("quarnVariantName", "Glass 2", nullptr);

    juce::StringArray locked;

    for (const auto* id : creativeIds)
        locked.add (id);

    auto expected = base.createCopy();
    expected.removeProperty ("quarnVariantName", nullptr);

    for (const float amount : { 0.3f, 1.0f })
        EXPECT_EQ (xml (processor->buildVariant (base, 4242u, amount, locked)), xml (expected));
}

// A locked control takes no draw: the controls after it take the draws of the one before them.
TEST (Variation, ALockedControlShiftsTheDrawsOfTheControlsAfterIt)
{
    auto processor = makePluginProcessor();

    // dimension, fold and spark follow each other, share a spread and are no character stage, so
    // with equal values a shifted draw shows as an equal result.
    for (const auto* id : { "dimension", "fold", "spark" })
        setPlainValue (*processor, id, 40.0f);

    const auto base = processor->captureStateSnapshot();

    for (const uint32_t seed : { 3u, 1234u, 0xDEADBEEFu })
    {
        const auto free = processor->buildVariant (base, seed, 0.8f, {});
        const auto locked = processor->buildVariant (base, seed, 0.8f, { "dimension" });

        EXPECT_EQ (nodeValue (locked, "dimension"), 40.0);
        EXPECT_EQ (nodeValue (locked, "fold"), nodeValue (free, "dimension")) << seed;
        EXPECT_EQ (nodeValue (locked, "spark"), nodeValue (free, "fold")) << seed;

        // The controls before the locked one drew exactly as before (the stages come later).
        for (const auto* id : { "drive", "reduce", "ringFreq", "resFreq", "resDecay", "division", "reverse", "delayTime", "feedback",
                                "tone", "spectralRate" })
            EXPECT_EQ (nodeValue (locked, id), nodeValue (free, id)) << id;
    }
}

TEST (Variation, AmountZeroKeepsEveryValue)
{
    auto processor = makePluginProcessor();
    shapeSound (*processor);
    const auto base = processor->captureStateSnapshot();

    for (const float amount : { 0.0f, -3.0f })
    {
        const auto variant = processor->buildVariant (base, 77u, amount, {});

        for (const auto* id : creativeIds)
        {
            const auto* parameter = processor->getParameterState().getParameter (id);
            const auto& range = parameter->getNormalisableRange();
            EXPECT_NEAR (nodeValue (variant, id), nodeValue (base, id), juce::jmax (range.interval, 1.0e-3f)) << id;
        }
    }
}

TEST (Variation, ReduceMovesAtMostItsSpreadPlusHalfAStep)
{
    auto processor = makePluginProcessor();
    setPlainValue (*processor, "reduce", 16.0f);
    const auto base = processor->captureStateSnapshot();
    auto* reduce = processor->getParameterState().getParameter ("reduce");

    for (const float amount : { 0.1f, 0.5f, 1.0f, 3.0f })
    {
        const auto limit = 0.18f * juce::jmin (amount, 1.0f) + 0.5f / 31.0f;

        for (uint32_t seed = 0; seed < 200; ++seed)
        {
            const auto variant = processor->buildVariant (base, seed, amount, {});
            const auto moved = std::abs (reduce->convertTo0to1 ((float) nodeValue (variant, "reduce")) - reduce->convertTo0to1 (16.0f));
            ASSERT_LE (moved, limit + 1.0e-6f) << "amount " << amount << " seed " << seed;
        }
    }
}

//==============================================================================
TEST (Variation, GenerateFourKeepsTheSoundAndPushesNothing)
{
    auto processor = makePluginProcessor();
    shapeSound (*processor);
    processor->generateQuarn (5u, vortisane::QuarnPersonality::Glass, 50.0f, {}, false, false);
    ASSERT_TRUE (processor->getQuarnSession().isComplete());

    ProcessorTestAccess access (*processor);
    const auto before = processor->captureStateSnapshot();
    const auto historySize = access.history().size();
    const auto historyIndex = access.history().currentIndex();

    processor->generateVariants (11u, 0.8f, {});

    EXPECT_EQ (access.history().size(), historySize);
    EXPECT_EQ (access.history().currentIndex(), historyIndex);
    EXPECT_EQ (xml (processor->captureStateSnapshot()), xml (before));
    EXPECT_EQ (xml (access.variation().getBaseline()), xml (before));
    EXPECT_EQ (processor->getVariantCount(), 4);
    EXPECT_FALSE (processor->getQuarnSession().isComplete());
}

TEST (Variation, EachVariantOrBaselineChoiceIsOneUndoStep)
{
    auto processor = makePluginProcessor();
    shapeSound (*processor);
    processor->generateVariants (21u, 0.6f, { "tone" });

    ProcessorTestAccess access (*processor);
    const auto variants = access.variation().getVariants();
    const auto sizeBefore = access.history().size();

    EXPECT_FALSE (processor->selectVariant (4));
    EXPECT_FALSE (processor->selectVariant (-1));
    EXPECT_EQ (access.history().size(), sizeBefore);

    ASSERT_TRUE (processor->selectVariant (2));
    ASSERT_EQ (access.history().size(), sizeBefore + 1);

    const auto newest = access.history().entry (access.history().size() - 1);
    EXPECT_EQ (xml (newest), xml (processor->captureStateSnapshot()));
    EXPECT_TRUE (changedIds (variants[2], newest).isEmpty());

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
    EXPECT_FALSE (processor->restoreBaseline());
    EXPECT_FALSE (processor->selectVariant (0));

    const auto mutated = processor->captureStateSnapshot();
    EXPECT_FALSE (changedIds (before, mutated).isEmpty());
    EXPECT_EQ (nodeValue (mutated, "drive"), nodeValue (before, "drive"));
    EXPECT_TRUE (changedIds (processor->buildVariant (before, 31u, 0.9f, { "drive" }), mutated).isEmpty());

    ASSERT_TRUE (processor->undo());
    EXPECT_EQ (xml (processor->captureStateSnapshot()), xml (before));
}
