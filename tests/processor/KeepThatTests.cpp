/*
 * Steps the Keep That feature through audio blocks and checks the before/after window it stores. A
 * request notes the sound, the range and the bar count, the next block freezes the recorded
 * history, and finishKeepThat cuts the window and lets recording go on. The tests often take these
 * stages one at a time, since the pending and frozen states differ between them. KeepThatRig
 * provides a processor with an allocated history, and rampInput provides audio that can be
 * recomputed from its sample index, so a window can be compared sample by sample. Refusals,
 * changes that discard the window and a restart in mid-request are covered as well.
 */
#include "tests/processor/CaptureTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

using namespace vortisane::testing;

namespace
{
// Expected word for word when nothing has been recorded, whether the history was never allocated
// or is merely empty.
constexpr auto playFirst = "Play audio before using Keep That.";
// Expected from the moment a request is accepted until finishKeepThat has ended it, so also after
// the block that freezes the history.
constexpr auto alreadyPreparing = "A Keep That snapshot is already being prepared.";

// A standalone processor without a source at 8 kHz, with the Keep That history allocated: its blocks
// process their input like the plug-in's.
struct KeepThatRig : CallbackRig
{
    // At 8 kHz and 120 BPM a bar lasts 2 s or 16,000 samples, which keeps the expected window
    // lengths round: 4 bars are 64,000. The default block of 500 samples fits 16 times into a
    // second.
    explicit KeepThatRig (float tempo = 120.0f, int maximumBlock = 500) : CallbackRig (8000.0, maximumBlock)
    {
        // The tempo decides how many samples a bar takes, so it has to be in place before a
        // request is made.
        setPlainValue (*processor, "standaloneTempo", tempo);
        // Without this call a request is refused even after audio has played, as the unallocated
        // rig in the refusal test shows.
        processor->allocateKeepThatHistory();
    }

    // Runs a request through to the stored window: one block to freeze, then the finish.
    bool keepThat (int bars)
    {
        juce::String message;

        // The refusal's sentence is dropped here; tests that check it call requestKeepThat
        // themselves.
        if (! processor->requestKeepThat (bars, message))
            return false;

        // finishKeepThat fails until a block has run after the request. The audio of this block
        // does not enter the history, so it adds nothing to the window.
        run (blockSize);
        return processor->finishKeepThat();
    }
};

// The ramp runs from -0.5 to just under 0.5 and repeats after 10,007 samples, which does not
// divide the ring's 512,000, so audio read one ring length off would not match. Channel 1 is the
// inverted half of channel 0, so swapped channels show as well.
float rampInput (int channel, int64_t n)
{
    const auto value = (float) (n % 10007) / 10007.0f - 0.5f;
    return channel == 0 ? value : -0.5f * value;
}
} // namespace

//==============================================================================
TEST (BeforeAfterWindow, CopiesDuplicateTheAudioAndShareTheState)
{
    // A window starts out with usable settings but no audio and no state, and the discard test
    // below expects these same defaults after a reset.
    BeforeAfterWindow window;
    EXPECT_FALSE (window.isComplete());
    EXPECT_EQ (window.sampleRate, 44100.0);
    EXPECT_EQ (window.tempo, 120.0);
    EXPECT_EQ (window.bars, 4);
    EXPECT_EQ (window.rangeStart, 0.0);
    EXPECT_EQ (window.rangeEnd, 1.0);
    EXPECT_TRUE (window.loopEnabled);
    EXPECT_FALSE (window.state.isValid());

    window.before.setSize (2, 10);
    window.after.setSize (2, 10);
    window.before.clear();
    window.after.clear();
    window.state = juce::ValueTree ("VORTISANE_STATE");
    EXPECT_TRUE (window.isComplete());

    // Copying duplicates the two buffers, but a juce::ValueTree is a handle to shared data. The
    // sample written to the copy therefore leaves the original at 0, while the property set
    // through the copy appears in the original too.
    auto copy = window;
    copy.before.setSample (0, 3, 0.75f);
    copy.state.setProperty ("program", 7, nullptr);
    EXPECT_EQ (window.before.getSample (0, 3), 0.0f);
    EXPECT_EQ ((int) window.state.getProperty ("program"), 7);

    // An unchanged read pointer after the move proves that the buffer was handed over and not
    // copied.
    const auto* audio = copy.after.getReadPointer (1);
    const auto moved = std::move (copy);
    EXPECT_EQ (moved.after.getReadPointer (1), audio);
    EXPECT_EQ (moved.before.getSample (0, 3), 0.75f);

    struct Shape
    {
        int beforeChannels, beforeSamples, afterChannels, afterSamples;
        bool complete;
    };

    // Both buffers need at least one channel and one sample, and their shapes must be equal. No
    // state is set here and the 1x1 window still counts as complete, so completeness depends on
    // the audio alone.
    for (const auto& shape : { Shape { 1, 1, 1, 1, true }, Shape { 2, 0, 2, 0, false }, Shape { 0, 5, 0, 5, false },
                               Shape { 2, 10, 2, 9, false }, Shape { 2, 10, 1, 10, false } })
    {
        BeforeAfterWindow w;
        w.before.setSize (shape.beforeChannels, shape.beforeSamples);
        w.after.setSize (shape.afterChannels, shape.afterSamples);
        EXPECT_EQ (w.isComplete(), shape.complete)
                << shape.beforeChannels << "x" << shape.beforeSamples << " / " << shape.afterChannels << "x" << shape.afterSamples;
    }
}

//==============================================================================
TEST (KeepThat, TheWindowHoldsFourOrEightBarsOrTheAudioThereIs)
{
    struct Row
    {
        const char* what;
        float tempo;
        int bars;
        double secondsPlayed;
        int expectedBars;
        int expectedSamples;
    };

    // At 120 BPM, 4 bars are 16 beats of 0.5 s, so 8 s or 64,000 samples. At 30 BPM, 8 bars are 32
    // beats of 2 s, so 64 s or 512,000 samples, exactly the ring's length. When less has been
    // played, the window is shorter but still reports the bar count chosen: 10 s give 80,000
    // samples and 8 bars.
    const Row rows[] {
        { "bars 4 give 4 bars", 120.0f, 4, 20.0, 4, 64000 },
        { "bars 5 give 8 bars", 120.0f, 5, 20.0, 8, 128000 },
        { "bars 0 give 4 bars", 120.0f, 0, 20.0, 4, 64000 },
        { "after 10 s of audio the window holds 10 s", 120.0f, 8, 10.0, 8, 80000 },
        { "at 30 BPM 8 bars are the whole ring", 30.0f, 8, 70.0, 8, 512000 },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        KeepThatRig rig (row.tempo);
        rig.runSeconds (row.secondsPlayed);

        // Starts with text in it so that the check below proves an accepted request clears the
        // message.
        juce::String message ("stale");
        ASSERT_TRUE (rig.processor->requestKeepThat (row.bars, message));
        EXPECT_TRUE (message.isEmpty());
        EXPECT_TRUE (rig.processor->isKeepThatPending());

        // Nothing to cut until the audio thread has frozen the history.
        EXPECT_FALSE (rig.processor->finishKeepThat());
        EXPECT_TRUE (rig.processor->isKeepThatPending());

        rig.run (500);
        EXPECT_TRUE (rig.access.keepThat().isFrozen());
        ASSERT_TRUE (rig.processor->finishKeepThat());
        EXPECT_FALSE (rig.processor->isKeepThatPending());
        // Finishing has to thaw the history as well as end the request, or recording would stay
        // stopped.
        EXPECT_FALSE (rig.access.keepThat().isFrozen());

        ASSERT_TRUE (rig.processor->hasBeforeAfterWindow());
        const auto window = rig.processor->getBeforeAfterWindow();
        EXPECT_EQ (window.before.getNumSamples(), row.expectedSamples);
        EXPECT_EQ (window.before.getNumChannels(), 2);
        EXPECT_EQ (window.bars, row.expectedBars);
        EXPECT_EQ (window.tempo, (double) row.tempo);
        EXPECT_EQ (window.sampleRate, 8000.0);
        EXPECT_TRUE (window.state.isValid());

        // Without a source, the selected length is the window's.
        EXPECT_DOUBLE_EQ (rig.processor->getSelectedSourceSeconds(), row.expectedSamples / 8000.0);
    }
}

TEST (KeepThat, TheWindowIsTheNewestDryAndProcessedAudioAcrossTheRingsWrap)
{
    // 70 s through a 64 s ring in blocks of 384 (which do not divide the ring): the last 8 s straddle
    // the wrap and the write position lies inside a block.
    KeepThatRig rig (120.0f, 384);
    std::vector<float> outputs[2];
    int64_t played = 0;

    // The loop stops after 1,459 blocks, at 560,256 samples. In a ring of 512,000 the write
    // position is then 48,256, and the newest 64,000 samples begin at 496,256, so the window is
    // joined from the ring's end and its start.
    while (played < 560000)
    {
        const auto block = rig.runInput (384, rampInput);

        for (int c = 0; c < 2; ++c)
            outputs[c].insert (outputs[c].end(), block.getReadPointer (c), block.getReadPointer (c) + 384);

        played += 384;
    }

    juce::String message;
    ASSERT_TRUE (rig.processor->requestKeepThat (4, message));

    // The freezing block is not recorded.
    rig.runInput (384, [] (int, int64_t) { return 0.9f; });
    ASSERT_TRUE (rig.processor->finishKeepThat());

    const auto window = rig.processor->getBeforeAfterWindow();
    ASSERT_EQ (window.before.getNumSamples(), 64000);
    ASSERT_EQ (window.after.getNumSamples(), 64000);

    for (int c = 0; c < 2; ++c)
    {
        for (int i = 0; i < 64000; ++i)
        {
            // Maps a window index to the sample's number since the rig started: index 63,999 is
            // the last sample played before the request. The comparisons are exact because the
            // input is recomputed by the same function and the output was captured from the same
            // blocks.
            const auto n = played - 64000 + i;
            ASSERT_EQ (window.before.getSample (c, i), rampInput (c, n)) << "channel " << c << ", sample " << i;
            ASSERT_EQ (window.after.getSample (c, i), outputs[c][(size_t) n]) << "channel " << c << ", sample " << i;
        }
    }

    // Recording has resumed with the next block.
    rig.runInput (384, [] (int, int64_t) { return 0.25f; });
    ASSERT_TRUE (rig.keepThat (4));
    const auto next = rig.processor->getBeforeAfterWindow();
    // The newest 384 samples are the 0.25 block. The one just before them is the last ramp sample,
    // so the 0.9 block left neither audio nor a gap in the history.
    EXPECT_EQ (next.before.getSample (0, 63999), 0.25f);
    EXPECT_EQ (next.before.getSample (0, 63999 - 383), 0.25f);
    EXPECT_EQ (next.before.getSample (1, 63999 - 384), rampInput (1, played - 1));
}

TEST (KeepThat, BlocksLongerThanPreparedAreKeptWhole)
{
    // JACK changes its buffer size without a new prepare: blocks eight times the prepared size come
    // in, and the window still holds every sample of the dry and processed audio, in order.
    KeepThatRig rig (120.0f, 384);
    // Each block is 3,072 samples, although the rig was prepared for 384.
    constexpr int longBlock = 8 * 384;
    std::vector<float> outputs[2];
    int64_t played = 0;

    // Twenty blocks make 61,440 samples, just under the 64,000 of 4 bars, so the window must hold
    // everything played from the first sample on. A block cut down to the prepared size would
    // shorten it.
    while (played < 20 * longBlock)
    {
        const auto block = rig.runInput (longBlock, rampInput);

        for (int c = 0; c < 2; ++c)
            outputs[c].insert (outputs[c].end(), block.getReadPointer (c), block.getReadPointer (c) + longBlock);

        played += longBlock;
    }

    juce::String message;
    ASSERT_TRUE (rig.processor->requestKeepThat (4, message));
    rig.runInput (longBlock, [] (int, int64_t) { return 0.9f; });
    ASSERT_TRUE (rig.processor->finishKeepThat());

    const auto window = rig.processor->getBeforeAfterWindow();
    ASSERT_EQ (window.before.getNumSamples(), 61440);

    for (int c = 0; c < 2; ++c)
    {
        for (int i = 0; i < window.before.getNumSamples(); ++i)
        {
            const auto n = played - window.before.getNumSamples() + i;
            ASSERT_EQ (window.before.getSample (c, i), rampInput (c, n)) << "channel " << c << ", sample " << i;
            ASSERT_EQ (window.after.getSample (c, i), outputs[c][(size_t) n]) << "channel " << c << ", sample " << i;
        }
    }
}

TEST (KeepThat, TheWindowRemembersTheRequestsSoundAndRangeAndHandsOutItsOwnCopy)
{
    KeepThatRig rig;
    juce::String error;
    // The range is set before any audio is played, since setting one empties the history.
    ASSERT_TRUE (rig.processor->setSourceRange (0.25, 0.5, false, false, error));

    for (int block = 0; block < 144; ++block) // 9 s
        rig.runInput (500, rampInput);

    setPlainValue (*rig.processor, "drive", 61.0f);

    juce::String message;
    ASSERT_TRUE (rig.processor->requestKeepThat (4, message));

    // Changes after the request do not reach the window.
    setPlainValue (*rig.processor, "drive", 10.0f);
    rig.run (500);
    ASSERT_TRUE (rig.processor->finishKeepThat());

    auto window = rig.processor->getBeforeAfterWindow();
    EXPECT_EQ (window.rangeStart, 0.25);
    EXPECT_EQ (window.rangeEnd, 0.5);
    EXPECT_FALSE (window.loopEnabled);
    EXPECT_NEAR (nodeValue (window.state, "drive"), 61.0, 1.0e-4);

    // A plain copy would share its state tree with the stored window, and this edit would then
    // reach it. Reading 61 again below shows that the getter hands out a separate tree.
    window.state.getChildWithProperty ("id", "drive").setProperty ("value", 99.0, nullptr);
    window.before.clear();
    const auto again = rig.processor->getBeforeAfterWindow();
    EXPECT_NEAR (nodeValue (again.state, "drive"), 61.0, 1.0e-4);
    EXPECT_GT (again.before.getMagnitude (0, again.before.getNumSamples()), 0.0f);
}

TEST (KeepThat, RefusalsCarryTheirSentences)
{
    juce::String message;

    // Rings never allocated.
    CallbackRig unallocated (8000.0, 500);
    unallocated.runSeconds (1.0);
    EXPECT_FALSE (unallocated.processor->requestKeepThat (4, message));
    EXPECT_EQ (message, playFirst);

    // Allocated, but no audio has passed.
    KeepThatRig rig;
    // Old text must be replaced by the refusal, not left standing or added to.
    message = "stale";
    EXPECT_FALSE (rig.processor->requestKeepThat (4, message));
    EXPECT_EQ (message, playFirst);
    EXPECT_FALSE (rig.processor->isKeepThatPending());

    rig.runSeconds (1.0);
    ASSERT_TRUE (rig.processor->requestKeepThat (4, message));

    // Until a block has frozen the history, every further request is refused.
    for (int attempt = 0; attempt < 3; ++attempt)
    {
        EXPECT_FALSE (rig.processor->requestKeepThat (8, message));
        EXPECT_EQ (message, alreadyPreparing);
        EXPECT_FALSE (rig.processor->finishKeepThat());
    }

    rig.run (500);
    EXPECT_FALSE (rig.processor->requestKeepThat (8, message));
    EXPECT_EQ (message, alreadyPreparing);

    // The first request's 4 bars, not the refused 8: only the 1 s played.
    ASSERT_TRUE (rig.processor->finishKeepThat());
    const auto window = rig.processor->getBeforeAfterWindow();
    EXPECT_EQ (window.bars, 4);
    EXPECT_EQ (window.before.getNumSamples(), 8000);

    // Once the finish has ended the first request, a new one is accepted at once, with the history
    // kept from before.
    EXPECT_TRUE (rig.processor->requestKeepThat (8, message));
}

TEST (KeepThat, ANewRangeOrSourceDiscardsTheWindowAndEmptiesTheHistory)
{
    struct Row
    {
        const char* what;
        // Each change runs on a rig of its own that has both a stored window and a pending
        // request, so one row cannot hide what another fails to discard.
        std::function<void (VortisaneAudioProcessor&)> change;
    };

    const Row rows[] {
        { "a new range",
          [] (VortisaneAudioProcessor& p)
          {
              juce::String e;
              p.setSourceRange (0.1, 0.2, true, false, e);
          } },
        { "a new source", [] (VortisaneAudioProcessor& p) { p.publishLoadedSample (makeConstantSample (8000, 0.1f, 8000.0)); } },
        { "clearing the source", [] (VortisaneAudioProcessor& p) { p.clearSource(); } },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        KeepThatRig rig;
        rig.runSeconds (10.0);
        ASSERT_TRUE (rig.keepThat (4));
        ASSERT_TRUE (rig.processor->hasBeforeAfterWindow());

        // A request that is waiting for its freeze is withdrawn too.
        juce::String message;
        ASSERT_TRUE (rig.processor->requestKeepThat (8, message));

        row.change (*rig.processor);

        EXPECT_FALSE (rig.processor->hasBeforeAfterWindow());
        EXPECT_FALSE (rig.processor->isKeepThatPending());
        EXPECT_EQ (rig.access.keepThat().getFilled(), 0);

        const auto window = rig.processor->getBeforeAfterWindow();
        // After a discard the getter returns a default window with no audio, not the last one
        // kept.
        EXPECT_EQ (window.before.getNumSamples(), 0);
        EXPECT_EQ (window.after.getNumChannels(), 0);
        EXPECT_EQ (window.sampleRate, 44100.0);
        EXPECT_FALSE (window.state.isValid());

        EXPECT_FALSE (rig.processor->requestKeepThat (4, message));
        EXPECT_EQ (message, playFirst);

        // Recording goes on from the change.
        rig.runSeconds (2.0);
        ASSERT_TRUE (rig.keepThat (4));
        // Only the 2 s since the change are there, 16,000 samples; the 10 s played before it would
        // have filled all 4 bars.
        EXPECT_EQ (rig.processor->getBeforeAfterWindow().before.getNumSamples(), 16000);
    }
}

TEST (KeepThat, WithoutASourceOrAWindowNoSecondsAreSelected)
{
    KeepThatRig rig;
    // The source comes first and the stored window second, so with neither of them the length is 0
    // and not the window's default of 4 bars.
    EXPECT_EQ (rig.processor->getSelectedSourceSeconds(), 0.0);
    EXPECT_FALSE (rig.processor->hasBeforeAfterWindow());
}

// A device restart between the request and the finish used to leave an empty history behind, from
// which the finish built an empty window, stored it over the kept one and reported success.
TEST (KeepThatSafety, ADeviceRestartUnderARequestKeepsTheStoredWindow)
{
    KeepThatRig rig;
    rig.runSeconds (10.0);
    ASSERT_TRUE (rig.keepThat (4));
    const auto kept = rig.processor->getBeforeAfterWindow();
    ASSERT_EQ (kept.before.getNumSamples(), 64000);

    rig.runSeconds (3.0);
    juce::String message;
    ASSERT_TRUE (rig.processor->requestKeepThat (8, message));

    // Preparing again stands in for the device restart. The block after it meets a request whose
    // recorded audio is gone.
    rig.processor->prepareToPlay (8000.0, 500);
    rig.run (500);

    // The finish reports failure but still ends the request; if it stayed pending, every later
    // request would be refused as already being prepared.
    EXPECT_FALSE (rig.processor->finishKeepThat());
    EXPECT_FALSE (rig.processor->isKeepThatPending());

    const auto stored = rig.processor->getBeforeAfterWindow();
    ASSERT_EQ (stored.before.getNumSamples(), 64000);
    EXPECT_EQ (stored.bars, 4);

    // Steps of 997 samples spot-check 65 positions across the window.
    for (int i = 0; i < 64000; i += 997)
        EXPECT_EQ (stored.before.getSample (0, i), kept.before.getSample (0, i));

    // The history records again and the next request works.
    rig.runSeconds (1.0);
    ASSERT_TRUE (rig.keepThat (4));
    // The 8,000 samples are the second played last, so neither the 13 s before the restart nor the
    // block run under the request is in the history.
    EXPECT_EQ (rig.processor->getBeforeAfterWindow().before.getNumSamples(), 8000);
}
