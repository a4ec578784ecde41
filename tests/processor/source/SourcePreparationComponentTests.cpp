/*
 * Runs SourcePreparation by itself on WAV files written for the tests and checks what reaches its
 * sample publisher. RecordingPreparation is the receiving end: it keeps each sample with its range
 * flag in a list and discards projects. A test starts a source, polls the status until it is final
 * and only then looks at the list, because a successful startSource means that a job was accepted,
 * not that it has finished.
 */
#include "tests/support/AudioFileFixtures.h"

#include "processor/source/SourcePreparation.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace vortisane::testing;

namespace
{
// A preparation whose publishers only record what they are handed.
struct RecordingPreparation
{
    // Guards published, since the publisher may run on another thread while the test asks for the
    // count.
    std::mutex mutex;
    std::vector<std::pair<std::shared_ptr<LoadedSample>, bool>> published;

    // Declared last so that it is destroyed first: its publisher holds this and uses the mutex and
    // the list, which must outlive it.
    SourcePreparation preparation { { [this] (std::shared_ptr<LoadedSample> sample, bool keepRange)
                                      {
                                          const std::lock_guard<std::mutex> lock (mutex);
                                          published.emplace_back (std::move (sample), keepRange);
                                      },
                                      [] (ProjectPublication&&) {} } };

    // Polls once a millisecond for at most 30 seconds. On a timeout it returns the last,
    // unfinished status, so the caller's state check fails instead of the test hanging.
    SourcePreparationStatus waitForFinalState()
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (30);
        auto status = preparation.getStatus();

        while (! isFinalPreparationState (status.state) && std::chrono::steady_clock::now() < deadline)
        {
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
            status = preparation.getStatus();
        }

        return status;
    }

    size_t publishedCount()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return published.size();
    }
};
} // namespace

TEST (SourcePreparationComponent, APreparedSourceGoesToThePublisherWithTheRangeChoice)
{
    for (const bool keepRange : { false, true })
    {
        SCOPED_TRACE (keepRange);
        RecordingPreparation recording;
        const auto file = writeWav ("component.wav", 2, 48000.0, 4800);

        juce::String error;
        ASSERT_TRUE (recording.preparation.startSource (file, error, keepRange)) << error;
        const auto status = recording.waitForFinalState();
        ASSERT_EQ (status.state, (int) SourcePreparationState::done) << status.message;
        EXPECT_EQ (status.message, "Source prepared and atomically published.");
        EXPECT_EQ (status.generation, recording.preparation.getRequestGeneration());

        // Asserted rather than expected, because reading published[0] below needs an entry to
        // exist.
        ASSERT_EQ (recording.publishedCount(), 1u);
        EXPECT_EQ (recording.published[0].second, keepRange);
        EXPECT_EQ (recording.published[0].first->samples.getNumSamples(), 4800);
        EXPECT_EQ (recording.published[0].first->fileName, "component.wav");
    }
}

TEST (SourcePreparationComponent, ARequestCountedBeforeThePublicationMakesTheJobStandDown)
{
    RecordingPreparation recording;
    std::atomic<bool> counted { false };

    // Set before the source starts, so that the job cannot pass the analysed point unobserved. The
    // exchange lets only the first arrival count a request, which overtakes the job before it
    // publishes.
    recording.preparation.setObserver (
            [&] (SourcePreparation::Point point, int64_t)
            {
                if (point == SourcePreparation::Point::analysed && ! counted.exchange (true))
                    recording.preparation.countNewRequest();
            });

    juce::String error;
    ASSERT_TRUE (recording.preparation.startSource (writeWav ("overtaken.wav", 1, 48000.0, 4800), error, false)) << error;
    const auto status = recording.waitForFinalState();
    EXPECT_EQ (status.state, (int) SourcePreparationState::cancelled);
    EXPECT_EQ (status.message, "Source preparation cancelled; the previous source was preserved.");
    EXPECT_EQ (recording.publishedCount(), 0u);
}

TEST (SourcePreparationComponent, TheHeaderCheckRefusesWithoutStartingAJob)
{
    RecordingPreparation recording;
    juce::String error;
    EXPECT_FALSE (recording.preparation.startSource (fixtureFolder().getChildFile ("absent.wav"), error, false));
    EXPECT_EQ (error, "The selected sample does not exist.");
    // A refusal leaves no trace: no job, no counted request and a status that is still idle.
    EXPECT_EQ (recording.preparation.getJobCount(), 0u);
    EXPECT_EQ (recording.preparation.getRequestGeneration(), 0);
    EXPECT_EQ (recording.preparation.getStatus().state, (int) SourcePreparationState::idle);
}
