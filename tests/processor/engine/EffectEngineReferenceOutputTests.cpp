#include "processor/engine/kernel/InstructionSet.h"
#include "tests/processor/engine/EngineTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

// The engine's exact output, bit for bit, for long renders over a table of settings. The sound is
// defined by the order of the operations, the random draws, the roundings and the clamps, so any
// rework of the engine for speed must leave every one of these fingerprints unchanged. A changed
// fingerprint means the engine sounds different, however slightly; only a deliberate change of the
// sound may update the table.
//
// The fingerprints hold for this toolchain's optimised builds on x86-64 with glibc's maths library,
// whose results the block coefficients take (an unoptimised build may take some constants from the
// library at run time rather than from the compiler).
using namespace engine_test;

namespace
{
// FNV-1a over 32-bit words: every float is taken by its bit pattern, so a difference in the last
// bit of any sample changes the fingerprint.
class Fingerprint
{
public:
    void add (uint32_t word) noexcept
    {
        for (int i = 0; i < 4; ++i)
        {
            value ^= (word >> (8 * i)) & 0xFFu;
            value *= 0x100000001B3ull;
        }
    }

    void add (float v) noexcept
    {
        uint32_t bits = 0;
        std::memcpy (&bits, &v, sizeof bits);
        add (bits);
    }

    void add (int v) noexcept { add (static_cast<uint32_t> (v)); }
    void add (bool v) noexcept { add (v ? 1u : 0u); }

    void add (uint64_t v) noexcept
    {
        add (static_cast<uint32_t> (v));
        add (static_cast<uint32_t> (v >> 32));
    }

    uint64_t value = 0xCBF29CE484222325ull;
};

// A generator of its own, so that the inputs and parameter schedules do not depend on how a
// standard library maps its distributions.
class Draws
{
public:
    explicit Draws (uint32_t seed) : generator (seed) {}

    float uniform (float low, float high) noexcept
    {
        const float u = static_cast<float> (generator() >> 8) * (1.0f / 16777216.0f);
        return low + (high - low) * u;
    }

    int integer (int low, int high) noexcept { return low + static_cast<int> (generator() % static_cast<uint32_t> (high - low + 1)); }

    bool chance (float probability) noexcept { return uniform (0.0f, 1.0f) < probability; }

private:
    std::mt19937 generator;
};

EngineParameters randomParameters (Draws& d)
{
    EngineParameters p;
    p.input = d.uniform (-18.0f, 18.0f);
    p.drive = d.uniform (0.0f, 1.0f);
    p.crush = d.uniform (0.0f, 1.0f);
    p.reduce = d.integer (1, 32);
    p.ring = d.uniform (0.0f, 1.0f);
    p.ringFreq = d.uniform (20.0f, 5000.0f);
    p.resonance = d.uniform (0.0f, 1.0f);
    p.resFreq = d.uniform (30.0f, 6000.0f);
    p.resDecay = d.uniform (0.0f, 1.0f);
    p.glitch = d.uniform (0.0f, 1.0f);
    p.division = d.integer (0, 5);
    p.reverse = d.uniform (0.0f, 1.0f);
    p.delay = d.uniform (0.0f, 1.0f);
    p.delayTime = d.uniform (2.0f, 1800.0f);
    p.delaySync = d.chance (0.5f) ? 0 : d.integer (1, 18);
    p.feedback = d.uniform (0.0f, 1.0f);
    p.tone = d.uniform (80.0f, 20000.0f);
    p.spectralWave = d.uniform (0.0f, 1.0f);
    p.spectralRate = d.uniform (0.02f, 16.0f);
    p.dimension = d.uniform (0.0f, 1.0f);
    p.fold = d.uniform (0.0f, 1.0f);
    p.spark = d.uniform (0.0f, 1.0f);
    p.chaos = d.uniform (0.0f, 1.0f);
    p.mix = d.uniform (0.0f, 1.0f);
    p.output = d.uniform (-18.0f, 6.0f);
    p.matchSourceLevel = d.chance (0.5f);
    p.resultLevel = d.uniform (-24.0f, 12.0f);
    p.autoLevel = d.integer (0, 2);
    p.audioQuality = d.integer (0, 1);

    // Now and then a stage is switched off entirely, the way most settings leave some of them.
    for (float* amount :
         { &p.drive, &p.crush, &p.ring, &p.resonance, &p.glitch, &p.delay, &p.spectralWave, &p.dimension, &p.fold, &p.spark, &p.chaos })
        if (d.chance (0.25f))
            *amount = 0.0f;

    return p;
}

// Noise whose level swells and fades, with stretches of silence, so that loud passages, decaying
// tails and denormal-range values all occur.
Channels swellingNoise (int numChannels, int numSamples, float amplitude, double sampleRate, uint32_t seed)
{
    Draws d (seed);
    Channels result (static_cast<size_t> (numChannels), std::vector<float> (static_cast<size_t> (numSamples)));

    for (size_t n = 0; n < static_cast<size_t> (numSamples); ++n)
    {
        const double t = static_cast<double> (n) / sampleRate;
        const double swell = std::sin (2.0 * 3.141592653589793 * 0.23 * t);
        const auto envelope = static_cast<float> (swell > -0.3 ? 0.3 + 0.7 * swell * swell : 0.0);

        for (auto& channel : result)
            channel[n] = amplitude * envelope * d.uniform (-1.0f, 1.0f);
    }

    return result;
}

struct Scenario
{
    const char* name;
    double sampleRate;
    int engineChannels;
    int bufferChannels;
    double seconds;
    std::vector<int> blockSizes; // taken in turn
    std::function<Channels (int channels, int samples, double rate)> input;
    std::function<void (int block, Draws&, EngineParameters&, double& bpm, bool& reset)> schedule;
    MathsPath path;
    uint64_t expected;
    bool autoLevel = false; // whether Auto Level steers the level (for a while at least)
};

using vortisane::engine::InstructionSet;

// Auto Level's powers as the engine takes them (in rows where they match the library's), or always
// from the library one by one.
enum class LevelPowers
{
    asChosen,
    library
};

uint64_t renderFingerprint (const Scenario& scenario, InstructionSet set, LevelPowers powers = LevelPowers::asChosen)
{
    EffectEngine engine;
    engine.chooseInstructionSet (set);
    engine.takeLevelPowersFromLibrary (powers == LevelPowers::library);
    engine.prepare (scenario.sampleRate, scenario.engineChannels);

    const auto numSamples = static_cast<int> (scenario.seconds * scenario.sampleRate);
    const auto input = scenario.input (scenario.bufferChannels, numSamples, scenario.sampleRate);

    Fingerprint print;
    EngineParameters params;
    double bpm = 120.0;
    juce::AudioBuffer<float> block (scenario.bufferChannels, 8192);
    Draws draws (7);

    int start = 0;

    for (int index = 0; start < numSamples; ++index)
    {
        const int length = std::min (scenario.blockSizes[static_cast<size_t> (index) % scenario.blockSizes.size()], numSamples - start);
        bool reset = false;
        scenario.schedule (index, draws, params, bpm, reset);

        if (reset)
            engine.reset();

        block.setSize (scenario.bufferChannels, length, false, false, true);

        for (int c = 0; c < scenario.bufferChannels; ++c)
            block.copyFrom (c, 0, input[static_cast<size_t> (c)].data() + start, length);

        if (scenario.path == MathsPath::fast)
            engine.process (block, params, bpm);
        else
            engine.processWithLibraryMaths (block, params, bpm);

        for (int c = 0; c < scenario.bufferChannels; ++c)
            for (int n = 0; n < length; ++n)
                print.add (block.getSample (c, n));

        const auto& a = engine.activity;

        for (const float v : { a.spectralLevel, a.resonatorLevel, a.fractureFlash, a.reverseActivity, a.delayMotion, a.dimensionMotion,
                               a.outputPeak, a.sparkActivity, a.instability, a.autoLevelGain })
            print.add (v);

        print.add (a.fractureCount);

        const auto fracture = engine.getFractureState();
        print.add (fracture.gridCountdown);
        print.add (fracture.sliceRemaining);
        print.add (fracture.sliceLength);
        print.add (fracture.slicePosition);
        print.add (fracture.sliceReverse);
        print.add (engine.getDecimateFadeCountdown());
        print.add (engine.getCurrentReduce());
        print.add (engine.getDelayFadeCountdown());
        print.add (engine.getCurrentDelayTime());

        start += length;
    }

    return print.value;
}

Channels standardInput (int channels, int samples, double rate)
{
    return swellingNoise (channels, samples, 0.8f, rate, 42);
}

auto fixed (EngineParameters p, double tempo = 120.0)
{
    return [p, tempo] (int, Draws&, EngineParameters& params, double& bpm, bool&)
    {
        params = p;
        bpm = tempo;
    };
}

EngineParameters fullFracture()
{
    auto p = everyStageParameters();
    p.glitch = p.reverse = p.chaos = 1.0f;
    p.division = 5;
    return p;
}

EngineParameters shortCombsAndEchoes()
{
    auto p = everyStageParameters();
    p.resFreq = 8000.0f;
    p.delayTime = 2.0f;
    p.chaos = 1.0f;
    p.feedback = p.resDecay = 1.0f;
    return p;
}

EngineParameters everyFieldAtItsLimit()
{
    EngineParameters p;
    p.input = 24.0f;
    p.drive = p.crush = p.ring = p.resonance = p.resDecay = p.glitch = p.reverse = 1.0f;
    p.delay = p.feedback = p.spectralWave = p.dimension = p.fold = p.spark = p.chaos = 1.0f;
    p.reduce = 32;
    p.ringFreq = 9000.0f;
    p.resFreq = 8000.0f;
    p.division = 5;
    p.delayTime = 1800.0f;
    p.tone = 80.0f;
    p.spectralRate = 16.0f;
    p.output = 6.0f;
    p.matchSourceLevel = false;
    p.autoLevel = 2;
    p.resultLevel = 12.0f;
    return p;
}

EngineParameters quietAutoLevel()
{
    auto p = quietParameters();
    p.autoLevel = 2;
    p.tone = 1200.0f;
    return p;
}

// New random settings now and then (so that smoothers, fades and sync changes ramp across block
// boundaries and sometimes overlap), tempo changes and the odd reset.
void changingSettings (int block, Draws& draws, EngineParameters& params, double& bpm, bool& reset)
{
    if (block == 0)
    {
        params = everyStageParameters();
        bpm = 120.0;
        return;
    }

    if (draws.chance (0.3f))
        params = randomParameters (draws);
    else if (draws.chance (0.3f))
        params.reduce = draws.integer (1, 32);

    if (draws.chance (0.1f))
        bpm = draws.chance (0.9f) ? static_cast<double> (draws.uniform (20.0f, 320.0f)) : 0.0;

    reset = draws.chance (0.02f);
}

const std::vector<int> variedBlocks { 512, 1, 7, 0, 31, 32, 33, 64, 100, 511, 1000, 2048, 4096, 17 };

const std::vector<Scenario>& scenarios()
{
    static const std::vector<Scenario> all {
        { "everyStage",
          48000.0,
          2,
          2,
          12.0,
          { 512 },
          standardInput,
          fixed (everyStageParameters()),
          MathsPath::fast,
          0x61878d833a9fa040ull },
        { "defaults", 48000.0, 2, 2, 12.0, { 512 }, standardInput, fixed (EngineParameters {}), MathsPath::fast, 0x492663a386a95b8bull },
        { "fullFractureAndReverse",
          44100.0,
          2,
          2,
          12.0,
          { 256 },
          standardInput,
          fixed (fullFracture(), 174.0),
          MathsPath::fast,
          0x6f8a7f924abbc27ull },
        { "monoEveryStage",
          48000.0,
          1,
          1,
          8.0,
          { 300 },
          standardInput,
          fixed (everyStageParameters(), 97.0),
          MathsPath::fast,
          0xf3df72f1b0a51b8cull },
        { "monoEngineStereoBuffer",
          48000.0,
          1,
          2,
          4.0,
          { 512 },
          standardInput,
          fixed (fullFracture()),
          MathsPath::fast,
          0x48815b4fb3edf297ull },
        { "stereoEngineMonoBuffer",
          48000.0,
          2,
          1,
          4.0,
          { 512 },
          standardInput,
          fixed (fullFracture()),
          MathsPath::fast,
          0x4823645186145ecaull },
        { "shortCombsAndEchoesAt8k",
          8000.0,
          2,
          2,
          20.0,
          { 37, 128, 5 },
          standardInput,
          fixed (shortCombsAndEchoes()),
          MathsPath::fast,
          0xb1998bc6ffc2a5d4ull },
        { "everyFieldAtItsLimit",
          96000.0,
          2,
          2,
          6.0,
          { 480 },
          [] (int channels, int samples, double rate) { return swellingNoise (channels, samples, 4.0f, rate, 5); },
          fixed (everyFieldAtItsLimit(), 300.0),
          MathsPath::fast,
          0xeddfe9eddfe72c33ull,
          true },
        { "quietSineWithAutoLevel",
          48000.0,
          2,
          2,
          8.0,
          { 128 },
          [] (int channels, int samples, double rate) { return sine (channels, samples, 330.0, 0.4f, rate); },
          fixed (quietAutoLevel()),
          MathsPath::fast,
          0x35e515e3f2fc5d00ull,
          true },
        { "denormalInput",
          48000.0,
          2,
          2,
          6.0,
          { 512 },
          [] (int channels, int samples, double rate) { return swellingNoise (channels, samples, 2.0e-38f, rate, 11); },
          fixed (everyStageParameters()),
          MathsPath::fast,
          0x6c70cc78dbe5aea4ull },
        { "changingSettings", 48000.0, 2, 2, 30.0, variedBlocks, standardInput, changingSettings, MathsPath::fast, 0x7549e3f8ef659d3eull,
          true },
        { "changingSettingsAt8k", 8000.0, 2, 2, 30.0, variedBlocks, standardInput, changingSettings, MathsPath::fast,
          0x2f15bd7306eb265aull },
        { "changingSettingsMono", 44100.0, 1, 1, 15.0, variedBlocks, standardInput, changingSettings, MathsPath::fast,
          0x5552aba195d268b0ull },
        { "libraryMathsEveryStage",
          48000.0,
          2,
          2,
          6.0,
          { 512 },
          standardInput,
          fixed (everyStageParameters()),
          MathsPath::library,
          0xb9f76e220cc69662ull },
        { "libraryMathsChangingSettings", 48000.0, 2, 2, 10.0, variedBlocks, standardInput, changingSettings, MathsPath::library,
          0xba6774760269daa0ull },
    };
    return all;
}

class ReferenceOutput : public ::testing::TestWithParam<size_t>
{
};

TEST_P (ReferenceOutput, IsBitForBitUnchanged)
{
#ifndef __OPTIMIZE__
    GTEST_SKIP() << "the fingerprints are those of optimised builds";
#endif

    // On every instruction set the CPU offers, forced through the engine's own choice.
    const auto& scenario = scenarios()[GetParam()];
    int rendered = 0;

    for (const auto set : { InstructionSet::portable, InstructionSet::sse2, InstructionSet::avx2, InstructionSet::avx512 })
    {
        if (! vortisane::engine::isAvailable (set)
            || (scenario.path == MathsPath::library && set != vortisane::engine::baselineInstructionSet))
            continue;

        const auto actual = renderFingerprint (scenario, set);
        EXPECT_EQ (actual, scenario.expected) << scenario.name << ", " << vortisane::engine::nameOf (set) << ": 0x" << std::hex << actual
                                              << "ull";
        ++rendered;
    }

    // Auto Level's powers from the library, one at a time, give the same output.
    if (scenario.path == MathsPath::fast && scenario.autoLevel)
    {
        const auto set = vortisane::engine::preferredInstructionSet();
        const auto actual = renderFingerprint (scenario, set, LevelPowers::library);
        EXPECT_EQ (actual, scenario.expected) << scenario.name << ", " << vortisane::engine::nameOf (set)
                                              << " with the library's powers: 0x" << std::hex << actual << "ull";
    }

    EXPECT_GE (rendered, 1);
}

INSTANTIATE_TEST_SUITE_P (Settings, ReferenceOutput, ::testing::Range<size_t> (0, scenarios().size()),
                          [] (const ::testing::TestParamInfo<size_t>& setting) { return std::string (scenarios()[setting.param].name); });

TEST (EffectEngineInstructionSet, TakesTheWidestSetTheCpuRunsWellUnlessAskedAndNeverOneTheCpuLacks)
{
    using namespace vortisane::engine;
    const bool avx2 = isAvailable (InstructionSet::avx2), avx512 = isAvailable (InstructionSet::avx512);

    // Sixteen lanes wherever the CPU has them, but on the server generations whose clock drops for
    // them; the blocks give the same output, so only the speed depends on it.
    const auto preferred = preferredInstructionSet();
    EXPECT_TRUE (isAvailable (preferred));

    if (! avx512)
    {
        EXPECT_EQ (preferred, widestAvailable (16));
    }

#if VORTISANE_KERNEL_X86
    // No AMD CPU lowers its clock for them.
    __builtin_cpu_init();

    if (avx512 && __builtin_cpu_is ("amd"))
    {
        EXPECT_EQ (preferred, InstructionSet::avx512);
    }
#endif

    EffectEngine engine;
    EXPECT_EQ (engine.getInstructionSet(), preferred);
    EXPECT_TRUE (preferred == InstructionSet::avx512 || preferred == (avx2 ? InstructionSet::avx2 : baselineInstructionSet));

    struct Case
    {
        InstructionSet wanted, expected;
    };

    const Case cases[] {
        { InstructionSet::avx512, avx512 ? InstructionSet::avx512 : (avx2 ? InstructionSet::avx2 : baselineInstructionSet) },
        { InstructionSet::avx2, avx2 ? InstructionSet::avx2 : baselineInstructionSet },
        { InstructionSet::sse2, baselineInstructionSet },
        { InstructionSet::portable, InstructionSet::portable },
    };

    for (const auto& c : cases)
    {
        engine.chooseInstructionSet (c.wanted);
        EXPECT_EQ (engine.getInstructionSet(), c.expected) << nameOf (c.wanted);
        EXPECT_TRUE (isAvailable (engine.getInstructionSet()));
    }
}

TEST (ReferenceOutputFingerprint, SeesTheLastBitOfASample)
{
    Fingerprint a, b;
    a.add (0.25f);
    b.add (std::nextafter (0.25f, 1.0f));
    EXPECT_NE (a.value, b.value);
}
} // namespace
