#include "processor/capture/KeepThatHistory.h"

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
