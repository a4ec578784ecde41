/*
 * Runs the variant recipes against a real plugin processor's parameter state and pins what they
 * produce. A shared fixture captures one baseline snapshot, and the tests hand it, or an edited
 * copy, to buildPersonalityVariant or buildEnhanceVariant with a seed, an amount and a list of
 * locked ids. They then read single controls back or compare whole trees as XML text. The results
 * hang on how many random draws come before a control, so adding, dropping or reordering a draw in
 * a recipe moves the controls drawn after it.
 */
#include "core/ContentHash.h"
#include "creator/quarn/QuarnPersonality.h"
#include "creator/quarn/QuarnRecipes.h"
#include "processor/parameters/VariationLocks.h"
#include "tests/support/TestProcessors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace vortisane::testing;
using vortisane::QuarnPersonality;

namespace
{
// A control id with the value expected for it. The tables fill value with whole numbers as well as
// floats; constants such as 14500 fit a float exactly, so brace initialisation accepts them.
struct Pinned
{
    const char* id;
    float value;
};

// The seed and amount variant 0 of a generation with seed 2024 at 50 % gets.
uint32_t variantZeroSeed (int personality)
{
    // A session build gives variant i the session seed + i * 7919 + seedTag, and the middle term
    // is zero for variant 0. The sum is unsigned, so a large tag wraps modulo 2^32.
    return 2024u + getQuarnPersonality (personality).seedTag;
}

float halfwayAmount (int personality)
{
    // Personality 1 runs from 0.16 to 0.88, so 50 % gives it 0.16 + 0.5 x 0.72 = 0.52.
    return quarnAmountForChaos (personality, 50.0f);
}

class QuarnRecipes : public ::testing::Test
{
protected:
    // Members initialise in declaration order, and both state and base read from processor, so it
    // has to stay first.
    std::unique_ptr<VortisaneAudioProcessor> processor = makePluginProcessor();
    const juce::AudioProcessorValueTreeState& state = processor->getParameterState();
    juce::ValueTree base = processor->captureStateSnapshot();

    juce::ValueTree personalityVariant (int personality, const juce::StringArray& locked = {}) const
    {
        return buildPersonalityVariant (state, base, variantZeroSeed (personality), halfwayAmount (personality), personality, locked);
    }
};
} // namespace

//==============================================================================
// One reviewed variant per personality pins the draw order (neutral section first, locked and
// unknown controls without a draw) and the float arithmetic of the jittered targets.
TEST_F (QuarnRecipes, GoldenPersonalityVariants)
{
    struct Golden
    {
        int personality;
        std::vector<Pinned> values;
    };

    // A worked check for personality 1: the amount is 0.52, so crush 76 scales to 76 x (0.4 + 0.6
    // x 0.52) = 54.1. The jitter of 0.9 to 1.1 then allows 48.7 to 59.5, and the pinned 57.4 lies
    // inside.
    const Golden goldens[] {
        { 1,
          { { "feedback", 23.1000004f },
            { "resDecay", 37.0f },
            { "crush", 57.4000015f },
            { "glitch", 57.6000023f },
            { "reverse", 20.5f } } },
        { 2,
          { { "feedback", 18.0f },
            { "resDecay", 31.2000008f },
            { "ring", 55.1000023f },
            { "glitch", 33.9000015f },
            { "spectralWave", 23.3000011f } } },
        { 3,
          { { "feedback", 40.6000023f },
            { "resDecay", 56.4000015f },
            { "resonance", 41.7999992f },
            { "delay", 47.7000008f },
            { "dimension", 51.0f } } },
        { 4,
          { { "feedback", 21.8999996f },
            { "resDecay", 35.5f },
            { "drive", 53.1000023f },
            { "fold", 30.1000004f },
            { "spectralWave", 60.2999992f } } },
        { 5,
          { { "feedback", 52.2000008f },
            { "resDecay", 33.4000015f },
            { "reverse", 57.5f },
            { "glitch", 39.7999992f },
            { "delay", 56.2000008f },
            { "dimension", 44.2999992f } } },
        { 6,
          { { "feedback", 23.3000011f },
            { "resDecay", 34.7999992f },
            { "glitch", 73.0f },
            { "spark", 49.6000023f },
            { "chaos", 70.3000031f },
            { "reverse", 35.4000015f } } },
        { 7,
          { { "feedback", 20.3000011f },
            { "resDecay", 39.4000015f },
            { "ring", 35.1000023f },
            { "resonance", 50.6000023f },
            { "spark", 43.6000023f } } },
        { 8,
          { { "feedback", 22.7000008f },
            { "resDecay", 37.6000023f },
            { "delay", 54.6000023f },
            { "spectralWave", 55.2999992f },
            { "dimension", 68.0999985f },
            { "chaos", 56.0f } } },
        { 9,
          { { "feedback", 21.2000008f },
            { "resDecay", 34.7999992f },
            { "crush", 68.8000031f },
            { "glitch", 29.7000008f },
            { "fold", 60.1000023f },
            { "spark", 44.7999992f } } },
        { 10,
          { { "feedback", 64.5999985f },
            { "resDecay", 39.7000008f },
            { "drive", 83.8000031f },
            { "glitch", 72.3000031f },
            { "reverse", 63.7000008f },
            { "fold", 83.9000015f },
            { "delay", 54.7000008f } } },
    };

    for (const auto& golden : goldens)
    {
        const auto variant = personalityVariant (golden.personality);

        // The float comparison is exact, so a change in the last bit of the arithmetic fails here
        // even when the control would look the same.
        for (const auto& pinned : golden.values)
            EXPECT_EQ ((float) nodeValue (variant, pinned.id), pinned.value) << "personality " << golden.personality << " " << pinned.id;
    }
}

// Locking "drive" saves one draw: "feedback" takes the draw "chaos" took without the lock, and
// every jittered control after it moves up by one draw.
TEST_F (QuarnRecipes, ALockedControlTakesNoDrawAndShiftsTheRest)
{
    const auto variant = personalityVariant (1, { "drive" });

    // The locked drive keeps the baseline's 8 instead of the neutral section's 0. The others
    // differ from the unlocked golden row although seed and amount are the same: feedback goes
    // from 23.1 to 20.3 and crush from 57.4 to 56.2.
    const Pinned expected[] { { "drive", 8.0f },        { "feedback", 20.3000011f }, { "resDecay", 38.5f },
                              { "crush", 56.2000008f }, { "glitch", 58.9000015f },   { "reverse", 22.2000008f } };

    for (const auto& pinned : expected)
        EXPECT_EQ ((float) nodeValue (variant, pinned.id), pinned.value) << pinned.id;
}

// A known control whose node is missing from the tree writes nothing but still takes its draw.
TEST_F (QuarnRecipes, AMissingNodeStillTakesItsDraw)
{
    // createCopy is deep, so removing the node here leaves base whole for the full variant built
    // below.
    auto withoutFeedback = base.createCopy();
    withoutFeedback.removeChild (withoutFeedback.getChildWithProperty ("id", "feedback"), nullptr);

    const auto variant = buildPersonalityVariant (state, withoutFeedback, variantZeroSeed (1), halfwayAmount (1), 1, {});
    const auto full = personalityVariant (1);

    EXPECT_FALSE (variant.getChildWithProperty ("id", "feedback").isValid());

    // These controls are drawn after feedback. Had the missing node skipped its draw, they would
    // have moved up by one as in the locked case and no longer match the full variant.
    for (const auto* id : { "resDecay", "crush", "glitch", "reverse" })
        EXPECT_EQ (nodeValue (variant, id), nodeValue (full, id)) << id;
}

TEST_F (QuarnRecipes, FixedTargetsNeutralZerosAndUntouchedControls)
{
    struct Fixed
    {
        int personality;
        std::vector<Pinned> values;
    };

    // These values must not depend on the seed or the amount, so the rows carry no jittered
    // control. The zeros come from the neutral section: drive in row 1 falls from the baseline's 8
    // to 0.
    const Fixed table[] {
        { 1,
          { { "reduce", 7 },
            { "tone", 14500 },
            { "resFreq", 440 },
            { "ringFreq", 220 },
            { "delayTime", 240 },
            { "spectralRate", 0.4f },
            { "division", 2 },
            { "drive", 0 },
            { "delay", 0 } } },
        { 2, { { "ringFreq", 110 }, { "division", 3 }, { "spectralRate", 4 }, { "reduce", 1 }, { "crush", 0 } } },
        { 3, { { "delayTime", 360 }, { "spark", 0 } } },
        { 4, { { "tone", 1800 }, { "spectralRate", 0.18f }, { "glitch", 0 } } },
        { 5, { { "division", 0 }, { "delayTime", 620 }, { "tone", 2600 } } },
        { 6, { { "division", 5 }, { "dimension", 0 } } },
        { 7, { { "ringFreq", 1320 }, { "resFreq", 1760 }, { "chaos", 0 } } },
        { 8, { { "delayTime", 75 }, { "spectralRate", 2.3f }, { "ring", 0 } } },
        { 9, { { "reduce", 13 }, { "reverse", 0 } } },
        { 10, { { "reduce", 24 }, { "spark", 0 } } },
    };

    auto named = base.createCopy();
    // Three root properties with different fates: the variant name must go, while program and
    // macroLocks must pass through.
    named.setProperty ("quarnVariantName", "Old name", nullptr);
    named.setProperty ("program", 12, nullptr);
    // Only bit 63 is set, so a detour through a 32-bit int would come back as 0.
    named.setProperty ("macroLocks", (juce::int64) 0x8000000000000000ull, nullptr);

    for (const auto& row : table)
    {
        const auto variant = buildPersonalityVariant (state, named, 99u, 0.5f, row.personality, {});

        for (const auto& pinned : row.values)
            EXPECT_FLOAT_EQ ((float) nodeValue (variant, pinned.id), pinned.value) << row.personality << " " << pinned.id;

        // Compared with the baseline's own values, not with constants, so the check holds whatever
        // the snapshot contains.
        for (const auto& id : nonCreativeParameterIds())
            EXPECT_EQ (nodeValue (variant, id), nodeValue (named, id)) << id;

        EXPECT_FALSE (variant.hasProperty ("quarnVariantName"));
        EXPECT_EQ ((int) variant.getProperty ("program"), 12);
        EXPECT_EQ ((juce::int64) variant.getProperty ("macroLocks"), (juce::int64) 0x8000000000000000ull);
    }

    // The baseline itself is never touched.
    EXPECT_EQ (named.getProperty ("quarnVariantName").toString(), "Old name");
    EXPECT_EQ (nodeValue (named, "drive"), 8.0);
}

TEST_F (QuarnRecipes, PersonalitiesWithoutASectionGetTheNeutralSectionOnly)
{
    const auto neutral = buildPersonalityVariant (state, base, 5u, 0.4f, 0, {});

    for (const int personality : { 11, 12, -1, 42 })
        EXPECT_EQ (buildPersonalityVariant (state, base, 5u, 0.4f, personality, {}).toXmlString(), neutral.toXmlString());

    // MACHINE's section leaves feedback and resDecay as the neutral section set them.
    const auto machine = buildPersonalityVariant (state, base, 5u, 0.4f, 2, {});
    EXPECT_EQ (nodeValue (machine, "feedback"), nodeValue (neutral, "feedback"));
    EXPECT_EQ (nodeValue (machine, "resDecay"), nodeValue (neutral, "resDecay"));
}

TEST_F (QuarnRecipes, JitteredTargetsStayWithinTheirScaledBand)
{
    // BROKEN's crush 76: 76 x (0.4 + 0.6 x amount) x 0.9 .. 1.1, then snapped to 0.1.
    struct Band
    {
        float amount, low, high;
    };

    // The limits are rounded outwards to leave room for the snap: at amount 0 the exact band is 76
    // x 0.4 x 0.9 = 27.36 to 76 x 0.4 x 1.1 = 33.44.
    for (const auto& band : { Band { 0.0f, 27.3f, 33.5f }, Band { 1.0f, 68.4f, 83.6f } })
    {
        // Each extreme starts at the far end of the range, so the first seed replaces both.
        float lowest = 100.0f, highest = 0.0f;

        for (uint32_t seed = 0; seed < 300; ++seed)
        {
            const auto crush = (float) nodeValue (buildPersonalityVariant (state, base, seed, band.amount, 1, {}), "crush");
            lowest = juce::jmin (lowest, crush);
            highest = juce::jmax (highest, crush);
        }

        EXPECT_GE (lowest, band.low);
        EXPECT_LE (highest, band.high);
        // Without this a recipe that ignored its seed would still pass the two limits. At amount 0
        // the spread has to exceed 0.8 x 6.2 = 4.96.
        EXPECT_GT (highest - lowest, 0.8f * (band.high - band.low)) << "the jitter should cover most of the band";
    }

    // A scaled target above the range ends at its top.
    const auto loud = buildPersonalityVariant (state, base, 1u, 3.0f, 10, {});
    // Amount 3 lies outside the normal 0 to 1 and scales a target by 0.4 + 0.6 x 3 = 2.2, which is
    // what pushes drive past 100.
    EXPECT_EQ (nodeValue (loud, "drive"), 100.0);
}

TEST_F (QuarnRecipes, EverythingLockedKeepsTheBaselineExceptItsName)
{
    auto named = base.createCopy();
    named.setProperty ("quarnVariantName", "Broken 1", nullptr);

    juce::StringArray everything;

    for (const auto* id : parameterIdTable)
        everything.add (id);

    // Losing the name is the one change left once every control is locked. The locks therefore
    // have to hold in the neutral section too, or drive would drop from 8 to 0.
    auto expected = named.createCopy();
    expected.removeProperty ("quarnVariantName", nullptr);

    for (int personality = 1; personality <= 10; ++personality)
        EXPECT_EQ (buildPersonalityVariant (state, named, 8u, 0.7f, personality, everything).toXmlString(), expected.toXmlString());

    // ENHANCE still names its result.
    auto enhanced = buildEnhanceVariant (state, named, 8u, 0.7f, everything);
    // The name is replaced even though no control could move, because the amount is above zero.
    // Removing it again leaves the tree to be compared with the untouched controls.
    EXPECT_EQ (enhanced.getProperty ("quarnVariantName").toString(), "Enhance");
    enhanced.removeProperty ("quarnVariantName", nullptr);
    EXPECT_EQ (enhanced.toXmlString(), expected.toXmlString());
}

TEST_F (QuarnRecipes, SameInputsGiveTheSameTreeAndHash)
{
    for (int personality = 1; personality <= 10; ++personality)
    {
        const auto first = personalityVariant (personality, { "tone" });
        const auto second = personalityVariant (personality, { "tone" });
        EXPECT_EQ (first.toXmlString(), second.toXmlString());
        // The hash is taken over the tree's XML, so a change in property or child order would
        // alter it as well as a change in value.
        EXPECT_EQ (hashTreeXmlHex (first), hashTreeXmlHex (second));
    }

    const auto enhanced = buildEnhanceVariant (state, base, 17u, 0.8f, {});
    EXPECT_EQ (hashTreeXmlHex (enhanced), hashTreeXmlHex (buildEnhanceVariant (state, base, 17u, 0.8f, {})));
}

//==============================================================================
TEST_F (QuarnRecipes, GoldenEnhanceVariant)
{
    // Row 12 is ENHANCE, so its tag goes into the seed. The amount is passed as a plain 0.5 below.
    const auto seed = variantZeroSeed (12);

    struct Golden
    {
        std::vector<const char*> locked;
        std::vector<Pinned> values;
    };

    // Locking "tone" hands its two draws (sign, then size) to "dimension", and so on down the list.
    const Golden goldens[] {
        { {},
          { { "drive", 6.9000001f },
            { "tone", 15331.0f },
            { "dimension", 16.3000011f },
            { "spectralWave", 5.20000029f },
            { "delay", 13.6000004f } } },
        { { "tone" },
          { { "drive", 6.9000001f },
            { "tone", 14500.0f },
            { "dimension", 19.6000004f },
            { "spectralWave", 6.30000019f },
            { "delay", 9.19999981f } } },
    };

    // drive is drawn before tone and is 6.9 in both rows. The locked tone stays at the baseline's
    // 14500, and the controls after it take other draws: dimension goes from 16.3 to 19.6.
    for (const auto& golden : goldens)
    {
        juce::StringArray locked;

        for (const auto* id : golden.locked)
            locked.add (id);

        const auto variant = buildEnhanceVariant (state, base, seed, 0.5f, locked);

        for (const auto& pinned : golden.values)
            EXPECT_EQ ((float) nodeValue (variant, pinned.id), pinned.value) << pinned.id;

        EXPECT_EQ (variant.getProperty ("quarnVariantName").toString(), "Enhance");
    }
}

TEST_F (QuarnRecipes, EnhanceWithoutAnAmountIsAnExactCopy)
{
    auto named = base.createCopy();
    named.setProperty ("quarnVariantName", "Ghost 3", nullptr);

    // Zero, negative and non-finite amounts take the same way out, and the old name survives it.
    // Infinity is above zero and NaN fails every ordering comparison, so a test of the sign alone
    // would not catch both.
    for (const float amount : { 0.0f, -0.5f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
        EXPECT_EQ (buildEnhanceVariant (state, named, 3u, amount, {}).toXmlString(), named.toXmlString()) << amount;
}

TEST_F (QuarnRecipes, EnhanceNudgesFiveControlsByTwoToEightPercent)
{
    const juce::StringArray nudged { "drive", "tone", "dimension", "spectralWave", "delay" };

    // drive at the top of its range can only stay there or come down.
    auto top = base.createCopy();
    top.getChildWithProperty ("id", "drive").setProperty ("value", 100.0, nullptr);

    int stayedAtTheTop = 0;

    for (uint32_t i = 0; i < 64; ++i)
    {
        // Small seeds start the sequence with the same sign, so spread them out.
        const auto seed = i * 2654435761u;
        // The product wraps modulo 2^32: i = 2 gives 5308871522 - 4294967296 = 1013904226.
        const auto variant = buildEnhanceVariant (state, top, seed, 1.0f, {});

        for (const auto* id : parameterIdTable)
        {
            const auto before = (float) nodeValue (top, id);
            const auto after = (float) nodeValue (variant, id);

            // Controls outside the list must match exactly, with no allowance for snapping.
            if (! nudged.contains (id))
            {
                EXPECT_EQ (after, before) << id;
                continue;
            }

            const auto* parameter = state.getParameter (id);
            const auto& range = parameter->getNormalisableRange();
            // The distance is measured on the normalised 0 to 1 scale, where 2 to 8 percent means
            // 0.02 to 0.08 whatever the control's units or skew.
            const auto moved = std::abs (range.convertTo0to1 (after) - range.convertTo0to1 (before));

            // An upward nudge from 100 is cut off at the top and moves nothing, which would fail
            // the 0.02 minimum below. Such cases are counted instead.
            if (juce::String (id) == "drive" && after == 100.0f)
            {
                ++stayedAtTheTop;
                continue;
            }

            // Snapping to the control's step may add up to half a step either way.
            const auto halfStep = juce::jmax (range.convertTo0to1 (before + range.interval * 0.5f) - range.convertTo0to1 (before), 0.0005f);
            // On a linear 0 to 100 control with a step of 0.1, half a step is 0.05 / 100 = 0.0005.
            // A range without a step has interval 0, and the 0.0005 floor then leaves room for
            // rounding.
            EXPECT_GE (moved, 0.02f - halfStep) << id << " seed " << seed;
            EXPECT_LE (moved, 0.08f + halfStep) << id << " seed " << seed;
        }
    }

    // Both signs have to turn up among the 64 seeds. If drive stayed at 100 every time, the skip
    // above would hide a nudge that never comes down.
    EXPECT_GT (stayedAtTheTop, 0);
    EXPECT_LT (stayedAtTheTop, 64);
}
