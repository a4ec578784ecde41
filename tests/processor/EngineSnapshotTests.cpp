/*
 * Sets parameters in their plain units and checks the EngineParameters that
 * snapshotEngineParameters derives from them. On the way percentages become fractions, macros add
 * to or multiply their targets, locks exempt single targets from that, and ranges are enforced.
 * Two protections are covered as well: a synced delay without a valid tempo is silenced, and
 * stored values that are not finite give way to defaults. GoogleTest builds the fixture anew for
 * each test, so settings do not leak from one to the next.
 */
#include "tests/support/TestProcessors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <limits>
#include <utility>

using namespace vortisane::testing;

namespace
{
class EngineSnapshot : public ::testing::Test
{
protected:
    // Starts from default-constructed parameters each time, so no value of an earlier snapshot can
    // carry over. The result is returned by value.
    EngineParameters snapshot()
    {
        EngineParameters p;
        return processor->snapshotEngineParameters (p);
    }

    // Takes the units that a user sees, while the snapshot holds engine units: 100 here is 1.0
    // there for a percentage.
    void set (const char* id, float value) { setPlainValue (*processor, id, value); }

    std::unique_ptr<VortisaneAudioProcessor> processor = makePluginProcessor();
};
} // namespace

TEST_F (EngineSnapshot, DefaultsBecomeEngineUnits)
{
    const auto p = snapshot();
    EXPECT_FLOAT_EQ (p.input, 0.0f);
    // Percentages are divided by 100, so drive's default of 8 becomes 0.08. Frequencies, times and
    // choice indices keep their numbers.
    EXPECT_FLOAT_EQ (p.drive, 0.08f);
    EXPECT_FLOAT_EQ (p.crush, 0.04f);
    EXPECT_EQ (p.reduce, 1);
    EXPECT_FLOAT_EQ (p.ringFreq, 220.0f);
    EXPECT_FLOAT_EQ (p.resDecay, 0.35f);
    EXPECT_EQ (p.division, 2);
    EXPECT_FLOAT_EQ (p.delay, 0.12f);
    EXPECT_FLOAT_EQ (p.delayTime, 180.0f);
    EXPECT_FLOAT_EQ (p.feedback, 0.22f);
    EXPECT_FLOAT_EQ (p.tone, 14500.0f);
    EXPECT_FLOAT_EQ (p.spectralRate, 0.4f);
    EXPECT_FLOAT_EQ (p.dimension, 0.18f);
    EXPECT_FLOAT_EQ (p.spark, 0.05f);
    EXPECT_FLOAT_EQ (p.chaos, 0.05f);
    EXPECT_FLOAT_EQ (p.mix, 1.0f);
    EXPECT_EQ (p.delaySync, 0);
    EXPECT_TRUE (p.matchSourceLevel);
    EXPECT_EQ (p.autoLevel, 0);
    EXPECT_EQ (p.audioQuality, 1);
}

// At 100 percent each target gets its full offset on top of its default: drive 0.08 + 0.48 = 0.56,
// crush 0.04 + 0.55 = 0.59, spark 0.05 + 0.26 = 0.31, reduce 1 + 12 = 13.
TEST_F (EngineSnapshot, DamageMacroPushesItsTargets)
{
    set ("macroDamage", 100.0f);
    const auto p = snapshot();
    EXPECT_NEAR (p.drive, 0.56f, 1e-6f);
    EXPECT_NEAR (p.crush, 0.59f, 1e-6f);
    EXPECT_NEAR (p.fold, 0.62f, 1e-6f);
    EXPECT_NEAR (p.spark, 0.31f, 1e-6f);
    EXPECT_EQ (p.reduce, 13);
}

TEST_F (EngineSnapshot, LockedTargetsKeepTheirValues)
{
    set ("macroDamage", 100.0f);
    processor->setMacroLocks ({ "drive" });
    const auto p = snapshot();
    EXPECT_FLOAT_EQ (p.drive, 0.08f);
    // A lock holds back one target; the macro still reaches the others.
    EXPECT_NEAR (p.crush, 0.59f, 1e-6f);
    EXPECT_EQ (p.reduce, 13);
}

TEST_F (EngineSnapshot, GroupLockAndMutationFocusDecideThroughTheEffectiveSet)
{
    set ("macroDamage", 100.0f);
    // Writes the lock word directly, because the cases need group and focus bits and not a list of
    // parameter ids.
    ProcessorTestAccess access (*processor);

    access.setMacroLockWord (uint64_t { 1 } << 24); // Pitch Controls group: no Damage target in it
    auto p = snapshot();
    EXPECT_NEAR (p.drive, 0.56f, 1e-6f);
    EXPECT_EQ (p.reduce, 13);

    access.setMacroLockWord (uint64_t { 1 } << 27); // focus on Pitch Controls: every Damage target is locked
    p = snapshot();
    EXPECT_FLOAT_EQ (p.drive, 0.08f);
    EXPECT_FLOAT_EQ (p.crush, 0.04f);
    EXPECT_FLOAT_EQ (p.fold, 0.0f);
    EXPECT_FLOAT_EQ (p.spark, 0.05f);
    EXPECT_EQ (p.reduce, 1);
}

struct StepCase
{
    const char* macro;
    float percent;
    int reduce, division;
};

// Adds the parameter interface to the existing fixture, which is GoogleTest's way to reuse a
// fixture that is not parameterised itself.
class EngineSnapshotSteps : public EngineSnapshot, public ::testing::WithParamInterface<StepCase>
{
};

// The integer offsets round to the nearest integer with halves to even.
TEST_P (EngineSnapshotSteps, IntegerOffsetsRoundHalvesToEven)
{
    const auto& c = GetParam();
    set (c.macro, c.percent);
    const auto p = snapshot();
    EXPECT_EQ (p.reduce, c.reduce);
    EXPECT_EQ (p.division, c.division);
}

// Damage adds up to 12 to reduce: 4.2 percent gives 0.504, rounded to 1, and 4.1 percent gives
// 0.492, rounded to 0. Fracture adds up to 2 to division: 75 percent gives 1.5, which rounds to 2,
// while 25 percent gives 0.5, which rounds to 0. Rounding halves upwards would turn that last case
// into 3.
INSTANTIATE_TEST_SUITE_P (Macros, EngineSnapshotSteps,
                          ::testing::Values (StepCase { "macroDamage", 4.2f, 2, 2 }, StepCase { "macroDamage", 4.1f, 1, 2 },
                                             StepCase { "macroFracture", 75.0f, 1, 4 }, StepCase { "macroFracture", 25.0f, 1, 2 },
                                             StepCase { "macroFracture", 100.0f, 1, 4 }));

TEST_F (EngineSnapshot, DivisionOffsetClampsAtTheShortestDivision)
{
    set ("division", 5.0f);
    set ("macroFracture", 100.0f);
    // 5 + 2 would be 7, beyond the last index, so the sum is held at 5.
    EXPECT_EQ (snapshot().division, 5);
}

// The macro works as a factor here, not as an offset. At 0 percent it is 1 and leaves 0.03 alone;
// at 50 percent it is 2 to the power 1.6, about 3.03. A rate already at 12 stays there even with
// the macro at full.
TEST_F (EngineSnapshot, MotionMultipliesTheSpectralRateWithinItsRange)
{
    set ("spectralRate", 12.0f);
    set ("macroMotion", 100.0f);
    EXPECT_FLOAT_EQ (snapshot().spectralRate, 12.0f);

    set ("spectralRate", 0.03f);
    set ("macroMotion", 0.0f);
    EXPECT_FLOAT_EQ (snapshot().spectralRate, 0.03f);

    set ("spectralRate", 1.0f);
    set ("macroMotion", 50.0f);
    EXPECT_NEAR (snapshot().spectralRate, std::pow (2.0f, 1.6f), 1e-4f);
}

TEST_F (EngineSnapshot, ChaosAndDimensionTakeBothOfTheirMacrosAndSaturate)
{
    set ("macroFracture", 100.0f);
    set ("macroMotion", 100.0f);
    set ("macroSpace", 100.0f);
    auto p = snapshot();
    EXPECT_NEAR (p.chaos, 0.05f + 0.24f + 0.30f, 1e-6f);
    EXPECT_NEAR (p.dimension, 0.18f + 0.48f + 0.24f, 1e-6f);

    // With the same macros still at full, the sums would be 0.80 + 0.54 = 1.34 and 0.50 + 0.72 =
    // 1.22, so both are cut to 1.
    set ("chaos", 80.0f);
    set ("dimension", 50.0f);
    p = snapshot();
    EXPECT_FLOAT_EQ (p.chaos, 1.0f);
    EXPECT_FLOAT_EQ (p.dimension, 1.0f);
}

// A locked feedback passes through untouched, even above the 0.92 that otherwise caps it.
TEST_F (EngineSnapshot, FeedbackCeilingAppliesOnlyWhenUnlocked)
{
    set ("feedback", 100.0f);
    EXPECT_FLOAT_EQ (snapshot().feedback, 0.92f);

    processor->setMacroLocks ({ "feedback" });
    EXPECT_FLOAT_EQ (snapshot().feedback, 1.0f);
}

TEST_F (EngineSnapshot, SyncedDelayWithoutAUsableTempoIsSilent)
{
    set ("macroSpace", 100.0f);
    set ("delaySync", 5.0f); // "1/4"
    ProcessorTestAccess access (*processor);

    access.transport().publishTempoValidity (false);
    // The lock keeps the Space macro from raising the delay, so each result is either the default
    // 0.12 or silence. Silence wins over the lock.
    processor->setMacroLocks ({ "delay" });
    EXPECT_FLOAT_EQ (snapshot().delay, 0.0f);

    set ("delaySync", 0.0f);
    // With sync off the tempo does not matter, and the delay returns although the tempo is still
    // invalid.
    EXPECT_FLOAT_EQ (snapshot().delay, 0.12f);

    access.transport().publishTempoValidity (true);
    set ("delaySync", 5.0f);
    EXPECT_FLOAT_EQ (snapshot().delay, 0.12f);
}

// A host state can carry values that are not numbers ("nan", "inf"); JUCE stores them in the raw
// parameter values as they are. The engine must get each such parameter's default instead.
TEST_F (EngineSnapshot, NonFiniteStoredValuesReachTheEngineAsDefaults)
{
    const EngineParameters defaults;

    // The host-state reader already refuses such values; whatever other way one reaches a raw
    // parameter value, the snapshot must not pass it on.
    const std::pair<const char*, float> poisons[] { { "nan", std::numeric_limits<float>::quiet_NaN() },
                                                    { "inf", std::numeric_limits<float>::infinity() },
                                                    { "-inf", -std::numeric_limits<float>::infinity() } };

    for (const auto& [text, poison] : poisons)
    {
        SCOPED_TRACE (text);
        // A new processor for each poison, so no value of the previous round remains.
        processor = makePluginProcessor();

        // Stores straight into the atomics and so goes round the checks of the normal setters.
        for (const auto* id : parameterIdTable)
            processor->getParameterState().getRawParameterValue (id)->store (poison);

        const auto p = snapshot();
        namespace P = ParameterIndex;
        using E = EngineParameters;

        // JUCE keeps some of these values as they are and turns others into a legal value; every
        // one that stayed non-finite must reach the engine as its default.
        const std::pair<int, float E::*> fields[] {
            { P::input, &E::input },
            { P::drive, &E::drive },
            { P::crush, &E::crush },
            { P::ring, &E::ring },
            { P::ringFreq, &E::ringFreq },
            { P::resonance, &E::resonance },
            { P::resFreq, &E::resFreq },
            { P::resDecay, &E::resDecay },
            { P::glitch, &E::glitch },
            { P::reverse, &E::reverse },
            { P::delay, &E::delay },
            { P::delayTime, &E::delayTime },
            { P::feedback, &E::feedback },
            { P::tone, &E::tone },
            { P::spectralWave, &E::spectralWave },
            { P::dimension, &E::dimension },
            { P::fold, &E::fold },
            { P::spark, &E::spark },
            { P::chaos, &E::chaos },
            { P::mix, &E::mix },
            { P::output, &E::output },
            { P::resultLevel, &E::resultLevel },
        };

        // Counts how many comparisons with the default really took place, since the loop skips
        // them for a finite raw value.
        int nonFiniteRaw = 0;

        for (const auto& [index, field] : fields)
        {
            const auto raw = processor->getParameterState().getRawParameterValue (parameterIdTable[(size_t) index])->load();
            EXPECT_TRUE (std::isfinite (p.*field)) << parameterIdTable[(size_t) index];

            if (! std::isfinite (raw))
            {
                ++nonFiniteRaw;
                EXPECT_FLOAT_EQ (p.*field, defaults.*field) << parameterIdTable[(size_t) index];
            }
        }

        // Requires all 22 listed fields to have held the poison; otherwise the loop could pass
        // without testing the replacement.
        EXPECT_EQ (nonFiniteRaw, (int) std::size (fields));
        // Kept out of the table because the Motion macro scales this value, so it is only required
        // to be finite.
        EXPECT_TRUE (std::isfinite (p.spectralRate));
    }
}
