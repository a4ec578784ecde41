#include "core/ContentHash.h"
#include "creator/quarn/QuarnSessionStore.h"
#include "processor/parameters/Parameters.h"
#include "tests/support/TestProcessors.h"

#include <gtest/gtest.h>

#include <vector>

using vortisane::QuarnPersonality;

namespace
{
juce::ValueTree makeBaseline (double drive = 8.0)
{
    juce::ValueTree tree ("VORTISANE_STATE");
    juce::ValueTree node ("PARAM");
    node.setProperty ("id", "drive", nullptr);
    node.setProperty ("value", drive, nullptr);
    tree.appendChild (node, nullptr);
    return tree;
}

// A recipe that remembers how it was called and tags each variant with its call number.
struct RecordingRecipe
{
    // The arguments of one recipe call. baseline is a ValueTree handle, not a deep copy, so a test
    // can ask which tree the recipe was given.
    struct Call
    {
        juce::ValueTree baseline;
        uint32_t seed;
        float amount;
    };
    std::vector<Call> calls;

    QuarnVariantRecipe function()
    {
        // The lambda keeps a pointer to this recorder, so the recorder has to outlive every call
        // of the returned function.
        return [this] (const juce::ValueTree& baseline, uint32_t seed, float amount)
        {
            calls.push_back ({ baseline, seed, amount });
            auto variant = baseline.createCopy();
            // The call is already recorded at this point, so the size is one ahead and the first
            // variant gets number 0.
            variant.setProperty ("variantNumber", (int) calls.size() - 1, nullptr);
            return variant;
        };
    }
};

QuarnSession buildCompleteSession (QuarnSessionStore& store, uint32_t seed = 0)
{
    // The recorder may die when this returns: the recipe runs during the build, and what remains
    // in the store is the finished trees.
    RecordingRecipe recipe;
    return buildQuarnSession (store, makeBaseline(), seed, QuarnPersonality::Auto, 35.0f, false, recipe.function());
}
} // namespace

//==============================================================================
TEST (QuarnPersonalities, ResolveAutoAndMysteryFromTheSeed)
{
    struct Case
    {
        QuarnPersonality personality;
        uint32_t seed;
        QuarnPersonality expected;
    };

    const Case cases[] {
        { QuarnPersonality::Auto, 0u, QuarnPersonality::Drunk },
        { QuarnPersonality::Mystery, 0u, QuarnPersonality::Broken },
        { QuarnPersonality::Auto, 1u, QuarnPersonality::Glass },
        { QuarnPersonality::Mystery, 1u, QuarnPersonality::Drunk },
        { QuarnPersonality::Auto, 12345u, QuarnPersonality::TotalFailure },
        { QuarnPersonality::Mystery, 12345u, QuarnPersonality::Panic },
    };

    for (const auto& c : cases)
        EXPECT_EQ (resolveQuarnPersonality (c.personality, c.seed), c.expected)
                << "personality " << (int) c.personality << " seed " << c.seed;
}

TEST (QuarnPersonalities, EveryConcretePersonalityResolvesToItself)
{
    for (int p = 0; p < numQuarnPersonalities; ++p)
    {
        if (p == (int) QuarnPersonality::Auto || p == (int) QuarnPersonality::Mystery)
            continue;

        // The seed must not matter for a concrete personality, so the list includes both ends of
        // the 32-bit range.
        for (const uint32_t seed : { 0u, 1u, 12345u, 0xFFFFFFFFu })
            EXPECT_EQ ((int) resolveQuarnPersonality ((QuarnPersonality) p, seed), p) << "seed " << seed;
    }
}

TEST (QuarnPersonalities, TableRowsAreInOrderWithNameDerivedTagsAndRealParameters)
{
    const char* names[] { "AUTO",  "BROKEN", "MACHINE", "GHOST",         "MELT", "VOID",   "PANIC",
                          "GLASS", "DRUNK",  "CORRUPT", "TOTAL FAILURE", "???",  "ENHANCE" };
    const auto& table = getQuarnPersonalityTable();

    for (int i = 0; i < numQuarnPersonalities; ++i)
    {
        // The table is indexed by the enum's number, so a row in the wrong place would hand one
        // personality another's settings.
        const auto& row = table[(size_t) i];
        SCOPED_TRACE (names[i]);
        EXPECT_EQ ((int) row.id, i);
        EXPECT_EQ (row.name, names[i]);
        EXPECT_LE (row.amountLow, row.amountHigh);

        // From MACHINE on (??? aside), the tag spells the first four letters of the name, first letter on top.
        if (i >= (int) QuarnPersonality::Machine && i != (int) QuarnPersonality::Mystery)
        {
            const auto n = row.name.toRawUTF8();
            // DRUNK gives 0x44, 0x52, 0x55 and 0x4E, hence 0x4452554E. Going through uint8_t first
            // stops a signed char from spreading its sign bit over the upper bytes.
            const auto spelled = ((uint32_t) (uint8_t) n[0] << 24) | ((uint32_t) (uint8_t) n[1] << 16) | ((uint32_t) (uint8_t) n[2] << 8)
                    | (uint32_t) (uint8_t) n[3];
            EXPECT_EQ (row.seedTag, spelled);
        }

        // Focus ids are plain text, so a misspelt one would compile; a negative index exposes it.
        for (const auto& id : row.focusParameterIds)
            EXPECT_GE (lockableParameterIndex (id), 0) << id;

        // Only the two rows that pick another personality from the seed have no focus controls.
        // Every other row needs at least one.
        const bool picksItsCharacter = i == (int) QuarnPersonality::Auto || i == (int) QuarnPersonality::Mystery;
        EXPECT_EQ (row.focusParameterIds.isEmpty(), picksItsCharacter);
    }

    EXPECT_EQ (table[0].seedTag, 0x51F15E1Du);
    EXPECT_EQ (table[1].seedTag, 0x0B70C3D1u);
    EXPECT_EQ (table[11].seedTag, 0x3F3F3F3Fu);
    // A number outside the table is clamped to the nearest end, which is AUTO below and ENHANCE
    // above.
    EXPECT_EQ (getQuarnPersonality (-3).id, QuarnPersonality::Auto);
    EXPECT_EQ (getQuarnPersonality (99).id, QuarnPersonality::Enhance);
}

TEST (QuarnPersonalities, AmountFollowsTheSanityToChaosPosition)
{
    struct Case
    {
        QuarnPersonality personality;
        float percent;
        float expected;
    };

    // The percent is clamped to 0 to 100 and then moves linearly between the row's amountLow and
    // amountHigh. BROKEN at 35 % gives 0.16 + 0.35 x (0.88 - 0.16) = 0.412, and 250 % gives the
    // same 0.88 as 100 %.
    const Case cases[] {
        { QuarnPersonality::Broken, 35.0f, 0.412f }, { QuarnPersonality::Broken, -10.0f, 0.16f },
        { QuarnPersonality::Broken, 250.0f, 0.88f }, { QuarnPersonality::Broken, 0.0f, 0.16f },
        { QuarnPersonality::Broken, 100.0f, 0.88f }, { QuarnPersonality::Enhance, 37.5f, 0.375f },
        { QuarnPersonality::Drunk, 35.0f, 0.378f },
    };

    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (quarnAmountForChaos ((int) c.personality, c.percent), c.expected)
                << "personality " << (int) c.personality << " at " << c.percent << " %";
}

//==============================================================================
TEST (QuarnSessionBuild, AutoSessionUsesTheResolvedPersonalitysSeedsAndAmount)
{
    QuarnSessionStore store;
    RecordingRecipe recipe;
    const auto baseline = makeBaseline();

    const auto session = buildQuarnSession (store, baseline, 0u, QuarnPersonality::Auto, 35.0f, true, recipe.function());

    ASSERT_EQ (recipe.calls.size(), 4u);
    // Each seed is 0 + i * 7919 + DRUNK's tag, because AUTO resolves to DRUNK at seed 0. 7919 is
    // 0x1EEF, so the second is 0x4452554E + 0x1EEF = 0x4452743D. AUTO's own tag plays no part.
    const uint32_t expectedSeeds[] { 0x4452554Eu, 0x4452743Du, 0x4452932Cu, 0x4452B21Bu };

    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ (recipe.calls[i].seed, expectedSeeds[i]);
        EXPECT_FLOAT_EQ (recipe.calls[i].amount, quarnAmountForChaos ((int) QuarnPersonality::Drunk, 35.0f));
        EXPECT_EQ (recipe.calls[i].baseline, session.baseline); // the recipe works on the session's own copy
        EXPECT_EQ ((int) session.variants[i].getProperty ("variantNumber"), (int) i);
    }

    EXPECT_TRUE (session.isComplete());
    EXPECT_EQ (session.personality, QuarnPersonality::Auto); // stored as requested, not resolved
    EXPECT_EQ (session.seed, 0u);
    EXPECT_TRUE (session.reducedMotion);
    EXPECT_EQ (session.schemaVersion, 2);
    EXPECT_EQ (session.selectedVariant, -1);
    EXPECT_EQ (session.keptVariant, -1);
    EXPECT_TRUE (session.dnaId.isEmpty());
    EXPECT_TRUE (session.parentDnaId.isEmpty());
    // History starts with a copy of the baseline, equal in content but a separate node from both
    // the caller's tree and the session's.
    ASSERT_EQ (session.history.size(), 1u);
    EXPECT_TRUE (session.history[0].isEquivalentTo (baseline));
    EXPECT_NE (session.history[0], session.baseline);
    EXPECT_NE (session.baseline, baseline);

    // The store holds what was returned.
    const auto stored = store.get();
    // These compare nodes, not content: get() copies the session struct, while its trees still
    // refer to the stored ones. Writing to a tree taken from get() would therefore change the
    // store.
    EXPECT_EQ (stored.baseline, session.baseline);
    EXPECT_EQ (stored.variants[3], session.variants[3]);
}

TEST (QuarnSessionBuild, MysteryUsesPanicAtSeed12345AndChaosIsClamped)
{
    QuarnSessionStore store;
    RecordingRecipe recipe;

    const auto session = buildQuarnSession (store, makeBaseline(), 12345u, QuarnPersonality::Mystery, 150.0f, false, recipe.function());

    ASSERT_EQ (recipe.calls.size(), 4u);
    for (uint32_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ (recipe.calls[i].seed, 12345u + i * 7919u + 0x50414E49u);
        EXPECT_FLOAT_EQ (recipe.calls[i].amount, 0.94f);
    }

    EXPECT_EQ (session.personality, QuarnPersonality::Mystery);
    EXPECT_EQ (session.chaosPercent, 100.0f);
}

TEST (QuarnSessionBuild, VariantSeedsWrapAroundAndTheBaselineIsCopied)
{
    QuarnSessionStore store;
    RecordingRecipe recipe;
    auto baseline = makeBaseline (20.0);

    buildQuarnSession (store, baseline, 0xFFFFFFF0u, QuarnPersonality::Enhance, 50.0f, false, recipe.function());

    ASSERT_EQ (recipe.calls.size(), 4u);
    // In numbers: 0xFFFFFFF0 + 0x1EEF wraps to 0x1EDF, and adding the tag gives 0x454E6720.
    EXPECT_EQ (recipe.calls[1].seed, 0xFFFFFFF0u + 7919u + 0x454E4841u); // wraps modulo 2^32

    // Changes to the caller's tree after the build, one in a child and one at the root, must reach
    // neither the stored baseline nor its history copy.
    baseline.getChild (0).setProperty ("value", 99.0, nullptr);
    baseline.setProperty ("changedAfterwards", true, nullptr);

    const auto stored = store.get();
    EXPECT_EQ ((double) stored.baseline.getChild (0).getProperty ("value"), 20.0);
    EXPECT_FALSE (stored.baseline.hasProperty ("changedAfterwards"));
    EXPECT_EQ ((double) stored.history[0].getChild (0).getProperty ("value"), 20.0);
}

//==============================================================================
TEST (QuarnSessionStoreTest, FreshAndResetStoresHoldTheDefaultSession)
{
    QuarnSessionStore store;
    buildCompleteSession (store);
    ASSERT_TRUE (store.get().isComplete());

    // The store is filled first, so the defaults below can only come from the reset.
    store.reset();
    const auto session = store.get();

    EXPECT_FALSE (session.isComplete());
    EXPECT_EQ (session.schemaVersion, 2);
    EXPECT_EQ (session.personality, QuarnPersonality::Auto);
    EXPECT_EQ (session.chaosPercent, 35.0f);
    EXPECT_EQ (session.seed, 0u);
    EXPECT_EQ (session.selectedVariant, -1);
    EXPECT_EQ (session.keptVariant, -1);
    EXPECT_FALSE (session.reducedMotion);
    EXPECT_FALSE (session.baseline.isValid());
    EXPECT_TRUE (session.history.empty());
    EXPECT_TRUE (session.dnaId.isEmpty());
}

TEST (QuarnSessionStoreTest, SelectionAndKeepRefusalsChangeNothing)
{
    QuarnSessionStore empty;
    juce::ValueTree out;
    // A refusal must leave out as it was. It starts invalid, so a tree written before the checks
    // would show.
    EXPECT_FALSE (empty.selectVariant (0, out));
    EXPECT_FALSE (empty.keepSelectedVariant (out));
    EXPECT_FALSE (out.isValid());

    QuarnSessionStore store;
    buildCompleteSession (store);

    // Nothing selected yet: keeping is refused.
    EXPECT_FALSE (store.keepSelectedVariant (out));

    // 4 is the first index past the four variants, and -1 is the value that stands for no
    // selection.
    for (const int index : { 4, -1, 1000 })
    {
        EXPECT_FALSE (store.selectVariant (index, out)) << index;
        EXPECT_FALSE (out.isValid());
    }

    const auto session = store.get();
    EXPECT_EQ (session.selectedVariant, -1);
    EXPECT_EQ (session.keptVariant, -1);
    EXPECT_EQ (session.history.size(), 1u);
    EXPECT_TRUE (session.dnaId.isEmpty());

    // A session missing one variant is not complete and cannot be auditioned.
    auto incomplete = session;
    // This replaces the handle in the local copy only; the store changes with set(), which takes
    // an incomplete session without complaint. Variant 0 is still present below, yet its selection
    // is refused because the whole session has to be complete.
    incomplete.variants[2] = {};
    store.set (incomplete);
    EXPECT_FALSE (store.selectVariant (0, out));
}

TEST (QuarnSessionStoreTest, SelectThenKeepRecordsHistoryAndTheKeptIdentity)
{
    QuarnSessionStore store;
    buildCompleteSession (store);

    juce::ValueTree auditioned;
    ASSERT_TRUE (store.selectVariant (2, auditioned));

    auto session = store.get();
    EXPECT_EQ (session.selectedVariant, 2);
    EXPECT_TRUE (auditioned.isEquivalentTo (session.variants[2]));
    // The caller, the stored variant and the history entry hold equal content in three separate
    // nodes, so editing one cannot alter another.
    EXPECT_NE (auditioned, session.variants[2]);
    ASSERT_EQ (session.history.size(), 2u);
    EXPECT_TRUE (session.history[1].isEquivalentTo (auditioned));
    EXPECT_NE (session.history[1], auditioned);

    juce::ValueTree kept;
    ASSERT_TRUE (store.keepSelectedVariant (kept));

    session = store.get();
    EXPECT_EQ (session.keptVariant, 2);
    EXPECT_TRUE (kept.isEquivalentTo (session.variants[2]));
    EXPECT_NE (kept, session.variants[2]);
    // The kept identity is the hash of the variant's XML as 16 characters, so it can be worked out
    // again from the tree alone.
    EXPECT_EQ (session.dnaId, hashTreeXmlHex (session.variants[2]));
    EXPECT_EQ (session.dnaId.length(), 16);
    EXPECT_EQ (session.history.size(), 2u); // keeping records no audition
}

TEST (QuarnSessionStoreTest, HistoryKeepsTheSixteenMostRecentAuditions)
{
    QuarnSessionStore store;
    buildCompleteSession (store);

    juce::ValueTree out;
    // With the baseline copy, 18 auditions make 19 entries, so a limit of 16 drops the oldest
    // three.
    for (int i = 0; i < 18; ++i)
        ASSERT_TRUE (store.selectVariant (i % 4, out));

    const auto session = store.get();
    ASSERT_EQ (session.history.size(), 16u);

    // Baseline copy and the first two auditions are gone: the oldest left is audition 3 (variant 2).
    for (size_t i = 0; i < 16; ++i)
        EXPECT_EQ ((int) session.history[i].getProperty ("variantNumber", -1), (int) ((i + 2) % 4)) << i;
}

TEST (QuarnSessionStoreTest, TreesHandedOutAreIndependentCopies)
{
    QuarnSessionStore store;
    buildCompleteSession (store);

    juce::ValueTree auditioned;
    ASSERT_TRUE (store.selectVariant (1, auditioned));
    // The handed-out tree is changed at the root and in a child before the keep, so a shallow copy
    // would show, and so would a keep that read from the caller's tree.
    auditioned.setProperty ("variantNumber", 77, nullptr);
    auditioned.getChild (0).setProperty ("value", 55.0, nullptr);

    juce::ValueTree kept;
    ASSERT_TRUE (store.keepSelectedVariant (kept));
    kept.setProperty ("variantNumber", 88, nullptr);

    const auto session = store.get();
    EXPECT_EQ ((int) session.variants[1].getProperty ("variantNumber"), 1);
    EXPECT_EQ ((double) session.variants[1].getChild (0).getProperty ("value"), 8.0);
    EXPECT_EQ ((int) session.history[1].getProperty ("variantNumber"), 1);

    // Changing the scalars of a copy does not reach the store either.
    auto copy = store.get();
    copy.selectedVariant = 3;
    copy.dnaId = "changed";
    EXPECT_EQ (store.get().selectedVariant, 1);
    EXPECT_NE (store.get().dnaId, "changed");
}

TEST (QuarnSessionStoreTest, ProcessorOwnsAFreshStore)
{
    auto processor = vortisane::testing::makePluginProcessor();
    EXPECT_FALSE (processor->getQuarnSession().isComplete());

    // Seed 7 differs from the default 0, so reading it back shows that getQuarnSession looks at
    // the same store that was filled.
    buildCompleteSession (processor->getQuarnSessionStore(), 7u);

    const auto session = processor->getQuarnSession();
    EXPECT_TRUE (session.isComplete());
    EXPECT_EQ (session.seed, 7u);
}
