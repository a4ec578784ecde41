#include "BenchmarkSupport.h"

#include "creator/projects/CreatorProjectFile.h"

#include <cmath>

// Project save and read, the host-state blob both ways and the autosave snapshot, all with a Quarn
// session holding the longest history (sixteen entries). JUCE's own XML write and parse of the
// same project are measured beside them, as the floor the format builds on. Saving includes the
// durable write (fsync) of the file.

namespace
{
struct WorkWithHistory
{
    WorkWithHistory()
    {
        processor = vortisane::benchmarks::makeProcessor (juce::AudioProcessor::wrapperType_Standalone);
        vortisane::benchmarks::setPlain (*processor, "drive", 55.0f);
        processor->generateQuarn (77u, vortisane::QuarnPersonality::Panic, 60.0f, {}, false, false);

        for (int i = 0; i < 20; ++i)
            processor->auditionQuarnVariant (i % 4);

        folder = juce::File::createTempFile ("vortisane-project-bench");
        folder.createDirectory();
        project = processor->snapshotCreatorProject (false);
        projectFile = folder.getChildFile ("bench.vortisaneproject");
        juce::String error;
        saveCreatorProjectFile (projectFile, project, error);
        xmlText = projectFile.loadFileAsString();
        processor->getStateInformation (blob);
    }

    ~WorkWithHistory() { folder.deleteRecursively(); }

    std::unique_ptr<VortisaneAudioProcessor> processor;
    juce::File folder, projectFile;
    CreatorProject project;
    juce::String xmlText;
    juce::MemoryBlock blob;
};

WorkWithHistory& work()
{
    static WorkWithHistory instance;
    return instance;
}
} // namespace

static void saveProjectWithFullHistory (benchmark::State& state)
{
    auto& fixture = work();
    juce::String error;

    for (auto _ : state)
        benchmark::DoNotOptimize (saveCreatorProjectFile (fixture.projectFile, fixture.project, error));

    state.counters["bytes"] = (double) fixture.projectFile.getSize();
}
BENCHMARK (saveProjectWithFullHistory)->Unit (benchmark::kMicrosecond);

static void readProjectWithFullHistory (benchmark::State& state)
{
    auto& fixture = work();
    juce::String error;

    for (auto _ : state)
    {
        CreatorProject project;
        benchmark::DoNotOptimize (readCreatorProjectFile (fixture.projectFile, project, error));
    }
}
BENCHMARK (readProjectWithFullHistory)->Unit (benchmark::kMicrosecond);

static void juceXmlWriteOfProject (benchmark::State& state)
{
    auto& fixture = work();
    const auto tree = writeCreatorProjectTree (fixture.project);

    for (auto _ : state)
        benchmark::DoNotOptimize (tree.createXml()->toString());
}
BENCHMARK (juceXmlWriteOfProject)->Unit (benchmark::kMicrosecond);

static void juceXmlParseOfProject (benchmark::State& state)
{
    auto& fixture = work();

    for (auto _ : state)
        benchmark::DoNotOptimize (juce::parseXML (fixture.xmlText));
}
BENCHMARK (juceXmlParseOfProject)->Unit (benchmark::kMicrosecond);

static void autosaveSnapshot (benchmark::State& state)
{
    auto& fixture = work();

    for (auto _ : state)
        benchmark::DoNotOptimize (fixture.processor->snapshotCreatorProject (true));
}
BENCHMARK (autosaveSnapshot)->Unit (benchmark::kMicrosecond);

static void hostStateGet (benchmark::State& state)
{
    auto& fixture = work();

    for (auto _ : state)
    {
        juce::MemoryBlock blob;
        fixture.processor->getStateInformation (blob);
        benchmark::DoNotOptimize (blob.getData());
    }
}
BENCHMARK (hostStateGet)->Unit (benchmark::kMicrosecond);

static void hostStateSet (benchmark::State& state)
{
    auto& fixture = work();
    auto target = vortisane::benchmarks::makeProcessor (juce::AudioProcessor::wrapperType_VST3);

    for (auto _ : state)
        target->setStateInformation (fixture.blob.getData(), (int) fixture.blob.getSize());
}
BENCHMARK (hostStateSet)->Unit (benchmark::kMicrosecond);

namespace
{
// Waits for the newest preparation job to reach a final state, running the message loop in the
// meantime: a prepared project is handed over on the message thread, and its job is done only
// once the project has been published there.
bool waitForPublication (VortisaneAudioProcessor& processor, juce::String& message)
{
    auto status = processor.getSourcePreparationStatus();

    while (! isFinalPreparationState (status.state))
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
        status = processor.getSourcePreparationStatus();
    }

    message = status.message;
    return status.state == (int) SourcePreparationState::done;
}

// A minute of 48 kHz stereo 24-bit audio, written once beside the project that names it.
juce::File writeMinuteSource (const juce::File& folder)
{
    const auto file = folder.getChildFile ("minute.wav");
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::OutputStream> stream (file.createOutputStream().release());
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), 48000.0, 2, 24, {}, 0));

    if (writer == nullptr)
        return {};

    stream.release();
    juce::AudioBuffer<float> buffer (2, 48000);

    for (int second = 0; second < 60; ++second)
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample (c, i, 0.5f * std::sin (0.0576f * (float) (c + 1) * (float) i));

        writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
    }

    return file;
}

// The same full-history project saved twice: once on its own, once naming the minute-long source
// beside it (the fingerprint, decode and analysis of that source are part of opening it).
struct ProjectsToOpen
{
    ProjectsToOpen()
    {
        folder = juce::File::createTempFile ("vortisane-project-open-bench");
        folder.createDirectory();
        withoutSource = folder.getChildFile ("plain.vortisaneproject");
        withSource = folder.getChildFile ("sourced.vortisaneproject");

        auto& fixture = work();
        juce::String error;
        auto project = fixture.processor->snapshotCreatorProject (false);
        saveCreatorProjectFile (withoutSource, project, error);

        const auto source = writeMinuteSource (folder);
        auto author = vortisane::benchmarks::makeProcessor (juce::AudioProcessor::wrapperType_Standalone);

        if (source == juce::File() || ! author->startSourcePreparation (source, error, false) || ! waitForPublication (*author, error))
            return;

        vortisane::benchmarks::setPlain (*author, "drive", 55.0f);
        author->generateQuarn (77u, vortisane::QuarnPersonality::Panic, 60.0f, {}, false, false);

        for (int i = 0; i < 20; ++i)
            author->auditionQuarnVariant (i % 4);

        project = author->snapshotCreatorProject (false);
        sourceReady = project.sourcePath == source.getFullPathName() && saveCreatorProjectFile (withSource, project, error);
    }

    ~ProjectsToOpen() { folder.deleteRecursively(); }

    juce::File folder, withoutSource, withSource;
    bool sourceReady = false;
};

ProjectsToOpen& projectsToOpen()
{
    static ProjectsToOpen instance;
    return instance;
}
} // namespace

// Opening a saved project through the program's own path, from the request to the moment the
// project (sound, session, history and source) is published on the message thread. Argument 1
// opens the project with its 60 s source, 0 the one without a source. The message loop is run in
// 1 ms slices while waiting, so a figure carries up to about a millisecond of polling.
static void openProjectToPublication (benchmark::State& state)
{
    auto& projects = projectsToOpen();
    const bool withSource = state.range (0) != 0;

    if (withSource && ! projects.sourceReady)
    {
        state.SkipWithError ("The project with a source could not be prepared.");
        return;
    }

    const auto file = withSource ? projects.withSource : projects.withoutSource;
    auto owner = vortisane::benchmarks::makeProcessor (juce::AudioProcessor::wrapperType_Standalone);

    for (auto _ : state)
    {
        juce::String message;

        if (! owner->startProjectPreparation (file, {}, message) || ! waitForPublication (*owner, message))
        {
            state.SkipWithError (message.toRawUTF8());
            return;
        }
    }

    if (withSource && ! owner->hasLoadedSample())
        state.SkipWithError ("The project opened without its source.");

    state.counters["history"] = (double) owner->getQuarnSession().history.size();
    state.counters["bytes"] = (double) file.getSize();
}
BENCHMARK (openProjectToPublication)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
