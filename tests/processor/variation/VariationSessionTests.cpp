/*
 * Checks how a seed, an amount and a list of locked ids turn a base sound into variants, and what
 * the session keeps afterwards. A rig supplies real parameters and a snapshot tree; buildVariant
 * derives one tree from it, and offerVariants and mutate are then measured against buildVariant
 * with the same inputs. Results depend on the order in which controls take random draws, so
 * several tests pin that order. The rest cover the baseline, the variants and the stored session,
 * which are replaced or dropped together, and the separation of adopted trees from their source.
 */
#include "processor/variation/VariationSession.h"

#include "processor/parameters/Parameters.h"
#include "processor/parameters/VariationLocks.h"
#include "tests/support/SilentProcessor.h"
#include "tests/support/TestProcessors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace vortisane::testing;

namespace
{
// The controls a variant may change. The full-lock test needs the list complete: a creative
// control left out would stay unlocked and could move away from the base.
const char* const creativeIds[] { "drive",    "crush",        "reduce",       "ring",      "ringFreq", "resonance", "resFreq",
                                  "resDecay", "glitch",       "division",     "reverse",   "delay",    "delayTime", "feedback",
                                  "tone",     "spectralWave", "spectralRate", "dimension", "fold",     "spark",     "chaos" };

// The program's parameters on a processor of their own, and the session over them.
struct SessionRig : SilentProcessor
{
    // Declared before the session, which is constructed from it; members initialise in declaration
    // order.
    juce::AudioProcessorValueTreeState state { *this, nullptr, "VORTISANE_STATE", createParameterLayout() };
    VariationSession session { state };

    void setPlain (const char* parameterId, float plainValue)
    {
        // The host-facing setter takes a position from 0 to 1, so the plain value goes through the
        // parameter's own range first.
        auto* parameter = state.getParameter (parameterId);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
    }

    // The live sound as the processor's snapshots carry it: values, program index and lock word.
    juce::ValueTree snapshot()
    {
        // copyState brings the tree up to date with the parameters and returns a separate copy, so
        // the two properties added here do not reach the live state.
        auto tree = state.copyState();
        tree.setProperty ("program", 5, nullptr);
        tree.setProperty ("macroLocks", juce::int64 { 0x40 }, nullptr);
        return tree;
    }

    // A sound away from the defaults, so that locks and non-creative controls have values worth keeping.
    void shapeSound()
    {
        setPlain ("input", 3.0f);
        setPlain ("drive", 40.0f);
        setPlain ("tone", 9000.0f);
        setPlain ("delayTime", 420.0f);
        setPlain ("feedback", 50.0f);
        setPlain ("mix", 80.0f);
        setPlain ("output", -6.0f);
        setPlain ("macroDamage", 10.0f);
        setPlain ("resultLevel", -2.5f);
        setPlain ("delaySync", 4.0f);
    }
};

juce::String xml (const juce::ValueTree& tree)
{
    return tree.toXmlString();
}

// A complete session whose trees a test can tell apart.
QuarnSession sessionOf (const juce::ValueTree& base)
{
    QuarnSession session;
    session.seed = 99u;
    session.baseline = base.createCopy();

    for (size_t i = 0; i < session.variants.size(); ++i)
    {
        // A ValueTree is a handle to a shared node. Without a copy for each slot, naming one
        // variant would rename them all, and the base too.
        session.variants[i] = base.createCopy();
        session.variants[i].setProperty ("quarnVariantName", "V" + juce::String ((int) i), nullptr);
    }

    return session;
}
} // namespace

//==============================================================================
TEST (VariationSession, GoldenVariantsOfTheDefaultSound)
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

    // Exact results for two seeds over the default sound. Adding, removing or reordering a draw
    // changes them, and with that the variants a known seed gives. In the second row the locked
    // crush, glitch and chaos stay at their base values 4, 0 and 5, while the unlocked controls
    // still move.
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

    SessionRig rig;
    const auto base = rig.snapshot();

    for (const auto& golden : goldens)
    {
        const auto variant = rig.session.buildVariant (base, golden.seed, golden.amount, golden.locked);

        // The comparison is exact once the node's value is narrowed to float; a tolerance could
        // hide a small change in the arithmetic.
        for (const auto& pinned : golden.values)
            EXPECT_EQ ((float) nodeValue (variant, pinned.id), pinned.value) << "seed " << golden.seed << " " << pinned.id;

        // Everything outside the creative set, including the program index and lock word on the
        // root, has to come through from the base.
        for (const auto& id : nonCreativeParameterIds())
            EXPECT_EQ (nodeValue (variant, id), nodeValue (base, id)) << id;

        EXPECT_EQ (variant.getProperty ("program"), base.getProperty ("program"));
        EXPECT_EQ (variant.getProperty ("macroLocks"), base.getProperty ("macroLocks"));
    }
}

TEST (VariationSession, EveryCreativeControlLockedLeavesTheBaseWithoutItsVariantName)
{
    SessionRig rig;
    rig.shapeSound();

    auto base = rig.snapshot();
    // The base is itself a named variant here. What is built from it must drop that name, even
    // when no control may change.
    base.setProperty ("quarnVariantName", "Glass 2", nullptr);

    juce::StringArray locked;

    for (const auto* id : creativeIds)
        locked.add (id);

    auto expected = base.createCopy();
    expected.removeProperty ("quarnVariantName", nullptr);

    // With everything locked neither the seed nor the amount has anything to act on, so both
    // amounts must give the same XML as the base without its name.
    for (const float amount : { 0.3f, 1.0f })
        EXPECT_EQ (xml (rig.session.buildVariant (base, 4242u, amount, locked)), xml (expected));
}

// A locked control takes no draw: the controls after it take the draws of the one before them.
TEST (VariationSession, ALockedControlShiftsTheDrawsOfTheControlsAfterIt)
{
    SessionRig rig;

    // dimension, fold and spark follow each other, share a spread and are no character stage, so
    // with equal values a shifted draw shows as an equal result.
    for (const auto* id : { "dimension", "fold", "spark" })
        rig.setPlain (id, 40.0f);

    const auto base = rig.snapshot();

    for (const uint32_t seed : { 3u, 1234u, 0xDEADBEEFu })
    {
        const auto free = rig.session.buildVariant (base, seed, 0.8f, {});
        const auto locked = rig.session.buildVariant (base, seed, 0.8f, { "dimension" });

        EXPECT_EQ (nodeValue (locked, "dimension"), 40.0);
        // If the free run draws a, b, c for dimension, fold and spark, the locked run gives a to
        // fold and b to spark. A lock that used up its draw would leave fold at b and fail here.
        EXPECT_EQ (nodeValue (locked, "fold"), nodeValue (free, "dimension")) << seed;
        EXPECT_EQ (nodeValue (locked, "spark"), nodeValue (free, "fold")) << seed;

        // The controls before the locked one drew exactly as before (the stages come later).
        for (const auto* id : { "drive", "reduce", "ringFreq", "resFreq", "resDecay", "division", "reverse", "delayTime", "feedback",
                                "tone", "spectralRate" })
            EXPECT_EQ (nodeValue (locked, id), nodeValue (free, id)) << id;
    }
}

TEST (VariationSession, AmountZeroKeepsEveryValue)
{
    SessionRig rig;
    rig.shapeSound();
    const auto base = rig.snapshot();

    // A negative amount has to act like zero and not turn the changes round.
    for (const float amount : { 0.0f, -3.0f })
    {
        const auto variant = rig.session.buildVariant (base, 77u, amount, {});

        for (const auto* id : creativeIds)
        {
            const auto* parameter = rig.state.getParameter (id);
            const auto& range = parameter->getNormalisableRange();
            // Writing a value back through its range may snap it, so one step of difference is
            // allowed, or 0.001 where the range has a finer step or none.
            EXPECT_NEAR (nodeValue (variant, id), nodeValue (base, id), juce::jmax (range.interval, 1.0e-3f)) << id;
        }
    }
}

TEST (VariationSession, ReduceMovesAtMostItsSpreadPlusHalfAStep)
{
    SessionRig rig;
    rig.setPlain ("reduce", 16.0f);
    const auto base = rig.snapshot();
    auto* reduce = rig.state.getParameter ("reduce");

    // The amount 3 checks the upper limit: it may move the control no further than 1 does.
    for (const float amount : { 0.1f, 0.5f, 1.0f, 3.0f })
    {
        // The furthest allowed move in knob travel: 0.18 scaled by the amount, plus half of one of
        // 31 steps for rounding to a step. At amount 0.5 that is 0.09 + 0.0161 = 0.1061, and at 1
        // or 3 it is 0.1961.
        const auto limit = 0.18f * juce::jmin (amount, 1.0f) + 0.5f / 31.0f;

        for (uint32_t seed = 0; seed < 200; ++seed)
        {
            const auto variant = rig.session.buildVariant (base, seed, amount, {});
            const auto moved = std::abs (reduce->convertTo0to1 ((float) nodeValue (variant, "reduce")) - reduce->convertTo0to1 (16.0f));
            // An ASSERT ends the test at the first excess, where an EXPECT could report up to 800
            // of them. The extra 1.0e-6 absorbs float rounding.
            ASSERT_LE (moved, limit + 1.0e-6f) << "amount " << amount << " seed " << seed;
        }
    }
}

//==============================================================================
TEST (VariationSession, OfferingVariantsKeepsTheBaselineAndEndsTheSession)
{
    SessionRig rig;
    rig.shapeSound();
    const auto base = rig.snapshot();
    // A session is stored first so that its removal by offerVariants can be seen.
    rig.session.getQuarnSessionStore().set (sessionOf (base));

    rig.session.offerVariants (base, 0xFFFFFFFFu, 0.6f, { "drive" });

    EXPECT_EQ (xml (rig.session.getBaseline()), xml (base));
    EXPECT_EQ (rig.session.getSeed(), 0xFFFFFFFFu);
    EXPECT_FALSE (rig.session.getQuarnSessionStore().get().baseline.isValid());
    ASSERT_EQ (rig.session.getVariantCount(), 4);

    // Each variant's seed lies 7919 above the one before it, in unsigned 32-bit arithmetic.
    // Starting from the largest value makes the first step wrap: 0xFFFFFFFF + 7919 gives 7918,
    // which is 0x1EEE, then 15837 and 23756 follow.
    const uint32_t seeds[] { 0xFFFFFFFFu, 0x1EEEu, 0x3DDDu, 0x5CCCu };

    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ (xml (rig.session.getVariants()[i]), xml (rig.session.buildVariant (base, seeds[i], 0.6f, { "drive" }))) << i;
}

TEST (VariationSession, MutatingForgetsTheBaselineTheVariantsAndTheSession)
{
    SessionRig rig;
    rig.shapeSound();
    const auto base = rig.snapshot();
    rig.session.offerVariants (base, 3u, 0.5f, {});
    // Stored after offerVariants, because that call empties the store; in the other order the last
    // check would pass without mutate doing anything.
    rig.session.getQuarnSessionStore().set (sessionOf (base));

    const auto variant = rig.session.mutate (base, 31u, 0.4f, { "tone" });

    EXPECT_EQ (xml (variant), xml (rig.session.buildVariant (base, 31u, 0.4f, { "tone" })));
    // Rules out a build that merely returns the base, which the comparison above could not notice.
    EXPECT_NE (xml (variant), xml (base));
    EXPECT_EQ (rig.session.getSeed(), 31u);
    EXPECT_FALSE (rig.session.getBaseline().isValid());
    EXPECT_EQ (rig.session.getVariantCount(), 0);
    EXPECT_FALSE (rig.session.getQuarnSessionStore().get().baseline.isValid());
}

TEST (VariationSession, AnAdoptedSessionSharesNoTreeWithTheOneItCameFrom)
{
    SessionRig rig;
    const auto session = sessionOf (rig.snapshot());
    rig.session.adoptSession (session);

    ASSERT_EQ (rig.session.getVariantCount(), 4);
    EXPECT_EQ (xml (rig.session.getBaseline()), xml (session.baseline));

    // Later edits of the source's trees never reach the adopted A or B1..B4.
    auto sourceBaseline = session.baseline;
    // The local handle refers to the same node as the session's baseline, so this edits the source
    // even though the session is const.
    sourceBaseline.setProperty ("program", 11, nullptr);
    auto sourceVariant = session.variants[2];
    sourceVariant.setProperty ("quarnVariantName", "edited", nullptr);

    EXPECT_EQ (rig.session.getBaseline().getProperty ("program"), juce::var (5));
    EXPECT_EQ (rig.session.getVariants()[2].getProperty ("quarnVariantName"), juce::var ("V2"));

    rig.session.clear();
    EXPECT_FALSE (rig.session.getBaseline().isValid());
    EXPECT_EQ (rig.session.getVariantCount(), 0);
}
