/*
 * Checks what the processor reports about its loaded sample: the name, the analysis and the ranked
 * moments. A published sample replaces the one before it, and the old one is freed by a later name
 * query once the audio thread no longer announces it as in use. Ranked moments are stored in
 * seconds of the whole sample and are clipped or dropped by the current source range when read,
 * and choosing one turns it back into range fractions. The tests therefore publish first, then set
 * the range, then read.
 */
#include "tests/support/SyntheticSamples.h"
#include "tests/support/TestProcessors.h"

#include <gtest/gtest.h>

using namespace vortisane::testing;

namespace
{
// Fills in the three fields these tests look at; the others keep their defaults.
RankedMoment moment (double start, double length, const juce::String& text)
{
    RankedMoment m;
    m.startSeconds = start;
    m.lengthSeconds = length;
    m.text = text;
    return m;
}
} // namespace

TEST (LoadedSampleAccessors, TheNameAccessorFreesSamplesTheAudioThreadHasLetGoOf)
{
    auto processor = makeStandaloneProcessor();
    ProcessorTestAccess access (*processor);
    EXPECT_FALSE (processor->hasLoadedSample());
    EXPECT_TRUE (processor->getLoadedSampleName().isEmpty());

    auto first = makeConstantSample (100, 0.5f);
    first->fileName = "first.wav";
    // The weak pointer sees when the sample is freed without keeping it alive. The shared pointer
    // is moved into the processor below, so the test holds no owner of its own.
    std::weak_ptr<LoadedSample> firstWatch = first;
    auto* firstPointer = first.get();
    processor->publishLoadedSample (std::move (first));
    EXPECT_TRUE (processor->hasLoadedSample());

    // Plays the audio thread's part by announcing the first sample as the one being read. It must
    // then outlive its replacement.
    access.samplePublication().announceInUse (firstPointer);
    auto second = makeConstantSample (100, 0.5f);
    second->fileName = "second.wav";
    processor->publishLoadedSample (std::move (second));

    EXPECT_EQ (processor->getLoadedSampleName(), "second.wav");
    // The name already comes from the second sample, yet the first is still alive because of the
    // announcement.
    EXPECT_FALSE (firstWatch.expired());

    access.samplePublication().announceInUse (nullptr);
    // Withdrawing the announcement alone is not what is tested: the name query is the call that
    // releases the retired sample, so it has to come before the check on the weak pointer.
    EXPECT_EQ (processor->getLoadedSampleName(), "second.wav");
    EXPECT_TRUE (firstWatch.expired());

    // Publishing null unloads the sample.
    processor->publishLoadedSample (nullptr);
    EXPECT_FALSE (processor->hasLoadedSample());
}

TEST (LoadedSampleAccessors, TheAnalysisAndMomentsAreTheLoadedSamplesSeenThroughTheRange)
{
    auto processor = makeStandaloneProcessor();
    // With nothing loaded, the getters return a default analysis and an empty list, so callers
    // need no check beforehand.
    EXPECT_EQ (processor->getSourceAnalysis().version, 1u);
    EXPECT_TRUE (processor->getSourceAnalysis().explanation.isEmpty());
    EXPECT_TRUE (processor->getRankedMoments().empty());

    // 64 s at 1 kHz, so that the range fractions below are exact seconds.
    auto sample = makeConstantSample (64'000, 0.1f, 1000.0);
    sample->analysis.explanation = "BASS / 94% confidence from low-frequency weight.";
    sample->moments = { moment (20.0, 10.0, "first"), moment (50.0, 10.0, "second") };
    processor->publishLoadedSample (std::move (sample));
    EXPECT_EQ (processor->getSourceAnalysis().explanation, "BASS / 94% confidence from low-frequency weight.");

    juce::String error;
    // 0.375 of 64 s is 24 s. The first moment runs from 20 to 30 s, so 6 s of it remain and its
    // text gains a note; the second, from 50 to 60 s, is untouched.
    ASSERT_TRUE (processor->setSourceRange (0.375, 1.0, false, false, error)); // from 24 s
    auto moments = processor->getRankedMoments();
    ASSERT_EQ (moments.size(), 2u);
    EXPECT_DOUBLE_EQ (moments[0].startSeconds, 24.0);
    EXPECT_DOUBLE_EQ (moments[0].lengthSeconds, 6.0);
    EXPECT_EQ (moments[0].text, "first; clipped to the selected source range");
    EXPECT_EQ (moments[1].text, "second");

    // 0.40625 of 64 s is 26 s. The 4 s left of the first moment are too few to keep it, and the
    // second moves up to index 0, so an index is valid only for the range it was read under.
    ASSERT_TRUE (processor->setSourceRange (0.40625, 1.0, false, false, error)); // from 26 s: 4 s left
    moments = processor->getRankedMoments();
    ASSERT_EQ (moments.size(), 1u);
    EXPECT_EQ (moments[0].text, "second");

    // Choosing a moment makes it the range (loop mode kept, snap off) and seeks to its start.
    ASSERT_TRUE (processor->setSourceRange (0.0, 1.0, false, true, error));
    ASSERT_TRUE (processor->selectRankedMoment (1, error)) << error;
    EXPECT_TRUE (error.isEmpty());
    const auto range = processor->getSourceRange();
    EXPECT_DOUBLE_EQ (range.start, 50.0 / 64.0);
    EXPECT_DOUBLE_EQ (range.end, 60.0 / 64.0);
    EXPECT_FALSE (range.loop);
    EXPECT_FALSE (range.snap);
    // The seek target is a fraction of the whole source, 50 / 64 = 0.78125, not a position within
    // the new range.
    EXPECT_EQ (ProcessorTestAccess (*processor).sourcePlayer().getSeekTarget(), 50.0 / 64.0);

    // Indices on either side of the list are refused with a sentence, and the range chosen before
    // stays in place.
    for (const auto index : { -1, 2 })
    {
        EXPECT_FALSE (processor->selectRankedMoment (index, error));
        EXPECT_EQ (error, "No ranked moment remains inside the selected source range.");
        EXPECT_DOUBLE_EQ (processor->getSourceRange().start, 50.0 / 64.0);
    }
}

// start / duration + length / duration can land a rounding step above 1 for a moment that ends at
// the source end; the best moment must still be selectable.
TEST (LoadedSampleAccessors, AMomentEndingAtTheSourceEndCanBeSelected)
{
    auto processor = makeStandaloneProcessor();
    constexpr int frames = 1'772'973;
    constexpr int startFrame = 1'477'351;
    const auto rate = 44100.0;
    const auto start = startFrame / rate, length = (frames - startFrame) / rate;
    // Guards the test itself: if these frame counts stopped rounding above 1, the checks below
    // would pass without meeting the case.
    ASSERT_GT ((start + length) / (frames / rate), 1.0); // the case that used to be refused

    auto sample = makeConstantSample (frames, 0.25f);
    // The moment's seconds were worked out with this rate, so the sample must carry the same one
    // for its end to fall on the source end.
    sample->sampleRate = rate;
    sample->moments = { moment (start, length, "end") };
    processor->publishLoadedSample (std::move (sample));

    juce::String error;
    ASSERT_TRUE (processor->selectRankedMoment (0, error)) << error;
    EXPECT_TRUE (error.isEmpty());
    const auto range = processor->getSourceRange();
    // The end is held to 1 while the start keeps its place at about 0.833.
    EXPECT_DOUBLE_EQ (range.end, 1.0);
    EXPECT_NEAR (range.start, (double) startFrame / frames, 1.0e-12);
}
