#include "processor/capture/KeepThatHistory.h"
#include "tests/support/AllocationRefusal.h"
#include "tests/support/HeapAndLockCounter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace
{
juce::AudioBuffer<float> constantBlock (int channels, int samples, float value)
{
    juce::AudioBuffer<float> block (channels, samples);

    for (int c = 0; c < channels; ++c)
        juce::FloatVectorOperations::fill (block.getWritePointer (c), value, samples);

    return block;
}

KeepThatHistory::Request requestAt (double tempo, int bars)
{
    KeepThatHistory::Request details;
    details.tempo = tempo;
    details.bars = bars;
    return details;
}
// Plays ten blocks at the given levels into a history of 1,000 samples a second and keeps them as 4
// bars at 120 BPM (8,000 samples a channel).
bool keepFourBars (KeepThatHistory& history, float before, float after)
{
    for (int i = 0; i < 10; ++i)
        history.record (constantBlock (2, 1000, before), constantBlock (2, 1000, after));

    juce::String message;

    if (! history.request (requestAt (120.0, 4), message))
        return false;

    history.record (constantBlock (2, 1000, 0.0f), constantBlock (2, 1000, 0.0f));
    return history.finish();
}
} // namespace

TEST (KeepThatHistory, CutsTheNewestBarsOnceTheAudioThreadHasFrozen)
{
    KeepThatHistory history;
    history.allocate (1000.0, 2);
    ASSERT_EQ (history.getLength(), 64000);

    for (int i = 0; i < 10; ++i)
        history.record (constantBlock (2, 1000, (float) i), constantBlock (2, 1000, (float) -i));

    juce::String message;
    ASSERT_TRUE (history.request (requestAt (120.0, 4), message)) << message;
    EXPECT_FALSE (history.finish()); // not frozen yet

    history.record (constantBlock (2, 1000, 99.0f), constantBlock (2, 1000, 99.0f)); // freezes, writes nothing
    EXPECT_TRUE (history.isFrozen());
    ASSERT_TRUE (history.finish());

    const auto window = history.getWindow();
    ASSERT_EQ (window.before.getNumSamples(), 8000); // 4 bars at 120 BPM and 1 kHz
    EXPECT_FLOAT_EQ (window.before.getSample (0, 7999), 9.0f);
    EXPECT_FLOAT_EQ (window.after.getSample (1, 0), -2.0f);
    EXPECT_DOUBLE_EQ (history.windowSeconds(), 8.0);
    EXPECT_FALSE (history.isPending());
}

TEST (KeepThatHistory, ARestartUnderARequestDropsItAndKeepsTheStoredWindow)
{
    KeepThatHistory history;
    history.allocate (1000.0, 1);
    history.record (constantBlock (1, 500, 1.0f), constantBlock (1, 500, 1.0f));

    juce::String message;
    ASSERT_TRUE (history.request (requestAt (120.0, 4), message));
    history.record (constantBlock (1, 1, 0.0f), constantBlock (1, 1, 0.0f));
    ASSERT_TRUE (history.finish());

    history.record (constantBlock (1, 500, 2.0f), constantBlock (1, 500, 2.0f));
    ASSERT_TRUE (history.request (requestAt (120.0, 8), message));
    history.prepare (2000.0, 1);
    EXPECT_EQ (history.getLength(), 128000);
    history.record (constantBlock (1, 1, 0.0f), constantBlock (1, 1, 0.0f));

    EXPECT_FALSE (history.finish());
    EXPECT_FALSE (history.isPending());
    EXPECT_EQ (history.getWindow().before.getNumSamples(), 500);
}

TEST (KeepThatHistory, RefusesWithoutAudioAndWhilePending)
{
    KeepThatHistory history;
    juce::String message;
    EXPECT_FALSE (history.request ({}, message));
    EXPECT_EQ (message, "Play audio before using Keep That.");

    history.allocate (1000.0, 1);
    history.record (constantBlock (1, 10, 1.0f), constantBlock (1, 10, 1.0f));
    ASSERT_TRUE (history.request ({}, message));
    EXPECT_FALSE (history.request ({}, message));
    EXPECT_EQ (message, "A Keep That snapshot is already being prepared.");

    history.discard();
    EXPECT_FALSE (history.isPending());
    EXPECT_EQ (history.getFilled(), 0);
}

// A host that prepares off the message thread while the user's request is being cut. One thread plays
// the host (prepare, then blocks, never both at once); the other asks and cuts, as the message thread
// does. Run under ThreadSanitizer this must be clean.
TEST (KeepThatHistoryConcurrency, PreparingWhileAWindowIsCutIsSafe)
{
    KeepThatHistory history;
    history.allocate (4000.0, 2);

    std::atomic<bool> done { false };
    std::atomic<int> cuts { 0 };

    std::thread host (
            [&]
            {
                const auto dry = constantBlock (2, 4096, 0.25f);
                const auto wet = constantBlock (2, 4096, -0.25f);

                for (int round = 0; round < 60; ++round)
                {
                    history.prepare (round % 2 == 0 ? 4000.0 : 3000.0, round % 3 == 0 ? 1 : 2);

                    for (int block = 0; block < 8; ++block)
                    {
                        history.record (dry, wet);
                        std::this_thread::yield();
                    }
                }

                done.store (true);
            });

    juce::String message;

    while (! done.load())
    {
        if (history.request (requestAt (240.0, 4), message))
        {
            while (! done.load() && ! history.finish() && history.isPending())
                std::this_thread::yield();

            if (history.hasWindow())
                cuts.fetch_add (1);
        }

        std::this_thread::yield();
    }

    host.join();

    // Every window stored is whole: dry and processed audio of equal length.
    if (history.hasWindow())
    {
        const auto window = history.getWindow();
        EXPECT_EQ (window.before.getNumSamples(), window.after.getNumSamples());
        EXPECT_EQ (window.before.getNumChannels(), window.after.getNumChannels());
    }

    SUCCEED() << cuts.load() << " windows cut";
}

// The rings are asked for when an editor opens and again when the device restarts (in a host, on the
// host's thread). A system short of memory may refuse either ring; the history then stays unallocated
// and empty, so the audio thread writes nothing and Keep That says nothing was played, instead of the
// exception ending the program (or the host), or the first ring's old block being written after the
// resize let it go.
TEST (KeepThatHistory, RingsTheSystemCannotGiveLeaveTheHistoryUnallocatedAndEmpty)
{
    if (! vortisane::testing::countingAvailable())
        GTEST_SKIP() << "the sanitizer's allocator cannot be made to refuse a request";

    struct Row
    {
        const char* name;
        bool restart;     // refused when the device restarts at 2 kHz, not when the editor opens at 1 kHz
        int ringsAllowed; // 0: the first ring is refused, 1: the second
    };
    const Row rows[] = { { "editor opens, first ring", false, 0 },
                         { "editor opens, second ring", false, 1 },
                         { "device restarts, first ring", true, 0 },
                         { "device restarts, second ring", true, 1 } };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        KeepThatHistory history;

        if (row.restart)
        {
            history.allocate (1000.0, 2);
            history.record (constantBlock (2, 1000, 0.5f), constantBlock (2, 1000, 0.5f));
            ASSERT_EQ (history.getFilled(), 1000);
        }

        const auto rate = row.restart ? 2000.0 : 1000.0;
        const size_t ringBytes = 2 * static_cast<size_t> (64 * rate) * sizeof (float);

        {
            const vortisane::testing::ScopedAllocationRefusal refusal (ringBytes, ringBytes + 64, row.ringsAllowed);
            EXPECT_NO_THROW (row.restart ? history.prepare (rate, 2) : history.allocate (rate, 2));
            EXPECT_EQ (refusal.requestsRefused(), 1);
        }

        EXPECT_FALSE (history.isAllocated());
        EXPECT_EQ (history.getLength(), 0);

        history.record (constantBlock (2, 1000, 0.5f), constantBlock (2, 1000, 0.5f));
        EXPECT_EQ (history.getFilled(), 0);

        juce::String message;
        EXPECT_FALSE (history.request (requestAt (120.0, 4), message));
        EXPECT_EQ (message, "Play audio before using Keep That.");

        // The next editor to open asks again and gets its history.
        history.allocate (rate, 2);
        EXPECT_TRUE (history.isAllocated());
        EXPECT_EQ (history.getLength(), static_cast<int> (64 * rate));
        history.record (constantBlock (2, 1000, 0.5f), constantBlock (2, 1000, 0.5f));
        EXPECT_EQ (history.getFilled(), 1000);
    }
}

// Cutting the kept bars asks for two more blocks as long as the bars. When the system refuses them the
// request is dropped as for an emptied history: no exception on the editor's timer, the window kept
// last stays, and the audio thread records again.
TEST (KeepThatHistory, ACutTheSystemCannotGiveDropsTheRequestAndKeepsTheLastWindow)
{
    if (! vortisane::testing::countingAvailable())
        GTEST_SKIP() << "the sanitizer's allocator cannot be made to refuse a request";

    KeepThatHistory history;
    history.allocate (1000.0, 2);
    juce::String message;

    // A first window of 4 bars at 120 BPM (8,000 samples) is kept.
    ASSERT_TRUE (keepFourBars (history, 0.25f, 0.25f));

    // The next request is for 8 bars at 60 BPM: 32,000 samples a channel, and more has played since.
    for (int i = 0; i < 40; ++i)
        history.record (constantBlock (2, 1000, 0.5f), constantBlock (2, 1000, 0.5f));

    ASSERT_TRUE (history.request (requestAt (60.0, 8), message)) << message;
    history.record (constantBlock (2, 1000, 0.0f), constantBlock (2, 1000, 0.0f));
    ASSERT_TRUE (history.isFrozen());

    const size_t cutBytes = 2 * 32000 * sizeof (float);

    {
        const vortisane::testing::ScopedAllocationRefusal refusal (cutBytes, cutBytes + 64);
        bool finished = true;
        EXPECT_NO_THROW (finished = history.finish());
        EXPECT_FALSE (finished);
        EXPECT_EQ (refusal.requestsRefused(), 1);
    }

    EXPECT_FALSE (history.isPending());
    EXPECT_FALSE (history.isFrozen());
    EXPECT_DOUBLE_EQ (history.windowSeconds(), 8.0);
    EXPECT_FLOAT_EQ (history.getWindow().after.getSample (0, 0), 0.25f);

    const auto filled = history.getFilled();
    history.record (constantBlock (2, 1000, 0.5f), constantBlock (2, 1000, 0.5f));
    EXPECT_EQ (history.getFilled(), filled + 1000);
}

// A social export of the kept window starts from a copy of it (two blocks as long as the kept bars).
// When the system cannot give them the export finds no window, as before the first Keep That, instead
// of an exception on the message thread; the stored window stays for a later try.
TEST (KeepThatHistory, AWindowCopyTheSystemCannotGiveIsNoWindowAndTheStoredOneStays)
{
    if (! vortisane::testing::countingAvailable())
        GTEST_SKIP() << "the sanitizer's allocator cannot be made to refuse a request";

    KeepThatHistory history;
    history.allocate (1000.0, 2);
    ASSERT_TRUE (keepFourBars (history, 0.25f, 0.5f));

    const size_t copyBytes = 2 * 8000 * sizeof (float);

    for (const int allowed : { 0, 1 }) // the dry copy refused, then the processed one
    {
        SCOPED_TRACE (allowed);
        const vortisane::testing::ScopedAllocationRefusal refusal (copyBytes, copyBytes + 64, allowed);
        BeforeAfterWindow copy;
        copy.before.setSize (1, 1);
        EXPECT_NO_THROW (copy = history.getWindow());
        EXPECT_FALSE (copy.isComplete());
        EXPECT_EQ (copy.before.getNumSamples(), 0);
        EXPECT_EQ (refusal.requestsRefused(), 1);
    }

    EXPECT_TRUE (history.hasWindow());
    EXPECT_DOUBLE_EQ (history.windowSeconds(), 8.0);
    const auto copy = history.getWindow();
    ASSERT_TRUE (copy.isComplete());
    EXPECT_FLOAT_EQ (copy.after.getSample (1, 7999), 0.5f);
}
