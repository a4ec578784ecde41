/*
 * Drives `OutputRecorders` through short ramp blocks and checks two of its stores: the dry copy
 * taken by `holdDry` and the Keep That history that `record` fills. `prepare` fixes the channel
 * and sample limits first, then each block goes through `holdDry` before it is altered or
 * recorded. `endSourceWork` must leave the history empty and the capture idle.
 */
#include "processor/capture/OutputRecorders.h"

#include <gtest/gtest.h>

namespace
{
// No sample of the ramp is zero and the second channel is negated, so a shifted index, swapped
// channel or leftover silence changes a value. With scale 0.5, index 63 holds 32.
juce::AudioBuffer<float> rampBlock (int channels, int samples, float scale)
{
    juce::AudioBuffer<float> block (channels, samples);

    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < samples; ++i)
            block.setSample (c, i, scale * (float) (i + 1) * (c == 0 ? 1.0f : -1.0f));

    return block;
}
} // namespace

TEST (OutputRecorders, TheDryCopyIsTheBlockBeforeProcessingAndAClearedBlockIsHeldAsSilence)
{
    for (const bool cleared : { false, true })
    {
        OutputRecorders recorders;
        recorders.prepare (48000.0, 2, 64);

        // Something held from before, which a cleared block must not leave behind.
        recorders.holdDry (rampBlock (2, 64, 0.5f));

        auto block = rampBlock (2, 64, 0.001f);

        if (cleared)
            block.clear();

        recorders.holdDry (block);
        // Copied before the gain below changes the block in place, so the dry buffer is compared
        // with what went in.
        const auto entering = block;
        block.applyGain (-3.0f); // what the engine does to it afterwards

        const auto& dry = recorders.getDryBuffer();

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 64; ++i)
                ASSERT_EQ (dry.getSample (c, i), cleared ? 0.0f : entering.getSample (c, i)) << cleared << " " << c << " " << i;
    }
}

TEST (OutputRecorders, ABlockLongerOrWiderThanPreparedHoldsOnlyWhatFits)
{
    OutputRecorders recorders;
    recorders.prepare (48000.0, 1, 32);

    recorders.holdDry (rampBlock (2, 100, 1.0f));

    const auto& dry = recorders.getDryBuffer();
    ASSERT_EQ (dry.getNumChannels(), 1);
    ASSERT_EQ (dry.getNumSamples(), 32);
    // Index 31 of the ramp is 1.0 * (31 + 1) = 32, so the kept part is the start of the block, not
    // its tail.
    EXPECT_EQ (dry.getSample (0, 31), 32.0f);
}

TEST (OutputRecorders, ANewSourceEmptiesTheKeepThatHistoryItWasRecording)
{
    OutputRecorders recorders;
    recorders.getKeepThat().allocate (48000.0, 2);
    recorders.prepare (48000.0, 2, 512);

    for (int n = 0; n < 8; ++n)
    {
        auto block = rampBlock (2, 512, 0.0001f);
        recorders.holdDry (block);
        recorders.record (block);
    }

    // Without a filled history here, the zero expected after `endSourceWork` would prove nothing.
    ASSERT_EQ (recorders.getKeepThat().getFilled(), 8 * 512);

    recorders.endSourceWork();

    EXPECT_EQ (recorders.getKeepThat().getFilled(), 0);
    EXPECT_FALSE (recorders.getCapture().isCapturing());
    EXPECT_FALSE (recorders.getCapture().isComplete());

    juce::String message;
    // The text starts empty, so the refused request itself must supply the reason.
    EXPECT_FALSE (recorders.getKeepThat().request ({}, message));
    EXPECT_FALSE (message.isEmpty());
}
