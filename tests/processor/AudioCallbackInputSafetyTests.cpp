/*
 * Feeds the processor broken or extreme audio and checks the output either for finite values or
 * against a reference, such as a second render of the same tone. Each render takes a fresh
 * instance from preparedProcessor, and renderWith pushes a tone with one overwritten stretch
 * through it, so two renders with equal settings differ only in those samples. The comparison
 * holds only while the processor is deterministic: equal settings and input must give equal
 * output. The tests on odd rates and on unprepared blocks drive processBlock themselves, because
 * there the preparation is what varies.
 */
#include "tests/support/TestProcessors.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <map>
#include <string>

// The processor's side of input that no sound card delivers: unusable rates and block sizes from the
// host, and samples that are not finite or far beyond full scale.
using namespace vortisane::testing;

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 480;

struct LevelSetting
{
    const char* name;
    // mix is a fraction that preparedProcessor turns into percent, so 1.0 is set as 100; the other
    // two reach their parameters unscaled.
    float mix, autoLevel, match;
};

// No row has both auto level and source matching above zero, so a failure points to one of the
// two.
constexpr LevelSetting levelSettings[] { { "defaults", 1.0f, 0.0f, 1.0f },         { "strong auto level", 1.0f, 2.0f, 0.0f },
                                         { "light auto level", 1.0f, 1.0f, 0.0f }, { "level off", 1.0f, 0.0f, 0.0f },
                                         { "Total Effect 0", 0.0f, 0.0f, 1.0f },   { "Total Effect 0, auto level", 0.0f, 2.0f, 0.0f } };

// Returns a new processor each time, so no echo or level state carries over from one render to the
// next. Parameters not set here keep their defaults.
std::unique_ptr<VortisaneAudioProcessor> preparedProcessor (const LevelSetting& setting, bool everyStage)
{
    auto processor = makePluginProcessor();
    processor->prepareToPlay (rate, blockSize);
    setPlainValue (*processor, "mix", setting.mix * 100.0f);
    setPlainValue (*processor, "autoLevel", setting.autoLevel);
    setPlainValue (*processor, "matchSourceLevel", setting.match);

    if (everyStage)
        for (const auto* id : { "drive", "crush", "ring", "resonance", "glitch", "reverse", "delay", "feedback", "spectralWave",
                                "dimension", "fold", "spark", "chaos" })
            setPlainValue (*processor, id, 70.0f);

    return processor;
}

// Runs a tone through the processor with `value` written over `count` samples from `at` on.
std::vector<float> renderWith (const LevelSetting& setting, bool everyStage, float value, int at, int count, int numSamples)
{
    auto processor = preparedProcessor (setting, everyStage);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    std::vector<float> out;

    // Only whole blocks are rendered, so numSamples is rounded up to a multiple of 480: 336,017
    // samples become 701 blocks, or 336,480 samples per channel.
    for (int start = 0; start < numSamples; start += blockSize)
    {
        for (int c = 0; c < 2; ++c)
        {
            for (int i = 0; i < blockSize; ++i)
            {
                // Counting from the start of the render keeps the tone's phase continuous across
                // blocks and lets the overwritten stretch span several of them. The stretch ends
                // before at + count, so a count of 0 leaves the plain tone.
                const int n = start + i;
                const auto tone = 0.4f * static_cast<float> (std::sin (2.0 * 3.141592653589793 * 330.0 * n / rate));
                buffer.setSample (c, i, n >= at && n < at + count ? value : tone);
            }
        }

        processor->processBlock (buffer, midi);
        // Each block is stored as 480 left samples followed by 480 right samples. Code that looks
        // up a moment in the result has to follow this layout.
        out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + blockSize);
        out.insert (out.end(), buffer.getReadPointer (1), buffer.getReadPointer (1) + blockSize);
    }

    return out;
}
} // namespace

TEST (AudioCallbackInput, UnusableRatesAndBlockSizesAreHeldToTheEnginesRange)
{
    // Infinity lands on the lower bound, like NaN, zero and negative rates; the upper bound
    // applies to a finite rate that is too high, such as 1.0e15.
    const struct
    {
        double asked, expected;
        int block;
    } cases[] { { std::numeric_limits<double>::infinity(), 8000.0, 512 },
                { std::numeric_limits<double>::quiet_NaN(), 8000.0, 512 },
                { 0.0, 8000.0, 0 },
                { -48000.0, 8000.0, -1 },
                { 1.0e15, 768000.0, std::numeric_limits<int>::max() } };

    for (const auto& c : cases)
    {
        auto processor = makePluginProcessor();
        ASSERT_NO_THROW (processor->prepareToPlay (c.asked, c.block)) << c.asked;
        EXPECT_EQ (processor->getCurrentSampleRate(), c.expected) << c.asked;

        // These 256 samples exceed the announced size in the rows with 0 and -1, so those rows
        // also send a longer block than promised.
        juce::AudioBuffer<float> buffer (2, 256);
        for (int i = 0; i < 256; ++i)
            buffer.setSample (0, i, 0.3f), buffer.setSample (1, i, -0.3f);

        juce::MidiBuffer midi;
        processor->processBlock (buffer, midi);

        for (int i = 0; i < 256; ++i)
            ASSERT_TRUE (std::isfinite (buffer.getSample (0, i))) << c.asked;
    }
}

TEST (AudioCallbackInput, ANonFiniteSampleCountsAsSilence)
{
    const int length = static_cast<int> (2.5 * rate);
    // Sample 48,005 is offset 5 of block 100, so the fault begins inside a block. The longest one,
    // 520 samples, covers the last 475 samples of that block and the first 45 of the next.
    const int at = static_cast<int> (1.0 * rate) + 5;
    const struct
    {
        const char* name;
        float value;
        int count;
    } faults[] { { "NaN", std::numeric_limits<float>::quiet_NaN(), 1 },
                 { "+inf", std::numeric_limits<float>::infinity(), 1 },
                 { "-inf", -std::numeric_limits<float>::infinity(), 1 },
                 { "a block of NaN", std::numeric_limits<float>::quiet_NaN(), blockSize + 40 } };

    for (const auto& setting : levelSettings)
    {
        for (const bool everyStage : { false, true })
        {
            // The zeroed render depends only on how many samples the fault covers: one per length.
            std::map<int, std::vector<float>> zeroedByCount;

            for (const auto& fault : faults)
            {
                const auto bad = renderWith (setting, everyStage, fault.value, at, fault.count, length);

                if (zeroedByCount.count (fault.count) == 0)
                    zeroedByCount[fault.count] = renderWith (setting, everyStage, 0.0f, at, fault.count, length);

                const auto& zeroed = zeroedByCount[fault.count];
                const std::string what = std::string (setting.name) + (everyStage ? ", every stage, " : ", ") + fault.name;

                ASSERT_EQ (bad.size(), zeroed.size());
                size_t differing = 0;

                // memcmp compares bit patterns, so even 0.0 against -0.0 counts as a difference.
                // Counting first gives one message per render instead of one per sample.
                for (size_t n = 0; n < bad.size(); ++n)
                    differing += std::memcmp (&bad[n], &zeroed[n], sizeof (float)) != 0 ? 1u : 0u;

                EXPECT_EQ (differing, 0u) << what;
            }
        }
    }
}

TEST (AudioCallbackInput, HugeFiniteInputGivesFiniteOutput)
{
    for (const auto& setting : levelSettings)
    {
        for (const float value : { 1.0e20f, -1.0e20f, FLT_MAX, -FLT_MAX })
        {
            // 1.0e20 fits a float but its square, 1.0e40, does not, and FLT_MAX overflows when
            // doubled. The value lasts 6,000 samples, and the 14,000 samples of tone after it
            // would show any state that had stayed non-finite.
            const auto out = renderWith (setting, false, value, 4000, 6000, 24000);

            for (const float v : out)
                ASSERT_TRUE (std::isfinite (v)) << setting.name << ", " << value;
        }
    }
}

// Some hosts send blocks before they prepare the processor.
TEST (AudioCallbackInput, BlocksBeforePreparationPassTheInputThrough)
{
    for (const bool standalone : { false, true })
    {
        auto processor = standalone ? makeStandaloneProcessor() : makePluginProcessor();
        setPlainValue (*processor, "drive", 70.0f);
        setPlainValue (*processor, "delay", 70.0f);
        juce::MidiBuffer midi;
        juce::Random random (7);

        for (const int block : { 1, 512, 8192 })
        {
            juce::AudioBuffer<float> buffer (2, block);

            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < block; ++i)
                    buffer.setSample (c, i, random.nextFloat() - 0.5f);

            // For a block of 1 this is the whole right channel. The expected copy holds 0.0 there,
            // since the pass-through must still replace the NaN, and ASSERT_EQ could not match a
            // NaN, which is unequal even to itself.
            buffer.setSample (1, block - 1, std::numeric_limits<float>::quiet_NaN());
            juce::AudioBuffer<float> input (buffer);
            input.setSample (1, block - 1, 0.0f);

            processor->processBlock (buffer, midi);

            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < block; ++i)
                    ASSERT_EQ (buffer.getSample (c, i), input.getSample (c, i)) << (standalone ? "standalone" : "plug-in") << ", block " << block << ", channel " << c << ", sample " << i;
        }

        // Once prepared, the effect is heard.
        processor->prepareToPlay (rate, blockSize);
        juce::AudioBuffer<float> buffer (2, blockSize);
        float difference = 0.0f;

        // Twenty blocks form 200 ms of one continuous sine. Keeping the largest deviation means an
        // effect that sets in late still counts.
        for (int round = 0; round < 20; ++round)
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < blockSize; ++i)
                    buffer.setSample (c, i, 0.3f * std::sin (0.05f * static_cast<float> (i + round * blockSize)));

            const juce::AudioBuffer<float> input (buffer);
            processor->processBlock (buffer, midi);

            for (int i = 0; i < blockSize; ++i)
                difference = std::max (difference, std::abs (buffer.getSample (0, i) - input.getSample (0, i)));
        }

        EXPECT_GT (difference, 0.01f) << (standalone ? "standalone" : "plug-in");
    }
}

// A loud sample, or a short burst of them, is heard once; the level stage must not carry it into
// seconds of gain, up or down.
TEST (AudioCallbackInput, AShortLoudBurstMovesTheLevelOnlyForAMoment)
{
    constexpr double secondsAfter = 6.0;
    const int at = static_cast<int> (1.0 * rate) + 17;
    const int length = at + static_cast<int> (secondsAfter * rate);
    const int window = static_cast<int> (0.05 * rate);

    for (const auto& setting : levelSettings)
    {
        // With a count of 0 the spike value is never written, so this one render serves as the
        // reference for all twelve bursts of the setting.
        const auto clean = renderWith (setting, false, 0.0f, at, 0, length);

        for (const float spike : { 100.0f, -1.0e4f, 1.0e6f })
        for (const int count : { 1, 2, 5, 8 })
        {
            const auto spiked = renderWith (setting, false, spike, at, count, length);
            ASSERT_EQ (spiked.size(), clean.size());

            // Block by block the renders hold both channels; each window takes the samples of both.
            double worst = 0.0;
            int worstAt = 0;

            // The first window opens 1,200 samples, or 25 ms, after the burst begins, which keeps
            // the burst's own samples, at most 8, out of the sums. 119 windows of 2,400 samples
            // follow; a partial one at the end is dropped.
            for (int start = at + window / 2; start + window <= length; start += window)
            {
                double spikedEnergy = 0.0, cleanEnergy = 0.0;

                for (int n = start; n < start + window; ++n)
                {
                    // For n = 49,217 the block number is 102 and the offset 257, so the left
                    // sample is at 102 * 960 + 257 = 98,177 and the right one 480 later.
                    const auto block = static_cast<size_t> (n / blockSize) * 2 * blockSize;
                    const auto offset = static_cast<size_t> (n % blockSize);

                    for (const size_t channel : { size_t { 0 }, size_t { 1 } })
                    {
                        const auto i = block + channel * blockSize + offset;
                        spikedEnergy += double (spiked[i]) * spiked[i];
                        cleanEnergy += double (clean[i]) * clean[i];
                    }
                }

                // The small constant avoids a division by zero and makes two silent windows
                // compare as 0 dB. The absolute value treats a level pushed up and one pulled down
                // alike.
                const auto difference = std::abs (10.0 * std::log10 ((spikedEnergy + 1.0e-12) / (cleanEnergy + 1.0e-12)));

                if (difference > worst)
                {
                    worst = difference;
                    worstAt = start - at;
                }
            }

            EXPECT_LT (worst, 1.0) << setting.name << ", spike " << spike << " x" << count << ": " << worst << " dB at " << worstAt / rate << " s after it";
        }
    }
}
