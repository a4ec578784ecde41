#include "tests/support/TestProcessors.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace vortisane::testing;

namespace
{
// Notes whether the thread that changes a parameter holds the message thread at that moment.
struct MessageThreadWitness : juce::AudioProcessorValueTreeState::Listener
{
    std::atomic<int> changes { 0 };
    std::atomic<int> changesOffTheMessageThread { 0 };

    void parameterChanged (const juce::String&, float) override
    {
        ++changes;

        if (! juce::MessageManager::getInstance()->currentThreadHasLockedMessageManager())
            ++changesOffTheMessageThread;
    }
};
} // namespace

TEST (HostStateThreads, ARestoreFromAnotherThreadRunsWhileHoldingTheMessageThread)
{
    auto source = makePluginProcessor();
    setPlainValue (*source, "drive", 77.0f);
    juce::MemoryBlock blob;
    source->getStateInformation (blob);

    auto target = makePluginProcessor();
    MessageThreadWitness witness;
    target->getParameterState().addParameterListener ("drive", &witness);

    std::atomic<bool> finished { false };
    std::thread hostUiThread (
            [&]
            {
                target->setStateInformation (blob.getData(), (int) blob.getSize());
                finished.store (true);
            });

    // The message thread keeps dispatching, as it does in a host, so the restore can take its turn.
    for (int i = 0; i < 500 && ! finished.load(); ++i)
        pumpMessages (5);

    hostUiThread.join();
    target->getParameterState().removeParameterListener ("drive", &witness);

    EXPECT_TRUE (finished.load());
    EXPECT_GT (witness.changes.load(), 0);
    EXPECT_EQ (witness.changesOffTheMessageThread.load(), 0);
    EXPECT_FLOAT_EQ (target->getParameterState().getRawParameterValue ("drive")->load(), 77.0f);
    EXPECT_EQ (ProcessorTestAccess (*target).history().size(), 1u);
}
