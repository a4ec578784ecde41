// The level behaviour of the built plug-in, driven the way a host drives it.

#include "tests/hosting/HostedPlugin.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

using namespace vortisane::testing;

namespace
{
// Drives the loaded plug-in through its host-side parameters and process call, then judges its
// level by comparing what comes out with what went in or with a second render. Tests write
// parameters by name and text, stream a generated signal through in blocks, and turn RMS pairs
// into decibel gains or compare single samples. Settings and signal history carry over from one
// run to the next within a test, so the order of the parameter writes and runs matters.
class HostedLevels : public PreparedHostedPlugin
{
protected:
    void set (const char* name, const juce::String& text) { setHostedParameterText (plugin(), name, text); }

    void setNormalised (const char* name, float value)
    {
        auto* parameter = findHostedParameter (plugin(), name);
        ASSERT_NE (parameter, nullptr) << name;
        parameter->setValueNotifyingHost (value);
    }

    // Runs `seconds` of a signal through the plug-in and returns the RMS of input and output over
    // the last `measureSeconds`.
    template <typename Signal>
    std::pair<double, double> run (double seconds, double measureSeconds, Signal&& signal)
    {
        // Both lengths round up to whole blocks: at 48000 Hz with blocks of 512, one second is
        // 93.75 blocks and becomes 94.
        const auto blocks = (int) std::ceil (seconds * sampleRate / blockSize);
        // The measured blocks are the last ones of the run, which leaves the earlier ones for
        // gains to settle. measureSeconds must be above zero, or the final division is zero by
        // zero.
        const auto measuredBlocks = (int) std::ceil (measureSeconds * sampleRate / blockSize);
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        double inSum = 0.0, outSum = 0.0;
        int64_t n = 0, measured = 0;

        for (int b = 0; b < blocks; ++b)
        {
            // n runs on across block borders, so the signal has no phase jump there; it starts
            // again at 0 with each run.
            for (int i = 0; i < blockSize; ++i, ++n)
            {
                const auto x = signal (n);
                buffer.setSample (0, i, x);
                buffer.setSample (1, i, x);

                // The input has to be summed here, because processBlock overwrites the buffer with
                // the output.
                if (b >= blocks - measuredBlocks)
                    inSum += (double) x * x;
            }

            plugin().processBlock (buffer, midi);

            if (b >= blocks - measuredBlocks)
            {
                // The output level is taken from the left channel alone, although both channels
                // are fed the same samples.
                for (int i = 0; i < blockSize; ++i)
                    outSum += (double) buffer.getSample (0, i) * buffer.getSample (0, i);

                measured += blockSize;
            }
        }

        // Both sums cover the same measured samples of one channel, so one count serves both.
        // Silence gives an input RMS of 0, which must not be used as a divisor.
        return { std::sqrt (inSum / (double) measured), std::sqrt (outSum / (double) measured) };
    }

    static float sine (int64_t n, float amplitude = 0.25f, double hz = 220.0)
    {
        // The phase is worked out in double from the absolute sample index, so no rounding error
        // builds up over a long run. The default amplitude of 0.25 has an RMS of about 0.177.
        return amplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * hz * (double) n / sampleRate);
    }

    // Switches off everything that moves the level over time (LFO sweeps, echoes, random wander),
    // so that a one-second measurement is representative.
    void holdTheLevelSteady()
    {
        for (const auto* name : { "Spectral wave", "Instability", "Delay mix", "Stereo dimension", "Resonator mix", "Spark exciter" })
            set (name, "0");
    }

    // Takes a ratio of amplitudes, not of powers: 2 gives about 6.02 dB and 0.5 about -6.02 dB.
    static double decibels (double ratio) { return 20.0 * std::log10 (ratio); }
};

struct LevelMode
{
    const char* autoLevel;
    const char* match;
};
} // namespace

TEST_F (HostedLevels, TotalEffectZeroPassesTheInputUnchangedInEveryLevelMode)
{
    // The three Auto Level settings, each with loudness matching on and then off.
    const LevelMode modes[] { { "Off", "1" }, { "Light", "1" }, { "Strong", "1" }, { "Off", "0" }, { "Light", "0" }, { "Strong", "0" } };

    for (const auto& mode : modes)
    {
        // One instance serves all the modes, so each pass writes both level settings again. Heavy
        // Drive and Fracture make any processed signal leaking into the output easy to see.
        set ("Total Effect", "0");
        set ("Auto Level", mode.autoLevel);
        set ("Match Source Loudness", mode.match);
        set ("Drive", "90");
        set ("Fracture", "100");

        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        juce::Random random (42);
        float worst = 0.0f;

        for (int b = 0; b < 200; ++b)
        {
            juce::AudioBuffer<float> input (2, blockSize);

            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < blockSize; ++i)
                    input.setSample (c, i, random.nextFloat() * 1.6f - 0.8f);

            // The plug-in works in place, so the input is kept apart as the reference.
            buffer.makeCopyOf (input);
            plugin().processBlock (buffer, midi);

            if (b < 4)
                continue; // the parameter changes above arrive with the first blocks

            // Samples are compared at equal positions, so a delay in the output would fail as
            // surely as a change of gain.
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < blockSize; ++i)
                    worst = juce::jmax (worst, std::abs (buffer.getSample (c, i) - input.getSample (c, i)));
        }

        EXPECT_LE (worst, 1.0e-6f) << "Auto Level " << mode.autoLevel << ", matching " << mode.match;
    }
}

TEST_F (HostedLevels, MatchSourceLoudnessBringsALoudSettingBackToTheInputLevel)
{
    set ("Match Source Loudness", "1");
    set ("Drive", "100");
    set ("Output", "6");
    set ("Delay mix", "0");

    // The first 15 seconds give the matching time to settle; the last one is measured.
    const auto [in, out] = run (16.0, 1.0, [] (int64_t n) { return sine (n, 0.1f); });
    EXPECT_NEAR (decibels (out / in), 0.0, 0.5);
}

TEST_F (HostedLevels, ResultLevelLowersTheSteadyOutput)
{
    set ("Match Source Loudness", "1");
    holdTheLevelSteady();
    const auto [in0, out0] = run (16.0, 1.0, [] (int64_t n) { return sine (n); });

    set ("Result Level", "-24");
    const auto [in1, out1] = run (16.0, 1.0, [] (int64_t n) { return sine (n); });

    // Subtracting the two gains cancels any constant error left by the matching. If the first run
    // ends at +0.2 dB, the second must lie between -23.9 and -23.7 dB.
    EXPECT_NEAR (decibels (out1 / in1) - decibels (out0 / in0), -24.0, 0.1);
}

TEST_F (HostedLevels, AutoLevelStaysWithinItsCorrectionLimits)
{
    struct Case
    {
        const char* mode;
        double limitDb;
    };

    for (const auto& c : { Case { "Light", 1.05 }, Case { "Strong", 3.9 } })
    {
        set ("Match Source Loudness", "0");
        holdTheLevelSteady();
        set ("Auto Level", c.mode);
        set ("Output", "-12"); // a 12 dB loss the correction may only partly make up
        set ("Total Effect", "100");

        const auto [in, out] = run (20.0, 1.0, [] (int64_t n) { return sine (n); });
        // The reference run differs in Auto Level alone, so the difference in gain is what the
        // correction added.
        const auto [inRef, outRef] = [&]
        {
            set ("Auto Level", "Off");
            return run (20.0, 1.0, [] (int64_t n) { return sine (n); });
        }();

        const auto correction = decibels (out / in) - decibels (outRef / inRef);
        EXPECT_GT (correction, 0.0) << c.mode;
        EXPECT_LE (correction, c.limitDb + 0.05) << c.mode;
        // Together the bounds accept 0.55 to 1.10 dB for Light and 3.40 to 3.95 dB for Strong, so
        // a correction that stops well short of its limit fails too.
        EXPECT_GT (correction, c.limitDb - 0.5) << c.mode;
    }
}

TEST_F (HostedLevels, OutputIsFiniteForEveryParameterAtItsExtremes)
{
    // The noise takes the low 16 bits of a product and maps them to -1 up to just below 1: n = 1
    // gives 31153 / 32768 - 1, about -0.049. The last signal alternates in sign below the smallest
    // normal float, about 1.18e-38.
    const auto inputs = std::vector<std::function<float (int64_t)>> {
        [] (int64_t) { return 0.0f; }, [] (int64_t n) { return (n * 2654435761u % 65536u) / 32768.0f - 1.0f; }, // full-scale noise
        [] (int64_t n) { return (n % 2 == 0 ? 1.0f : -1.0f) * 1.0e-39f; },                                      // denormal level
    };

    for (auto* parameter : plugin().getParameters())
    {
        if (parameter == plugin().getBypassParameter())
            continue;

        for (const auto extreme : { 0.0f, 1.0f })
        {
            parameter->setValueNotifyingHost (extreme);

            for (const auto& input : inputs)
            {
                juce::AudioBuffer<float> buffer (2, blockSize);
                juce::MidiBuffer midi;
                bool finite = true;

                for (int b = 0; b < 24 && finite; ++b)
                {
                    // The right channel reads 7 samples ahead, so the two channels differ for the
                    // noise and have opposite signs for the alternating signal.
                    for (int i = 0; i < blockSize; ++i)
                        buffer.setSample (0, i, input (b * blockSize + i)), buffer.setSample (1, i, input (b * blockSize + i + 7));

                    plugin().processBlock (buffer, midi);

                    for (int c = 0; c < 2; ++c)
                        for (int i = 0; i < blockSize; ++i)
                            finite = finite && std::isfinite (buffer.getSample (c, i));
                }

                EXPECT_TRUE (finite) << parameter->getName (64) << " at " << extreme;
            }
        }

        // Back to the default, so that the next parameter is not tested on top of this extreme.
        parameter->setValueNotifyingHost (parameter->getDefaultValue());
    }
}

// A sample that is not finite counts as silence in the built plug-in too: the output equals, bit for
// bit, the output with that sample set to 0, and nothing stays latched until a reset.
TEST_F (HostedLevels, ANonFiniteSampleCountsAsSilence)
{
    const struct
    {
        const char* name;
        float value;
        // How many consecutive samples are replaced. The last case is longer than a block, so it
        // crosses a block border wherever it starts.
        int count;
    } faults[] { { "NaN", std::numeric_limits<float>::quiet_NaN(), 1 },
                 { "+inf", std::numeric_limits<float>::infinity(), 1 },
                 { "-inf", -std::numeric_limits<float>::infinity(), 1 },
                 { "a block of NaN", std::numeric_limits<float>::quiet_NaN(), blockSize + 30 } };
    const struct
    {
        const char* name;
        const char* totalEffect;
        const char* autoLevel;
        const char* match;
    } settings[] { { "defaults", "100", "Off", "1" },
                   { "strong auto level", "100", "Strong", "0" },
                   { "Total Effect 0", "0", "Off", "1" } };

    const auto renderWith = [this] (float value, int count)
    {
        // A fresh start, as after a transport jump, so that both renders begin alike.
        plugin().reset();
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        std::vector<float> out;
        // The fault comes after a second of sine, when the plug-in holds signal history, and
        // leaves almost another second in which a latched fault would show.
        const int at = (int) sampleRate + 11;

        for (int b = 0; b < (int) (2.0 * sampleRate / blockSize); ++b)
        {
            for (int i = 0; i < blockSize; ++i)
            {
                const int n = b * blockSize + i;
                const float x = n >= at && n < at + count ? value : sine (n, 0.4f);
                buffer.setSample (0, i, x);
                buffer.setSample (1, i, x);
            }

            plugin().processBlock (buffer, midi);

            // Each block is stored as its left samples followed by its right ones; both renders
            // share this layout, so equal indices mean the same sample.
            for (int c = 0; c < 2; ++c)
                out.insert (out.end(), buffer.getReadPointer (c), buffer.getReadPointer (c) + blockSize);
        }

        return out;
    };

    for (const auto& setting : settings)
    {
        set ("Total Effect", setting.totalEffect);
        set ("Auto Level", setting.autoLevel);
        set ("Match Source Loudness", setting.match);
        run (0.05, 0.01, [] (int64_t) { return 0.0f; }); // lets the parameter changes arrive

        for (const auto& fault : faults)
        {
            const auto bad = renderWith (fault.value, fault.count);
            const auto zeroed = renderWith (0.0f, fault.count);
            ASSERT_EQ (bad.size(), zeroed.size());
            size_t differing = 0, nonFinite = 0;

            for (size_t n = 0; n < bad.size(); ++n)
            {
                // Comparing bytes also tells 0 from -0, which == would treat as equal. Two
                // identical NaNs would match here, which is why non-finite samples are counted
                // separately.
                differing += std::memcmp (&bad[n], &zeroed[n], sizeof (float)) != 0 ? 1u : 0u;
                nonFinite += std::isfinite (bad[n]) ? 0u : 1u;
            }

            EXPECT_EQ (nonFinite, 0u) << setting.name << ", " << fault.name;
            EXPECT_EQ (differing, 0u) << setting.name << ", " << fault.name;
        }
    }
}
