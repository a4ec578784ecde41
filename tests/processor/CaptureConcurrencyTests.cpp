#include "tests/processor/CaptureTestSupport.h"
#include "tests/support/HeapAndLockCounter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

using namespace vortisane::testing;

namespace
{
std::shared_ptr<LoadedSample> sineSample (int frames, double rate, float amplitude = 0.5f)
{
    return makeSample (frames, 2, rate, [amplitude] (int c, int i) { return amplitude * (float) std::sin (0.03 * i + c); });
}

void sleepMilliseconds (int milliseconds)
{
    std::this_thread::sleep_for (std::chrono::milliseconds (milliseconds));
}
} // namespace

// The message thread cancels and restarts captures of changing lengths, changes the range, exports
// finished captures and cuts Keep That windows, while a preparation thread publishes new sources, all
// as fast as they can while the audio thread records. The sanitizer builds run this to find any
// access to the capture buffer, the rings or the capture state that is not handed over.
TEST (CaptureHandOver, RestartingCapturesAndKeepThatWhileTheAudioThreadRecordsIsSafe)
{
    CallbackRig rig (8000.0, 64);
    setPlainValue (*rig.processor, "standaloneTempo", 300.0f); // 1 bar = 6400 samples
    rig.processor->publishLoadedSample (sineSample (16000, 8000.0));
    rig.processor->allocateKeepThatHistory();

    std::atomic<bool> stop { false };
    std::atomic<int64_t> audioBlocks { 0 };

    std::thread audioThread (
            [&]
            {
                juce::AudioBuffer<float> block (2, 64);
                juce::MidiBuffer midi;

                while (! stop.load())
                {
                    block.clear();
                    rig.processor->processBlock (block, midi);
                    ++audioBlocks;
                }
            });

    std::thread preparationThread (
            [&]
            {
                for (int i = 0; i < 40 && ! stop.load(); ++i)
                {
                    rig.processor->publishLoadedSample (sineSample (16000 + 64 * i, 8000.0, 0.25f + 0.01f * (float) i));
                    sleepMilliseconds (3);
                }
            });

    juce::Random random (20240611);
    int started = 0, exported = 0, windows = 0;
    juce::String message;

    for (int round = 0; round < 300; ++round)
    {
        rig.processor->cancelCapture();
        const auto bars = 1 + round % 3;
        const auto tail = round % 2 == 0;

        if (rig.processor->startCapture (bars, tail, message))
            ++started;
        else
            ADD_FAILURE() << message;

        if (round % 5 == 0)
        {
            // Let some captures finish and take them.
            for (int wait = 0; wait < 200 && rig.processor->isCapturing(); ++wait)
                sleepMilliseconds (1);

            const auto matched = rig.processor->buildMatchedCapture();

            if (matched.getNumSamples() > 0)
            {
                ++exported;
                EXPECT_EQ (matched.getNumSamples(), rig.access.captureRecorder().getTotalSamples());
            }
        }
        else
        {
            std::this_thread::sleep_for (std::chrono::microseconds (random.nextInt (1500)));
        }

        if (round % 7 == 0)
        {
            juce::String error;
            const auto start = random.nextDouble() * 0.5;
            rig.processor->setSourceRange (start, start + 0.25, round % 2 == 0, false, error);
        }

        if (round % 3 == 0 && rig.processor->requestKeepThat (4, message))
        {
            for (int wait = 0; wait < 200 && rig.processor->isKeepThatPending(); ++wait)
            {
                if (rig.processor->finishKeepThat())
                    ++windows;
                else
                    sleepMilliseconds (1);
            }
        }

        if (rig.processor->hasBeforeAfterWindow())
        {
            const auto window = rig.processor->getBeforeAfterWindow();
            EXPECT_EQ (window.before.getNumSamples(), window.after.getNumSamples());
        }
    }

    stop = true;
    audioThread.join();
    preparationThread.join();

    EXPECT_EQ (started, 300);
    EXPECT_GT (audioBlocks.load(), 0);
    EXPECT_GT (exported, 0);
    EXPECT_GT (windows, 0);

    // Everything still works as before once the dust has settled.
    rig.processor->cancelCapture();
    EXPECT_FALSE (rig.processor->isCaptureComplete());
    ASSERT_TRUE (rig.processor->startCapture (1, false, message)) << message;
    rig.runUntilCaptureEnds();
    EXPECT_EQ (rig.processor->buildMatchedCapture().getNumSamples(), 6400);
}

//==============================================================================
TEST (CaptureRealtime, RecordingACaptureAndTheKeepThatHistoryAllocatesNothingAndTakesNoLock)
{
    if (! countingAvailable())
        GTEST_SKIP() << "heap counting is not available in sanitizer builds";

    CallbackRig rig (8000.0, 512);
    setPlainValue (*rig.processor, "delay", 40.0f);
    rig.processor->publishLoadedSample (sineSample (80000, 8000.0));
    rig.processor->allocateKeepThatHistory();

    juce::String message;
    ASSERT_TRUE (rig.processor->startCapture (1, true, message)); // 16,000 + 32,000 samples

    juce::AudioBuffer<float> block (2, 512);
    juce::MidiBuffer midi;
    HeapAndLockCounts total;
    int blocks = 0;

    // Through the loop part, across its end and the tail, to the block that completes the capture,
    // with a Keep That freeze on the way.
    while (rig.processor->isCapturing() && blocks < 1000)
    {
        if (blocks == 40)
        {
            ASSERT_TRUE (rig.processor->requestKeepThat (4, message));
        }

        block.clear();
        {
            const ScopedCount count;
            rig.processor->processBlock (block, midi);
            total.heapCalls += count.counts().heapCalls;
            total.mutexLocks += count.counts().mutexLocks;
        }

        if (blocks == 40)
        {
            ASSERT_TRUE (rig.processor->finishKeepThat());
        }

        ++blocks;
    }

    EXPECT_EQ (total.heapCalls, 0u) << describe (recentCallers());
    EXPECT_EQ (total.mutexLocks, 0u) << describe (recentCallers());
    EXPECT_TRUE (rig.processor->isCaptureComplete());
    EXPECT_TRUE (rig.processor->hasBeforeAfterWindow());
}

//==============================================================================
// The CAPTURE button's cancel arrives while the audio thread writes the capture's last blocks. A
// cancel that only reset the shared fields could be overtaken by the recorder finishing the capture;
// once cancelCapture has returned, no capture may be ready, now or after more audio.
TEST (CaptureHandOver, ACancelNearTheEndNeverEndsAsACompleteCapture)
{
    CallbackRig rig (8000.0, 64);
    rig.processor->publishLoadedSample (sineSample (80000, 8000.0));

    for (int round = 0; round < 40; ++round)
    {
        juce::String message;
        ASSERT_TRUE (rig.processor->startCapture (1, false, message)) << message;

        std::atomic<bool> stop { false };
        std::thread audioThread (
                [&]
                {
                    while (! stop.load())
                        rig.run (64);
                });

        // Cancel at a slightly different point of the capture's last percent in every round.
        const auto cancelAt = 0.99f + 0.0002f * (float) (round % 40);
        while (rig.processor->isCapturing() && rig.processor->getCaptureProgress() < cancelAt)
            std::this_thread::yield();

        const auto finishedBeforeCancel = rig.processor->isCaptureComplete();
        rig.processor->cancelCapture();
        const auto readyAfterCancel = rig.processor->isCaptureComplete();
        sleepMilliseconds (2);
        stop = true;
        audioThread.join();

        EXPECT_FALSE (readyAfterCancel) << "round " << round << (finishedBeforeCancel ? " (had finished)" : "");
        EXPECT_FALSE (rig.processor->isCaptureComplete()) << "round " << round;
        EXPECT_FALSE (rig.processor->isCapturing()) << "round " << round;
    }
}
