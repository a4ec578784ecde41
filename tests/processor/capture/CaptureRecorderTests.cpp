#include "processor/capture/CaptureRecorder.h"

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
