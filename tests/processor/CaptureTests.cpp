/*
 * Captures a processed loop from the standalone processor and checks its length, level, lifetime
 * and exported WAV. Most tests publish a synthetic sample, call startCapture, drive the audio
 * callback through CallbackRig until the recorder is full, and then read the result from
 * buildMatchedCapture or exportCaptureWav. Both give a result only for a complete capture, so the
 * order of publish, start, run and read matters. The loudness test feeds the recorder directly to
 * control the dry and processed levels, and the last two tests make the file system refuse writes
 * to show that an existing export survives.
 */
#include "tests/processor/CaptureTestSupport.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/WavFileInspection.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cmath>
#include <csignal>
#include <functional>

using namespace vortisane::testing;

namespace
{
// The expected sentences are spelled out instead of being taken from the processor, so a changed
// wording fails here.
constexpr auto loadFirst = "Load a sample in the standalone app before capturing.";
constexpr auto alreadyCapturing = "A capture is already in progress.";
constexpr auto chooseWritable = "Choose a writable WAV file.";
constexpr auto captureFirst = "Capture a processed loop before exporting.";
constexpr auto folderFailed = "Could not create the WAV output folder.";

// This is 10^(24/20), the linear form of the +24 dB at which the loudness match stops.
constexpr float maximumMatchGain = 15.8489319246f;

// The tests delete nothing they write below this folder. The exact listings of the exports folder
// therefore need it to hold nothing from an earlier test.
juce::File homeFolder()
{
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory);
}

// Success is read from the text alone: an empty string means the range was accepted. Start and end
// are fractions of the whole source, not seconds or frames.
juce::String setRange (VortisaneAudioProcessor& processor, double start, double end, bool loop)
{
    juce::String error;
    processor.setSourceRange (start, end, loop, false, error);
    return error;
}

// A one-bar capture of a constant source at 8 kHz, left recording after one block or run to its end.
void startOneBarCapture (CallbackRig& rig, bool finished)
{
    // 80,000 frames at 8 kHz are 10 s, longer than the 2 s bar, so the source length never limits
    // the capture.
    rig.processor->publishLoadedSample (makeConstantSample (80000, 0.5f, 8000.0));

    juce::String message;
    // A failed ASSERT leaves only this helper, and the calling test continues. That is also why
    // the helper has to return void.
    ASSERT_TRUE (rig.processor->startCapture (1, false, message)) << message;

    // One bar is 16,000 samples here, so a single block of 4,000 leaves the capture a quarter
    // done. The callers prepare the rig for blocks of 4,000, which this block just fills.
    if (finished)
        rig.runUntilCaptureEnds();
    else
        rig.run (4000);
}

// Lists names only, without descending into subfolders. Folders count as well as files, so a
// leftover of either kind breaks an exact comparison.
juce::StringArray filesIn (const juce::File& folder)
{
    juce::StringArray names;

    for (const auto& file : folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
        names.add (file.getFileName());

    // The order in which a directory is read is not fixed, so the names are sorted before they are
    // compared.
    names.sort (false);
    return names;
}
} // namespace

//==============================================================================
TEST (Capture, LengthsFollowBarsTempoRateRangeAndTail)
{
    struct Row
    {
        const char* what;
        double deviceRate;
        float tempo;
        int bars;
        bool tail;
        bool loop;
        int sourceFrames;
        double sourceRate;
        double rangeStart, rangeEnd;
        // Both lengths are in samples at the device rate, not the source rate. The total is the
        // loop plus 4 s when the tail is on: 384,000 + 4 x 48,000 = 576,000.
        int loopLength, totalLength;
    };

    // A bar is four beats, so 120 BPM gives 2 s or 96,000 samples at 48 kHz. The capped row plays
    // 0.2 of a 10 s source, 2 s instead of the 64 s of 16 bars. The halves come from 2 x 44100.25
    // = 88200.5, which gives 88200, from 4 x 8000.125 = 32000.5, which gives a tail of 32000, and
    // from 1001 / 96000 x 48000 = 500.5, which gives 501. The first two would be one higher if
    // halves were rounded away from zero.
    const Row rows[] {
        { "4 bars at 120 BPM", 48000.0, 120.0f, 4, false, true, 480000, 48000.0, 0.0, 1.0, 384000, 384000 },
        { "4 bars and the tail", 48000.0, 120.0f, 4, true, true, 480000, 48000.0, 0.0, 1.0, 384000, 576000 },
        { "0 bars count as 1", 48000.0, 120.0f, 0, false, true, 480000, 48000.0, 0.0, 1.0, 96000, 96000 },
        { "40 bars count as 16", 48000.0, 120.0f, 40, false, true, 480000, 48000.0, 0.0, 1.0, 1536000, 1536000 },
        { "a one-shot range of 2 s caps 16 bars at 60 BPM", 48000.0, 60.0f, 16, false, false, 441000, 44100.0, 0.2, 0.4, 96000, 96000 },
        { "a longer one-shot range does not cap", 48000.0, 120.0f, 1, true, false, 441000, 44100.0, 0.0, 1.0, 96000, 288000 },
        { "the loop length rounds a half to even", 44100.25, 120.0f, 1, false, true, 441000, 44100.0, 0.0, 1.0, 88200, 88200 },
        { "the tail rounds a half to even", 8000.125, 120.0f, 1, true, true, 80000, 8000.0, 0.0, 1.0, 16000, 48000 },
        { "the one-shot cap rounds a half away from zero", 48000.0, 120.0f, 4, false, false, 1001, 96000.0, 0.0, 1.0, 501, 501 },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        CallbackRig rig (row.deviceRate);
        setPlainValue (*rig.processor, "standaloneTempo", row.tempo);
        rig.processor->publishLoadedSample (makeConstantSample (row.sourceFrames, 0.25f, row.sourceRate));
        EXPECT_TRUE (setRange (*rig.processor, row.rangeStart, row.rangeEnd, row.loop).isEmpty());

        // Starting with old text shows that a successful start empties the message and does not
        // just leave it alone.
        juce::String message ("stale");
        ASSERT_TRUE (rig.processor->startCapture (row.bars, row.tail, message));
        EXPECT_TRUE (message.isEmpty());
        EXPECT_TRUE (rig.processor->isCapturing());
        EXPECT_EQ (rig.access.captureRecorder().getLoopSamples(), row.loopLength);
        EXPECT_EQ (rig.access.captureRecorder().getTotalSamples(), row.totalLength);
        // No block has run yet, so the recorder's buffer must have its full length from the start.
        EXPECT_EQ (rig.access.captureRecorder().getBuffer().getNumSamples(), row.totalLength);
        // The processor reports the bars after clamping to 1..16, not the number that was asked
        // for.
        EXPECT_EQ (rig.processor->getCaptureBars(), juce::jlimit (1, 16, row.bars));
        EXPECT_EQ (rig.processor->getCaptureSampleRate(), row.deviceRate);
    }
}

TEST (Capture, StartingSeeksToTheRangeStartPlaysAndMarksTheStateDirty)
{
    CallbackRig rig;
    rig.processor->publishLoadedSample (makeConstantSample (48000, 0.25f));
    setRange (*rig.processor, 0.25, 0.75, true);
    // Publishing and setting the range come first, so a flag they raised could satisfy the check
    // below. Clearing it here leaves startCapture as the only possible cause.
    rig.access.unsavedChanges().clear();
    const auto seeks = rig.access.sourcePlayer().getSeekCount();

    juce::String message;
    ASSERT_TRUE (rig.processor->startCapture (1, false, message));
    EXPECT_TRUE (rig.processor->isSourcePlaying());
    // The target alone would prove little, because the range was set to the same start beforehand.
    // The higher count shows that startCapture itself asked for a seek.
    EXPECT_GT (rig.access.sourcePlayer().getSeekCount(), seeks);
    EXPECT_EQ (rig.access.sourcePlayer().getSeekTarget(), 0.25);
    EXPECT_TRUE (rig.processor->isStateDirty());
    EXPECT_EQ (rig.processor->getCaptureProgress(), 0.0f);
}

TEST (Capture, RefusalsCarryTheirSentences)
{
    juce::String message;

    // The plug-in never captures, with or without a sample.
    CallbackRig plugin (48000.0, 512, false);
    EXPECT_FALSE (plugin.processor->startCapture (4, true, message));
    EXPECT_EQ (message, loadFirst);
    plugin.processor->publishLoadedSample (makeConstantSample (48000, 0.25f));
    // The old text must be overwritten, so a refusal that left the message untouched would fail.
    message = "stale";
    EXPECT_FALSE (plugin.processor->startCapture (4, true, message));
    EXPECT_EQ (message, loadFirst);
    EXPECT_FALSE (plugin.processor->isCapturing());

    CallbackRig rig;
    EXPECT_FALSE (rig.processor->startCapture (4, true, message));
    EXPECT_EQ (message, loadFirst);

    rig.processor->publishLoadedSample (makeConstantSample (48000, 0.25f));
    ASSERT_TRUE (rig.processor->startCapture (2, false, message));
    rig.run (512);

    // A second start leaves the running capture alone.
    EXPECT_FALSE (rig.processor->startCapture (4, true, message));
    EXPECT_EQ (message, alreadyCapturing);
    EXPECT_TRUE (rig.processor->isCapturing());
    // Two bars without a tail are 192,000 samples. Had the second request been taken, the total
    // would be 576,000 and the write position would be back at 0.
    EXPECT_EQ (rig.access.captureRecorder().getTotalSamples(), 192000);
    EXPECT_EQ (rig.access.captureRecorder().getWritePosition(), 512);

    // Nothing to export while it records.
    EXPECT_EQ (rig.processor->buildMatchedCapture().getNumSamples(), 0);
    EXPECT_FALSE (rig.processor->exportCaptureWav (homeFolder().getChildFile ("early.wav"), message));
    EXPECT_EQ (message, captureFirst);
    // The refusal has to come before anything is created at the target.
    EXPECT_FALSE (homeFolder().getChildFile ("early.wav").exists());
}

TEST (Capture, ExportRefusesTargetsAndMissingCaptures)
{
    CallbackRig rig;
    juce::String message;

    // Before any capture.
    EXPECT_FALSE (rig.processor->exportCaptureWav (homeFolder().getChildFile ("take.wav"), message));
    EXPECT_EQ (message, captureFirst);

    rig.processor->publishLoadedSample (makeConstantSample (96000, 0.25f));
    ASSERT_TRUE (rig.processor->startCapture (1, false, message));
    rig.runUntilCaptureEnds();
    // Without a complete capture the rows below would all get the sentence about capturing first,
    // and the target checks would never be reached.
    ASSERT_TRUE (rig.processor->isCaptureComplete());

    // A plain file stands where the export needs a folder, so creating the folder "inside" below
    // it must fail.
    auto blocker = homeFolder().getChildFile ("a-file");
    ASSERT_TRUE (blocker.replaceWithText ("not a folder"));

    struct Row
    {
        juce::File target;
        const char* sentence;
    };

    // The three targets are an empty path, an existing folder and a path that runs through a plain
    // file. The first two are refused as targets, the third only when its folder cannot be
    // created.
    for (const auto& row : { Row { juce::File(), chooseWritable }, Row { homeFolder(), chooseWritable },
                             Row { blocker.getChildFile ("inside").getChildFile ("take.wav"), folderFailed } })
    {
        SCOPED_TRACE (row.target.getFullPathName());
        message = "stale";
        EXPECT_FALSE (rig.processor->exportCaptureWav (row.target, message));
        EXPECT_EQ (message, row.sentence);
    }

    EXPECT_EQ (blocker.loadFileAsString(), "not a folder");
}

TEST (Capture, ACompleteCaptureExportsAsATwentyFourBitWavWithItsRangeComment)
{
    CallbackRig rig;
    // The channel number shifts the phase, so the left and right channels differ.
    rig.processor->publishLoadedSample (
            makeSample (480000, 2, 48000.0, [] (int c, int i) { return 0.4f * (float) std::sin (0.01 * i + c); }));

    juce::String message;
    ASSERT_TRUE (rig.processor->startCapture (4, true, message));

    rig.run (512);
    // Progress counts the whole capture including the tail: 512 of 384,000 + 192,000 samples,
    // about 0.0009.
    EXPECT_NEAR (rig.processor->getCaptureProgress(), 512.0f / 576000.0f, 1.0e-7f);

    rig.runUntilCaptureEnds();
    EXPECT_FALSE (rig.processor->isCapturing());
    EXPECT_TRUE (rig.processor->isCaptureComplete());
    EXPECT_EQ (rig.processor->getCaptureProgress(), 1.0f);

    // The target's folder does not exist yet: the export creates it.
    const auto folder = homeFolder().getChildFile ("exports");
    const auto target = folder.getChildFile ("take.wav");
    ASSERT_TRUE (rig.processor->exportCaptureWav (target, message)) << message;
    EXPECT_TRUE (message.isEmpty());

    WavReadBack wav;
    ASSERT_TRUE (readWav (target, wav));
    EXPECT_EQ (wav.bitsPerSample, 24u);
    EXPECT_FALSE (wav.floatingPoint);
    EXPECT_EQ (wav.sampleRate, 48000.0);
    EXPECT_EQ (wav.length, 576000);
    EXPECT_EQ (wav.channels, 2);
    // 10^-0.05 is a peak of -1 dB, about 0.891. The small allowance covers rounding to 24 bits.
    EXPECT_LE (wav.audio.getMagnitude (0, wav.audio.getNumSamples()), (float) std::pow (10.0, -0.05) + 1.0e-6f);
    // A silent file would also stay below the peak limit, so the loop part must carry some level.
    // The tail is left out because it may be nearly silent.
    EXPECT_GT (wav.audio.getRMSLevel (0, 0, 384000), 0.01f);

    const auto chunks = readRiffChunks (target);
    // No range was set in this test, so the comment shows the whole source in loop mode.
    EXPECT_EQ (infoComment (chunks), "Vortisane sourceRangeStart=0.000000000; sourceRangeEnd=1.000000000; sourceRangeMode=loop");

    // Nothing but the file itself is left in the folder.
    EXPECT_EQ (filesIn (folder), juce::StringArray { "take.wav" });

    // The capture stays and can be exported again.
    EXPECT_TRUE (rig.processor->isCaptureComplete());
    EXPECT_TRUE (rig.processor->exportCaptureWav (folder.getChildFile ("again.wav"), message));
}

TEST (Capture, TheCommentRecordsTheRangeWithNineDecimalsAndTheMode)
{
    EXPECT_EQ (VortisaneAudioProcessor::sourceRangeMetadataText (0.25, 0.75, true),
               "Vortisane sourceRangeStart=0.250000000; sourceRangeEnd=0.750000000; sourceRangeMode=loop");
    EXPECT_EQ (VortisaneAudioProcessor::sourceRangeMetadataText (0.0, 1.0, false),
               "Vortisane sourceRangeStart=0.000000000; sourceRangeEnd=1.000000000; sourceRangeMode=one-shot");
    // One third is cut to nine decimals. The start lies above the end here, and the text keeps
    // both as given without swapping them.
    EXPECT_EQ (VortisaneAudioProcessor::sourceRangeMetadataText (1.0 / 3.0, 0.123456789012, true),
               "Vortisane sourceRangeStart=0.333333333; sourceRangeEnd=0.123456789; sourceRangeMode=loop");

    // An exported one-shot capture carries the range it was recorded from.
    CallbackRig rig (8000.0);
    rig.processor->publishLoadedSample (makeConstantSample (80000, 0.25f, 8000.0));
    // Half of the 10 s source is 5 s, longer than the one bar of 2 s, so the one-shot cap plays no
    // part in this capture.
    setRange (*rig.processor, 0.25, 0.75, false);

    juce::String message;
    ASSERT_TRUE (rig.processor->startCapture (1, false, message));
    rig.runUntilCaptureEnds();

    const auto target = homeFolder().getChildFile ("one-shot.wav");
    ASSERT_TRUE (rig.processor->exportCaptureWav (target, message)) << message;
    EXPECT_EQ (infoComment (readRiffChunks (target)),
               "Vortisane sourceRangeStart=0.250000000; sourceRangeEnd=0.750000000; sourceRangeMode=one-shot");
}

TEST (Capture, AfterTheLoopPartTheSourceIsSilencedForTheTail)
{
    // With the effect fully dry the capture is the played source itself: the loop part ends 256
    // samples into a block (96,000 = 187.5 blocks of 512), and from there on the block is silent.
    CallbackRig rig;
    setPlainValue (*rig.processor, "mix", 0.0f);
    rig.processor->publishLoadedSample (makeConstantSample (480000, 0.5f));

    juce::String message;
    ASSERT_TRUE (rig.processor->startCapture (1, true, message));
    ASSERT_EQ (rig.access.captureRecorder().getLoopSamples(), 96000);
    rig.runUntilCaptureEnds();

    const auto capture = rig.processor->buildMatchedCapture();
    ASSERT_EQ (capture.getNumSamples(), 288000);

    for (int c = 0; c < 2; ++c)
    {
        // Index 95,999 is the last sample of the loop and 96,000 the first of the tail. The exact
        // comparisons on both sides require the cut to fall between them, not at the edge of a
        // block.
        EXPECT_EQ (capture.getSample (c, 95999), 0.5f);
        EXPECT_EQ (capture.getSample (c, 1000), 0.5f);
        EXPECT_EQ (capture.getMagnitude (c, 96000, 192000), 0.0f);
    }

    // The source kept playing, only the capture's tail silenced it.
    EXPECT_TRUE (rig.processor->isSourcePlaying());
}

TEST (Capture, TheTailHoldsOnlyTheEffectsDecay)
{
    struct Row
    {
        const char* what;
        float delay, resonance;
        bool silentTail;
    };

    for (const auto& row : { Row { "without echo or resonator the tail is silent", 0.0f, 0.0f, true },
                             Row { "an echo rings on into the tail", 60.0f, 0.0f, false } })
    {
        SCOPED_TRACE (row.what);
        CallbackRig rig;
        setPlainValue (*rig.processor, "delay", row.delay);
        setPlainValue (*rig.processor, "feedback", 60.0f);
        setPlainValue (*rig.processor, "resonance", row.resonance);
        // Matching is switched off so that the thresholds below apply to the recorded level, not
        // to one scaled by a gain.
        setPlainValue (*rig.processor, "matchSourceLevel", 0.0f);
        rig.processor->publishLoadedSample (
                makeSample (480000, 1, 48000.0, [] (int, int i) { return 0.5f * (float) std::sin (0.05 * i); }));

        juce::String message;
        ASSERT_TRUE (rig.processor->startCapture (1, true, message));
        rig.runUntilCaptureEnds();

        const auto capture = rig.processor->buildMatchedCapture();
        ASSERT_EQ (capture.getNumSamples(), 288000);
        // The loop must be audible, otherwise a capture that recorded nothing would pass as a
        // silent tail.
        EXPECT_GT (capture.getRMSLevel (0, 0, 96000), 0.05f);

        // Past the first 50 ms of the tail.
        const auto tailPeak = juce::jmax (capture.getMagnitude (0, 98400, 189600), capture.getMagnitude (1, 98400, 189600));

        // The range starts 2,400 samples after the loop, at 98,400, and runs to the end, because
        // 98,400 + 189,600 = 288,000. The silent case allows a tiny residue instead of asking for
        // exact zero.
        if (row.silentTail)
            EXPECT_LT (tailPeak, 1.0e-6f);
        else
            EXPECT_GT (tailPeak, 0.01f);
    }
}

// The gain is the root of dry power over processed power, measured over the loop only, times
// 10^(level / 20). With 0.5 dry and 0.25 processed the powers are 0.25 and 0.0625, their ratio is
// 4 and the gain is 2. That one gain scales the tail as well, so 0.1 becomes 0.2.
TEST (Capture, TheLoudnessMatchBringsTheLoopToTheDryPowerTimesTheResultLevel)
{
    struct Row
    {
        const char* what;
        bool match;
        float resultLevel;
        float loopDry, loopProcessed; // constant values over the loop part
        float tailProcessed;          // over the tail, whose dry copy is 0.7
        float expectedGain;
    };

    // In the second row the loud tail of 0.9 would pull the gain below 1 if it were measured. In
    // the fourth, 1.0 over 0.001 asks for 1000 and is held at 15.85. The silent loop has no power
    // to divide by, so the gain stays 1 although its tail holds signal.
    const Row rows[] {
        { "a quarter of the dry power comes out 6 dB louder", true, 0.0f, 0.5f, 0.25f, 0.1f, 2.0f },
        { "the tail never counts", true, 0.0f, 0.3f, 0.3f, 0.9f, 1.0f },
        { "the Result Level is applied on top", true, -6.0f, 0.4f, 0.4f, 0.2f, (float) std::pow (10.0, -6.0 / 20.0) },
        { "the gain stops at +24 dB", true, 0.0f, 1.0f, 0.001f, 0.001f, maximumMatchGain },
        { "a silent loop is returned unscaled", true, 0.0f, 0.5f, 0.0f, 0.3f, 1.0f },
        { "without matching the capture is returned as recorded", false, 0.0f, 0.5f, 0.25f, 0.1f, 1.0f },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        CallbackRig rig (8000.0, 4000);
        setPlainValue (*rig.processor, "matchSourceLevel", row.match ? 1.0f : 0.0f);
        setPlainValue (*rig.processor, "resultLevel", row.resultLevel);
        rig.processor->publishLoadedSample (makeConstantSample (80000, 0.5f, 8000.0));

        juce::String message;
        ASSERT_TRUE (rig.processor->startCapture (1, true, message)); // 16,000 + 32,000 samples
        ASSERT_EQ (rig.access.captureRecorder().getLoopSamples(), 16000);

        // The matching settings are those at the start.
        setPlainValue (*rig.processor, "matchSourceLevel", row.match ? 0.0f : 1.0f);
        setPlainValue (*rig.processor, "resultLevel", 12.0f);

        // Blocks of 3000 cross from the loop into the tail inside a block.
        while (rig.processor->isCapturing())
        {
            // The callback is never run in this test. Recording hand-made blocks directly fixes
            // both levels exactly, and filling the recorder is what ends the capture.
            const auto position = rig.access.captureRecorder().getWritePosition();
            juce::AudioBuffer<float> dry (2, 3000), processed (2, 3000);

            for (int i = 0; i < 3000; ++i)
            {
                // The block that starts at 15,000 holds 1,000 loop samples and 2,000 tail samples.
                // The total of 48,000 is exactly 16 blocks, so the last one ends with the capture.
                const auto inLoop = position + i < 16000;

                for (int c = 0; c < 2; ++c)
                {
                    dry.setSample (c, i, inLoop ? row.loopDry : 0.7f);
                    processed.setSample (c, i, inLoop ? row.loopProcessed : row.tailProcessed);
                }
            }

            rig.access.captureRecorder().record (dry, processed);
        }

        const auto matched = rig.processor->buildMatchedCapture();
        ASSERT_EQ (matched.getNumSamples(), 48000);

        for (int c = 0; c < 2; ++c)
        {
            // The tolerance grows with the gain, because a larger gain also enlarges the rounding
            // error.
            EXPECT_NEAR (matched.getSample (c, 0), row.loopProcessed * row.expectedGain, 1.0e-6f * (1.0f + row.expectedGain));
            EXPECT_NEAR (matched.getSample (c, 15999), row.loopProcessed * row.expectedGain, 1.0e-6f * (1.0f + row.expectedGain));
            EXPECT_NEAR (matched.getSample (c, 16000), row.tailProcessed * row.expectedGain, 1.0e-6f * (1.0f + row.expectedGain));
            EXPECT_NEAR (matched.getSample (c, 47999), row.tailProcessed * row.expectedGain, 1.0e-6f * (1.0f + row.expectedGain));
        }

        // The stored capture itself keeps its recorded level.
        EXPECT_EQ (rig.access.captureRecorder().getBuffer().getSample (0, 0), row.loopProcessed);
    }
}

TEST (Capture, CancellingAndNewSourcesOrRangesForgetTheCapture)
{
    struct Row
    {
        const char* what;
        std::function<void (VortisaneAudioProcessor&)> end;
    };

    // Each action must drop the capture completely. Otherwise audio from the previous source or
    // range could still be exported.
    const Row rows[] {
        { "cancel", [] (VortisaneAudioProcessor& p) { p.cancelCapture(); } },
        { "a new range", [] (VortisaneAudioProcessor& p) { setRange (p, 0.1, 0.9, true); } },
        { "a new source", [] (VortisaneAudioProcessor& p) { p.publishLoadedSample (makeConstantSample (8000, 0.1f, 8000.0)); } },
        { "clearing the source", [] (VortisaneAudioProcessor& p) { p.clearSource(); } },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);

        // Every action is tried on a capture still recording and on a finished one.
        for (const auto finished : { false, true })
        {
            CallbackRig rig (8000.0, 4000);
            startOneBarCapture (rig, finished);

            EXPECT_EQ (rig.processor->isCaptureComplete(), finished);
            row.end (*rig.processor);

            EXPECT_FALSE (rig.processor->isCapturing());
            EXPECT_FALSE (rig.processor->isCaptureComplete());
            EXPECT_EQ (rig.access.captureRecorder().getWritePosition(), 0);
            EXPECT_EQ (rig.processor->getCaptureProgress(), 0.0f);
            // A forgotten capture comes back as a buffer without channels, not as one full of
            // silence.
            EXPECT_EQ (rig.processor->buildMatchedCapture().getNumChannels(), 0);

            // The recorder has stopped for good.
            rig.run (4000);
            EXPECT_EQ (rig.access.captureRecorder().getWritePosition(), 0);
        }
    }
}

// The audio device restarting (a new rate or buffer size, a server that came back) or a host preparing
// again stops the source's playback: a capture still recording would fill the rest of its bars with
// silence, or with sound made at the new rate under the first rate's header, and then offer that as
// complete. It ends unfinished, and the count tells the window; a finished capture stays.
TEST (Capture, PreparingAgainEndsARecordingCaptureAndKeepsAFinishedOne)
{
    struct Row
    {
        const char* what;
        double rate;
        int block;
    };

    const Row rows[] { { "the same device again", 8000.0, 4000 }, { "another rate", 16000.0, 4000 }, { "another block size", 8000.0, 1000 } };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);

        for (const auto finished : { false, true })
        {
            CallbackRig rig (8000.0, 4000);
            startOneBarCapture (rig, finished);

            // The length is read before preparing again, so it is the one the capture was made
            // with.
            const auto loopSamples = rig.access.captureRecorder().getLoopSamples();
            rig.processor->prepareToPlay (row.rate, row.block);

            EXPECT_FALSE (rig.processor->isCapturing());
            EXPECT_EQ (rig.processor->isCaptureComplete(), finished);
            // Only a capture that was cut off raises the count. A finished one is not reported as
            // interrupted.
            EXPECT_EQ (rig.processor->getInterruptedCaptureCount(), finished ? 0u : 1u);

            // Playing on at the new settings never completes the ended capture.
            rig.processor->play();
            // Forty blocks are 160,000 samples, or 40,000 with the small block. Both exceed the
            // bar, 16,000 samples at 8 kHz and 32,000 at 16 kHz, so a capture that went on would
            // have finished.
            for (int i = 0; i < 40; ++i)
                rig.run (row.block);

            EXPECT_EQ (rig.processor->isCaptureComplete(), finished);

            if (finished)
            {
                EXPECT_EQ (rig.processor->buildMatchedCapture().getNumSamples(), loopSamples);
                // The finished capture keeps the rate it was recorded at, even when the device now
                // runs at 16 kHz. Its export would otherwise play at the wrong speed.
                EXPECT_EQ (rig.processor->getCaptureSampleRate(), 8000.0);
            }
            else
            {
                EXPECT_EQ (rig.processor->buildMatchedCapture().getNumChannels(), 0);
                juce::String message;
                // The source survives preparing again, so a new capture can start without
                // publishing one, and it takes the new rate.
                ASSERT_TRUE (rig.processor->startCapture (1, false, message)) << message;
                EXPECT_EQ (rig.processor->getCaptureSampleRate(), row.rate);
            }
        }
    }
}

//==============================================================================
// A failed export used to write straight into the target: the old file was truncated before the
// failure and a broken WAV was left in its place.
TEST (CaptureExportSafety, AFailedExportLeavesAnExistingFileAndNoTemporaryFile)
{
    CallbackRig rig (48000.0);
    rig.processor->publishLoadedSample (makeConstantSample (480000, 0.5f));

    juce::String message;
    ASSERT_TRUE (rig.processor->startCapture (1, false, message)); // 96,000 stereo frames, about 576 kB
    rig.runUntilCaptureEnds();

    const auto folder = homeFolder().getChildFile ("exports");
    const auto target = folder.getChildFile ("kept.wav");
    ASSERT_TRUE (folder.createDirectory());
    ASSERT_TRUE (target.replaceWithText ("the export the user kept"));

    // Writes of the process fail beyond 64 kB from here on, as on a full disk.
    bool exported = true;
    {
        // Lowers the size limit for files written by the whole process, and restores the limit and
        // the signal handler when the scope ends.
        struct ScopedFileSizeLimit
        {
            explicit ScopedFileSizeLimit (rlim_t bytes)
            {
                // By default SIGXFSZ ends the process. With the signal ignored, a write past the
                // limit returns an error that the export can handle, so this must come before the
                // limit is set.
                previousHandler = std::signal (SIGXFSZ, SIG_IGN);
                ::getrlimit (RLIMIT_FSIZE, &previous);
                auto limited = previous;
                // Only the soft limit is lowered. The hard limit stays, so the destructor may
                // raise the soft one again without special rights.
                limited.rlim_cur = bytes;
                ::setrlimit (RLIMIT_FSIZE, &limited);
            }

            ~ScopedFileSizeLimit()
            {
                ::setrlimit (RLIMIT_FSIZE, &previous);
                // The handler comes back last, once the limit can no longer raise the signal.
                std::signal (SIGXFSZ, previousHandler);
            }

            rlimit previous {};
            void (*previousHandler) (int) = nullptr;
        };

        // 64 kB is far below the 576 kB needed but leaves room for the header and the first audio,
        // so the export fails partway through.
        const ScopedFileSizeLimit limit (65536);
        exported = rig.processor->exportCaptureWav (target, message);
    }

    EXPECT_FALSE (exported);
    EXPECT_EQ (message, "Could not encode the processed WAV file.");
    EXPECT_EQ (target.loadFileAsString(), "the export the user kept");
    EXPECT_EQ (filesIn (folder), juce::StringArray { "kept.wav" });

    // Without the limit the same export replaces the file completely.
    ASSERT_TRUE (rig.processor->exportCaptureWav (target, message)) << message;
    WavReadBack wav;
    ASSERT_TRUE (readWav (target, wav));
    EXPECT_EQ (wav.length, 96000);
    EXPECT_EQ (filesIn (folder), juce::StringArray { "kept.wav" });
}

// One bar of stereo capture needs 576,282 bytes; with 569,344 free the encoder's final flush fails.
// The existing take must survive and the export must say that it failed.
TEST (Capture, AnExportThatDoesNotFitOnTheDiskFailsAndKeepsTheExistingFile)
{
    SmallDisk disk (140);

    // Where the small disk cannot be mounted, the test is skipped with the reason, not failed.
    if (! disk.isMounted())
        GTEST_SKIP() << disk.reason();

    const auto target = disk.root().getChildFile ("take.wav");
    // The old take is written before the free space is read, because it uses some of that space
    // itself.
    ASSERT_TRUE (target.replaceWithText ("the previous take"));
    // The test depends on this figure. The audio is 96,000 x 2 x 3 = 576,000 bytes, so the disk is
    // only 6,938 bytes short of the 576,282 needed and nearly everything fits before the failure.
    EXPECT_EQ (disk.freeBytes(), 569344);

    CallbackRig rig;
    rig.processor->publishLoadedSample (
            makeSample (480000, 2, 48000.0, [] (int c, int i) { return 0.4f * (float) std::sin (0.01 * i + c); }));

    juce::String message;
    ASSERT_TRUE (rig.processor->startCapture (1, false, message)) << message;
    rig.runUntilCaptureEnds();
    ASSERT_TRUE (rig.processor->isCaptureComplete());

    EXPECT_FALSE (rig.processor->exportCaptureWav (target, message));
    EXPECT_EQ (message, "Could not encode the processed WAV file.");
    EXPECT_EQ (target.loadFileAsString(), "the previous take");
    // No partly written file may stay behind, as it would go on using the disk space.
    EXPECT_EQ (disk.listing(), juce::StringArray { "take.wav" });
}
