#include "processor/capture/CaptureRecorder.h"
#include "tests/support/AllocationRefusal.h"
#include "tests/support/HeapAndLockCounter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

// Stands for the audio thread being inside the recorder, which no test can stop mid-block.
class CaptureRecorderTestAccess
{
public:
    static void setRecorderBusy (CaptureRecorder& recorder, bool busy) { recorder.recorderBusy.store (busy); }
};

namespace
{
constexpr auto alreadyCapturing = "A capture is already in progress.";

juce::AudioBuffer<float> constantBlock (int samples, float value)
{
    juce::AudioBuffer<float> block (2, samples);

    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill (block.getWritePointer (c), value, samples);

    return block;
}

// One bar at 120 BPM and 8 kHz: 16,000 samples, and 32,000 more with the tail.
CaptureRecorder::Request oneBarAt8k (bool tail = false)
{
    CaptureRecorder::Request request;
    request.bars = 1;
    request.includeTail = tail;
    request.tempo = 120.0;
    request.deviceSampleRate = 8000.0;
    return request;
}

// Records one bar at 8 kHz (16,000 samples a channel) to the end.
bool completeOneBar (CaptureRecorder& recorder)
{
    juce::String message;

    if (! recorder.start (oneBarAt8k(), message))
        return false;

    const auto block = constantBlock (4000, 0.25f);

    while (recorder.isCapturing())
        recorder.record (block, block);

    return recorder.isComplete();
}

void sleepMilliseconds (int milliseconds)
{
    std::this_thread::sleep_for (std::chrono::milliseconds (milliseconds));
}
} // namespace

TEST (CaptureRecorder, LengthsFollowTheRequest)
{
    struct Row
    {
        const char* what;
        double tempo, deviceRate;
        int bars, channels;
        bool tail, loop;
        int sourceFrames;
        double sourceRate;
        int loopLength, totalLength, bufferChannels;
        double sampleRate;
    };

    const Row rows[] {
        { "one bar, no tail", 120.0, 8000.0, 1, 2, false, true, 0, 0.0, 16000, 16000, 2, 8000.0 },
        { "a tempo below the range counts as its lowest", 10.0, 8000.0, 1, 2, false, true, 0, 0.0, 64000, 64000, 2, 8000.0 },
        { "a tempo above the range counts as its highest", 900.0, 8000.0, 2, 2, true, true, 0, 0.0, 12800, 44800, 2, 8000.0 },
        { "a rate below 8 kHz records at 8 kHz", 120.0, 100.0, 1, 2, false, true, 0, 0.0, 16000, 16000, 2, 8000.0 },
        { "no output channel still records one", 120.0, 8000.0, 1, 0, false, true, 0, 0.0, 16000, 16000, 1, 8000.0 },
        { "a one-shot range of an unknown source does not cap", 120.0, 8000.0, 1, 2, false, false, 0, 0.0, 16000, 16000, 2, 8000.0 },
        { "a short one-shot range caps at the source's rate", 120.0, 8000.0, 4, 2, true, false, 4000, 4000.0, 8000, 40000, 2, 8000.0 },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        CaptureRecorder recorder;
        CaptureRecorder::Request request;
        request.bars = row.bars;
        request.includeTail = row.tail;
        request.tempo = row.tempo;
        request.deviceSampleRate = row.deviceRate;
        request.channels = row.channels;
        request.loop = row.loop;
        request.sourceFrames = row.sourceFrames;
        request.sourceSampleRate = row.sourceRate;

        juce::String message ("stale");
        ASSERT_TRUE (recorder.start (request, message));
        EXPECT_TRUE (message.isEmpty());
        EXPECT_TRUE (recorder.isCapturing());
        EXPECT_EQ (recorder.getLoopSamples(), row.loopLength);
        EXPECT_EQ (recorder.getTotalSamples(), row.totalLength);
        EXPECT_EQ (recorder.getBuffer().getNumSamples(), row.totalLength);
        EXPECT_EQ (recorder.getBuffer().getNumChannels(), row.bufferChannels);
        EXPECT_EQ (recorder.getSampleRate(), row.sampleRate);
    }
}

TEST (CaptureRecorder, TheSourceFallsSilentAtTheEndOfTheLoopPartInsideABlock)
{
    CaptureRecorder recorder;
    juce::String message;
    ASSERT_TRUE (recorder.start (oneBarAt8k (true), message));

    const auto loud = constantBlock (6000, 0.5f);

    // Two blocks reach 12,000; the third crosses the loop's end 4,000 samples in.
    for (int blocks = 0; blocks < 2; ++blocks)
    {
        auto played = loud;
        recorder.silenceBeyondLoop (played);
        EXPECT_EQ (played.getMagnitude (0, 6000), 0.5f);
        EXPECT_FALSE (recorder.loopHasEnded());
        recorder.record (loud, played);
    }

    auto crossing = loud;
    recorder.silenceBeyondLoop (crossing);
    EXPECT_EQ (crossing.getMagnitude (0, 0, 4000), 0.5f);
    EXPECT_EQ (crossing.getMagnitude (0, 4000, 2000), 0.0f);
    EXPECT_EQ (crossing.getMagnitude (1, 4000, 2000), 0.0f);
    recorder.record (loud, crossing);

    EXPECT_TRUE (recorder.loopHasEnded());
    EXPECT_FLOAT_EQ (recorder.getRecordedFraction(), 18000.0f / 48000.0f);

    // Once the whole capture is written, nothing is silenced any more and the loop counts as open.
    while (recorder.isCapturing())
        recorder.record (loud, loud);

    EXPECT_TRUE (recorder.isComplete());
    EXPECT_FALSE (recorder.loopHasEnded());
    EXPECT_EQ (recorder.getWritePosition(), 48000);
    EXPECT_EQ (recorder.getRecordedFraction(), 1.0f);

    auto after = loud;
    recorder.silenceBeyondLoop (after);
    EXPECT_EQ (after.getMagnitude (0, 6000), 0.5f);
}

TEST (CaptureRecorder, ABlockMarkedClearRecordsAsSilence)
{
    CaptureRecorder recorder;
    juce::String message;
    auto request = oneBarAt8k();
    ASSERT_TRUE (recorder.start (request, message));

    auto loud = constantBlock (4000, 0.5f);
    recorder.record (loud, loud);

    juce::AudioBuffer<float> cleared (2, 4000);
    cleared.setSample (0, 10, 0.9f); // stale data under the clear mark must not be recorded
    cleared.clear();
    recorder.record (cleared, cleared);

    for (int i = 0; i < 2; ++i)
        recorder.record (loud, loud);

    const auto& capture = recorder.getBuffer();
    EXPECT_EQ (capture.getSample (0, 3999), 0.5f);
    EXPECT_EQ (capture.getMagnitude (0, 4000, 4000), 0.0f);
    EXPECT_EQ (capture.getSample (1, 8000), 0.5f);
    EXPECT_TRUE (recorder.isComplete());
}

TEST (CaptureRecorder, CancelForgetsARunningOrFinishedCaptureAndTheRecorderStaysStopped)
{
    for (const auto finished : { false, true })
    {
        SCOPED_TRACE (finished ? "finished" : "running");
        CaptureRecorder recorder;
        juce::String message;
        ASSERT_TRUE (recorder.start (oneBarAt8k(), message));

        const auto block = constantBlock (4000, 0.25f);
        recorder.record (block, block);

        if (finished)
            while (recorder.isCapturing())
                recorder.record (block, block);

        EXPECT_EQ (recorder.isComplete(), finished);
        recorder.cancel();

        EXPECT_FALSE (recorder.isCapturing());
        EXPECT_FALSE (recorder.isComplete());
        EXPECT_EQ (recorder.getWritePosition(), 0);
        EXPECT_EQ (recorder.getRecordedFraction(), 0.0f);
        EXPECT_EQ (recorder.buildMatched().getNumChannels(), 0);

        recorder.record (block, block);
        EXPECT_EQ (recorder.getWritePosition(), 0);
    }
}

// A cancel used to end a capture from the message thread while the audio thread could still be
// writing its current block; a capture started right after then reallocated the buffer under it.
TEST (CaptureRecorder, ANewCaptureWaitsForTheRecorderToLeaveBeforeResizingTheBuffer)
{
    CaptureRecorder recorder;
    juce::String message;
    ASSERT_TRUE (recorder.start (oneBarAt8k(), message));
    const auto block = constantBlock (500, 0.25f);
    recorder.record (block, block);
    ASSERT_EQ (recorder.getBuffer().getNumSamples(), 16000);

    // The audio thread is in the middle of recording a block.
    CaptureRecorderTestAccess::setRecorderBusy (recorder, true);

    std::atomic<bool> returned { false };
    bool started = false;
    auto twoBarsWithTail = oneBarAt8k (true);
    twoBarsWithTail.bars = 2;

    std::thread messageThread (
            [&]
            {
                recorder.cancel();
                started = recorder.start (twoBarsWithTail, message);
                returned = true;
            });

    sleepMilliseconds (100);
    EXPECT_FALSE (returned.load());
    EXPECT_EQ (recorder.getBuffer().getNumSamples(), 16000);

    // The block is done.
    CaptureRecorderTestAccess::setRecorderBusy (recorder, false);
    messageThread.join();

    EXPECT_TRUE (started) << message;
    EXPECT_EQ (recorder.getBuffer().getNumSamples(), 32000 + 32000);
    EXPECT_TRUE (recorder.isCapturing());
}

TEST (CaptureRecorder, ARecorderThatDoesNotLeaveKeepsItsBufferAndTheNewCaptureIsRefused)
{
    CaptureRecorder recorder;
    juce::String message;
    ASSERT_TRUE (recorder.start (oneBarAt8k(), message));
    const auto block = constantBlock (500, 0.25f);
    recorder.record (block, block);

    CaptureRecorderTestAccess::setRecorderBusy (recorder, true);
    recorder.cancel();
    EXPECT_FALSE (recorder.isCapturing());

    auto fourBarsWithTail = oneBarAt8k (true);
    fourBarsWithTail.bars = 4;

    EXPECT_FALSE (recorder.start (fourBarsWithTail, message));
    EXPECT_EQ (message, alreadyCapturing);
    EXPECT_FALSE (recorder.isCapturing());
    EXPECT_EQ (recorder.getBuffer().getNumSamples(), 16000);

    CaptureRecorderTestAccess::setRecorderBusy (recorder, false);
    ASSERT_TRUE (recorder.start (fourBarsWithTail, message)) << message;
    EXPECT_EQ (recorder.getBuffer().getNumSamples(), 64000 + 32000);
}

// A long capture's matched copy is as large as the capture, and a system short of memory may refuse
// it. That is no capture to export, which every caller already refuses with its sentence, rather than
// an exception that ends the program; the capture itself stays for a later try.
TEST (CaptureRecorder, AMatchedCopyTheSystemCannotGiveIsNoCaptureAndTheCaptureStays)
{
    if (! vortisane::testing::countingAvailable())
        GTEST_SKIP() << "the sanitizer's allocator cannot be made to refuse a request";

    CaptureRecorder recorder;
    juce::String message;
    ASSERT_TRUE (completeOneBar (recorder));
    ASSERT_EQ (recorder.getBuffer().getNumSamples(), 16000);

    // The copy's block: the samples of both channels, then JUCE's channel list and padding.
    const size_t copyBytes = 2 * 16000 * sizeof (float);
    const auto folder = juce::File::createTempFile ("refused-capture");
    ASSERT_TRUE (folder.createDirectory());
    const auto target = folder.getChildFile ("loop.wav");

    {
        const vortisane::testing::ScopedAllocationRefusal refusal (copyBytes, copyBytes + 64);

        juce::AudioBuffer<float> matched (1, 1);
        EXPECT_NO_THROW (matched = recorder.buildMatched());
        EXPECT_EQ (matched.getNumChannels(), 0);
        EXPECT_EQ (matched.getNumSamples(), 0);

        bool exported = true;
        EXPECT_NO_THROW (exported = recorder.exportWav (target, message));
        EXPECT_FALSE (exported);
        EXPECT_EQ (message, "Capture a processed loop before exporting.");
        EXPECT_EQ (refusal.requestsRefused(), 2);
    }

    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
    EXPECT_TRUE (recorder.isComplete());

    const auto matched = recorder.buildMatched();
    ASSERT_EQ (matched.getNumChannels(), 2);
    EXPECT_EQ (matched.getNumSamples(), 16000);
    EXPECT_TRUE (recorder.exportWav (target, message)) << message;
    EXPECT_TRUE (target.existsAsFile());
    folder.deleteRecursively();
}

// A capture's buffer is asked for when the capture starts; on a system short of memory the request
// can be refused. The start is then refused with a sentence instead of an exception that ends the
// program, and what the recorder holds afterwards is no capture (the resize let the previous one go
// first), never a buffer whose memory was given back.
TEST (CaptureRecorder, ABufferTheSystemCannotGiveRefusesTheStartAndLeavesNoCapture)
{
    if (! vortisane::testing::countingAvailable())
        GTEST_SKIP() << "the sanitizer's allocator cannot be made to refuse a request";

    CaptureRecorder recorder;
    juce::String message;
    ASSERT_TRUE (completeOneBar (recorder));

    // With the tail: 48,000 samples a channel, a size the finished capture does not have.
    const size_t bufferBytes = 2 * 48000 * sizeof (float);

    {
        const vortisane::testing::ScopedAllocationRefusal refusal (bufferBytes, bufferBytes + 64);
        bool started = true;
        EXPECT_NO_THROW (started = recorder.start (oneBarAt8k (true), message));
        EXPECT_FALSE (started);
        EXPECT_EQ (message, "Not enough memory to capture this loop; choose fewer bars and capture again.");
        EXPECT_EQ (refusal.requestsRefused(), 1);
    }

    EXPECT_FALSE (recorder.isCapturing());
    EXPECT_FALSE (recorder.isComplete());
    EXPECT_EQ (recorder.getBuffer().getNumSamples(), 0);
    EXPECT_EQ (recorder.buildMatched().getNumChannels(), 0);

    // Blocks that arrive meanwhile are not recorded anywhere.
    const auto block = constantBlock (4000, 0.25f);
    recorder.record (block, block);
    EXPECT_EQ (recorder.getWritePosition(), 0);

    // With the memory there again, the same capture starts and completes.
    ASSERT_TRUE (recorder.start (oneBarAt8k (true), message)) << message;

    while (recorder.isCapturing())
        recorder.record (block, block);

    EXPECT_TRUE (recorder.isComplete());
    EXPECT_EQ (recorder.buildMatched().getNumSamples(), 48000);
}
