// Program selections on the message thread while the audio thread keeps processing.

#include "tests/support/HeapAndLockCounter.h"
#include "tests/support/TestProcessors.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

using namespace vortisane::testing;

TEST (FactoryProgramConcurrency, EveryProgramAppliedDuringProcessingKeepsTheAudioThreadFiniteAndFreeOfHeapAndLocks)
{
    auto processor = makePluginProcessor();
    constexpr int block = 256;
    processor->prepareToPlay (48000.0, block);

    std::atomic<bool> stop { false };
    std::atomic<bool> allFinite { true };
    std::atomic<int> blocks { 0 };
    // These are plain fields, not atomics: the audio thread alone adds to them, and this thread
    // reads them after the join.
    HeapAndLockCounts audioCounts;

    std::thread audioThread (
            [&]
            {
                juce::AudioBuffer<float> buffer (2, block);
                juce::MidiBuffer midi;
                juce::Random random (5);

                while (! stop.load())
                {
                    for (int c = 0; c < 2; ++c)
                        for (int i = 0; i < block; ++i)
                            buffer.setSample (c, i, random.nextFloat() - 0.5f);

                    {
                        // The scope covers processBlock alone, so filling the buffer and checking
                        // the output do not count. The counts have to be read while the scope is
                        // still open.
                        const ScopedCount count;
                        processor->processBlock (buffer, midi);
                        audioCounts.heapCalls += count.counts().heapCalls;
                        audioCounts.mutexLocks += count.counts().mutexLocks;
                    }

                    for (int c = 0; c < 2; ++c)
                        for (int i = 0; i < block; ++i)
                            if (! std::isfinite (buffer.getSample (c, i)))
                                allFinite.store (false);

                    blocks.fetch_add (1);
                }
            });

    for (int round = 0; round < 2; ++round)
    {
        for (int program = 0; program < processor->getNumPrograms(); ++program)
        {
            processor->setCurrentProgram (program);

            // Let the audio thread run a block or two on each sound.
            const auto seen = blocks.load();

            // The wait is bounded: 2000 sleeps of at least 100 microseconds, about 0.2 s per
            // program, so a slow audio thread delays the test but cannot hold this loop forever.
            for (int wait = 0; wait < 2000 && blocks.load() < seen + 2; ++wait)
                std::this_thread::sleep_for (std::chrono::microseconds (100));
        }
    }

    stop.store (true);
    audioThread.join();

    EXPECT_TRUE (allFinite.load());
    // Two rounds of 37 programs make 74 selections. The loop above asks for two blocks after each
    // of them, so a total above 74 shows that audio kept running while the programs changed.
    EXPECT_GT (blocks.load(), 74);
    EXPECT_EQ (processor->getCurrentProgram(), 36);

    // Without working counters the totals would stay zero and prove nothing.
    if (countingAvailable())
    {
        EXPECT_EQ (audioCounts.heapCalls, 0u);
        EXPECT_EQ (audioCounts.mutexLocks, 0u);
    }
}
