/*
 * Checks how a loaded sample becomes the one being played, is replaced and is finally freed. A
 * sample arrives either directly through publishLoadedSample or inside a queued project, which is
 * applied when the message thread runs and only if its request generation is still current. The
 * single-threaded tests look at ownership, job status and the dirty flag after each step. The last
 * test swaps samples against a running audio thread and counts destructions, since a replaced
 * sample has to wait until playback has let go of it.
 */
#include "tests/support/AudioFileFixtures.h"
#include "tests/support/SyntheticSamples.h"
#include "tests/support/TestProcessors.h"

#include "processor/source/ProjectPublication.h"
#include "processor/source/SourceLoadJob.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace vortisane::testing;

namespace
{
constexpr auto cancelledText = "Source preparation cancelled; the previous source was preserved.";

using Job = SourceLoadJob;

// The job is made but not started here; the queue tests only hand it over with a publication and
// read the status it ends with. The generation should be the current one, or the project counts as
// overtaken from the start.
vortisane::JobPtr<Job> makeProjectJob (VortisaneAudioProcessor& processor, int64_t generation)
{
    return vortisane::makeJob<Job> (ProcessorTestAccess (processor).sourcePreparation().jobLinks(), "/projects/song.vortisaneproject",
                                    juce::String(), generation);
}

// Moves the sample in, so the caller keeps no owner and a weak pointer can show when the
// publication was dropped. The caller holds on to its own job pointer to read the status
// afterwards. A null sample stands for a project without a source.
ProjectPublication makePublication (std::shared_ptr<LoadedSample> sample, int64_t generation, Job* job)
{
    ProjectPublication publication;
    publication.projectFile = juce::File ("/projects/song.vortisaneproject");
    publication.sample = std::move (sample);
    publication.generation = generation;
    publication.job = job;
    return publication;
}
} // namespace

TEST (SamplePublication, ClearingTheSourceRemovesItEverywhere)
{
    for (const bool suppressed : { false, true })
    {
        SCOPED_TRACE (suppressed ? "dirty marking suppressed" : "dirty marking on");
        auto processor = makeStandaloneProcessor();
        ProcessorTestAccess access (*processor);
        addScriptedFormat (access);

        auto sample = makeConstantSample (1000, 0.5f);
        // The weak pointer does not keep the sample alive. With the only owner moved into the
        // processor below, it expires as soon as clearing drops the last reference.
        std::weak_ptr<LoadedSample> watch = sample;
        processor->publishLoadedSample (std::move (sample));
        processor->getParameterState().state.setProperty ("samplePath", "/music/loop.wav", nullptr);
        processor->getParameterState().state.setProperty ("sampleName", "loop.wav", nullptr);

        juce::String error;
        ASSERT_TRUE (processor->setSourceRange (0.25, 0.5, false, true, error));
        ASSERT_TRUE (processor->startSourcePreparation (writeScripted ("slow", 100'000, 1, 48000.0, "gate", "slow"), error, false));
        // Waits until the scripted reader is held at its gate, so that clearing surely meets a job
        // in the middle of reading and not one that has yet to start or has finished.
        ASSERT_TRUE (ReaderGates::instance().waitUntilArrived ("slow"));

        // Earlier steps may have marked the state dirty, so the flag is reset first. The hold
        // spans just the clearing call, and the flag checked below then shows the effect of that
        // call alone.
        access.unsavedChanges().clear();
        access.unsavedChanges().hold (suppressed);
        processor->clearSource();
        access.unsavedChanges().hold (false);

        EXPECT_FALSE (processor->getParameterState().state.hasProperty ("samplePath"));
        EXPECT_FALSE (processor->getParameterState().state.hasProperty ("sampleName"));
        EXPECT_EQ (access.samplePublication().getPublished(), nullptr);
        EXPECT_EQ (access.samplePublication().getLoaded(), nullptr);
        EXPECT_TRUE (watch.expired());
        EXPECT_EQ (processor->isStateDirty(), ! suppressed);

        const auto range = processor->getSourceRange();
        EXPECT_EQ (range.start, 0.0);
        EXPECT_EQ (range.end, 1.0);
        EXPECT_TRUE (range.loop);
        EXPECT_FALSE (range.snap);
        EXPECT_FALSE (processor->isSourcePlaying());

        // The job that was reading ends cancelled and publishes nothing.
        ReaderGates::instance().reset();
        // Resetting the gates lets the blocked reader run on. Only then can the job notice the
        // cancellation and end, so waiting before the reset would not finish.
        const auto status = waitForPreparation (*processor);
        EXPECT_EQ (status.state, (int) SourcePreparationState::cancelled);
        EXPECT_EQ (access.samplePublication().getLoaded(), nullptr);
    }
}

TEST (ProjectPublicationQueue, OnlyTheLastOfTwoQueuedProjectsIsApplied)
{
    auto processor = makeStandaloneProcessor();
    ProcessorTestAccess access (*processor);
    const auto generation = access.sourcePreparation().getRequestGeneration();

    // Both jobs carry the same, current generation. What cancels the first is therefore the second
    // taking its place in the queue, not an outdated request.
    auto first = makeProjectJob (*processor, generation);
    auto second = makeProjectJob (*processor, generation);
    auto firstSample = makeConstantSample (100, 0.1f);
    auto secondSample = makeConstantSample (100, 0.2f);
    std::weak_ptr<LoadedSample> firstWatch = firstSample;
    // A plain pointer, kept for comparing identity after the sample has been moved away; it owns
    // nothing.
    auto* secondPointer = secondSample.get();

    access.sourcePreparation().queueProjectPublication (makePublication (std::move (firstSample), generation, first.get()));
    access.sourcePreparation().queueProjectPublication (makePublication (std::move (secondSample), generation, second.get()));

    EXPECT_EQ (first->getStatus().state, (int) SourcePreparationState::cancelled);
    EXPECT_EQ (first->getStatus().message, cancelledText);
    EXPECT_TRUE (firstWatch.expired());
    EXPECT_EQ (access.samplePublication().getLoaded(), nullptr); // nothing is applied before the message thread gets to it

    access.unsavedChanges().hold (false);
    // Makes the state dirty on purpose, so the clean flag checked after the messages have run must
    // come from applying the project.
    processor->markStateDirty();
    pumpMessages();

    EXPECT_FALSE (access.sourcePreparation().hasPendingPublication());
    EXPECT_EQ (access.samplePublication().getLoaded().get(), secondPointer);
    EXPECT_EQ (access.samplePublication().getPublished(), secondPointer);
    EXPECT_FALSE (processor->isStateDirty()); // a project opened from its own file is clean

    const auto status = second->getStatus();
    EXPECT_EQ (status.state, (int) SourcePreparationState::done);
    EXPECT_EQ (status.progress, 1.0f);
    EXPECT_EQ (status.message, "Project source and creator state prepared and published as one unit.");
}

TEST (ProjectPublicationQueue, AProjectOvertakenByANewerRequestIsDroppedAndItsJobCancelled)
{
    auto processor = makeStandaloneProcessor();
    ProcessorTestAccess access (*processor);
    auto kept = makeConstantSample (100, 0.3f);
    auto* keptPointer = kept.get();
    processor->publishLoadedSample (std::move (kept));

    // A newer request counted before the message thread drains the queue.
    {
        const auto generation = access.sourcePreparation().getRequestGeneration();
        auto job = makeProjectJob (*processor, generation);
        access.sourcePreparation().queueProjectPublication (makePublication (makeConstantSample (100, 0.1f), generation, job.get()));
        // Moves the request generation on while the project is still queued. When the message
        // thread gets to it, its number is out of date, and the sample loaded earlier has to stay.
        processor->cancelSourceJobs();
        pumpMessages();

        EXPECT_EQ (job->getStatus().state, (int) SourcePreparationState::cancelled);
        EXPECT_EQ (job->getStatus().message, cancelledText);
        EXPECT_EQ (access.samplePublication().getLoaded().get(), keptPointer);
    }

    // Cancelling the preparation drops the queued project before it is delivered.
    {
        // Read again because the first block moved the generation on. With the old number this
        // project would be dropped as overtaken, and the test would say nothing about cancelling
        // the preparation.
        const auto generation = access.sourcePreparation().getRequestGeneration();
        auto job = makeProjectJob (*processor, generation);
        access.sourcePreparation().queueProjectPublication (makePublication (makeConstantSample (100, 0.1f), generation, job.get()));
        processor->cancelSourcePreparation();

        EXPECT_FALSE (access.sourcePreparation().hasPendingPublication());
        // Checked before any message runs: this way of cancelling ends the job at once, and the
        // later pump only shows that nothing is delivered after all.
        EXPECT_EQ (job->getStatus().state, (int) SourcePreparationState::cancelled);
        pumpMessages();
        EXPECT_EQ (access.samplePublication().getLoaded().get(), keptPointer);
    }
}

TEST (ProjectPublicationQueue, AProjectWithoutASourceRemovesTheLoadedSample)
{
    auto processor = makeStandaloneProcessor();
    ProcessorTestAccess access (*processor);
    processor->publishLoadedSample (makeConstantSample (100, 0.3f));

    const auto generation = access.sourcePreparation().getRequestGeneration();
    auto job = makeProjectJob (*processor, generation);
    access.sourcePreparation().queueProjectPublication (makePublication (nullptr, generation, job.get()));
    pumpMessages();

    EXPECT_EQ (access.samplePublication().getLoaded(), nullptr);
    EXPECT_EQ (access.samplePublication().getPublished(), nullptr);
    // A project without a source is a normal result, so its job ends as done and not as cancelled.
    EXPECT_EQ (job->getStatus().state, (int) SourcePreparationState::done);
    EXPECT_FALSE (processor->isSourcePlaying());
}

// Publications, swaps and clears against an audio thread that processes blocks without pause.
// Every replaced sample must be freed exactly once, never while the audio thread's playback still
// names it, and at most two replaced samples may be waiting at any time. Run it under the thread
// sanitizer too: it also reports any read of a freed sample.
TEST (SamplePublicationStress, PublishingAndClearingWhileTheAudioThreadPlays)
{
    auto processor = makeStandaloneProcessor();
    ProcessorTestAccess access (*processor);
    setPlainValue (*processor, "mix", 0.0f);
    processor->prepareToPlay (48000.0, 64);

    constexpr int rounds = 300;
    // Sized once and never resized, because atomics cannot be moved. Each sample has its own
    // counter, so a leak reads 0 and a double release reads 2.
    std::vector<std::atomic<int>> destructions (rounds);
    std::atomic<int> freedWhileSounding { 0 };
    std::atomic<bool> running { true };
    std::atomic<int64_t> blocks { 0 };
    std::atomic<bool> nonFiniteOutput { false };

    // From here to the join there must be no ASSERT or other early return: destroying a thread
    // that is still joinable terminates the program.
    std::thread audio (
            [&]
            {
                juce::AudioBuffer<float> buffer (2, 64);
                juce::MidiBuffer midi;

                while (running.load())
                {
                    buffer.clear();
                    processor->processBlock (buffer, midi);

                    for (int c = 0; c < 2; ++c)
                        for (int i = 0; i < 64; ++i)
                            if (! std::isfinite (buffer.getSample (c, i)))
                                nonFiniteOutput = true;

                    // Counted after processing, so the main thread waits for finished blocks and
                    // not for started ones.
                    ++blocks;
                }
            });

    size_t mostRetired = 0;

    for (int round = 0; round < rounds; ++round)
    {
        // The custom deleter is the probe. It runs on whichever thread drops the last reference,
        // hence the atomic counters, and asks whether playback still names the sample at that
        // moment. The round is captured by value because the sample outlives its pass through the
        // loop.
        std::shared_ptr<LoadedSample> sample (new LoadedSample(),
                                              [&, round] (LoadedSample* s)
                                              {
                                                  if (access.samplePublication().getFadingOut() == s)
                                                      ++freedWhileSounding;

                                                  ++destructions[(size_t) round];
                                                  delete s;
                                              });

        // Channel count, length and rate change from round to round, so a swap often joins unlike
        // samples. Round 0 has one channel and 1000 samples, round 299 two channels and 12063.
        sample->samples.setSize (1 + round % 2, 1000 + 37 * round);
        sample->sampleRate = round % 3 == 0 ? 44100.0 : 48000.0;

        for (int c = 0; c < sample->samples.getNumChannels(); ++c)
            for (int i = 0; i < sample->samples.getNumSamples(); ++i)
                sample->samples.setSample (c, i, 0.5f * std::sin (0.01f * (float) (i + round)));

        // The periods 7, 3 and 11 share no factor, so clear, seek and stop meet in changing
        // combinations. All three fall together once, in round 153.
        if (round % 7 == 6)
            processor->clearSource();

        processor->publishLoadedSample (std::move (sample));
        // Measured before releaseRetired, when the number waiting is highest. Reading it
        // afterwards would hide a queue that grows between releases.
        mostRetired = juce::jmax (mostRetired, access.samplePublication().getRetiredCount());

        processor->play();

        if (round % 3 == 0)
            processor->seekSource (0.5);

        if (round % 11 == 10)
            processor->stop();

        access.samplePublication().releaseRetired();

        // Waits for 1 to 12 more blocks, so the next swap comes at varying distances from the
        // last. Round 5 waits for 6 blocks, which is 384 frames or 8 ms at 48 kHz. The first of
        // them may already be under way when the count is read.
        const auto target = blocks.load() + 1 + round % 12;

        while (blocks.load() < target)
            std::this_thread::yield();
    }

    running = false;
    audio.join();

    EXPECT_LE (mostRetired, 2u);
    EXPECT_FALSE (nonFiniteOutput.load());

    // The order matters: publishing null retires the last sample, preparing makes playback forget
    // it, and only then can the release free it. It has to follow the join, because prepareToPlay
    // must not overlap with processBlock.
    processor->publishLoadedSample (nullptr);
    processor->prepareToPlay (48000.0, 64); // the playback lets go of the sample it was sounding
    access.samplePublication().releaseRetired();

    EXPECT_EQ (freedWhileSounding.load(), 0);

    for (int round = 0; round < rounds; ++round)
        EXPECT_EQ (destructions[(size_t) round].load(), 1) << "sample " << round;

    // Destroying the processor must not free a sample again. It is done here and not at the end of
    // the scope because the processor was declared before the counters and would otherwise outlive
    // them.
    processor.reset();

    for (int round = 0; round < rounds; ++round)
        EXPECT_EQ (destructions[(size_t) round].load(), 1) << "sample " << round;
}
