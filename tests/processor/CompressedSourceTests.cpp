/*
 * Loads MP3, AAC and Opus files that are encoded with the system's ffmpeg while the tests run, and
 * skips each test where that program is absent. Some tests take the path of the application, from
 * startSourcePreparation through a background job to the published sample. Others call
 * SourceFileReader directly, opening a file and then decoding it, to see its result codes and
 * callbacks. Together they cover missing tools, content that does not fit its name, cancellation
 * and MP3 files whose first frame misleads about the length.
 */
#include "processor/source/FfmpegSourceReader.h"
#include "processor/source/SourceFileReader.h"
#include "processor/source/SourcePreparation.h"
#include "tests/support/AudioFileFixtures.h"
#include "tests/support/TestProcessors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace vortisane::testing;

namespace
{
// Encodes seconds of a stereo 440 Hz tone at rate with the system's ffmpeg; an empty File when that
// is not possible.
juce::File encodeTone (const juce::String& name, double seconds, int rate, const juce::StringArray& codecArguments)
{
    const auto file = fixtureFolder().getChildFile (name);
    // ffmpeg is given no overwrite option and cannot ask because of -nostdin, so a file left by an
    // earlier run would make it fail.
    file.deleteFile();
    // The arguments go to the process as a list and no shell reads them, so odd characters in a
    // name need no quoting.
    juce::StringArray arguments { "/usr/bin/ffmpeg", "-nostdin", "-v", "error", "-f", "lavfi", "-i",
                                  "sine=frequency=440:duration=" + juce::String (seconds) + ":sample_rate=" + juce::String (rate), "-ac", "2" };
    arguments.addArray (codecArguments);
    // ffmpeg applies options to the file that follows them, so the output path has to come after
    // the codec arguments.
    arguments.add (file.getFullPathName());

    juce::ChildProcess encoder;
    // A failed start, more than 30 s of running and a non-zero exit code all end in the same empty
    // File, which the callers catch with existsAsFile.
    if (! encoder.start (arguments, 0) || ! encoder.waitForProcessToFinish (30000) || encoder.getExitCode() != 0)
        return {};
    return file;
}

// Encodes three seconds of a stereo 440 Hz tone at 44.1 kHz.
juce::File encodeFixture (const juce::String& name, const juce::StringArray& codecArguments)
{
    return encodeTone (name, 3.0, 44100, codecArguments);
}

// The files joined end to end, as a player would take them (tags and all).
juce::File joinFiles (const juce::String& name, const juce::Array<juce::File>& parts)
{
    juce::MemoryBlock bytes;
    for (const auto& part : parts)
    {
        juce::MemoryBlock block;
        // A part that could not be encoded arrives as an empty File and fails to load here, so the
        // failure passes on to the caller as another empty File.
        if (! part.loadFileAsData (block))
            return {};
        bytes.append (block.getData(), block.getSize());
    }

    const auto file = fixtureFolder().getChildFile (name);
    return file.replaceWithData (bytes.getData(), bytes.getSize()) ? file : juce::File();
}

// Each call uses a new processor, so no earlier source can be mistaken for the result. The message
// is the refusal at the start or the job's closing text, and it tells a failed load from a good
// one.
LoadedSampleInfo loadedInfo (const juce::File& file, juce::String& message)
{
    auto processor = makeStandaloneProcessor();
    juce::String error;
    if (! processor->startSourcePreparation (file, error, false))
    {
        message = error;
        return {};
    }

    message = waitForPreparation (*processor).message;
    return processor->loadedSampleInfo();
}

// The tool folder is shared by the whole process. The destructor puts the old one back even when a
// failed ASSERT leaves the test early, so later tests still find ffmpeg.
struct ToolFolderOverride
{
    explicit ToolFolderOverride (const juce::File& folder) : previous (FfmpegSourceReader::getToolFolder())
    {
        FfmpegSourceReader::setToolFolder (folder);
    }
    ~ToolFolderOverride() { FfmpegSourceReader::setToolFolder (previous); }
    juce::File previous;
};

// Plays 40 blocks of 512, about 0.43 s at 48 kHz, and returns the highest level. The processor
// must have been prepared first.
float playedPeak (VortisaneAudioProcessor& processor)
{
    processor.play();
    juce::AudioBuffer<float> block (2, 512);
    juce::MidiBuffer midi;
    auto peak = 0.0f;
    for (int b = 0; b < 40; ++b)
    {
        // The processor writes its output into the same buffer, so without clearing, each block
        // would go back in as the next input.
        block.clear();
        processor.processBlock (block, midi);
        peak = juce::jmax (peak, block.getMagnitude (0, block.getNumSamples()));
    }
    return peak;
}
} // namespace

TEST (CompressedSources, EachFormatLoadsAndPlays)
{
    if (! juce::File ("/usr/bin/ffmpeg").existsAsFile())
        GTEST_SKIP() << "ffmpeg is not installed";

    struct Case
    {
        const char* name;
        juce::StringArray codec;
    };
    // The last name also carries its extension in capitals, so the format must be recognised
    // whatever the case.
    const Case cases[] = {
        { "tone.mp3", { "-c:a", "libmp3lame", "-b:a", "128k" } },
        { "tone.m4a", { "-c:a", "aac", "-b:a", "128k" } },
        { "tone.aac", { "-c:a", "aac", "-b:a", "128k", "-f", "adts" } },
        { "tone.opus", { "-c:a", "libopus", "-b:a", "96k" } },
        // A name a shell would act on is only ever a name.
        { "$(touch pwned); tone|x.M4A", { "-c:a", "aac", "-f", "mp4" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = encodeFixture (c.name, c.codec);
        ASSERT_TRUE (file.existsAsFile());

        auto processor = makeStandaloneProcessor();
        // Playing the source at the end of the loop needs a prepared processor.
        processor->prepareToPlay (48000.0, 512);

        juce::String error;
        const auto estimate = processor->probeSampleFile (file, error);
        EXPECT_EQ (estimate.verdict, DecodeEstimate::accept) << error;

        // The header of a file read through ffmpeg is left to the job: ffprobe is an outside process.
        if (FfmpegSourceReader::handles (file))
        {
            EXPECT_EQ (estimate.message, SourcePreparation::deferredHeaderText);
        }
        else
        {
            EXPECT_NEAR (estimate.durationSeconds, 3.0, 0.1);
        }

        ASSERT_TRUE (processor->startSourcePreparation (file, error, false)) << error;
        const auto status = waitForPreparation (*processor);
        ASSERT_EQ (status.state, (int) SourcePreparationState::done) << status.message;

        const auto info = processor->loadedSampleInfo();
        // Encoders pad the audio to whole frames, so the length may differ a little from 3 s.
        EXPECT_NEAR (info.lengthSeconds, 3.0, 0.1);
        EXPECT_EQ (info.channels, 2);
        EXPECT_GT (playedPeak (*processor), 0.01f);
    }

    // A shell would create the file in its working directory, so both likely places are checked.
    EXPECT_FALSE (juce::File::getCurrentWorkingDirectory().getChildFile ("pwned").exists());
    EXPECT_FALSE (fixtureFolder().getChildFile ("pwned").exists());
}

TEST (CompressedSources, WithoutFfmpegTheHeaderSentenceAndTheOldSourceStays)
{
    if (! juce::File ("/usr/bin/ffmpeg").existsAsFile())
        GTEST_SKIP() << "ffmpeg is not installed";

    const auto file = encodeFixture ("lonely.m4a", { "-c:a", "aac" });
    ASSERT_TRUE (file.existsAsFile());

    auto processor = makeStandaloneProcessor();
    processor->prepareToPlay (48000.0, 512);
    juce::String error;
    ASSERT_TRUE (processor->startSourcePreparation (writeWav ("kept.wav", 2, 48000.0, 48000), error, false)) << error;
    ASSERT_EQ (waitForPreparation (*processor).state, (int) SourcePreparationState::done);
    const auto name = processor->getLoadedSampleName();

    juce::TemporaryFile emptyFolder;
    emptyFolder.getFile().createDirectory();
    // The tools disappear only after the first source has loaded, so there is something to keep
    // when the second load fails.
    ToolFolderOverride noTools (emptyFolder.getFile());

    processor->probeSampleFile (file, error);
    EXPECT_EQ (error, SourceFileReader::unreadableHeaderText);
    // The refusal may come from the start itself or from the job. The wait runs only if a job was
    // started.
    EXPECT_FALSE (processor->startSourcePreparation (file, error, false)
                  && waitForPreparation (*processor).state == (int) SourcePreparationState::done);
    EXPECT_EQ (processor->getLoadedSampleName(), name);
    emptyFolder.getFile().deleteRecursively();
}

TEST (CompressedSources, ContentThatIsNotTheNamedFormatIsRefused)
{
    if (! juce::File ("/usr/bin/ffmpeg").existsAsFile())
        GTEST_SKIP() << "ffmpeg is not installed";

    // A playlist dressed as .opus must not send ffmpeg anywhere: the ogg demuxer refuses it.
    const auto playlist = fixtureFolder().getChildFile ("list.opus");
    playlist.replaceWithText ("#EXTM3U\n#EXTINF:3,\nhttp://127.0.0.1:9/x.aac\nfile:/etc/passwd\n");
    const auto text = fixtureFolder().getChildFile ("text.aac");
    text.replaceWithText ("not audio at all");

    for (const auto& file : { playlist, text })
    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        SourceFileReader reader;
        // The refusal must come when the file is opened, before a decode could begin.
        EXPECT_EQ (reader.open (formats, file), SourceFileReader::OpenResult::noReader) << file.getFileName();
    }
}

TEST (CompressedSources, DecodeReportsProgressAndStopsWhenCancelled)
{
    if (! juce::File ("/usr/bin/ffmpeg").existsAsFile())
        GTEST_SKIP() << "ffmpeg is not installed";

    const auto file = encodeFixture ("progress.m4a", { "-c:a", "aac" });
    ASSERT_TRUE (file.existsAsFile());
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();

    {
        SourceFileReader reader;
        ASSERT_EQ (reader.open (formats, file), SourceFileReader::OpenResult::opened);
        // The buffer takes its length from the frames the reader reports, so the file has to be
        // opened first.
        juce::AudioBuffer<float> decoded (2, (int) reader.getFramesPresent());
        std::vector<float> fractions;
        // The callbacks are, in order, a question whether to cancel, a call after each block and
        // the progress as a fraction. A null entry is allowed for the last two.
        EXPECT_EQ (reader.decode (decoded, { [] { return false; }, nullptr, [&] (float f) { fractions.push_back (f); } }),
                   SourceFileReader::DecodeResult::decoded);
        ASSERT_GE (fractions.size(), 2u);
        // Progress may repeat a value but never go back, and it must finish at 1.
        EXPECT_TRUE (std::is_sorted (fractions.begin(), fractions.end()));
        EXPECT_FLOAT_EQ (fractions.back(), 1.0f);
        EXPECT_GT (decoded.getMagnitude (0, decoded.getNumSamples()), 0.05f);
    }

    SourceFileReader reader;
    ASSERT_EQ (reader.open (formats, file), SourceFileReader::OpenResult::opened);
    juce::AudioBuffer<float> decoded (2, (int) reader.getFramesPresent());
    int blocks = 0;
    // Cancelling is asked for once two blocks are counted. Exactly two at the end means the
    // question is put before each further block, so no extra one is decoded.
    EXPECT_EQ (reader.decode (decoded, { [&] { return blocks > 1; }, [&] (int64_t) { ++blocks; }, nullptr }),
               SourceFileReader::DecodeResult::cancelled);
    EXPECT_EQ (blocks, 2);
}

TEST (CompressedSources, AnMp3LoadsEveryFrameItHoldsWhateverItsFirstFrameSuggests)
{
    if (! juce::File ("/usr/bin/ffmpeg").existsAsFile())
        GTEST_SKIP() << "ffmpeg is not installed";

    // What each part decodes to on its own (a VBR tag gives its exact frame count).
    const auto partA = encodeTone ("part-a.mp3", 1.0, 44100, { "-c:a", "libmp3lame", "-b:a", "128k" });
    const auto partB = encodeTone ("part-b.mp3", 3.0, 44100, { "-c:a", "libmp3lame", "-b:a", "128k" });
    ASSERT_TRUE (partA.existsAsFile() && partB.existsAsFile());
    juce::String message;
    const auto framesA = loadedInfo (partA, message).frames;
    const auto framesB = loadedInfo (partB, message).frames;
    // One second is 44,100 frames and three are 132,300. The lower bounds make sure both parts
    // really loaded before their sum serves as the expected length.
    ASSERT_GT (framesA, 40000);
    ASSERT_GT (framesB, 130000);

    // A first part at 32 kbit/s without a tag makes the file look ten times longer than it is.
    const auto slowStart = encodeTone ("slow-start.mp3", 1.0, 44100, { "-c:a", "libmp3lame", "-b:a", "32k", "-write_xing", "0" });
    const auto fastRest = encodeTone ("fast-rest.mp3", 3.0, 44100, { "-c:a", "libmp3lame", "-b:a", "320k", "-write_xing", "0" });

    struct Case
    {
        const char* name;
        juce::File file;
        int expectedFrames;
        // 1152 samples are one MPEG-1 Layer III frame. The other two tolerances are 0.1 s at their
        // rates, 4,410 at 44.1 kHz and 2,205 at 22.05 kHz.
        int toleranceFrames;
    };
    // The joined file is measured against its parts' own counts, which already include the
    // encoder's padding. The other two use the nominal length, 4 x 44,100 = 176,400 and 3 x 22,050
    // = 66,150, and so get a wider tolerance.
    const Case cases[] = {
        // The first part's tag speaks for the first part only: the rest was dropped without a word.
        { "two files joined", joinFiles ("joined.mp3", { partA, partB }), framesA + framesB, 1152 },
        // Frames that run past the audio made the whole decode fail.
        { "slow start without a tag", joinFiles ("slow-start-joined.mp3", { slowStart, fastRest }), 4 * 44100, 4410 },
        // An MPEG-2 frame holds 576 samples, not 1152: the load failed.
        { "22.05 kHz (MPEG-2)", encodeTone ("lsf.mp3", 3.0, 22050, { "-c:a", "libmp3lame", "-b:a", "64k" }), 3 * 22050, 2205 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ASSERT_TRUE (c.file.existsAsFile());
        const auto info = loadedInfo (c.file, message);
        // The closing text is checked before the length, so a failed load shows its own reason in
        // the output.
        EXPECT_EQ (message, "Source prepared and atomically published.");
        EXPECT_NEAR (info.frames, c.expectedFrames, c.toleranceFrames);
        EXPECT_EQ (info.channels, 2);
    }
}
