/*
 * Sends files through the processor's background preparation and checks the reported status, the
 * published source and what is kept when a request does not succeed. A request is first checked on
 * the spot and may be refused with an error; otherwise a job decodes the file in blocks of 65,536
 * frames, analyses it and publishes it. Tests that depend on timing hold a job inside a read with
 * named gates, or act from an observer called at set points of the job. Many tests load kept.wav
 * first, so that a lost or replaced source shows in its name.
 */
#include "tests/support/AudioFileFixtures.h"
#include "tests/support/HeapAndLockCounter.h"
#include "tests/support/TestProcessors.h"

#include "creator/projects/SourceFingerprint.h"
#include "processor/source/SourceLoadJob.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>

#include <sys/resource.h>
#include <unistd.h>

using namespace vortisane::testing;

namespace
{
constexpr auto cancelledText = "Source preparation cancelled; the previous source was preserved.";
constexpr auto preparedText = "Source prepared and atomically published.";

class SourcePreparationRequests : public ::testing::Test
{
protected:
    // The gates belong to one instance shared by the whole program, so they are reset to keep one
    // test's gates from affecting the next. This runs after the test body, when its local
    // processor is already gone.
    void TearDown() override { ReaderGates::instance().reset(); }

    // Loads a file and waits for its job; the job must publish.
    void load (VortisaneAudioProcessor& processor, const juce::File& file, bool keepRange = false)
    {
        juce::String error;
        // A fatal assertion leaves only this helper and not the test that called it, so the test
        // goes on after a failed load.
        ASSERT_TRUE (processor.startSourcePreparation (file, error, keepRange)) << error;
        const auto status = waitForPreparation (processor);
        ASSERT_EQ (status.state, (int) SourcePreparationState::done) << status.message;
    }

    // The file name of the loaded source, or an empty string if there is none, so tests can
    // compare it without a null check.
    static juce::String loadedName (VortisaneAudioProcessor& processor)
    {
        auto sample = ProcessorTestAccess (processor).samplePublication().getLoaded();
        return sample != nullptr ? sample->fileName : juce::String();
    }
};
} // namespace

TEST_F (SourcePreparationRequests, WithoutAJobTheStatusIsEmpty)
{
    auto processor = makeStandaloneProcessor();
    const auto status = processor->getSourcePreparationStatus();
    EXPECT_EQ (status.state, 0);
    EXPECT_EQ (status.generation, 0);
    EXPECT_EQ (status.progress, 0.0f);
    EXPECT_TRUE (status.sourcePath.isEmpty());
    EXPECT_TRUE (status.projectPath.isEmpty());
    EXPECT_TRUE (status.message.isEmpty());
    EXPECT_FALSE (status.projectMode);
    EXPECT_FALSE (processor->loadedSampleInfo().valid);
}

TEST_F (SourcePreparationRequests, RefusedRequestsStartNothingAndKeepTheLoadedSource)
{
    auto processor = makeStandaloneProcessor();
    ProcessorTestAccess access (*processor);
    // The source that has to survive every refusal below.
    load (*processor, writeWav ("kept.wav", 1, 44100.0, 4410));

    auto textAsWav = fixtureFolder().getChildFile ("notes.wav");
    textAsWav.replaceWithText ("These are notes, not audio.");

    // 16-bit stereo at 48 kHz claiming 1399 s of data, with no data behind the header.
    const auto hugeHeader = writeWavHeader ("huge.wav", 2, 48000, 16, 268'608'000u);
    const auto emptyWav = writeWavHeader ("empty.wav", 2, 48000, 16, 0u);

    auto emptyProject = fixtureFolder().getChildFile ("empty.vortisaneproject");
    emptyProject.create();
    auto oversizedProject = fixtureFolder().getChildFile ("oversized.vortisaneproject");
    // One byte more than 2 * 1024 * 1024 = 2,097,152, the largest size accepted; the next test
    // uses exactly that size.
    oversizedProject.replaceWithData (juce::MemoryBlock (2'097'153, true).getData(), 2'097'153);

    struct Row
    {
        const char* what;
        bool project;
        juce::File file;
        juce::String error;
    };

    const Row rows[] {
        { "missing sample", false, fixtureFolder().getChildFile ("missing.wav"), "The selected sample does not exist." },
        { "folder as sample", false, fixtureFolder(), "The selected sample does not exist." },
        { "text file named .wav", false, textAsWav, "Vortisane could not read this audio file header." },
        { "header claiming 512.3 MB", false, hugeHeader,
          "The source would decode to 512.3 MB for 23.3 minutes, exceeding Vortisane's 2-hour / 512 MB in-memory limit." },
        { "header without frames", false, emptyWav, "The audio header does not contain a valid duration, rate, or channel count." },
        { "missing project", true, fixtureFolder().getChildFile ("missing.vortisaneproject"), "The project file does not exist." },
        { "folder as project", true, fixtureFolder(), "The project file does not exist." },
        { "empty project", true, emptyProject, "The project is empty or exceeds the 2 MB bounded-state limit." },
        { "project of 2,097,153 bytes", true, oversizedProject, "The project is empty or exceeds the 2 MB bounded-state limit." },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        // Taken before each request, because a refused one must not count as new: a higher
        // generation makes a job that is still running outdated, and it would end cancelled
        // without publishing.
        const auto generation = access.sourcePreparation().getRequestGeneration();
        const auto jobs = access.sourcePreparation().getJobCount();
        // Filled beforehand to show that a refusal replaces the text and does not add to it or
        // leave it alone.
        juce::String error = "stale text";

        const auto started = row.project ? processor->startProjectPreparation (row.file, {}, error)
                                         : processor->startSourcePreparation (row.file, error, false);

        EXPECT_FALSE (started);
        EXPECT_EQ (error, row.error);
        EXPECT_EQ (access.sourcePreparation().getRequestGeneration(), generation);
        EXPECT_EQ (access.sourcePreparation().getJobCount(), jobs);
        EXPECT_EQ (loadedName (*processor), "kept.wav");
    }

    juce::String error;
    const auto probe = processor->probeSampleFile (hugeHeader, error);
    EXPECT_EQ (probe.verdict, 2);
    // The header claims 268,608,000 bytes at 4 bytes per frame, or 67,152,000 frames. Decoded to
    // two channels of 4-byte floats they need 537,216,000 bytes, which is 512.3 MB and just over
    // the limit. Verdict 2 is a refusal; a mere warning is 1.
    EXPECT_EQ (probe.decodedBytes, 537'216'000);
    EXPECT_EQ (error, probe.message);
}

TEST_F (SourcePreparationRequests, AProjectOfExactlyTwoMegabytesIsAcceptedAndAnUnreadableOneFailsCleanly)
{
    auto processor = makeStandaloneProcessor();
    load (*processor, writeWav ("kept.wav", 1, 44100.0, 4410));

    auto project = fixtureFolder().getChildFile ("limit.vortisaneproject");
    juce::MemoryBlock bytes (2'097'152);
    bytes.fillWith ('x');
    project.replaceWithData (bytes.getData(), bytes.getSize());

    juce::String error = "stale";
    // Only existence and size are checked before the job starts. The content, nothing but the
    // letter x, is found invalid by the job, so the failure arrives in the status and not in this
    // return value.
    ASSERT_TRUE (processor->startProjectPreparation (project, {}, error));
    EXPECT_TRUE (error.isEmpty());

    const auto status = waitForPreparation (*processor);
    EXPECT_TRUE (status.projectMode);
    EXPECT_EQ (status.projectPath, project.getFullPathName());
    EXPECT_EQ (status.state, (int) SourcePreparationState::failed);
    EXPECT_EQ (status.message, "The selected file is not a valid Vortisane project.");
    EXPECT_EQ (loadedName (*processor), "kept.wav");
}

TEST_F (SourcePreparationRequests, FilesOfEveryReadableFormatArePreparedAndPublished)
{
    juce::AiffAudioFormat aiff;
    juce::FlacAudioFormat flac;
    juce::OggVorbisAudioFormat ogg;

    // The channel count is that of the published sample, not of the file: the six-channel WAV is
    // expected to give two. The tolerance of 1 / 16384 is two steps of 16-bit audio.
    struct Row
    {
        const char* what;
        juce::File file;
        int channels;
        double sampleRate;
        int64_t frames;
        float tolerance;
    };

    const Row rows[] {
        { "mono 16-bit WAV at 44.1 kHz", writeWav ("mono.wav", 1, 44100.0, 44100), 1, 44100.0, 44100, 1.0f / 16384.0f },
        { "six-channel 24-bit WAV at 48 kHz", writeWav ("six.wav", 6, 48000.0, 96000, 24), 2, 48000.0, 96000, 1.0e-5f },
        { "stereo 16-bit AIFF at 44.1 kHz", writeAudioFile (aiff, "stereo.aiff", 2, 44100.0, 16, 30000), 2, 44100.0, 30000,
          1.0f / 16384.0f },
        { "stereo FLAC at 48 kHz", writeAudioFile (flac, "stereo.flac", 2, 48000.0, 16, 70000), 2, 48000.0, 70000, 1.0f / 16384.0f },
        { "stereo Ogg Vorbis at 44.1 kHz", writeAudioFile (ogg, "stereo.ogg", 2, 44100.0, 16, 44100, 5), 2, 44100.0, 44100, 0.05f },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        ASSERT_TRUE (row.file.existsAsFile());

        // A new processor for each row, so that nothing published or marked by the row before can
        // satisfy the checks.
        auto processor = makeStandaloneProcessor();
        ProcessorTestAccess access (*processor);
        juce::String error;
        ASSERT_TRUE (processor->startSourcePreparation (row.file, error, false)) << error;
        EXPECT_TRUE (error.isEmpty());

        const auto status = waitForPreparation (*processor);
        EXPECT_EQ (status.state, (int) SourcePreparationState::done);
        EXPECT_EQ (status.progress, 1.0f);
        EXPECT_EQ (status.message, preparedText);
        EXPECT_EQ (status.sourcePath, row.file.getFullPathName());
        EXPECT_FALSE (status.projectMode);
        EXPECT_EQ (status.generation, access.sourcePreparation().getRequestGeneration());
        // Decoded audio is held as 4-byte floats: the mono WAV takes 44100 * 1 * 4 = 176,400
        // bytes. The peak adds a fixed 2,097,152 bytes whatever the length of the file, here
        // 2,273,552 in all.
        EXPECT_EQ (status.decodedBytes, row.frames * row.channels * 4);
        EXPECT_EQ (status.peakJobBytes, status.decodedBytes + 2'097'152);
        EXPECT_EQ (status.allocatedBytes, status.peakJobBytes);
        EXPECT_GT (status.elapsedMilliseconds, 0.0);

        const auto info = processor->loadedSampleInfo();
        EXPECT_TRUE (info.valid);
        EXPECT_EQ (info.channels, row.channels);
        EXPECT_EQ (info.frames, row.frames);
        EXPECT_EQ (info.sampleRate, row.sampleRate);
        EXPECT_DOUBLE_EQ (info.lengthSeconds, (double) row.frames / row.sampleRate);
        EXPECT_EQ (info.bytes, row.frames * row.channels * 4);

        const auto sample = access.samplePublication().getLoaded();
        ASSERT_NE (sample, nullptr);
        EXPECT_EQ (access.samplePublication().getPublished(), sample.get());
        EXPECT_EQ (sample->fileName, row.file.getFileName());
        EXPECT_EQ (sample->filePath, row.file.getFullPathName());
        EXPECT_EQ (sample->sourceFingerprint, fingerprintSourceFile (row.file));
        EXPECT_TRUE (sample->sourceFingerprint.endsWith (":" + juce::String (row.file.getSize())));
        EXPECT_EQ (sample->analysis.version, 1u);
        EXPECT_GT (sample->analysis.analysedFrames, 0); // the analysis ran on the decoded source
        EXPECT_FALSE (sample->analysis.explanation.isEmpty());
        EXPECT_TRUE (sample->moments.empty()); // too short for suggested moments

        // The first two channels of the file, frame for frame (Ogg Vorbis is lossy: a loose check).
        auto worst = 0.0f;

        // Compares every seventh frame with the signal the fixture was written from. The signal
        // depends on the channel, and the largest error over both channels is kept, so a single
        // bad frame among those compared is enough to fail.
        for (int c = 0; c < row.channels; ++c)
            for (int64_t i = 0; i < row.frames; i += 7)
                worst = juce::jmax (worst, std::abs (sample->samples.getSample (c, (int) i) - fixtureSignal (c, i, row.sampleRate)));

        EXPECT_LT (worst, row.tolerance);
        EXPECT_TRUE (processor->isStateDirty());
    }
}

TEST_F (SourcePreparationRequests, AFileOfOneBlockDecodesInOneReadAndReachesFourFifthsWhenDecoded)
{
    auto processor = makeStandaloneProcessor();
    ProcessorTestAccess access (*processor);
    std::vector<int64_t> blockOffsets;
    // Starts at -1, which no real progress can equal, so a decoded point that is never reached
    // fails the check below.
    std::atomic<float> progressAfterDecoding { -1.0f };
    auto* p = processor.get();

    // The observer refers to locals of this test, so a job must have ended before they go out of
    // scope; load waits for that.
    access.sourcePreparation().setObserver (
            [&] (ProcessorTestAccess::PreparationPoint point, int64_t offset)
            {
                if (point == ProcessorTestAccess::PreparationPoint::decodingBlock)
                    blockOffsets.push_back (offset);
                else if (point == ProcessorTestAccess::PreparationPoint::decoded)
                    progressAfterDecoding = p->getSourcePreparationStatus().progress;
            });

    load (*processor, writeWav ("block.wav", 2, 48000.0, 65'536));
    EXPECT_EQ (blockOffsets, std::vector<int64_t> { 0 });
    // Decoding accounts for the first 0.8 of the progress and the steps after it for the rest. A
    // cancelled job can therefore be recognised as stopped in decoding by a value below 0.8.
    EXPECT_EQ (progressAfterDecoding.load(), 0.8f);

    blockOffsets.clear();
    load (*processor, writeWav ("twoblocks.wav", 1, 48000.0, 65'537));
    // One frame more than a block holds needs a second read, at offset 65,536, for that frame
    // alone.
    EXPECT_EQ (blockOffsets, (std::vector<int64_t> { 0, 65'536 }));
}

TEST_F (SourcePreparationRequests, ANewSourceResetsTheRangeUnlessTheRestoreKeepsIt)
{
    auto processor = makeStandaloneProcessor();
    const auto file = writeWav ("range.wav", 1, 44100.0, 44100);
    load (*processor, file);

    juce::String error;
    ASSERT_TRUE (processor->setSourceRange (0.25, 0.5, false, false, error));
    // With the last argument true the range outlives the new source, and its frames are worked out
    // for that source: 0.25 and 0.5 of 44100 give 11025 and 22050.
    load (*processor, file, true);
    auto range = processor->getSourceRange();
    EXPECT_EQ (range.start, 0.25);
    EXPECT_EQ (range.end, 0.5);
    EXPECT_FALSE (range.loop);
    EXPECT_EQ (range.startSample, 11025);
    EXPECT_EQ (range.endSample, 22050);

    // Loop off and snap on are both the opposite of what a reset gives, so the checks below can
    // see each flag change.
    ASSERT_TRUE (processor->setSourceRange (0.25, 0.5, false, true, error));
    load (*processor, file, false);
    range = processor->getSourceRange();
    EXPECT_EQ (range.start, 0.0);
    EXPECT_EQ (range.end, 1.0);
    EXPECT_TRUE (range.loop);
    EXPECT_FALSE (range.snap);
    EXPECT_FALSE (processor->isSourcePlaying());
    EXPECT_FALSE (processor->isSourcePaused());
}

TEST_F (SourcePreparationRequests, ASecondRequestSupersedesAJobStuckInARead)
{
    auto processor = makeStandaloneProcessor();
    ProcessorTestAccess access (*processor);
    addScriptedFormat (access);

    juce::String error;
    ASSERT_TRUE (processor->startSourcePreparation (writeScripted ("slow", 200'000, 2, 48000.0, "gate", "slow"), error, false));
    // Without this wait the second request could arrive before the first job is in its read, and
    // the test would not cover a stuck job.
    ASSERT_TRUE (ReaderGates::instance().waitUntilArrived ("slow"));

    const auto newer = writeWav ("newer.wav", 2, 48000.0, 4800);
    ASSERT_TRUE (processor->startSourcePreparation (newer, error, false)) << error;
    // The status is that of the newest job, so this returns although the first is still held at
    // its gate.
    EXPECT_EQ (waitForPreparation (*processor).state, (int) SourcePreparationState::done);
    EXPECT_EQ (loadedName (*processor), "newer.wav");
    EXPECT_EQ (access.sourcePreparation().getJobCount(), 2u); // the stuck job is still running and stays listed

    ReaderGates::instance().release ("slow");

    // Only the newest job is reported; once the old one has ended it is pruned.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (20);

    while (access.sourcePreparation().getJobCount() > 1 && std::chrono::steady_clock::now() < deadline)
    {
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
        // Called for its side effect: asking for the status is what removes finished jobs from the
        // list.
        processor->getSourcePreparationStatus();
    }

    EXPECT_EQ (access.sourcePreparation().getJobCount(), 1u);
    // Checked again now that the old job has run to its end, since that is when it could have
    // replaced the newer source.
    EXPECT_EQ (loadedName (*processor), "newer.wav");
}

TEST_F (SourcePreparationRequests, ASupersededJobEndsCancelledWithItsLatency)
{
    auto processor = makeStandaloneProcessor();
    ProcessorTestAccess access (*processor);
    addScriptedFormat (access);
    load (*processor, writeWav ("kept.wav", 1, 44100.0, 4410));

    juce::String error;
    ASSERT_TRUE (processor->startSourcePreparation (writeScripted ("slow", 200'000, 2, 48000.0, "gate", "slow"), error, false));
    ASSERT_TRUE (ReaderGates::instance().waitUntilArrived ("slow"));

    // Has to come before the gate is released; the other way round the job could finish decoding
    // and publish before it is asked to stop.
    processor->cancelSourceJobs();
    ReaderGates::instance().release ("slow");

    const auto status = waitForPreparation (*processor);
    EXPECT_EQ (status.state, (int) SourcePreparationState::cancelled);
    EXPECT_EQ (status.message, cancelledText);
    EXPECT_GT (status.cancelLatencyMilliseconds, 0.0);
    // Below 0.8, so the job gave up during decoding and did not decode the whole file first.
    EXPECT_LT (status.progress, 0.8f);
    EXPECT_EQ (loadedName (*processor), "kept.wav");
}

TEST_F (SourcePreparationRequests, AJobOvertakenByARequestAfterItsAnalysisPublishesNothing)
{
    auto processor = makeStandaloneProcessor();
    ProcessorTestAccess access (*processor);
    // Loaded before the observer is set, which would otherwise overtake this job as well.
    load (*processor, writeWav ("kept.wav", 1, 44100.0, 4410));

    // A newer request counted, its cancel request not yet sent.
    access.sourcePreparation().setObserver (
            [&] (ProcessorTestAccess::PreparationPoint point, int64_t)
            {
                // Raises the generation without telling the job to stop, so nothing but the job's
                // own comparison of generations can keep it from publishing.
                if (point == ProcessorTestAccess::PreparationPoint::analysed)
                    access.sourcePreparation().countNewRequest();
            });

    juce::String error;
    ASSERT_TRUE (processor->startSourcePreparation (writeWav ("stale.wav", 1, 44100.0, 4410), error, false));
    const auto status = waitForPreparation (*processor);
    EXPECT_EQ (status.state, (int) SourcePreparationState::cancelled);
    EXPECT_EQ (status.message, cancelledText);
    EXPECT_EQ (loadedName (*processor), "kept.wav");
}

// A request made after a job's last generation check can no longer be overtaken by that job: the
// check and the publication are one step, so the request waits for the publication and then wins.
TEST_F (SourcePreparationRequests, ClearingTheSourceWhileAJobPublishesLeavesNoSourceBehind)
{
    auto processor = makeStandaloneProcessor();
    ProcessorTestAccess access (*processor);
    std::thread clearer;
    std::atomic<bool> cleared { false };
    std::atomic<bool> clearedDuringPublication { false };

    access.sourcePreparation().setObserver (
            [&] (ProcessorTestAccess::PreparationPoint point, int64_t)
            {
                if (point != ProcessorTestAccess::PreparationPoint::publishing)
                    return;

                // Called straight from the observer, the clear would run inside the very
                // publication it has to wait for, so it gets a thread of its own.
                clearer = std::thread (
                        [&]
                        {
                            processor->clearSource();
                            cleared = true;
                        });

                // The clear must wait for the publication; give it ample time to (wrongly) get through.
                const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds (300);

                while (! cleared && std::chrono::steady_clock::now() < until)
                    std::this_thread::sleep_for (std::chrono::milliseconds (1));

                // Recorded while the observer still holds up the publication. Once it returns the
                // clear may go ahead, so reading cleared any later would prove nothing.
                clearedDuringPublication = cleared.load();
            });

    juce::String error;
    ASSERT_TRUE (processor->startSourcePreparation (writeWav ("late.wav", 1, 44100.0, 4410), error, false));
    waitForPreparation (*processor);
    // The publishing point has passed once the job is done, so the thread has been started by now.
    // Joining it makes the checks below see the state after the clear, and a thread destroyed
    // while joinable would end the program.
    clearer.join();

    EXPECT_FALSE (clearedDuringPublication);
    EXPECT_TRUE (cleared);
    EXPECT_EQ (access.samplePublication().getPublished(), nullptr);
    EXPECT_EQ (access.samplePublication().getLoaded(), nullptr);
    EXPECT_FALSE (processor->loadedSampleInfo().valid);
}

TEST_F (SourcePreparationRequests, StatusPrunesFinishedJobsFromTheFrontButNeverTheNewest)
{
    auto processor = makeStandaloneProcessor();
    ProcessorTestAccess access (*processor);
    addScriptedFormat (access);
    auto& gates = ReaderGates::instance();
    juce::String error;

    for (const auto* name : { "a", "b", "c", "d" })
    {
        // The name serves both as the file's name and as that of its gate. Waiting for each
        // arrival before the next request makes sure that all four jobs are in a read at once.
        ASSERT_TRUE (processor->startSourcePreparation (writeScripted (name, 100'000, 1, 48000.0, "gate", name), error, false));
        ASSERT_TRUE (gates.waitUntilArrived (name));
    }

    EXPECT_EQ (access.sourcePreparation().getJobCount(), 4u); // every older job is still stuck in its read

    for (const auto* name : { "a", "b", "c" })
        gates.release (name);

    // Three finished jobs in front of a running one: all three go, the running one is reported.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (20);
    auto status = processor->getSourcePreparationStatus();

    // The jobs end some time after their gates open, and only a status call removes them, so the
    // status is polled with a deadline that keeps a failure from hanging the test.
    while (access.sourcePreparation().getJobCount() > 1 && std::chrono::steady_clock::now() < deadline)
    {
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
        status = processor->getSourcePreparationStatus();
    }

    EXPECT_EQ (access.sourcePreparation().getJobCount(), 1u);
    // Job d is still held at its gate, so the status describes a running job and not one of those
    // just removed.
    EXPECT_EQ (status.state, (int) SourcePreparationState::decoding);
    EXPECT_EQ (status.generation, access.sourcePreparation().getRequestGeneration());

    gates.release ("d");
    EXPECT_EQ (waitForPreparation (*processor).state, (int) SourcePreparationState::done);

    // A running job in front stops the pruning, however many finished jobs follow it.
    for (const auto* name : { "e", "f", "g" })
    {
        ASSERT_TRUE (processor->startSourcePreparation (writeScripted (name, 100'000, 1, 48000.0, "gate", name), error, false));
        ASSERT_TRUE (gates.waitUntilArrived (name));
    }

    gates.release ("f");
    gates.release ("g");
    status = waitForPreparation (*processor);
    EXPECT_EQ (status.state, (int) SourcePreparationState::done);

    // Each call is another chance to remove a job wrongly. Job e is unfinished and first in the
    // list, so f has to stay behind it even when finished.
    for (int i = 0; i < 50; ++i)
        processor->getSourcePreparationStatus();

    EXPECT_EQ (access.sourcePreparation().getJobCount(), 3u);
    EXPECT_EQ (loadedName (*processor), "g.scripted");
    // Lets the last job end, so that the processor's destructor does not have to wait for a job
    // stuck in its read.
    gates.release ("e");
}

TEST_F (SourcePreparationRequests, AFailingReadKeepsTheLoadedSource)
{
    auto processor = makeStandaloneProcessor();
    ProcessorTestAccess access (*processor);
    addScriptedFormat (access);
    load (*processor, writeWav ("kept.wav", 1, 44100.0, 4410));
    // Loading kept.wav marked the state as changed; it is cleared so that the last check speaks
    // only for the failed job.
    access.unsavedChanges().clear();

    juce::String error;
    ASSERT_TRUE (processor->startSourcePreparation (writeScripted ("broken", 200'000, 2, 48000.0, "fail"), error, false));
    const auto status = waitForPreparation (*processor);
    EXPECT_EQ (status.state, (int) SourcePreparationState::failed);
    EXPECT_EQ (status.message, "Vortisane could not decode this audio file; the current source was preserved.");
    EXPECT_EQ (loadedName (*processor), "kept.wav");
    EXPECT_FALSE (processor->isStateDirty());
}

// Damaged or changing files: each either fails with its sentence and keeps the loaded source, or
// loads safely with the frames the file really holds.
TEST_F (SourcePreparationRequests, DamagedFilesFailCleanlyOrLoadSafely)
{
    auto processor = makeStandaloneProcessor();
    ProcessorTestAccess access (*processor);

    // A WAV whose header claims 48,000 frames of which only 1,000 are there.
    juce::MemoryBlock someFrames (4'000, true);
    // At 4 bytes per frame the header's 192,000 bytes stand for 48,000 frames and the 4,000 bytes
    // present for 1,000, which is the length the published sample must have.
    const auto truncated = writeWavHeader ("truncated.wav", 2, 48000, 16, 192'000u, someFrames);

    // A FLAC file whose audio frames were overwritten after the header.
    juce::FlacAudioFormat flac;
    const auto corrupt = writeAudioFile (flac, "corrupt.flac", 1, 44100.0, 16, 44100);
    {
        juce::MemoryBlock bytes;
        corrupt.loadFileAsData (bytes);

        // The first 200 bytes are kept, so the file still opens and gives its length. The
        // published sample therefore has all 44,100 frames, whatever the overwritten part decodes
        // to.
        for (size_t i = 200; i < bytes.getSize(); ++i)
            bytes[i] = (char) ((i * 131) & 0xFF);

        corrupt.replaceWithData (bytes.getData(), bytes.getSize());
    }

    const auto single = writeWav ("single.wav", 1, 44100.0, 1);
    const auto deleted = writeWav ("deleted.wav", 2, 44100.0, 200'000);

    // Deletes the file when the second block is about to be read, with the first already decoded.
    // The other files are shorter than one block and never reach this offset, so the file is still
    // there when its own turn comes.
    access.sourcePreparation().setObserver (
            [&] (ProcessorTestAccess::PreparationPoint point, int64_t offset)
            {
                if (point == ProcessorTestAccess::PreparationPoint::decodingBlock && offset == 65'536)
                    deleted.deleteFile();
            });

    struct Row
    {
        const char* what;
        juce::File file;
        int expectedFrames;
    };

    // The deleted file has to stay last, because the check after the loop reads whichever source
    // was loaded last.
    for (const auto& row : { Row { "truncated WAV", truncated, 1'000 }, Row { "corrupt FLAC", corrupt, 44'100 },
                             Row { "one-frame WAV", single, 1 }, Row { "file deleted while it decodes", deleted, 200'000 } })
    {
        SCOPED_TRACE (row.what);
        juce::String error;
        ASSERT_TRUE (processor->startSourcePreparation (row.file, error, false)) << error;
        const auto status = waitForPreparation (*processor);
        ASSERT_EQ (status.state, (int) SourcePreparationState::done) << status.message;

        const auto sample = access.samplePublication().getLoaded();
        ASSERT_NE (sample, nullptr);
        EXPECT_EQ (sample->fileName, row.file.getFileName());
        EXPECT_EQ (sample->samples.getNumSamples(), row.expectedFrames);

        // Damaged data may decode to anything, so every value is checked to be finite and within
        // full scale, not compared with a signal.
        for (int c = 0; c < sample->samples.getNumChannels(); ++c)
            for (int i = 0; i < sample->samples.getNumSamples(); ++i)
                ASSERT_TRUE (std::isfinite (sample->samples.getSample (c, i)) && std::abs (sample->samples.getSample (c, i)) <= 1.0f);
    }

    // The file deleted mid-decode still decoded completely from the open reader.
    const auto sample = access.samplePublication().getLoaded();
    // Frame 150,000 lies in the third block, which starts at 131,072, and so was read after the
    // file had been deleted.
    EXPECT_NEAR (sample->samples.getSample (1, 150'000), fixtureSignal (1, 150'000, 44100.0), 1.0f / 16384.0f);
}

TEST_F (SourcePreparationRequests, ALongSourceWarnsButStillStarts)
{
    auto processor = makeStandaloneProcessor();
    // 601,000 frames at 1000 Hz last 601 s but decode to only 2,404,000 bytes, so it is the length
    // and not the memory that draws the warning.
    const auto file = writeWav ("long.wav", 1, 1000.0, 601'000);

    juce::String error;
    const auto probe = processor->probeSampleFile (file, error);
    EXPECT_EQ (probe.verdict, 1);
    // A warning is given only in the probe's message; the error text stays empty, unlike for a
    // refused file, where both are the same.
    EXPECT_TRUE (error.isEmpty());
    EXPECT_TRUE (probe.message.startsWith ("This source will decode to approximately"));

    ASSERT_TRUE (processor->startSourcePreparation (file, error, false));
    EXPECT_TRUE (error.isEmpty());
    EXPECT_EQ (waitForPreparation (*processor).state, (int) SourcePreparationState::done);
}

TEST_F (SourcePreparationRequests, DestroyingTheProcessorStopsAJobStuckInARead)
{
    auto processor = makeStandaloneProcessor();
    ProcessorTestAccess access (*processor);
    addScriptedFormat (access);

    juce::String error;
    ASSERT_TRUE (processor->startSourcePreparation (writeScripted ("slow", 200'000, 2, 48000.0, "gate", "slow"), error, false));
    ASSERT_TRUE (ReaderGates::instance().waitUntilArrived ("slow"));

    // The reader lets go shortly after the destructor has asked the job to stop.
    std::thread releaser (
            []
            {
                std::this_thread::sleep_for (std::chrono::milliseconds (50));
                ReaderGates::instance().release ("slow");
            });
    // Waits for the job, which can end only after the other thread opens the gate. From here on
    // access refers to a destroyed object and must not be used.
    processor.reset();
    releaser.join();
    SUCCEED();
}

// A read that outlasts the job's stop timeout used to have its thread killed, which aborts the
// program. The processor now goes without it; the job ends on its own once the read returns.
TEST_F (SourcePreparationRequests, DestroyingTheProcessorNeverWaitsForeverOnAJobStuckInARead)
{
    auto processor = makeStandaloneProcessor();
    ProcessorTestAccess access (*processor);
    addScriptedFormat (access);

    juce::String error;
    ASSERT_TRUE (processor->startSourcePreparation (writeScripted ("stuck", 200'000, 2, 48000.0, "gate", "stuck"), error, false));
    // The job has to be inside its read when the processor goes; elsewhere it could notice the
    // stop request and end early, and the lower bound below would fail.
    ASSERT_TRUE (ReaderGates::instance().waitUntilArrived ("stuck"));

    const auto before = std::chrono::steady_clock::now();
    processor.reset();
    const auto waited = std::chrono::steady_clock::now() - before;
    // The destructor must wait out the stop timeout but not much longer. The 100 ms below allow
    // for coarse timing and the 5 s above for a slow machine.
    EXPECT_GE (waited, std::chrono::milliseconds (SourceLoadJob::stopTimeoutMilliseconds - 100));
    EXPECT_LT (waited, std::chrono::milliseconds (SourceLoadJob::stopTimeoutMilliseconds + 5000));

    // The read returns after its owner has gone; the job must end without touching it.
    ReaderGates::instance().release ("stuck");
    // Gives the abandoned job time to run on after its read. If it still used the destroyed
    // processor, the crash would most likely fall in this interval.
    std::this_thread::sleep_for (std::chrono::milliseconds (200));
    SUCCEED();
}

TEST (SourceFingerprint, HashesTheSizeAndBothEndsOfTheFile)
{
    // Expected values computed independently from the fingerprint's definition.
    const std::pair<int, const char*> rows[] {
        { 100, "daffb5be2c5e8e3b:100" },
        { 100'000, "f3858e0647acaf9d:100000" },
        { 200'000, "c69656aa7ac1e095:200000" },
    };

    for (const auto& [size, expected] : rows)
    {
        juce::MemoryBlock bytes ((size_t) size);

        // The bytes run 3, 10, 17 and so on and repeat every 251, so hashing from a wrong offset
        // gives a different result unless the offset is out by a multiple of 251.
        for (int i = 0; i < size; ++i)
            bytes[(size_t) i] = (char) ((i * 7 + 3) % 251);

        auto file = fixtureFolder().getChildFile ("bytes" + juce::String (size));
        file.replaceWithData (bytes.getData(), bytes.getSize());
        EXPECT_EQ (fingerprintSourceFile (file), expected) << size;
    }

    // A missing file and a folder both give an empty string and not the hash of no bytes.
    EXPECT_TRUE (fingerprintSourceFile (fixtureFolder().getChildFile ("missing")).isEmpty());
    EXPECT_TRUE (fingerprintSourceFile (fixtureFolder()).isEmpty());
}

// A source whose buffer cannot be had fails with its sentence and keeps the loaded source. Run in a
// child process whose address space is capped just above what it already uses.
TEST_F (SourcePreparationRequests, ASourceThatDoesNotFitInMemoryFailsCleanly)
{
    if (! countingAvailable())
        GTEST_SKIP() << "the sanitizers need more address space than the cap leaves";

    // In this style the child starts the test program afresh and runs only this test, where the
    // default would fork a process that may already have threads.
    GTEST_FLAG_SET (death_test_style, "threadsafe");

    // The source needs 480,000,000 bytes, within the 512 MB budget, so the request is accepted and
    // the allocation fails inside the job. The first number in statm is the address space in use,
    // in pages; the cap lies 200 MB above it, enough to run the job but not to hold the source.
    // Only the child is capped. The source to be kept is an empty sample, recognised by its zero
    // frames, and the exit code is 0 only if every condition holds.
    EXPECT_EXIT (
            {
                auto processor = makeStandaloneProcessor();
                ProcessorTestAccess access (*processor);
                addScriptedFormat (access);
                processor->publishLoadedSample (std::make_shared<ProcessorTestAccess::LoadedSample>());

                // 120,000,000 mono frames at 48 kHz: 458 MB of floats, within the budget.
                const auto file = writeScripted ("large", 120'000'000, 1, 48000.0, "plain");

                rlimit limit {};
                getrlimit (RLIMIT_AS, &limit);
                const auto statm = juce::File ("/proc/self/statm").loadFileAsString();
                const auto pages = (rlim_t) statm.upToFirstOccurrenceOf (" ", false, false).getLargeIntValue();
                limit.rlim_cur = pages * (rlim_t) sysconf (_SC_PAGESIZE) + (rlim_t) 200 * 1024 * 1024;
                setrlimit (RLIMIT_AS, &limit);

                juce::String error;
                const auto started = processor->startSourcePreparation (file, error, false);
                const auto status = waitForPreparation (*processor);
                const auto kept = access.samplePublication().getLoaded() != nullptr
                        && access.samplePublication().getLoaded()->samples.getNumSamples() == 0;

                std::_Exit (started && status.state == (int) SourcePreparationState::failed
                                            && status.message
                                                    == "Not enough memory to decode this source; the current source was preserved."
                                            && kept
                                    ? 0
                                    : 1);
            },
            ::testing::ExitedWithCode (0), "");
}
