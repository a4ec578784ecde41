/*
 * Holds the engine's own maths to two standards: the fast functions must stay within small error
 * bounds of the C library, and the row functions of each instruction set must agree bit for bit
 * with the portable ones or with a plain loop. Shared rows of awkward values feed most of the row
 * tests, and SetRows lets one loop run each available set through function pointers. Further on,
 * whole renders compare the fast and library paths, and extreme parameters and tempos must still
 * give finite output. The last tests cover the paired-channel recursion and the shortcut of the
 * motion meters.
 */
#include "processor/engine/EngineMaths.h"
#include "processor/engine/EngineRows.h"
#include "processor/engine/kernel/KernelRows.h"
#include "tests/processor/engine/EngineTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <tuple>

using namespace engine_test;
using vortisane::engine::FastMaths;

namespace
{
// Puts x beside its negative, its half and zero, so one call mixes lanes of different sizes and
// also checks that the function is odd. NaN is left out of that check because it never compares
// equal.
float fastTanh (float x)
{
    alignas (16) float v[4] { x, -x, 0.5f * x, 0.0f };
    FastMaths::tanh4 (v);
    if (! std::isnan (x))
    {
        EXPECT_EQ (v[1], -v[0]) << "tanh must be odd at " << x;
    }
    return v[0];
}

// The other lanes hold ordinary values, so an x beyond the reduction's range shares its vector
// with lanes inside it.
float fastSin (float x)
{
    alignas (16) float v[4] { x, 0.0f, 1.0f, -1.0f };
    FastMaths::sin4 (v);
    return v[0];
}

TEST (EngineMaths, FastTanhStaysWithinAFewUnitsOfTheLibrary)
{
    double worstAbsolute = 0.0, worstRelative = 0.0;

    for (double x = -20.0; x <= 20.0; x += 3.7e-5)
    {
        // Rounded to float first, so that the exact value belongs to the very input the fast
        // function gets. Otherwise the rounding of x would count as an error of the function.
        const auto f = static_cast<float> (x);
        const double exact = std::tanh (static_cast<double> (f));
        const double error = std::abs (static_cast<double> (fastTanh (f)) - exact);
        worstAbsolute = std::max (worstAbsolute, error);

        // A relative error has no meaning where the exact value is zero.
        if (exact != 0.0)
            worstRelative = std::max (worstRelative, error / std::abs (exact));
    }

    EXPECT_LT (worstAbsolute, 1.5e-7);
    EXPECT_LT (worstRelative, 3.0e-7);

    // Tiny and denormal values keep their size; the ends saturate; NaN stays NaN.
    for (const float tiny : { 1.0e-30f, -3.0e-39f, 1.0e-44f, 0.0f })
        EXPECT_FLOAT_EQ (fastTanh (tiny), tiny);

    EXPECT_EQ (fastTanh (std::numeric_limits<float>::infinity()), 1.0f);
    EXPECT_EQ (fastTanh (-1.0e30f), -1.0f);
    EXPECT_TRUE (std::isnan (fastTanh (std::numeric_limits<float>::quiet_NaN())));
}

// Only the absolute error is bounded: the sine passes through zero at every multiple of pi, where
// even a tiny error is large in relation to the value.
TEST (EngineMaths, FastSineStaysWithinAFewUnitsOfTheLibrary)
{
    double worst = 0.0;

    for (double x = -2000.0; x <= 2000.0; x += 1.3e-3)
    {
        const auto f = static_cast<float> (x);
        worst = std::max (worst, std::abs (static_cast<double> (fastSin (f)) - std::sin (static_cast<double> (f))));
    }

    EXPECT_LT (worst, 1.5e-7);

    // Beyond the reduction's range the library takes over.
    for (const float big : { 9000.0f, -1.0e6f, 3.0e20f })
        EXPECT_EQ (fastSin (big), std::sin (big));

    EXPECT_TRUE (std::isnan (fastSin (std::numeric_limits<float>::quiet_NaN())));
}

double phaseSine (double phase)
{
    // Sixteen slots for a count of one, so that a row working in whole vectors has room.
    alignas (64) double cycles[16] { phase }, sine[16];
    FastMaths::sinCyclesRow (cycles, sine, 1);
    return sine[0];
}

TEST (EngineMaths, PhaseSineMatchesTheLibraryInDoublePrecision)
{
    // 65537 is odd, so apart from zero these phases fall between the eighths and quarters of a
    // turn; the test of the phase rows adds those points.
    for (double phase = 0.0; phase < 1.0; phase += 1.0 / 65537.0)
        ASSERT_NEAR (phaseSine (phase), std::sin (2.0 * 3.141592653589793 * phase), 1.0e-14) << phase;
}

// Rows of values that reach every branch: tiny, denormal, around the small/large tanh boundary,
// saturating, beyond the sine's reduction range, infinite and NaN, mixed within groups of lanes.
std::vector<float> awkwardValues()
{
    std::vector<float> values { 0.0f,
                                -0.0f,
                                1.0e-30f,
                                -3.0e-39f,
                                1.0e-44f,
                                0.49999997f,
                                0.5f,
                                -0.5f,
                                0.50000006f,
                                8.999999f,
                                9.0f,
                                -9.0f,
                                20.0f,
                                8192.0f,
                                -8192.0f,
                                8192.001f,
                                9000.0f,
                                -1.0e6f,
                                3.0e20f,
                                std::numeric_limits<float>::infinity(),
                                -std::numeric_limits<float>::infinity(),
                                std::numeric_limits<float>::quiet_NaN() };
    // A fixed seed gives the same values on every call, so a failure can be repeated.
    std::mt19937 generator (3);
    std::uniform_real_distribution<float> wide (-30.0f, 30.0f), narrow (-1.0f, 1.0f);

    // One value in three comes from the wide range, so groups of neighbouring lanes nearly always
    // hold small and large values together.
    for (int i = 0; i < 20000; ++i)
        values.push_back (i % 3 == 0 ? wide (generator) : narrow (generator));

    // Whole windows of 32 are read from this list. The 22 values above and 20000 random ones make
    // 20022, so ten fillers bring it to 20032.
    while (values.size() % 32 != 0)
        values.push_back (0.25f);

    return values;
}

// Stricter than ==, which takes 0 and -0 for equal. It also accepts two NaNs, but only if their
// bits agree, so callers that allow any NaN test for that separately.
template <typename Value>
bool sameBits (Value a, Value b)
{
    return std::memcmp (&a, &b, sizeof (Value)) == 0;
}

// The rows of one instruction set, taken through function pointers so that every set's own build
// of them is what runs.
struct SetRows
{
    vortisane::engine::InstructionSet set;
    void (*tanhRow) (float*, int);
    void (*sinRow) (float*, int);
    void (*sinCyclesRow) (const double*, double*, int);
    // The arguments are the line and its length, then a position and a written count per lane, the
    // output and the number of lanes.
    void (*readLineRow) (const float*, int, const float*, const int*, float*, int);
    void (*quantiseRow) (const float*, const float*, float*, int);
    // Works in place: the second argument is both the starting value and the result, and lanes
    // whose flag is false keep what they hold.
    void (*crossfadeWhere) (const bool*, float*, const float*, const float*, int);
    void (*selectBelowHalf) (const float*, const float*, const float*, float*, int);
    // This and smallestOf take a starting value first, which is also the result for an empty row.
    float (*largestOf) (float, const float*, int);
    float (*smallestOf) (float, const float*, int);
};

template <vortisane::engine::InstructionSet set>
SetRows rowsOf()
{
    using R = vortisane::engine::KernelRows<set>;
    // The order must follow the members of SetRows. Several of them share a type, such as tanhRow
    // and sinRow, so swapping two would still compile and would test the wrong function.
    return { set,          R::tanhRow,   R::sinRow, R::sinCyclesRow, R::readLineRow, R::quantiseRow, R::crossfadeWhere, R::selectBelowHalf,
             R::largestOf, R::smallestOf };
}

const SetRows portableRows = rowsOf<vortisane::engine::InstructionSet::portable>();

// Every set this CPU runs but the portable one, which the others are held against: it takes one lane
// after the other, so it also shows that no lane depends on its neighbours.
std::vector<SetRows> setsToCompare()
{
    using vortisane::engine::InstructionSet;
    // Taking the pointers is harmless on any CPU; calling them is not, so sets the CPU lacks are
    // left out here. The list can be empty, and the tests that loop over it alone then compare
    // nothing.
    std::vector<SetRows> sets;

    for (const auto& rows : { rowsOf<InstructionSet::sse2>(), rowsOf<InstructionSet::avx2>(), rowsOf<InstructionSet::avx512>() })
        if (vortisane::engine::isAvailable (rows.set))
            sets.push_back (rows);

    return sets;
}

constexpr int rowSpace = 32; // every row's storage, so that sixteen lanes beyond any length up to 16 fit

TEST (EngineMaths, EverySetGivesThePortableFunctionResultsToTheLastBit)
{
    const auto values = awkwardValues();
    using Row = void (*) (float*, int);

    for (const auto& rows : setsToCompare())
    {
        for (const auto& [name, setRow, portableRow] : { std::tuple<const char*, Row, Row> { "tanh", rows.tanhRow, portableRows.tanhRow },
                                                         std::tuple<const char*, Row, Row> { "sin", rows.sinRow, portableRows.sinRow } })
        {
            for (size_t start = 0; start + rowSpace <= values.size(); start += 16)
            {
                // Rows of every length, as the engine's runs and stretches have them.
                const int length = 1 + static_cast<int> ((start / 16) % 16);
                // The length runs from 1 at start 0 to 16 at start 240 and begins again at 256.
                // Both arrays still get all 32 values, so a vector that reaches past the length
                // meets real neighbours and not zeros.
                alignas (64) float ofSet[rowSpace], portable[rowSpace];
                std::copy (values.begin() + static_cast<long> (start), values.begin() + static_cast<long> (start) + rowSpace, ofSet);
                std::copy (ofSet, ofSet + rowSpace, portable);
                // Rows overwrite their input, which is why each function has its own copy and the
                // message reads the original from values.
                setRow (ofSet, length);
                portableRow (portable, length);

                for (int i = 0; i < length; ++i)
                    ASSERT_TRUE (sameBits (ofSet[i], portable[i]))
                            << vortisane::engine::nameOf (rows.set) << " " << name << " of " << values[start + static_cast<size_t> (i)];
            }
        }
    }
}

TEST (EngineMaths, PhaseSineRowsGiveTheSameResultsOnEverySet)
{
    // Multiples of an eighth turn, the last double below 1, and phases outside one turn, which
    // must be reduced correctly as well.
    std::vector<double> phases { 0.0, 0.125, 0.25, 0.375, 0.5, 0.625, 0.75, 0.875, 0.9999999999999999, 1.0, -0.125, 2.375 };

    for (double phase = 0.0; phase < 1.0; phase += 1.0 / 9973.0)
        phases.push_back (phase);

    // Adds the doubles on either side of 0.125, 0.375, 0.625 and 0.875, where rounding to the
    // nearest quarter turn switches from one quarter to the next.
    for (double tie = 0.125; tie < 1.0; tie += 0.25) // quarter turns that round to even
    {
        phases.push_back (std::nextafter (tie, 0.0));
        phases.push_back (std::nextafter (tie, 1.0));
    }

    while (phases.size() % 32 != 0)
        phases.push_back (0.3);

    const auto sets = setsToCompare();

    for (size_t start = 0; start < phases.size(); start += 32)
    {
        alignas (64) double portable[32], ofSet[32];
        portableRows.sinCyclesRow (phases.data() + start, portable, 32);

        // The portable row is held to the library within a tolerance, and the other sets to the
        // portable row exactly, so the bound carries over to them.
        for (size_t i = 0; i < 32; ++i)
            ASSERT_NEAR (portable[i], std::sin (2.0 * 3.141592653589793 * phases[start + i]), 1.0e-14) << phases[start + i];

        for (const auto& rows : sets)
        {
            rows.sinCyclesRow (phases.data() + start, ofSet, 32);

            for (size_t i = 0; i < 32; ++i)
                ASSERT_TRUE (sameBits (ofSet[i], portable[i])) << vortisane::engine::nameOf (rows.set) << " " << phases[start + i];
        }
    }
}

TEST (EngineMaths, LineReadsGiveTheSameResultsOnEverySet)
{
    // A short line, so that positions wrap, fall outside, sit on its last sample and run both in
    // steps of about one sample (read from neighbouring samples) and in jumps (read one by one).
    constexpr int length = 41;
    // The zeros behind the 41 samples give vector loads near the end of the line something defined
    // to read.
    alignas (64) float line[length + rowSpace] {};
    std::mt19937 generator (5);
    std::uniform_real_distribution<float> sample (-1.0f, 1.0f);

    for (int i = 0; i < length; ++i)
        line[i] = sample (generator);

    std::vector<float> positions;

    for (float p = -45.0f; p < 90.0f; p += 0.93f)
        positions.push_back (p);

    // With 41 samples the last index is 40, so 39.999, 40, 40.5 and 41 lie around the step from
    // the last sample back to the first. The others cover negative, far outside, NaN and infinite
    // positions.
    for (const float p : { 0.0f, 39.999f, 40.0f, 40.5f, 41.0f, -0.0001f, -41.0f, -41.5f, 82.0f, 1.0e9f, -1.0e9f,
                           std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
        positions.push_back (p);

    std::uniform_real_distribution<float> anywhere (-50.0f, 90.0f);

    // Random jumps fill the list up to at least 512 positions and a multiple of the window size.
    while (positions.size() % rowSpace != 0 || positions.size() < 512)
        positions.push_back (anywhere (generator));

    std::vector<int> written (positions.size());

    // Every fifth entry gets a count from 0 to 42 instead of the full 41, which covers an empty
    // line, partly written ones and a count above the length.
    for (size_t i = 0; i < written.size(); ++i)
        written[i] = i % 5 == 0 ? static_cast<int> (i % 43) : length;

    for (const auto& rows : setsToCompare())
    {
        for (size_t start = 0; start + rowSpace <= positions.size(); start += 16)
        {
            alignas (64) float ofSet[rowSpace], portable[rowSpace];
            // The window moves on by 16 and 16 lanes are compared, so neighbouring windows do not
            // overlap in what they check.
            rows.readLineRow (line, length, positions.data() + start, written.data() + start, ofSet, 16);
            portableRows.readLineRow (line, length, positions.data() + start, written.data() + start, portable, 16);

            for (size_t i = 0; i < 16; ++i)
                ASSERT_TRUE (sameBits (ofSet[i], portable[i])) << vortisane::engine::nameOf (rows.set) << " at " << positions[start + i];
        }
    }
}

TEST (EngineMaths, ChoicesAndRoundingGiveThePlainLoopResultsOnEverySet)
{
    const auto values = awkwardValues();
    std::mt19937 generator (9);
    std::uniform_int_distribution<int> coin (0, 1);

    auto sets = setsToCompare();
    // Here the expected values come from plain loops in the test, so the portable rows are tested
    // like the others.
    sets.push_back (portableRows);

    for (const auto& rows : sets)
    {
        const auto* name = vortisane::engine::nameOf (rows.set);

        for (size_t start = 0; start + rowSpace <= values.size(); start += 16)
        {
            alignas (64) float levels[rowSpace], other[rowSpace], amount[rowSpace], value[rowSpace], out[rowSpace];
            alignas (64) bool flags[rowSpace];
            const float* x = values.data() + start;

            for (int i = 0; i < rowSpace; ++i)
            {
                // Powers of two from 1 to 32768 make the scaling by a level exact for ordinary
                // values, which leaves the rounding to a whole step as the only inexact part.
                levels[i] = static_cast<float> (1 << (i % 16));
                other[i] = 0.25f * static_cast<float> (i);
                amount[i] = 0.125f * static_cast<float> (i % 8);
                value[i] = x[i];
                flags[i] = coin (generator) != 0;
            }

            rows.quantiseRow (levels, x, out, 16);

            // std::round takes halves away from zero, and the rows must do the same. With a level
            // of 4, 0.3 becomes 1.2, then 1, then 0.25. The comparison of bits also demands that
            // -0 keeps its sign.
            for (int i = 0; i < 16; ++i)
                ASSERT_TRUE (sameBits (out[i], std::round (levels[i] * x[i]) / levels[i]) || (std::isnan (out[i]) && std::isnan (x[i])))
                        << name << " quantise " << x[i];

            rows.crossfadeWhere (flags, value, other, amount, 16);

            for (int i = 0; i < 16; ++i)
            {
                // Computed from x, since value has been overwritten. With x = 0.25, other = 0.5
                // and amount = 0.25 the result is 0.3125. An infinite x with its flag set gives
                // NaN, even at amount 0, hence the allowance for NaN.
                const float expected = flags[i] ? x[i] + (other[i] - x[i]) * amount[i] : x[i];
                ASSERT_TRUE (sameBits (value[i], expected) || (std::isnan (value[i]) && std::isnan (expected)))
                        << name << " crossfade " << x[i];
            }

            rows.selectBelowHalf (x, other, amount, out, 16);

            // NaN is not below 0.5, so it must pick the last row. The values also include 0.5 and
            // its neighbours on both sides.
            for (int i = 0; i < 16; ++i)
                ASSERT_TRUE (sameBits (out[i], x[i] < 0.5f ? other[i] : amount[i])) << name << " select " << x[i];

            // Meter readings and distances: never zero, NaN passed over.
            for (int length = 0; length <= 16; length += 5)
            {
                // These match the starting values passed to the rows below, so a length of 0 must
                // return them unchanged.
                float largest = 1.0e-3f, smallest = 1.0e6f;
                alignas (64) float positive[rowSpace];

                // The small addend keeps zeros out, because the largest or smallest of 0 and -0
                // could rightly be either and would fail a comparison of bits.
                for (int i = 0; i < rowSpace; ++i)
                    positive[i] = std::isnan (x[i]) ? x[i] : std::abs (x[i]) + 1.0e-20f;

                for (int i = 0; i < length; ++i)
                {
                    // The order of the arguments matters: std::max and std::min return the first
                    // one when the comparison is false, as it is for NaN, so a NaN reading is
                    // skipped here.
                    largest = std::max (largest, positive[i]);
                    smallest = std::min (smallest, positive[i]);
                }

                ASSERT_TRUE (sameBits (rows.largestOf (1.0e-3f, positive, length), largest)) << name << " largest of " << length;
                ASSERT_TRUE (sameBits (rows.smallestOf (1.0e6f, positive, length), smallest)) << name << " smallest of " << length;
            }
        }
    }
}

//==================================================================================================
struct LongRender
{
    const char* name;
    // Applied to everyStageParameters, so a case states only what it changes; the one called
    // defaults replaces the whole struct.
    std::function<void (EngineParameters&)> adjust;
    int channels;
    double bpm;
    // Last-bit differences of the two flavours add up through the feedback paths, and the crusher's
    // rounding can turn one into a quantisation step; hot settings therefore drift further apart.
    float tolerance = 1.0e-5f;
};

// Shows each case by its name in the test list instead of by its index. The names must therefore
// be unique and made of letters and digits.
std::string renderName (const ::testing::TestParamInfo<LongRender>& render)
{
    return render.param.name;
}

class FastAgainstLibraryMaths : public ::testing::TestWithParam<LongRender>
{
};

TEST_P (FastAgainstLibraryMaths, StayCloseOnALongRender)
{
    const auto& c = GetParam();
    auto params = everyStageParameters();
    c.adjust (params);

    // Noise with a swelling and fading envelope, so that every level and the silences in between occur.
    auto input = noise (c.channels, 20 * 48000, 0.8f, 42);

    // The factor swings between 0 and 1 at 0.3 Hz, which makes six swells in the 20 seconds.
    for (auto& channel : input)
        for (size_t n = 0; n < channel.size(); ++n)
            channel[n] *= static_cast<float> (0.5 + 0.5 * std::sin (2.0 * 3.141592653589793 * 0.3 * static_cast<double> (n) / 48000.0));

    // Each path needs its own engine, because filters, delays and gains carry state from block to
    // block. Both get the same input, block size and parameters.
    EffectEngine fast, library;
    fast.prepare (48000.0, c.channels);
    library.prepare (48000.0, c.channels);
    const auto fastOut = render (fast, input, params, c.bpm, 512, MathsPath::fast);
    const auto libraryOut = render (library, input, params, c.bpm, 512, MathsPath::library);

    EXPECT_LE (maxAbsDifference (fastOut, libraryOut), c.tolerance);
    // Two silent outputs would agree perfectly, so the render must also be audible.
    EXPECT_GT (rms (fastOut[0], 0, fastOut[0].size()), 0.01f);
    // This has to be exact: a single slice started on one path only would change the sound far
    // more than rounding does.
    EXPECT_EQ (fast.activity.fractureCount, library.activity.fractureCount);
    EXPECT_NEAR (fast.activity.autoLevelGain, library.activity.autoLevelGain, 1.0e-5f);
    EXPECT_NEAR (fast.activity.delayMotion, library.activity.delayMotion, 1.0e-5f);
    EXPECT_NEAR (fast.activity.sparkActivity, library.activity.sparkActivity, 1.0e-5f);
}

INSTANTIATE_TEST_SUITE_P (Settings, FastAgainstLibraryMaths,
                          ::testing::Values (LongRender { "everyStage", [] (EngineParameters&) {}, 2, 120.0 },
                                             LongRender { "defaults", [] (EngineParameters& p) { p = EngineParameters {}; }, 2, 120.0 },
                                             LongRender { "fullFracture",
                                                          [] (EngineParameters& p)
                                                          {
                                                              p.glitch = p.reverse = p.chaos = 1.0f;
                                                              p.division = 4;
                                                          },
                                                          2, 174.0 },
                                             LongRender { "loudEco",
                                                          [] (EngineParameters& p)
                                                          {
                                                              p.input = 6.0f;
                                                              p.spark = 1.0f;
                                                              p.matchSourceLevel = false;
                                                              p.autoLevel = 2;
                                                              p.audioQuality = 0;
                                                          },
                                                          2, 95.0, 5.0e-5f },
                                             LongRender { "mono", [] (EngineParameters& p) { p.glitch = 1.0f; }, 1, 120.0 }),
                          renderName);

//==================================================================================================
struct Field
{
    const char* name;
    std::function<void (EngineParameters&, bool)> setExtreme; // false: minimum, true: maximum
};

// Shared by the parameters that run from 0 to 1.
void fraction (float& v, bool high)
{
    v = high ? 1.0f : 0.0f;
}

// Each entry moves one parameter to an end of its range and leaves the others alone, so entries
// can be applied singly or one after another. A new parameter needs an entry here and a higher
// count in the test that uses the list.
const std::vector<Field>& fields()
{
    static const std::vector<Field> all {
        { "input", [] (EngineParameters& p, bool h) { p.input = h ? 18.0f : -18.0f; } },
        { "drive", [] (EngineParameters& p, bool h) { fraction (p.drive, h); } },
        { "crush", [] (EngineParameters& p, bool h) { fraction (p.crush, h); } },
        { "reduce", [] (EngineParameters& p, bool h) { p.reduce = h ? 32 : 1; } },
        { "ring", [] (EngineParameters& p, bool h) { fraction (p.ring, h); } },
        { "ringFreq", [] (EngineParameters& p, bool h) { p.ringFreq = h ? 4000.0f : 20.0f; } },
        { "resonance", [] (EngineParameters& p, bool h) { fraction (p.resonance, h); } },
        { "resFreq", [] (EngineParameters& p, bool h) { p.resFreq = h ? 4000.0f : 30.0f; } },
        { "resDecay", [] (EngineParameters& p, bool h) { fraction (p.resDecay, h); } },
        { "glitch", [] (EngineParameters& p, bool h) { fraction (p.glitch, h); } },
        { "division", [] (EngineParameters& p, bool h) { p.division = h ? 5 : 0; } },
        { "reverse", [] (EngineParameters& p, bool h) { fraction (p.reverse, h); } },
        { "delay", [] (EngineParameters& p, bool h) { fraction (p.delay, h); } },
        { "delayTime", [] (EngineParameters& p, bool h) { p.delayTime = h ? 900.0f : 5.0f; } },
        { "delaySync", [] (EngineParameters& p, bool h) { p.delaySync = h ? 18 : 0; } },
        { "feedback", [] (EngineParameters& p, bool h) { fraction (p.feedback, h); } },
        { "tone", [] (EngineParameters& p, bool h) { p.tone = h ? 20000.0f : 250.0f; } },
        { "spectralWave", [] (EngineParameters& p, bool h) { fraction (p.spectralWave, h); } },
        { "spectralRate", [] (EngineParameters& p, bool h) { p.spectralRate = h ? 12.0f : 0.03f; } },
        { "dimension", [] (EngineParameters& p, bool h) { fraction (p.dimension, h); } },
        { "fold", [] (EngineParameters& p, bool h) { fraction (p.fold, h); } },
        { "spark", [] (EngineParameters& p, bool h) { fraction (p.spark, h); } },
        { "chaos", [] (EngineParameters& p, bool h) { fraction (p.chaos, h); } },
        { "mix", [] (EngineParameters& p, bool h) { fraction (p.mix, h); } },
        { "output", [] (EngineParameters& p, bool h) { p.output = h ? 6.0f : -18.0f; } },
        { "matchSourceLevel", [] (EngineParameters& p, bool h) { p.matchSourceLevel = h; } },
        { "resultLevel", [] (EngineParameters& p, bool h) { p.resultLevel = h ? 12.0f : -24.0f; } },
        { "autoLevel", [] (EngineParameters& p, bool h) { p.autoLevel = h ? 2 : 0; } },
        { "audioQuality", [] (EngineParameters& p, bool h) { p.audioQuality = h ? 1 : 0; } },
    };
    return all;
}

bool allFinite (const Channels& channels)
{
    for (const auto& channel : channels)
        for (const float v : channel)
            if (! std::isfinite (v))
                return false;

    return true;
}

TEST (EffectEngineRobustness, EveryFieldAtItsExtremesGivesFiniteOutput)
{
    // Fails when an entry is added or dropped without a change here, as a reminder that the list
    // is meant to be complete.
    ASSERT_EQ (fields().size(), 29u);

    const auto loud = noise (2, 24000, 1.0f, 9);
    // Amplitudes of 1e-40 lie below the smallest normal float, so the stages run on denormal
    // input.
    const auto denormal = noise (2, 24000, 1.0e-40f, 10);

    std::vector<std::pair<std::string, EngineParameters>> cases;

    for (const bool high : { false, true })
    {
        // Collects the extremes of all fields during the inner loop and becomes a case only after
        // it. Each end thus gives 29 single cases and one combined, 60 in total, and each of them
        // runs on both inputs.
        auto together = everyStageParameters();

        for (const auto& field : fields())
        {
            auto single = everyStageParameters();
            field.setExtreme (single, high);
            field.setExtreme (together, high);
            cases.emplace_back (std::string (field.name) + (high ? " at maximum" : " at minimum"), single);
        }

        cases.emplace_back (high ? "every field at maximum" : "every field at minimum", together);
    }

    for (const auto& [name, params] : cases)
        for (const auto* input : { &loud, &denormal })
        {
            // A new engine for every render, so that a NaN caught in one case's feedback cannot
            // fail the cases after it.
            EffectEngine engine;
            engine.prepare (48000.0, 2);
            const auto output = render (engine, *input, params, 300.0);
            EXPECT_TRUE (allFinite (output)) << name << (input == &loud ? ", full-scale noise" : ", denormal noise");
            EXPECT_TRUE (std::isfinite (engine.activity.autoLevelGain)) << name;
        }
}

TEST (EffectEngineRobustness, TempoExtremesGiveFiniteOutput)
{
    auto params = everyStageParameters();
    params.glitch = 1.0f;
    params.delaySync = 5;

    // A beat length taken as 60 / bpm would be infinite, negative, almost zero, NaN or zero for
    // these tempos.
    for (const double bpm : { 0.0, -120.0, 1.0e9, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity() })
    {
        EffectEngine engine;
        engine.prepare (48000.0, 2);
        EXPECT_TRUE (allFinite (render (engine, noise (2, 48000, 0.9f), params, bpm))) << bpm;
    }
}
} // namespace

// A two-pole recursion per channel, as the filters run it: the pair must give each channel's plain
// loop to the last bit, whichever lane type carries it, and keep the channels apart.
template <typename Pair>
void expectPairRecursionMatchesPlainLoops (const char* name)
{
    const auto values = awkwardValues();
    // These coefficients are stable: the poles are complex with a radius of sqrt(0.71), about
    // 0.84. Finite input therefore dies away and does not swamp the values that follow.
    const float a1 = 1.62f, a2 = -0.71f, gain = 0.37f;

    // For each channel, index 0 holds the last output and index 1 the one before it; s1 and s2
    // hold the same for both channels at once.
    float plain[2][2] {};
    auto s1 = Pair::of (0.0f, 0.0f), s2 = Pair::of (0.0f, 0.0f);
    const auto coefficient1 = Pair::both (a1), coefficient2 = Pair::both (a2), g = Pair::both (gain);

    for (size_t n = 0; n + 1 < values.size(); n += 2)
    {
        // The second channel gets the next value reversed in sign, so swapped lanes cannot pass.
        const float input[2] { values[n], -values[n + 1] };

        for (int c = 0; c < 2; ++c)
        {
            // The terms stand in the same order as in the pair's expression below. Float addition
            // is not associative, so another order could change the last bit.
            const float y = gain * input[c] + a1 * plain[c][0] + a2 * plain[c][1];
            plain[c][1] = plain[c][0];
            plain[c][0] = y;
        }

        const auto y = g * Pair::load (input) + coefficient1 * s1 + coefficient2 * s2;
        // s2 has to take the old s1 before s1 is replaced, just as the plain loop shifts its
        // history before storing y.
        s2 = s1;
        s1 = y;

        float stored[2] {};
        y.store (stored);

        for (int c = 0; c < 2; ++c)
        {
            // The result is read both lane by lane and through store, so a mistake in either way
            // out of the pair shows up.
            const float got = c == 0 ? y.first() : y.second();
            ASSERT_TRUE (sameBits (got, plain[c][0]) || (std::isnan (got) && std::isnan (plain[c][0])))
                    << name << " channel " << c << " at " << n;
            ASSERT_TRUE (sameBits (stored[c], got) || std::isnan (got)) << name << " store, channel " << c;
        }

        // Restart after a value the recursion cannot come back from, as the engine's stages do.
        if (! std::isfinite (plain[0][0]) || ! std::isfinite (plain[1][0]))
        {
            // Once an output is infinite, the next one subtracts infinity from infinity, and the
            // NaN then feeds itself for good. Both channels restart even if only one has failed,
            // since the pair's state is reset as a whole.
            plain[0][0] = plain[0][1] = plain[1][0] = plain[1][1] = 0.0f;
            s1 = s2 = Pair::of (0.0f, 0.0f);
        }
    }
}

TEST (EngineMaths, ChannelPairsRunEachChannelsPlainRecursionOnEveryLaneType)
{
    // A failed ASSERT leaves only the helper it stands in, so the second lane type is still tested
    // when the first fails.
    expectPairRecursionMatchesPlainLoops<vortisane::engine::ChannelPairOf<vortisane::engine::PortableFloats>> ("portable");
    expectPairRecursionMatchesPlainLoops<vortisane::engine::ChannelPair> ("baseline");
}

// The motion meters take only the two ends of a run's phases where no sine can peak within it. The
// result must be that of taking every sample, to the last bit: for runs within one quarter turn,
// runs that start or end on a quarter, cross one or wrap, and scales that change within the run.
template <typename Maths>
void expectLargestSineLevelOfEverySample (const char* name)
{
    std::mt19937 generator (5);
    std::uniform_real_distribution<double> unit (0.0, 1.0);

    struct Case
    {
        // The phase increment per sample, in turns.
        double step;
        bool sameScale;
    };

    // From the slowest motion at the highest rate to steps far faster than any oscillator takes.
    const Case cases[] { { 2.6e-8, true }, { 1.7e-6, true }, { 1.6e-4, true }, { 1.6e-4, false }, { 3.0e-3, true }, { 3.0e-3, false } };
    // Count the runs where the ends alone can decide and those that leave their quarter, so that
    // the test can prove it has exercised both.
    int endsOnly = 0, acrossAQuarter = 0;

    for (const auto& c : cases)
    {
        for (int trial = 0; trial < 600; ++trial)
        {
            // Steps through every length from 1 up to a full run.
            const int count = 1 + trial % vortisane::engine::runLength;

            // Every other run starts a few steps before a quarter, on it, or just after it.
            double p = unit (generator);

            // Moves the start to the quarter below p, shifted by -4 to 4 quarters of the run's own
            // length: at -4 the run starts its whole length before the boundary, at 0 on it, at 4
            // its whole length after it. Adding 1 keeps the argument of fmod positive when the
            // shift goes below zero.
            if (trial % 2 == 1)
                p = std::fmod (std::floor (4.0 * p) / 4.0 + 1.0 + c.step * static_cast<double> (trial % 9 - 4) * count / 4.0, 1.0);

            alignas (64) double phase[vortisane::engine::runLength] {};
            alignas (64) float scale[vortisane::engine::runLength] {};

            for (int n = 0; n < count; ++n)
            {
                phase[n] = p;
                p += c.step;
                // One subtraction is enough, as every step is far smaller than a turn.
                p = p >= 1.0 ? p - 1.0 : p;
                // The changing scale repeats 0.85, 0.83, 0.81, 0.84, 0.82, so the largest product
                // need not lie at an end of the run.
                scale[n] = c.sameScale ? 0.85f : 0.85f - 0.01f * static_cast<float> ((n * 7) % 5);
            }

            alignas (64) double sines[vortisane::engine::runLength];
            // The reference uses the same Maths as the function under test, so a difference can
            // come only from which samples were considered and not from the sine.
            Maths::sinCyclesRow (phase, sines, count);
            float expected = 0.05f;

            // The product is formed in double and rounded to float before the comparison. Rounding
            // the sine first could change the last bit.
            for (int n = 0; n < count; ++n)
                expected = std::max (expected, static_cast<float> (std::abs (sines[n]) * static_cast<double> (scale[n])));

            const float got = vortisane::engine::largestSineLevel<Maths> (0.05f, phase, scale, count);
            ASSERT_TRUE (sameBits (got, expected)) << name << ": step " << c.step << ", " << count << " phases from " << phase[0];

            // The magnitude of a sine only rises or only falls within one quarter turn, so its
            // largest value there lies at an end of the run. The second condition rules out a run
            // that wraps past 1 and comes back into the same quarter.
            const bool oneQuarter = std::floor (4.0 * phase[0]) == std::floor (4.0 * phase[count - 1]) && phase[count - 1] >= phase[0];
            // Equal ends of the phase are not enough by themselves: with a changing scale an inner
            // sample may still be the largest, so such runs are not counted.
            endsOnly += oneQuarter && c.sameScale ? 1 : 0;
            acrossAQuarter += oneQuarter ? 0 : 1;
        }
    }

    // Both ways of finding the largest are taken often.
    EXPECT_GT (endsOnly, 500) << name;
    EXPECT_GT (acrossAQuarter, 300) << name;
}

TEST (EngineMaths, LargestSineLevelOfARunIsThatOfEverySample)
{
    expectLargestSineLevelOfEverySample<vortisane::engine::FastMaths> ("fast");
    expectLargestSineLevelOfEverySample<vortisane::engine::LibraryMaths> ("library");
}
