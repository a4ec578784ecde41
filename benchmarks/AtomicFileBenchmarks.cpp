#include "core/AtomicFile.h"

#include <benchmark/benchmark.h>

// What one save of a small settings file costs. The atomic replacement syncs the data and the folder
// to the disk; the plain in-place write beside it is what a save would cost without durability (and
// without atomicity), so the difference is the price of both fsync calls.
namespace
{
const juce::String& settingsText()
{
    static const juce::String text = []
    {
        juce::String xml ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<RecentProjects>\n");

        for (int i = 0; i < 20; ++i)
            xml << "  <Project path=\"/home/user/Music/Vortisane/Project " << i << ".vortisane\" opened=\"2026-12-14T14:00:00\"/>\n";

        return xml + "</RecentProjects>\n";
    }();
    return text;
}

struct BenchmarkFolder
{
    BenchmarkFolder() { folder.createDirectory(); }
    ~BenchmarkFolder() { folder.deleteRecursively(); }

    juce::File folder { juce::File::createTempFile ("vortisane-atomic-file-benchmark") };
};
} // namespace

static void atomicSmallFileSave (benchmark::State& state)
{
    const BenchmarkFolder scratch;
    const auto target = scratch.folder.getChildFile ("RecentProjects.xml");

    for (auto _ : state)
        if (! vortisane::writeTextFileContentAtomically (target, settingsText()))
        {
            state.SkipWithError ("the atomic save failed");
            break;
        }
}
BENCHMARK (atomicSmallFileSave)->Unit (benchmark::kMicrosecond)->UseRealTime();

static void plainSmallFileWriteInPlace (benchmark::State& state)
{
    const BenchmarkFolder scratch;
    const auto target = scratch.folder.getChildFile ("RecentProjects.xml");

    for (auto _ : state)
    {
        // Deleted rather than truncated: JUCE's truncate() flushes with an fsync of its own.
        target.deleteFile();
        juce::FileOutputStream out (target);

        if (! out.openedOk() || ! out.writeText (settingsText(), false, false, "\r\n"))
        {
            state.SkipWithError ("the plain write failed");
            break;
        }
    }
}
BENCHMARK (plainSmallFileWriteInPlace)->Unit (benchmark::kMicrosecond)->UseRealTime();
