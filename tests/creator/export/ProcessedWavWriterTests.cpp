/*
 * Runs writeProcessedWav24 against real files in a ScratchFolder and judges each call by its
 * return value, its message, its progress value and what is on disk afterwards. Successful exports
 * are decoded with readWav and, where the layout matters, split into RIFF chunks as well. Together
 * the tests fix an order: input checks and the scan for bad samples come first, then opening the
 * target, then writing, so a refused call leaves an earlier export as it was. The last test passes
 * the writer to an export job, which supplies the target, progress and cancel arguments itself.
 */
#include "creator/export/CreatorExportJob.h"
#include "creator/export/ProcessedWavWriter.h"
#include "tests/creator/ScratchFolder.h"
#include "tests/support/WavFileInspection.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

using namespace vortisane::testing;

namespace
{
// One step of 24-bit PCM as JUCE reads it back, with room for the write path's rounding.
constexpr float lsb24 = 1.0f / 8388608.0f;
// Two steps, about 0.00000024, so a sample may land one step off in rounding and still pass, while
// 16-bit output would fail clearly.
constexpr float readBackTolerance = 2.0f * lsb24;

// Decibels convert to a linear level as 10^(dB / 20), so -1 dB gives 10^-0.05, about 0.8913.
const double minusOneDbfs = std::pow (10.0, -0.05);

// Gives each channel its own frequency and starting phase, so swapped or duplicated channels show
// up as differences. The first sample of channel 0 is sin(0), which is 0.
juce::AudioBuffer<float> makeTestAudio (int channels, int frames, float amplitude)
{
    juce::AudioBuffer<float> audio (channels, frames);

    for (int channel = 0; channel < channels; ++channel)
        for (int i = 0; i < frames; ++i)
            audio.setSample (channel, i, amplitude * static_cast<float> (std::sin (0.01 * i * (channel + 1) + 0.3 * channel)));

    return audio;
}

// Returns the largest absolute sample error after multiplying b by scaleOfB. The loops run over
// the size of a, so b needs at least as many channels and samples; a longer b goes unnoticed,
// which is why callers check the length separately where it matters.
float largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, float scaleOfB = 1.0f)
{
    float largest = 0.0f;

    for (int channel = 0; channel < a.getNumChannels(); ++channel)
        for (int i = 0; i < a.getNumSamples(); ++i)
            largest = juce::jmax (largest, std::abs (a.getSample (channel, i) - scaleOfB * b.getSample (channel, i)));

    return largest;
}
} // namespace

TEST (ProcessedWavWriter, WritesTwentyFourBitPcmWithTheRateAndEveryFrame)
{
    struct FormatCase
    {
        int channels;
        double sampleRate;
        int frames;
    };

    // 10,000 frames end in a short last block; 8000 Hz is the lowest rate accepted.
    const FormatCase cases[] { { 2, 48000.0, 10000 }, { 1, 8000.0, 1 }, { 1, 44100.0, 4096 }, { 2, 96000.0, 8193 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.channels) + " channels, " + juce::String (c.sampleRate) + " Hz, " + juce::String (c.frames)
                      + " frames");
        ScratchFolder scratch;
        const auto target = scratch.child ("capture.wav");
        const auto audio = makeTestAudio (c.channels, c.frames, 0.5f);

        std::atomic<float> progress { 0.0f };
        const std::atomic<bool> cancel { false };
        // Starts non-empty so that the isEmpty check below proves a successful call clears old
        // text.
        juce::String message ("left over from before");

        ASSERT_TRUE (writeProcessedWav24 (target, audio, c.sampleRate, &progress, &cancel, message, {}));
        EXPECT_TRUE (message.isEmpty());
        EXPECT_EQ (progress.load(), 1.0f);

        WavReadBack wav;
        ASSERT_TRUE (readWav (target, wav));
        EXPECT_EQ (wav.bitsPerSample, 24u);
        EXPECT_FALSE (wav.floatingPoint);
        EXPECT_EQ (wav.sampleRate, c.sampleRate);
        EXPECT_EQ (wav.length, c.frames);
        EXPECT_EQ (wav.channels, c.channels);
        EXPECT_LE (largestDifference (wav.audio, audio), readBackTolerance);

        const auto chunks = readRiffChunks (target);
        const auto* fmt = findChunk (chunks, "fmt ");
        const auto* data = findChunk (chunks, "data");
        ASSERT_NE (fmt, nullptr);
        ASSERT_NE (data, nullptr);

        const auto* f = static_cast<const char*> (fmt->data.getData());
        const auto formatTag = le16 (f);
        // Integer PCM can be tagged 1 directly, or 0xfffe for the extensible layout, where the
        // real format code is at byte 24. The size test has to come before that read, since a
        // plain fmt chunk is shorter than 28 bytes.
        EXPECT_TRUE (formatTag == 1 || (formatTag == 0xfffe && fmt->data.getSize() >= 28 && le16 (f + 24) == 1))
                << "format tag " << formatTag << " is not integer PCM";
        EXPECT_EQ (static_cast<int> (le16 (f + 2)), c.channels);
        EXPECT_EQ (le32 (f + 4), static_cast<juce::uint32> (c.sampleRate));
        // Bytes per frame: three for each 24-bit sample, so 6 in stereo and 3 in mono.
        EXPECT_EQ (static_cast<int> (le16 (f + 12)), 3 * c.channels);
        EXPECT_EQ (static_cast<int> (le16 (f + 14)), 24);
        // Stereo with 10,000 frames gives 60,000 bytes. The mono single-frame case gives 3, an odd
        // size, so a RIFF padding byte must not be counted as audio.
        EXPECT_EQ (data->data.getSize(), static_cast<size_t> (3 * c.channels * c.frames));
    }
}

TEST (ProcessedWavWriter, LowersOnlyAudioLouderThanMinusOneDbfs)
{
    struct PeakCase
    {
        float peak;
        bool lowered;
    };

    // The limit is about 0.8913, so 0.9 and 0.89 sit just either side of it. The -1.5 case shows
    // that the magnitude counts and not the signed maximum.
    const PeakCase cases[] { { 1.5f, true }, { -1.5f, true }, { 0.9f, true }, { 0.89f, false }, { 0.5f, false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("peak " + juce::String (c.peak));
        ScratchFolder scratch;
        const auto target = scratch.child ("out.wav");

        auto audio = makeTestAudio (2, 6000, 0.25f);
        // One sample in the second channel sets the peak over a 0.25 background, so a scan that
        // stopped early or looked at the first channel alone would miss it.
        audio.setSample (1, 5000, c.peak);
        // Copied before the call, both to prove the input stays untouched and to serve as the
        // reference for the file's contents.
        const juce::AudioBuffer<float> original (audio);

        juce::String message;
        ASSERT_TRUE (writeProcessedWav24 (target, audio, 48000.0, nullptr, nullptr, message, {}));
        EXPECT_EQ (largestDifference (audio, original), 0.0f) << "the caller's audio was changed";

        WavReadBack wav;
        ASSERT_TRUE (readWav (target, wav));

        // One gain applies to the whole file: a peak of 1.5 gives 0.8913 / 1.5, about 0.594, for
        // both channels. Clipping just the loud sample would leave the others unscaled and fail
        // the comparison.
        const auto scale = c.lowered ? static_cast<float> (minusOneDbfs / std::abs (c.peak)) : 1.0f;
        EXPECT_LE (largestDifference (wav.audio, original, scale), readBackTolerance);

        const auto filePeak = wav.audio.getMagnitude (0, wav.audio.getNumSamples());
        EXPECT_NEAR (filePeak, c.lowered ? static_cast<float> (minusOneDbfs) : std::abs (c.peak), readBackTolerance);
    }
}

TEST (ProcessedWavWriter, NonFiniteAudioIsRefusedBeforeAnythingIsWritten)
{
    const float poisons[] { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::signaling_NaN(),
                            std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity() };

    for (const auto poison : poisons)
    {
        for (const bool targetExists : { false, true })
        {
            SCOPED_TRACE (juce::String (poison) + (targetExists ? ", existing target" : ", new target"));
            ScratchFolder scratch;
            const auto target = scratch.child ("out.wav");

            if (targetExists)
                target.replaceWithText ("an earlier export");

            // Far into the second channel, past the first scan block.
            auto audio = makeTestAudio (2, 9000, 0.5f);
            audio.setSample (1, 8999, poison);

            // A value the writer would not report by itself, so finding it unchanged shows the
            // refusal came before any progress was published.
            std::atomic<float> progress { 0.125f };
            juce::String message;
            EXPECT_FALSE (writeProcessedWav24 (target, audio, 48000.0, &progress, nullptr, message, "comment"));
            EXPECT_EQ (message, "The capture contains non-finite audio.");
            EXPECT_EQ (progress.load(), 0.125f);

            // The old export must survive with its text intact, so the target can't be deleted or
            // truncated until the scan has passed.
            if (targetExists)
                EXPECT_EQ (target.loadFileAsString(), "an earlier export");
            else
                EXPECT_FALSE (target.exists());
        }
    }
}

TEST (ProcessedWavWriter, RefusesMissingAudioAndUnusableRates)
{
    struct InputCase
    {
        const char* name;
        int channels;
        int frames;
        double sampleRate;
    };

    // 7999 sits one below the lowest accepted rate. NaN needs its own case because every ordered
    // comparison with it is false, so a plain "less than 8000" test would let it through.
    const InputCase cases[] {
        { "no channels", 0, 0, 48000.0 },
        { "no samples", 2, 0, 48000.0 },
        { "7999 Hz", 2, 100, 7999.0 },
        { "zero rate", 1, 100, 0.0 },
        { "NaN rate", 2, 100, std::numeric_limits<double>::quiet_NaN() },
        { "infinite rate", 2, 100, std::numeric_limits<double>::infinity() },
        { "negative infinite rate", 2, 100, -std::numeric_limits<double>::infinity() },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ScratchFolder scratch;
        const auto target = scratch.child ("out.wav");
        juce::String message;

        // JUCE leaves the samples of a new buffer uninitialised, so the rate must be judged
        // without relying on what they hold.
        EXPECT_FALSE (
                writeProcessedWav24 (target, juce::AudioBuffer<float> (c.channels, c.frames), c.sampleRate, nullptr, nullptr, message, {}));
        EXPECT_EQ (message, "Capture audio before exporting.");
        EXPECT_FALSE (target.exists());
    }
}

TEST (ProcessedWavWriter, CommentIsStoredAsCmntInListInfoOnlyWhenGiven)
{
    const juce::String comment ("Vortisane sourceRangeStart=0.250000000; sourceRangeEnd=0.750000000; sourceRangeMode=loop");
    ScratchFolder scratch;
    juce::String message;

    const auto withComment = scratch.child ("with.wav");
    ASSERT_TRUE (writeProcessedWav24 (withComment, makeTestAudio (2, 500, 0.5f), 44100.0, nullptr, nullptr, message, comment));

    const auto chunks = readRiffChunks (withComment);
    // The comment is checked twice, here in the raw chunks and below through the reader's
    // metadata, so both the stored layout and ordinary decoding are covered.
    EXPECT_EQ (infoComment (chunks), comment);

    WavReadBack wav;
    ASSERT_TRUE (readWav (withComment, wav));
    EXPECT_EQ (wav.metadata["CMNT"], comment);
    EXPECT_EQ (wav.length, 500);

    const auto withoutComment = scratch.child ("without.wav");
    ASSERT_TRUE (writeProcessedWav24 (withoutComment, makeTestAudio (2, 500, 0.5f), 44100.0, nullptr, nullptr, message, {}));

    // Without a comment the whole LIST chunk is absent, not merely empty.
    EXPECT_EQ (findChunk (readRiffChunks (withoutComment), "LIST"), nullptr);
    juce::MemoryBlock bytes;
    ASSERT_TRUE (withoutComment.loadFileAsData (bytes));
    EXPECT_EQ (bytes.toString().indexOf ("CMNT"), -1);
}

TEST (ProcessedWavWriter, ExistingLongerFileIsReplacedNotExtended)
{
    ScratchFolder scratch;
    const auto target = scratch.child ("out.wav");

    {
        // Fills the target with 1 MiB of junk. The inner scope closes the stream before the writer
        // opens the same path.
        juce::FileOutputStream junk (target);
        ASSERT_TRUE (junk.openedOk());
        junk.writeRepeatedByte (0x55, 1 << 20);
    }

    juce::String message;
    ASSERT_TRUE (writeProcessedWav24 (target, makeTestAudio (2, 100, 0.5f), 48000.0, nullptr, nullptr, message, {}));

    // The RIFF size covers exactly the file, so nothing of the old content survives past the new end.
    const auto chunks = readRiffChunks (target);
    ASSERT_NE (findChunk (chunks, "data"), nullptr);
    // 2 channels x 100 frames x 3 bytes is 600, which leaves under 424 bytes for headers in the
    // size check below.
    EXPECT_EQ (findChunk (chunks, "data")->data.getSize(), 600u);
    EXPECT_LT (target.getSize(), 1024);

    WavReadBack wav;
    ASSERT_TRUE (readWav (target, wav));
    EXPECT_EQ (wav.length, 100);
}

TEST (ProcessedWavWriter, CancelBeforeTheCallWritesNothingAndSaysNothing)
{
    ScratchFolder scratch;
    const auto target = scratch.child ("out.wav");
    std::atomic<float> progress { 0.125f };
    const std::atomic<bool> cancel { true };
    // A cancelled call returns false like a failed one, and the empty message is what tells the
    // two apart, so stale text has to be cleared.
    juce::String message ("stale");

    EXPECT_FALSE (writeProcessedWav24 (target, makeTestAudio (2, 100, 0.5f), 48000.0, &progress, &cancel, message, {}));
    EXPECT_TRUE (message.isEmpty());
    EXPECT_EQ (progress.load(), 0.125f);
    EXPECT_FALSE (target.exists());
}

TEST (ProcessedWavWriter, UnopenableTargetFailsAfterTheScan)
{
    ScratchFolder scratch;
    const auto target = scratch.child ("a folder.wav");
    // A folder at the target path makes opening it as a file fail, while the audio and rate are
    // both valid.
    ASSERT_TRUE (target.createDirectory().wasOk());

    std::atomic<float> progress { 0.0f };
    juce::String message;
    EXPECT_FALSE (writeProcessedWav24 (target, makeTestAudio (1, 100, 0.5f), 48000.0, &progress, nullptr, message, {}));
    EXPECT_EQ (message, "Could not create the WAV output file.");
    // The scan takes progress from 0 to 0.35 and writing would carry on from there, so this value
    // places the failure between the two.
    EXPECT_EQ (progress.load(), 0.35f);
    EXPECT_TRUE (target.isDirectory());
}

TEST (ProcessedWavWriter, ExportJobPublishesTheWavOverAnExistingFileInOneStep)
{
    ScratchFolder scratch;
    const auto destination = scratch.child ("Export.wav");
    destination.replaceWithText ("an earlier export");

    // An amplitude of 1.2 goes over the limit, so the peak check at the end also proves the level
    // was lowered when running inside a job.
    const auto audio = makeTestAudio (2, 20000, 1.2f);

    CreatorExportRequest request;
    request.kind = vortisane::CreatorExportKind::wavExport;
    request.destination = destination;
    // Captures the audio by value, so the work owns its samples while it runs on the job's thread.
    // It writes to the target it is handed and not to the destination, leaving the job to put the
    // finished file in place.
    request.work = [audio] (const juce::File& target, std::atomic<float>& progress, const std::atomic<bool>& cancel, juce::String& message)
    { return writeProcessedWav24 (target, audio, 48000.0, &progress, &cancel, message, "Vortisane teaser"); };

    auto job = makeCreatorExportJob (std::move (request));
    ASSERT_TRUE (job->start());
    // The final state is read after the thread has ended, so the checks below can't race with it.
    ASSERT_TRUE (job->waitForThreadToExit (10000));

    const auto done = job->getProgress();
    EXPECT_EQ (done.state, vortisane::CreatorExportJob::stateCompleted);
    EXPECT_EQ (done.message, "Export completed.");
    // The folder holds the export alone, so no temporary file is left beside it.
    EXPECT_EQ (scratch.listing(), "Export.wav");

    WavReadBack wav;
    ASSERT_TRUE (readWav (destination, wav));
    EXPECT_EQ (wav.bitsPerSample, 24u);
    EXPECT_EQ (wav.length, 20000);
    EXPECT_EQ (wav.metadata["CMNT"], "Vortisane teaser");
    EXPECT_NEAR (wav.audio.getMagnitude (0, wav.audio.getNumSamples()), static_cast<float> (minusOneDbfs), readBackTolerance);
}
