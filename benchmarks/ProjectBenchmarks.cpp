#include "BenchmarkSupport.h"

#include "creator/projects/CreatorProjectFile.h"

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
