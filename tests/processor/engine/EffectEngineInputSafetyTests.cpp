/*
 * Pushes extreme sample rates, block sizes and sample values into the engine and checks that rates
 * are brought into range and the output stays finite. A table of parameter sets covers the level
 * modes and Total Effect 0, since a bad value could linger in any gain or memory they use.
 * Non-finite samples are judged against a second engine fed zeros in their place, huge finite ones
 * only by whether the result is finite. The last test calls the sample filter directly and fixes
 * which values it passes, zeroes or limits.
 */
#include "processor/engine/EngineLimits.h"
#include "tests/processor/engine/EngineTestSupport.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <limits>
#include <map>
#include <string>

// What the engine does with figures and samples no sound card delivers: rates that are no number or
// out of all proportion, samples that are not finite, and finite samples far beyond full scale.
using namespace engine_test;

namespace
{
constexpr double rate = 48000.0;
constexpr float infinity = std::numeric_limits<float>::infinity();
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();

struct Setting
{
    const char* name;
    EngineParameters params;
};

// Works on its own copy of the parameters, so the sets it is built from stay unchanged.
EngineParameters withLevel (EngineParameters p, bool match, int autoLevel, float mix)
{
    p.matchSourceLevel = match;
    p.autoLevel = autoLevel;
    p.mix = mix;
    return p;
}

// The names serve only the failure messages. Stages at full mix are paired with each auto level
// setting, and a mix of 0 is tried with source match, with strong auto level and with neither.
std::vector<Setting> settings()
{
    return { { "defaults", EngineParameters {} },
             { "every stage", everyStageParameters() },
             { "every stage, level off", withLevel (everyStageParameters(), false, 0, 1.0f) },
             { "every stage, light auto level", withLevel (everyStageParameters(), false, 1, 1.0f) },
             { "every stage, strong auto level", withLevel (everyStageParameters(), false, 2, 1.0f) },
             { "Total Effect 0, source match", withLevel (everyStageParameters(), true, 0, 0.0f) },
             { "Total Effect 0, strong auto level", withLevel (everyStageParameters(), false, 2, 0.0f) },
             { "Total Effect 0, level off", withLevel (EngineParameters {}, false, 0, 0.0f) } };
}

bool allFinite (const Channels& audio)
{
    for (const auto& channel : audio)
        for (const float v : channel)
            if (! std::isfinite (v))
                return false;

    return true;
}
} // namespace

TEST (EffectEngineInput, UnusableRatesRunAtTheFloorOrTheCeiling)
{
    // Everything that is not a finite number goes to the floor, positive infinity included, while
    // a finite rate that is too high goes to the ceiling. So infinity expects 8000 but 1e12
    // expects 768000.
    const struct
    {
        double asked, expected;
    } cases[] { { std::numeric_limits<double>::infinity(), 8000.0 },
                { -std::numeric_limits<double>::infinity(), 8000.0 },
                { std::numeric_limits<double>::quiet_NaN(), 8000.0 },
                { 0.0, 8000.0 },
                { -44100.0, 8000.0 },
                { 4000.0, 8000.0 },
                { 96000.0, 96000.0 },
                { 1.0e12, 768000.0 },
                { std::numeric_limits<double>::max(), 768000.0 } };

    for (const auto& c : cases)
    {
        EffectEngine engine;
        ASSERT_NO_THROW (engine.prepare (c.asked, 2)) << c.asked;
        EXPECT_EQ (engine.getSampleRate(), c.expected) << c.asked;
        // The bound is 4.1 s at the ceiling rate, roughly 3.15 million samples, so no requested
        // rate may make this line grow further.
        EXPECT_LE (engine.getLineLengths (0).slice, static_cast<int> (4.1 * 768000.0) + 4) << c.asked;

        // A short render with every stage on shows that the engine also works at the rate it
        // settled on, not merely that `prepare` returned.
        const auto out = render (engine, sine (2, 2048, 440.0, 0.5f), everyStageParameters(), 120.0);
        EXPECT_TRUE (allFinite (out)) << c.asked;
    }

    // Zero and negative sizes become 1, an ordinary size passes unchanged, and a huge one stops at
    // the limit.
    EXPECT_EQ (vortisane::engine::usableBlockSize (0), 1);
    EXPECT_EQ (vortisane::engine::usableBlockSize (-512), 1);
    EXPECT_EQ (vortisane::engine::usableBlockSize (512), 512);
    EXPECT_EQ (vortisane::engine::usableBlockSize (std::numeric_limits<int>::max()), vortisane::engine::largestBlockSize);
}

// A sample that is not finite enters as silence: the render equals, to the last bit, the render with
// that sample set to 0, in every level mode and at Total Effect 0, and nothing stays latched.
TEST (EffectEngineInput, ANonFiniteSampleCountsAsSilence)
{
    // Three seconds leave almost two after the bad samples, long enough for anything latched in a
    // stage to show as a difference.
    const int length = static_cast<int> (3.0 * rate);
    // Sample 48017 lies 17 samples into a block of 480, away from its edge. The run of 700 ends at
    // 48716 and so crosses the block boundary at 48480.
    const int at = static_cast<int> (1.0 * rate) + 17;
    const struct
    {
        const char* name;
        float value;
        int count;
    } faults[] { { "NaN", notANumber, 1 }, { "+inf", infinity, 1 }, { "-inf", -infinity, 1 }, { "a block of NaN", notANumber, 700 } };

    const auto tone = sine (2, length, 330.0, 0.4f);

    // Overwrites the same stretch in both channels of a copy, leaving the shared tone intact for
    // the next case.
    const auto withRun = [&] (float value, int count)
    {
        auto audio = tone;

        for (int n = at; n < at + count; ++n)
        {
            audio[0][static_cast<size_t> (n)] = value;
            audio[1][static_cast<size_t> (n)] = value;
        }

        return audio;
    };

    for (const auto& setting : settings())
    {
        // The zeroed render depends only on how many samples the fault covers: one per length.
        std::map<int, Channels> fromZeroByCount;

        for (const auto& fault : faults)
        {
            EffectEngine a;
            a.prepare (rate, 2);
            const auto fromBad = render (a, withRun (fault.value, fault.count), setting.params, 120.0, 480);

            // The three single-sample cases share one reference render, and the run of 700 needs a
            // second, which saves two renders per setting.
            if (fromZeroByCount.count (fault.count) == 0)
            {
                EffectEngine b;
                b.prepare (rate, 2);
                fromZeroByCount[fault.count] = render (b, withRun (0.0f, fault.count), setting.params, 120.0, 480);
            }

            const auto& fromZero = fromZeroByCount[fault.count];

            const std::string what = std::string (setting.name) + ", " + fault.name;
            ASSERT_TRUE (allFinite (fromBad)) << what;
            EXPECT_EQ (firstDifference (fromBad[0], fromZero[0]), -1) << what;
            EXPECT_EQ (firstDifference (fromBad[1], fromZero[1]), -1) << what;
        }
    }
}

// Finite input of any size gives finite output, however the level stage and Total Effect are set.
TEST (EffectEngineInput, HugeFiniteInputGivesFiniteOutput)
{
    const int length = static_cast<int> (0.5 * rate);
    const struct
    {
        const char* name;
        float value;
        bool alternating;
    } inputs[] { { "1e20", 1.0e20f, false },      { "-1e20", -1.0e20f, false },   { "FLT_MAX", FLT_MAX, false },
                 { "-FLT_MAX", -FLT_MAX, false }, { "+-FLT_MAX", FLT_MAX, true }, { "+-1e30", 1.0e30f, true } };

    // Every combination is tried: 3 mixes, 2 match states, 3 auto levels, 2 parameter sets and 6
    // inputs make 216 renders, which is why each lasts only half a second.
    for (const float mix : { 0.0f, 0.4f, 1.0f })
    {
        for (const bool match : { false, true })
        {
            for (const int autoLevel : { 0, 1, 2 })
            {
                for (const auto& defaults : { EngineParameters {}, everyStageParameters() })
                {
                    for (const auto& input : inputs)
                    {
                        // Of the 24000 samples, 6000 to 11999 carry the huge value. The tone fills
                        // the rest, so the second half shows whether the engine comes back to
                        // finite output afterwards.
                        auto audio = sine (2, length, 220.0, 0.3f);

                        // A burst of the huge value in the middle, then the tone again.
                        for (int n = length / 4; n < length / 2; ++n)
                            for (auto& channel : audio)
                                channel[static_cast<size_t> (n)] = input.alternating && (n & 1) ? -input.value : input.value;

                        EffectEngine engine;
                        engine.prepare (rate, 2);
                        const auto out = render (engine, audio, withLevel (defaults, match, autoLevel, mix), 120.0);
                        EXPECT_TRUE (allFinite (out))
                                << input.name << ", mix " << mix << ", match " << match << ", auto level " << autoLevel;
                        // The gain is checked separately because finite output alone does not
                        // prove that this reported figure is finite.
                        EXPECT_TRUE (std::isfinite (engine.activity.autoLevelGain));
                    }
                }
            }
        }
    }
}

TEST (EffectEngineInput, SanitisingLeavesEveryOrdinarySampleAsItIs)
{
    // Includes a negative zero, a denormal and both signs of 1e6. The bytes are compared, since ==
    // would accept a lost sign on zero.
    const float samples[] { 0.0f, -0.0f, 1.0e-40f, -0.5f, 1.0f, 12345.0f, -1.0e6f, 1.0e6f };
    float out[std::size (samples)] {};
    vortisane::engine::sanitiseSamples (samples, out, static_cast<int> (std::size (samples)));
    EXPECT_EQ (std::memcmp (samples, out, sizeof (samples)), 0);

    // Infinities turn into 0 just like NaN and are not limited, whereas finite values beyond the
    // limit are held at it with their sign kept.
    const float odd[] { notANumber, infinity, -infinity, 2.0e6f, -FLT_MAX };
    float held[std::size (odd)] {};
    vortisane::engine::sanitiseSamples (odd, held, static_cast<int> (std::size (odd)));
    EXPECT_EQ (held[0], 0.0f);
    EXPECT_EQ (held[1], 0.0f);
    EXPECT_EQ (held[2], 0.0f);
    EXPECT_EQ (held[3], vortisane::engine::largestInputSample);
    EXPECT_EQ (held[4], -vortisane::engine::largestInputSample);
}
