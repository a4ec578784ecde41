#include "creator/projects/CreatorProjectFile.h"
#include "creator/projects/SourceFingerprint.h"
#include "processor/source/FfmpegSourceReader.h"
#include "processor/source/SourceFileReader.h"
#include "processor/source/SourcePreparation.h"
#include "tests/creator/ScratchFolder.h"
#include "tests/creator/projects/ProjectTestSupport.h"
#include "tests/support/AudioFileFixtures.h"
#include "tests/support/HostileFiles.h"
#include "tests/support/ScopedInputPipe.h"
#include "tests/support/TestProcessors.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <limits>

using namespace vortisane::testing;

namespace
{
constexpr auto preparedText = "Source prepared and atomically published.";
constexpr auto notRegularProject = "The project file is not a regular file.";

juce::String loadedName (VortisaneAudioProcessor& processor)
{
    auto sample = ProcessorTestAccess (processor).samplePublication().getLoaded();
    return sample != nullptr ? sample->fileName : juce::String();
}

// A project of this product whose source is file, with file's fingerprint when it has one.
juce::File writeProjectFor (const juce::File& source, const juce::String& name)
{
    auto project = makeFullProject (source);
    project.sourceFingerprint = fingerprintSourceFile (source);

    if (project.sourceFingerprint.isEmpty())
        project.sourceFingerprint = "0123456789abcdef:42";

    const auto file = fixtureFolder().getChildFile (name);
    juce::String error;
    EXPECT_TRUE (saveCreatorProjectFile (file, project, error)) << error;
    return file;
}

// A tool folder with fake ffprobe and ffmpeg scripts; ffprobe runs probeBody.
struct FakeTools
{
    explicit FakeTools (const juce::String& probeBody) : previous (FfmpegSourceReader::getToolFolder())
    {
        for (const auto& [name, body] : { std::pair<const char*, juce::String> { "ffprobe", probeBody }, { "ffmpeg", "exit 1" } })
        {
            const auto script = scratch.child (name);
            script.replaceWithText ("#!/bin/sh\nPATH=/usr/bin:/bin\necho started >> '" + starts().getFullPathName() + "'\n" + body + "\n",
                                    false, false, "\n");
            script.setExecutePermission (true);
        }

        FfmpegSourceReader::setToolFolder (scratch.root());
    }

    ~FakeTools()
    {
        FfmpegSourceReader::setToolFolder (previous);
        FfmpegSourceReader::setProbeTimeLimit (10000);
    }

    juce::File starts() const { return scratch.child ("starts.log"); }
    juce::File file (const char* name) const { return scratch.child (name); }

    ScratchFolder scratch;
    juce::File previous;
};

// Any bytes under a name that the ffmpeg reader takes.
juce::File compressedLookingFile()
{
    const auto file = fixtureFolder().getChildFile ("tone.m4a");
    file.replaceWithText ("not decoded here");
    return file;
}

// Waits for the newest job to end, letting the message thread publish a prepared project.
SourcePreparationStatus settle (VortisaneAudioProcessor& processor)
{
    auto status = processor.getSourcePreparationStatus();

    for (int i = 0; i < 10000 && ! isFinalPreparationState (status.state); ++i)
    {
        pumpMessages (2);
        status = processor.getSourcePreparationStatus();
    }

    return status;
}

bool processGone (int pid)
{
    return pid > 0 && ::kill (pid, 0) != 0 && errno == ESRCH;
}
} // namespace

// A named pipe or a link to a device chosen as a source or a project is refused with a sentence
// before anything opens it; opening the pipe would block the message thread until a writer came, and
// a device would be read for ever.
TEST (OutsideSourceFiles, PipesAndDevicesAreRefusedBeforeTheyAreOpened)
{
    ScratchFolder scratch;
    const juce::File sources[] {
        makeNamedPipe (scratch.child ("pipe.wav")),
        makeLink (scratch.child ("zero.wav"), "/dev/zero"),
        makeLink (scratch.child ("random.flac"), "/dev/urandom"),
        makeLink (scratch.child ("pipe-link.aiff"), scratch.child ("pipe.wav").getFullPathName().toRawUTF8()),
    };
    const auto projectPipe = makeNamedPipe (scratch.child ("pipe.vortisaneproject"));
    const auto projectZero = makeLink (scratch.child ("zero.vortisaneproject"), "/dev/zero");

    for (const auto& file : sources)
        ASSERT_NE (file, juce::File());

    ASSERT_NE (projectPipe, juce::File());
    ASSERT_NE (projectZero, juce::File());

    auto processor = makeStandaloneProcessor();

    const auto outcome = runInChildWithin (
            10000,
            [&]
            {
                bool ok = true;

                for (const auto& file : sources)
                {
                    juce::String error;
                    ok = ok && processor->probeSampleFile (file, error).verdict == DecodeEstimate::refuse
                            && error == SourceFileReader::notRegularFileText;
                    error.clear();
                    ok = ok && ! processor->startSourcePreparation (file, error, false) && error == SourceFileReader::notRegularFileText;
                }

                for (const auto& project : { projectPipe, projectZero })
                {
                    juce::String error;
                    ok = ok && ! processor->startProjectPreparation (project, {}, error) && error == notRegularProject;

                    CreatorProject read;
                    error.clear();
                    ok = ok && ! readCreatorProjectFile (project, read, error) && error == notRegularProject;
                }

                return ok && processor->getSourcePreparationStatus().state == 0;
            });

    EXPECT_EQ (outcome, ChildOutcome::passed) << describe (outcome);
}

// A project that names a pipe as its source: the source counts as missing, and the job ends.
TEST (OutsideSourceFiles, AProjectWhoseSourceIsAPipeEndsWithTheMissingSourceSentence)
{
    ScratchFolder scratch;
    const auto pipe = makeNamedPipe (scratch.child ("source.wav"));
    ASSERT_NE (pipe, juce::File());
    const auto project = writeProjectFor (pipe, "piped.vortisaneproject");
    auto processor = makeStandaloneProcessor();

    const auto outcome = runInChildWithin (
            15000,
            [&]
            {
                juce::String error;

                if (! processor->startProjectPreparation (project, {}, error))
                    return false;

                const auto status = waitForPreparation (*processor);
                return status.state == (int) SourcePreparationState::failed && status.sourceMissing
                        && status.message == "The project's source is missing or changed. Locate the matching source to recover it.";
            });

    EXPECT_EQ (outcome, ChildOutcome::passed) << describe (outcome);
}

// The header of a file decoded through ffmpeg is read by the job, never on the calling thread, and
// ffprobe reads /dev/null rather than the program's input.
TEST (OutsideSourceFiles, FfprobeRunsInTheJobWithTheNullDeviceAsItsInput)
{
    const FakeTools tools ("readlink /proc/self/fd/0 > \"$(dirname \"$0\")/stdin.txt\"; exit 1");
    const auto file = compressedLookingFile();
    auto processor = makeStandaloneProcessor();

    juce::String error;
    const auto estimate = processor->probeSampleFile (file, error);
    EXPECT_EQ (estimate.verdict, DecodeEstimate::accept) << error;
    EXPECT_TRUE (error.isEmpty());
    EXPECT_EQ (estimate.message, SourcePreparation::deferredHeaderText);
    EXPECT_FALSE (tools.starts().exists()) << "ffprobe ran on the calling thread";

    const ScopedInputPipe input;
    ASSERT_TRUE (input.made);
    ASSERT_TRUE (processor->startSourcePreparation (file, error, false)) << error;
    EXPECT_FALSE (tools.starts().exists()) << "ffprobe ran on the calling thread";

    const auto status = settle (*processor);
    EXPECT_EQ (status.state, (int) SourcePreparationState::failed);
    EXPECT_EQ (status.message, "Vortisane could not read this audio file.");
    EXPECT_TRUE (tools.starts().existsAsFile());
    EXPECT_EQ (tools.file ("stdin.txt").loadFileAsString().trim(), "/dev/null");
}

// An ffprobe that never ends is killed and reaped at its time limit, counted from its start: the
// file is refused rather than the job hanging on a read of the probe's output.
TEST (OutsideSourceFiles, AHangingFfprobeIsKilledAtItsTimeLimit)
{
    const FakeTools tools ("echo $$ > \"$(dirname \"$0\")/pid.txt\"; exec sleep 60");
    FfmpegSourceReader::setProbeTimeLimit (300);

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    SourceFileReader reader;

    const auto started = juce::Time::getMillisecondCounterHiRes();
    EXPECT_EQ (reader.open (formats, compressedLookingFile()), SourceFileReader::OpenResult::noReader);
    const auto elapsed = juce::Time::getMillisecondCounterHiRes() - started;

    EXPECT_GE (elapsed, 290.0);
    EXPECT_LT (elapsed, 20000.0);
    EXPECT_TRUE (processGone (tools.file ("pid.txt").loadFileAsString().trim().getIntValue()));
}

// A file shorter than its header loads what it holds and the finished status says so; a file with
// no finite sample is refused and the loaded source stays.
TEST (OutsideSourceFiles, ShortFilesSayHowShortAndFilesWithoutAFiniteSampleAreRefused)
{
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto floats = [] (std::initializer_list<float> pattern, int frames)
    {
        juce::MemoryBlock block ((size_t) frames * pattern.size() * sizeof (float));
        auto* out = static_cast<float*> (block.getData());

        for (int i = 0; i < frames; ++i)
            for (size_t k = 0; k < pattern.size(); ++k)
                out[(size_t) i * pattern.size() + k] = pattern.begin()[k];

        return block;
    };

    struct Row
    {
        const char* what;
        juce::File file;
        int state;
        juce::String message;
        int frames;
    };

    const Row rows[] {
        { "10 s promised, 1,000 frames present", writeWavHeader ("cut.wav", 1, 44100, 16, 882'000u, juce::MemoryBlock (2'000, true)),
          (int) SourcePreparationState::done,
          juce::String (preparedText) + " The file is shorter than its header says: 0.02 s of the 10.00 s it announces were loaded.",
          1'000 },
        { "whole file", writeWav ("whole.wav", 1, 44100.0, 1'000), (int) SourcePreparationState::done, preparedText, 1'000 },
        { "every sample NaN", writeWavHeader ("nan.wav", 2, 48000, 32, 8'000u, floats ({ nan, nan }, 1'000), 3),
          (int) SourcePreparationState::failed, SourceFileReader::noUsableAudioText, 0 },
        { "every sample infinite or NaN",
          writeWavHeader ("inf.wav", 1, 48000, 32, 4'000u, floats ({ std::numeric_limits<float>::infinity() }, 1'000), 3),
          (int) SourcePreparationState::failed, SourceFileReader::noUsableAudioText, 0 },
        { "one channel NaN, the other finite", writeWavHeader ("half.wav", 2, 48000, 32, 8'000u, floats ({ nan, 0.25f }, 1'000), 3),
          (int) SourcePreparationState::done, preparedText, 1'000 },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        auto processor = makeStandaloneProcessor();
        juce::String error;
        ASSERT_TRUE (processor->startSourcePreparation (writeWav ("kept.wav", 1, 44100.0, 4410), error, false)) << error;
        ASSERT_EQ (waitForPreparation (*processor).state, (int) SourcePreparationState::done);

        ASSERT_TRUE (processor->startSourcePreparation (row.file, error, false)) << error;
        const auto status = settle (*processor);
        EXPECT_EQ (status.state, row.state);
        EXPECT_EQ (status.message, row.message);

        if (row.state == (int) SourcePreparationState::done)
        {
            EXPECT_EQ (processor->loadedSampleInfo().frames, row.frames);
        }
        else
        {
            EXPECT_EQ (loadedName (*processor), "kept.wav");
        }
    }

    // A project's source cut short: the project's finished status carries the same sentence.
    auto processor = makeStandaloneProcessor();
    const auto project = writeProjectFor (rows[0].file, "cut.vortisaneproject");
    juce::String error;
    ASSERT_TRUE (processor->startProjectPreparation (project, {}, error)) << error;
    const auto status = settle (*processor);
    EXPECT_EQ (status.state, (int) SourcePreparationState::done) << status.message;
    EXPECT_EQ (status.message,
               "Project source and creator state prepared and published as one unit. The file is shorter than its header "
               "says: 0.02 s of the 10.00 s it announces were loaded.");
}
