#include "processor/capture/BeforeAfterAudio.h"
#include "tests/support/AllocationRefusal.h"
#include "tests/support/HeapAndLockCounter.h"

#include <gtest/gtest.h>

namespace
{
// A complete window of 2 channels and 6,000 samples: dry 0.25, processed 0.5.
BeforeAfterWindow makeWindow()
{
    BeforeAfterWindow window;

    for (auto* buffer : { &window.before, &window.after })
        buffer->setSize (2, 6000);

    for (int c = 0; c < 2; ++c)
    {
        juce::FloatVectorOperations::fill (window.before.getWritePointer (c), 0.25f, 6000);
        juce::FloatVectorOperations::fill (window.after.getWritePointer (c), 0.5f, 6000);
    }

    window.sampleRate = 1000.0;
    return window;
}
} // namespace

// The teaser's input is up to twice the kept window in one block; a system short of memory may refuse
// it. That is no audio (which the social export refuses with its sentence), not an exception on the
// message thread that ends the program or the host.
TEST (BeforeAfterAudio, ABlockTheSystemCannotGiveIsNoAudio)
{
    if (! vortisane::testing::countingAvailable())
        GTEST_SKIP() << "the sanitizer's allocator cannot be made to refuse a request";

    const auto window = makeWindow();

    for (const auto effectedOnly : { false, true })
    {
        SCOPED_TRACE (effectedOnly ? "processed alone" : "dry then processed");
        const size_t bytes = 2 * (effectedOnly ? 6000 : 12000) * sizeof (float);
        const vortisane::testing::ScopedAllocationRefusal refusal (bytes, bytes + 64);

        juce::AudioBuffer<float> audio (1, 1);
        EXPECT_NO_THROW (audio = buildBeforeAfterAudio (window, effectedOnly));
        EXPECT_EQ (audio.getNumChannels(), 0);
        EXPECT_EQ (audio.getNumSamples(), 0);
        EXPECT_EQ (refusal.requestsRefused(), 1);
    }
}
