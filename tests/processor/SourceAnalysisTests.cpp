/*
 * Checks how a buffer of audio becomes a verdict on what kind of source it is. analyseSource first
 * turns away unusable, cancelled or silent input, then measures traits in one pass that skips
 * frames in long sources, and finally a family, a confidence, a personality number and an
 * explanation come out. classifySourceTraits is also run alone on hand-filled records, so the
 * scoring can be tested without audio. The small helpers for step, block length, names and
 * closeness are pinned at their edges. Explanations are mostly compared as whole strings, so a
 * change of wording fails here too.
 */
#include "processor/source/SourceAnalysis.h"
#include "tests/processor/SourceTestSupport.h"

#include <gtest/gtest.h>

#include <limits>

using namespace vortisane::testing;

namespace
{
constexpr auto noAudio = "No valid source audio was available; deterministic blind AUTO remains active.";
constexpr auto cancelled = "Source analysis was cancelled; deterministic blind AUTO remains active.";
constexpr auto silent = "The source is effectively silent; deterministic blind AUTO remains active.";

// Compares with exact zeros: an early exit must leave the defaults untouched, not store small
// measured values. The explanation is left to the caller because it differs by exit.
void expectNothingMeasured (const SourceAnalysis& a)
{
    EXPECT_EQ (a.version, 1u);
    EXPECT_EQ (a.family, SourceFamily::Uncertain);
    EXPECT_EQ (a.confidence, 0.0f);
    EXPECT_EQ (a.suggestedPersonality, 0u);
    EXPECT_EQ (a.lowShare, 0.0f);
    EXPECT_EQ (a.midShare, 0.0f);
    EXPECT_EQ (a.highShare, 0.0f);
    EXPECT_EQ (a.transientDensity, 0.0f);
    EXPECT_EQ (a.levelVariation, 0.0f);
    EXPECT_EQ (a.stereoWidth, 0.0f);
    EXPECT_EQ (a.crestFactor, 0.0f);
    EXPECT_EQ (a.zeroCrossingRate, 0.0f);
    EXPECT_EQ (a.analysedFrames, 0);
    EXPECT_EQ (a.analysedSeconds, 0.0);
}

} // namespace

TEST (SourceAnalysis, DefaultRecordIsVersionOneWithNothingMeasured)
{
    SourceAnalysis a;
    expectNothingMeasured (a);
    EXPECT_TRUE (a.explanation.isEmpty());
}

// Unusable input, a cancel already requested, and silence all end before any trait is measured.
TEST (SourceAnalysis, EarlyExitsExplainThemselvesAndMeasureNothing)
{
    auto loud = sineSource (2, 1.0, 44100, 440, 0.5f);
    auto zeros = silentSource (2, 44100);
    auto whisper = silentSource (1, 44100);
    whisper.setSample (0, 100, 1.0e-7f); // energy 1e-14: positive, yet below the silence floor
    const std::atomic<bool> alreadyCancelled { true };

    struct Case
    {
        const char* what;
        // Pointers avoid copying audio into the table; the buffers are locals declared above and
        // outlive the loop.
        const juce::AudioBuffer<float>* buffer;
        double sampleRate;
        const std::atomic<bool>* cancel;
        const char* explanation;
    };

    // A default buffer has no channels at all, while the second has a channel but no frames, so
    // each row reaches the exit by a different kind of emptiness.
    const juce::AudioBuffer<float> noChannels, noFrames (1, 0);
    const Case cases[] = {
        { "no channel", &noChannels, 44100, nullptr, noAudio },
        { "no frame", &noFrames, 44100, nullptr, noAudio },
        { "rate zero", &loud, 0.0, nullptr, noAudio },
        { "negative rate", &loud, -44100, nullptr, noAudio },
        { "cancelled before the first frame", &loud, 44100, &alreadyCancelled, cancelled },
        { "all zeros", &zeros, 44100, nullptr, silent },
        { "energy at most 1e-12", &whisper, 44100, nullptr, silent },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto a = analyseSource (*c.buffer, c.sampleRate, c.cancel);
        EXPECT_EQ (a.explanation, juce::String (c.explanation));
        expectNothingMeasured (a);
    }
}

TEST (SourceAnalysis, LowSineIsBass)
{
    const auto a = analyseSource (sineSource (1, 2.0, 44100, 100, 0.5f), 44100, nullptr);

    EXPECT_EQ (a.family, SourceFamily::Bass);
    EXPECT_EQ (a.suggestedPersonality, 2u); // MACHINE
    EXPECT_NEAR (a.confidence, 0.942, 0.002);
    // The percentage is the confidence rounded to a whole number: 0.942 gives 94%.
    EXPECT_EQ (a.explanation, "BASS / 94% confidence from low-frequency weight, sustained envelope.");
    EXPECT_GT (a.lowShare, 0.45f);
    EXPECT_NEAR (a.lowShare + a.midShare + a.highShare, 1.0f, 1.0e-5f);
    // Crest factor is peak over RMS. For a sine of amplitude 0.5 that is 0.5 / 0.3536, the square
    // root of 2, whatever the amplitude.
    EXPECT_NEAR (a.crestFactor, std::sqrt (2.0f), 0.001f);
    EXPECT_EQ (a.stereoWidth, 0.0f); // mono
    // Two seconds at 44100 Hz are 88200 frames, under a million, so none is skipped.
    EXPECT_EQ (a.analysedFrames, 88200);
    EXPECT_DOUBLE_EQ (a.analysedSeconds, 2.0);
}

TEST (SourceAnalysis, IndependentChannelsShowStereoBreadth)
{
    auto noise = silentSource (2, 88200);
    addNoise (noise, 7, 0.5f);

    const auto a = analyseSource (noise, 44100, nullptr);

    // Unrelated channels leave about as much energy in their difference as in their sum, which
    // puts the width near its upper end.
    EXPECT_GT (a.stereoWidth, 0.9f);
    EXPECT_GT (a.highShare, 0.3f);
    EXPECT_EQ (a.family, SourceFamily::Pad);
    EXPECT_EQ (a.suggestedPersonality, 4u); // MELT
    EXPECT_EQ (a.explanation, "PAD / 100% confidence from high-frequency detail, stereo breadth.");
}

TEST (SourceAnalysis, IdenticalChannelsHaveNoWidth)
{
    auto twin = sineSource (2, 1.0, 44100, 440, 0.5f);
    // The two channels cancel exactly in every frame, so the width is exactly 0 and needs no
    // tolerance.
    EXPECT_EQ (analyseSource (twin, 44100, nullptr).stereoWidth, 0.0f);

    auto opposed = twin;
    opposed.applyGain (1, 0, opposed.getNumSamples(), -1.0f); // the mid cancels: pure side
    // Silence is judged on the mid signal: both channels are loud here, yet their sum is zero in
    // every frame, so the result is the silent one.
    EXPECT_EQ (analyseSource (opposed, 44100, nullptr).explanation, silent);
}

TEST (SourceAnalysis, ClickTrainIsDrums)
{
    auto clicks = silentSource (1, 88200);
    // Eight hits, one every 11025 frames (a quarter second), each 2000 frames long. The last ends
    // at 7 * 11025 + 2000 = 79175, inside the 88200 frames. The sign flips on every frame, which
    // puts the energy at the top of the spectrum, and the level falls by a factor of e every 300
    // frames.
    for (int hit = 0; hit < 8; ++hit)
        for (int i = 0; i < 2000; ++i)
            clicks.setSample (0, hit * 11025 + i, 0.9f * std::exp (-static_cast<float> (i) / 300.0f) * (i % 2 == 0 ? -1.0f : 1.0f));

    const auto a = analyseSource (clicks, 44100, nullptr);

    EXPECT_EQ (a.family, SourceFamily::Drums);
    EXPECT_EQ (a.suggestedPersonality, 1u); // BROKEN
    // Short hits with long gaps keep the RMS low against the peak: about 0.9 / 0.105, or 8.6, for
    // this signal.
    EXPECT_GE (a.crestFactor, 5.0f);
    // Only the beginning and one trait are fixed, so the test does not depend on which other
    // traits are listed or in what order.
    EXPECT_TRUE (a.explanation.startsWith ("DRUMS / 100% confidence from ")) << a.explanation;
    EXPECT_TRUE (a.explanation.contains ("strong transients")) << a.explanation;
}

TEST (SourceAnalysis, StepKeepsThePassNearAMillionFrames)
{
    // The step is the frame count divided by a million, rounded up, and never below 1, even for an
    // empty source. For 345600000 frames, 345.6 becomes 346.
    const std::pair<juce::int64, int> cases[] = {
        { 0, 1 }, { 1, 1 }, { 1000000, 1 }, { 1000001, 2 }, { 2000000, 2 }, { 2000001, 3 }, { 345600000, 346 }, // two hours at 48 kHz
    };

    for (const auto& [frames, step] : cases)
        EXPECT_EQ (sourceAnalysisStep (frames), step) << frames << " frames";
}

TEST (SourceAnalysis, StepTakesEffectOnARealBuffer)
{
    const auto whole = sineSource (1, 1000000 / 44100.0, 44100, 100, 0.5f);
    // The length was given in seconds, so this confirms that the conversion landed exactly on the
    // last count that still uses a step of 1.
    ASSERT_EQ (whole.getNumSamples(), 1000000);
    const auto a = analyseSource (whole, 44100, nullptr);
    EXPECT_EQ (a.analysedFrames, 1000000);
    EXPECT_DOUBLE_EQ (a.analysedSeconds, 1000000 / 44100.0);

    auto longer = silentSource (1, 1000001);
    addSine (longer, 44100, 100, 0.5f);
    const auto b = analyseSource (longer, 44100, nullptr);
    // One frame more makes the step 2. The pass then reads frames 0, 2, 4 and so on up to 1000000,
    // which is 500001 frames.
    EXPECT_EQ (b.analysedFrames, 500001);
    // Each frame read stands for two source frames, so the duration covers 1000002 frames, one
    // more than the buffer holds.
    EXPECT_DOUBLE_EQ (b.analysedSeconds, 500001 * 2 / 44100.0);
    EXPECT_EQ (b.family, SourceFamily::Bass); // 100 Hz is still far below the halved rate's limit
}

// A quarter second of the analysed signal; halves go to the even neighbour.
TEST (SourceAnalysis, BlockLengthRoundsHalvesToEven)
{
    EXPECT_EQ (sourceAnalysisBlockLength (44100.0), 11025);
    EXPECT_EQ (sourceAnalysisBlockLength (44098.0), 11024); // 11024.5
    EXPECT_EQ (sourceAnalysisBlockLength (44102.0), 11026); // 11025.5
    // A quarter of 138.7 is only about 35, so this result comes from the lower limit of 64 frames.
    EXPECT_EQ (sourceAnalysisBlockLength (138.7), 64);
}

TEST (SourceAnalysis, FamilyNamesAndSuggestedPersonalities)
{
    const struct
    {
        // Plain integers let the table go past the last family: 7 and the largest 32-bit value
        // must fall back to UNCERTAIN and personality 0. GUITAR and FULL MIX show that the
        // personality is not simply the family number.
        juce::uint32 family;
        const char* name;
        juce::uint32 personality;
    } rows[] = {
        { 0, "UNCERTAIN", 0 }, { 1, "DRUMS", 1 },     { 2, "BASS", 2 },
        { 3, "VOCAL", 3 },     { 4, "PAD", 4 },       { 5, "GUITAR", 7 },
        { 6, "FULL MIX", 9 },  { 7, "UNCERTAIN", 0 }, { 0xFFFFFFFFu, "UNCERTAIN", 0 },
    };

    for (const auto& row : rows)
    {
        const auto family = static_cast<SourceFamily> (row.family);
        EXPECT_EQ (sourceFamilyName (family), row.name) << row.family;
        EXPECT_EQ (suggestedPersonalityForFamily (family), row.personality) << row.family;
    }
}

TEST (SourceAnalysis, Closeness)
{
    // Closeness is 1 at the centre and falls off in a straight line: 0.21 lies half of 0.42 away
    // and gives 1 - 0.5 = 0.5. At 2.0 the line would be far below zero, so the result is held at
    // 0.
    EXPECT_FLOAT_EQ (closeness (0.42f, 0.42f, 0.42f), 1.0f);
    EXPECT_FLOAT_EQ (closeness (0.21f, 0.42f, 0.42f), 0.5f);
    EXPECT_FLOAT_EQ (closeness (0.0f, 0.42f, 0.42f), 0.0f);
    EXPECT_FLOAT_EQ (closeness (2.0f, 0.42f, 0.42f), 0.0f);
}

// Trait sets whose scores were worked out by hand from the weights and rules.
TEST (SourceAnalysis, ClassificationOfMeasuredTraits)
{
    struct Case
    {
        // The rows below fill these eight values by position, so reordering the fields would
        // silently feed the wrong traits to the classifier.
        float low, mid, high, transients, variation, width, crest, crossings;
        SourceFamily family;
        juce::uint32 personality;
        const char* explanation;
    };

    const Case cases[] = {
        // Nothing measured but a sustained envelope: PAD 0.66 ahead of BASS 0.42, confidence 0.9255.
        { 0, 0, 0, 0, 0, 0, 0, 0, SourceFamily::Pad, 4, "PAD / 93% confidence from sustained envelope." },
        // DRUMS and BASS both near 0.505: confidence 0.4405 stays below 0.52.
        { 0.66f, 0.31f, 0.03f, 0.87f, 0.06f, 0.34f, 3.8f, 0.26f, SourceFamily::Uncertain, 0,
          "Traits overlap multiple source families at 44% confidence; deterministic blind AUTO remains active." },
        // No trait passes its threshold: FULL MIX 0.744 over GUITAR 0.652, confidence 0.689.
        { 0.36f, 0.35f, 0.29f, 0.45f, 0.6f, 0.2f, 3.0f, 0.05f, SourceFamily::FullMix, 9,
          "FULL MIX / 69% confidence from balanced spectral and dynamic traits." },
        // Wide, low and moving: the FULL MIX bonus lifts it past 1.
        { 0.5f, 0.3f, 0.2f, 0.3f, 0.5f, 0.5f, 3.0f, 0.05f, SourceFamily::FullMix, 9,
          "FULL MIX / 100% confidence from low-frequency weight, sustained envelope, stereo breadth." },
    };

    for (const auto& c : cases)
    {
        SourceAnalysis a;
        a.lowShare = c.low;
        a.midShare = c.mid;
        a.highShare = c.high;
        a.transientDensity = c.transients;
        a.levelVariation = c.variation;
        a.stereoWidth = c.width;
        a.crestFactor = c.crest;
        a.zeroCrossingRate = c.crossings;

        // Reads the traits already in the record and writes the verdict into the same record.
        classifySourceTraits (a);

        SCOPED_TRACE (c.explanation);
        EXPECT_EQ (a.explanation, c.explanation);
        EXPECT_EQ (a.family, c.family);
        EXPECT_EQ (a.suggestedPersonality, c.personality);
    }
}

TEST (SourceAnalysis, UncertainResultClearsAnEarlierFamily)
{
    SourceAnalysis a;
    a.family = SourceFamily::Drums;
    a.suggestedPersonality = 1;
    // The same traits as the overlapping DRUMS and BASS row above, this time in a record that
    // already names a family.
    a.lowShare = 0.66f;
    a.midShare = 0.31f;
    a.highShare = 0.03f;
    a.transientDensity = 0.87f;
    a.levelVariation = 0.06f;
    a.stereoWidth = 0.34f;
    a.crestFactor = 3.8f;
    a.zeroCrossingRate = 0.26f;

    classifySourceTraits (a);

    // Both earlier values must be overwritten: a record that is reused may not keep DRUMS beside
    // an uncertain explanation.
    EXPECT_EQ (a.family, SourceFamily::Uncertain);
    EXPECT_EQ (a.suggestedPersonality, 0u);
    EXPECT_LT (a.confidence, 0.52f);
}

TEST (SourceAnalysis, NotANumberInTheSourceGivesAnUncertainResult)
{
    auto damaged = sineSource (1, 1.0, 44100, 440, 0.5f);
    // One NaN spreads into every sum it enters, and comparisons with it are false. The source
    // still counts as audio, so the result is the overlap text at 0%, not one of the early exits.
    damaged.setSample (0, 1000, std::numeric_limits<float>::quiet_NaN());

    const auto a = analyseSource (damaged, 44100, nullptr);

    EXPECT_EQ (a.family, SourceFamily::Uncertain);
    EXPECT_EQ (a.explanation, "Traits overlap multiple source families at 0% confidence; deterministic blind AUTO remains active.");
}

TEST (SourceAnalysis, CancelDuringThePassReturnsTheCancelledResult)
{
    // A million frames of stereo take many milliseconds, so the request lands well after the
    // first check, between two of the checks made every 4096 frames.
    auto source = silentSource (2, 1000000);
    addNoise (source, 3, 0.5f);

    // The lambda has to pass on the flag it is given, since that is the flag raised while the pass
    // is running.
    const auto outcome = runCancellingMidway ([&] (const std::atomic<bool>* cancel) { return analyseSource (source, 44100, cancel); });
    // Whether the request lands in time depends on the machine, so a pass that wins the race skips
    // the test instead of failing it.
    if (! outcome.inTime)
        GTEST_SKIP() << "the pass finished before the request was made";

    EXPECT_EQ (outcome.result.explanation, cancelled);
    // Sums gathered before the cancel must be dropped, not returned as a partial measurement.
    expectNothingMeasured (outcome.result);
}

TEST (SourceAnalysis, UnsetFlagChangesNothing)
{
    const auto source = sineSource (1, 2.0, 44100, 100, 0.5f);
    const std::atomic<bool> notCancelled { false };

    // A flag that is present but never raised must give the same result as no flag, down to the
    // exact confidence.
    const auto a = analyseSource (source, 44100, &notCancelled);
    const auto b = analyseSource (source, 44100, nullptr);

    EXPECT_EQ (a.explanation, b.explanation);
    EXPECT_EQ (a.confidence, b.confidence);
    EXPECT_EQ (a.analysedFrames, b.analysedFrames);
}
