#include "BenchmarkSupport.h"

#include "creator/presets/FavouriteSet.h"
#include "creator/presets/PresetFolderScan.h"
#include "creator/presets/PresetLibrary.h"
#include "creator/presets/PresetLibraryFiles.h"
#include "creator/presets/SharedPresetScan.h"
#include "editor/browser/PresetSelectorContents.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>

// The preset library with 10,000 user presets: a cold scan (no index: every file parsed and hashed),
// a warm rescan (nothing opened, the index not rewritten), the search over all 10,037 entries and a
// processor's construction: the first of its process leaves the scan of the user's folder to a
// background thread, a further one takes that scan over, and one with an empty library is the mark
// both are held against; the time until the first instance lists the user presets, and the time to
// let go of an instance whose scan is still running.
// readEveryPresetFile reads the same bytes with no parsing at all, the floor any scan that opens
// every file stands on.
namespace
{
constexpr int numUserPresets = 10000;

struct PresetHome
{
    PresetHome()
    {
        presets.createDirectory();
        browserFile.getParentDirectory().createDirectory();

        for (int i = 0; i < numUserPresets; ++i)
        {
            juce::String text ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<VORTISANE_STATE presetName=\"Preset ");
            text << i << "\" presetCategory=\"" << (i % 7 == 0 ? "Bass" : "Pad") << "\" presetTags=\"Dark,Wide\" presetIntensity=\""
                 << (i % 101) << "\" program=\"0\">\r\n";

            for (const auto* id : { "drive", "mix", "tone", "glitch", "reverse", "delay", "chaos", "dimension" })
                text << "  <PARAM id=\"" << id << "\" value=\"" << (i % 97) << ".5\"/>\r\n";

            text << "</VORTISANE_STATE>\r\n";
            presets.getChildFile ("Preset " + juce::String (i) + ".vortisane").replaceWithText (text, false, false, nullptr);
        }
    }

    ~PresetHome() { home.deleteRecursively(); }

    juce::File home { juce::File::createTempFile ("vortisane-preset-benchmark") };
    juce::File presets { home.getChildFile ("Documents/Zemk/Vortisane/Presets") };
    juce::File browserFile { home.getChildFile (".config/Zemk/Vortisane/PresetBrowser.xml") };
};

PresetHome& presetHome()
{
    static PresetHome home;
    return home;
}
} // namespace

static void presetLibraryColdScan (benchmark::State& state)
{
    auto& home = presetHome();

    for (auto _ : state)
    {
        state.PauseTiming();
        home.browserFile.getSiblingFile ("PresetIndex.xml").deleteFile();
        state.ResumeTiming();

        PresetLibrary library (home.presets, home.browserFile);
        benchmark::DoNotOptimize (library.getEntries().size());
    }
}
BENCHMARK (presetLibraryColdScan)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (3);

static void presetLibraryWarmRefresh (benchmark::State& state)
{
    auto& home = presetHome();
    PresetLibrary library (home.presets, home.browserFile);
    const auto index = home.browserFile.getSiblingFile ("PresetIndex.xml");
    const auto indexTime = index.getLastModificationTime();

    for (auto _ : state)
    {
        library.refresh (false);
        benchmark::DoNotOptimize (library.getEntries().size());
    }

    if (index.getLastModificationTime() != indexTime || library.getEntries().size() != (size_t) numUserPresets + 37)
        state.SkipWithError ("the warm rescan rewrote the index or lost entries");
}
BENCHMARK (presetLibraryWarmRefresh)->Unit (benchmark::kMillisecond)->UseRealTime();

// The periodic rescan an open editor asks for every ten seconds, of an unchanged library of 10,000
// presets, by a library made as the program and the plug-in make theirs: its first scan in the
// background and its scans offered to the other instances of the process.
static void presetLibraryPeriodicRescanOfUnchangedLibrary (benchmark::State& state)
{
    auto& home = presetHome();
    SharedPresetScan::clear();
    PresetLibrary library (home.presets, home.browserFile, PresetLibrary::FileSteps::real(), PresetLibrary::ScanSharing::processWide,
                           PresetLibrary::FirstScan::inBackground);
    library.waitForFirstScan (60000);
    library.refresh (false);
    const auto index = home.browserFile.getSiblingFile ("PresetIndex.xml");
    const auto indexTime = index.getLastModificationTime();

    for (auto _ : state)
    {
        library.refresh (false);
        benchmark::DoNotOptimize (library.getEntries().size());
    }

    if (index.getLastModificationTime() != indexTime || library.getEntries().size() != (size_t) numUserPresets + 37)
        state.SkipWithError ("the periodic rescan rewrote the index or lost entries");

    SharedPresetScan::clear();
}
BENCHMARK (presetLibraryPeriodicRescanOfUnchangedLibrary)->Unit (benchmark::kMillisecond)->UseRealTime();

// What an open editor's timer does every ten seconds with that library: the rescan in the background,
// and the preset list rebuilt into the browser's box when the listing changed. The CPU column is the
// calling (message) thread's own time; the real time includes the wait for the scan's thread.
static void editorPeriodicPresetRescanOfUnchangedLibrary (benchmark::State& state)
{
    auto& home = presetHome();
    SharedPresetScan::clear();
    PresetLibrary library (home.presets, home.browserFile, PresetLibrary::FileSteps::real(), PresetLibrary::ScanSharing::processWide,
                           PresetLibrary::FirstScan::inBackground);
    library.waitForFirstScan (60000);
    library.refresh (false);
    juce::ComboBox box;

    showPresetSelectorContents (box, buildPresetSelectorContents (library.findEntries ("All", "All", false, ""), {}, "factory:0"));

    for (auto _ : state)
    {
        const auto listed = library.getListingGeneration();
        library.refreshInBackground();
        library.waitForBackgroundRescan (60000);

        if (library.getListingGeneration() != listed)
            showPresetSelectorContents (box, buildPresetSelectorContents (library.findEntries ("All", "All", false, ""), {}, "factory:0"));

        benchmark::DoNotOptimize (box.getNumItems());
    }

    if (box.getNumItems() != numUserPresets + 37)
        state.SkipWithError ("the list does not hold every preset");

    SharedPresetScan::clear();
}
BENCHMARK (editorPeriodicPresetRescanOfUnchangedLibrary)->Unit (benchmark::kMillisecond)->UseRealTime();

// Listing the 10,000 presets with each file's size and time, the floor of any rescan that looks at
// every file.
static void listPresetFilesWithFacts (benchmark::State& state)
{
    auto& home = presetHome();

    for (auto _ : state)
        benchmark::DoNotOptimize (vortisane::listPresetFilesWithFacts (home.presets).size());
}
BENCHMARK (listPresetFilesWithFacts)->Unit (benchmark::kMillisecond)->UseRealTime();

// A library whose user has marked 2,000 of the 10,000 presets as favourites: starring one more
// (and taking it back), and a warm rescan, each of which marks every entry.
namespace
{
// Lets the library's first scan finish and lists the user presets it found.
void listUserPresets (PresetLibrary& library)
{
    library.waitForFirstScan (60000);
    library.refresh (false);
}

// Writes the browser state with the first 2,000 user presets as favourites; takes it away again.
struct FavouritesInPlace
{
    FavouritesInPlace()
    {
        PresetLibrary library (presetHome().presets, presetHome().browserFile);
        listUserPresets (library);
        juce::StringArray ids;

        for (const auto& entry : library.getEntries())
            if (entry.source == PresetSource::user && ids.size() < 2000)
                ids.add (entry.id);

        juce::ValueTree tree ("VORTISANE_PRESET_BROWSER");
        tree.setProperty ("favourites", ids.joinIntoString ("\n"), nullptr);
        tree.createXml()->writeTo (presetHome().browserFile);
    }

    ~FavouritesInPlace() { presetHome().browserFile.deleteFile(); }
};
} // namespace

static void presetLibraryStarOneOf2000Favourites (benchmark::State& state)
{
    const FavouritesInPlace favourites;
    PresetLibrary library (presetHome().presets, presetHome().browserFile);
    listUserPresets (library);
    const auto id = library.getEntries().back().id;
    bool star = true;

    for (auto _ : state)
    {
        library.setFavourite (id, star);
        star = ! star;
    }

    if (std::count_if (library.getEntries().begin(), library.getEntries().end(), [] (const auto& e) { return e.favourite; }) < 2000)
        state.SkipWithError ("the favourites were not read");
}
BENCHMARK (presetLibraryStarOneOf2000Favourites)->Unit (benchmark::kMillisecond)->UseRealTime();

static void presetLibraryWarmRefreshWith2000Favourites (benchmark::State& state)
{
    const FavouritesInPlace favourites;
    PresetLibrary library (presetHome().presets, presetHome().browserFile);
    listUserPresets (library);

    for (auto _ : state)
    {
        library.refresh (false);
        benchmark::DoNotOptimize (library.getEntries().size());
    }
}
BENCHMARK (presetLibraryWarmRefreshWith2000Favourites)->Unit (benchmark::kMillisecond)->UseRealTime();

static void presetLibraryFindAll (benchmark::State& state)
{
    auto& home = presetHome();
    const PresetLibrary library (home.presets, home.browserFile);

    for (auto _ : state)
        benchmark::DoNotOptimize (library.findEntries ("All", "All", false, "").size());
}
BENCHMARK (presetLibraryFindAll)->Unit (benchmark::kMillisecond)->UseRealTime();

static void presetLibrarySearch (benchmark::State& state)
{
    auto& home = presetHome();
    const PresetLibrary library (home.presets, home.browserFile);

    for (auto _ : state)
        benchmark::DoNotOptimize (library.findEntries ("", "", false, "55").size());
}
BENCHMARK (presetLibrarySearch)->Unit (benchmark::kMillisecond)->UseRealTime();

namespace
{
// Constructs processors with HOME pointing at home. firstInProcess forgets the scans other
// instances shared before every construction, so each one is the first of its process (an index
// that matches the folder is on the disk); otherwise every construction after the first is a
// further instance. An instance of the same process stays open throughout, as in a host; it has
// listed its presets before the first construction is timed. untilListed also times the wait for
// the constructed instance's library to list the user presets (its first scan runs in the
// background).
void constructProcessors (benchmark::State& state, const juce::File& home, bool firstInProcess, bool untilListed = false)
{
    const juce::String previousHome (std::getenv ("HOME") != nullptr ? std::getenv ("HOME") : "");
    ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    auto open = vortisane::benchmarks::makeProcessor (juce::AudioProcessor::wrapperType_VST3);
    open->getPresetLibrary().waitForFirstScan (60000);

    for (auto _ : state)
    {
        if (firstInProcess)
        {
            state.PauseTiming();
            SharedPresetScan::clear();
            state.ResumeTiming();
        }

        auto made = vortisane::benchmarks::makeProcessor (juce::AudioProcessor::wrapperType_VST3);

        if (untilListed && ! made->getPresetLibrary().waitForFirstScan (60000))
            state.SkipWithError ("the first scan did not finish");

        benchmark::DoNotOptimize (made->getPresetLibrary().getEntries().size());

        // Letting go is not timed: a first scan still running is cancelled and waited for then.
        state.PauseTiming();
        made.reset();
        state.ResumeTiming();
    }

    open.reset();
    ::setenv ("HOME", previousHome.toRawUTF8(), 1);
}
} // namespace

// A further instance in the same process as one already open.
static void processorConstructionWith10000Presets (benchmark::State& state)
{
    constructProcessors (state, presetHome().home, false);
}
BENCHMARK (processorConstructionWith10000Presets)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (10);

static void processorConstructionFirstInProcessWith10000Presets (benchmark::State& state)
{
    constructProcessors (state, presetHome().home, true);
}
BENCHMARK (processorConstructionFirstInProcessWith10000Presets)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (5);

// The first instance of its process until its library lists the 10,000 user presets.
static void processorFirstInProcessUntilPresetsListedWith10000Presets (benchmark::State& state)
{
    constructProcessors (state, presetHome().home, true, true);
}
BENCHMARK (processorFirstInProcessUntilPresetsListedWith10000Presets)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (5);

// Letting go of a first instance whose scan of 10,000 presets has just started.
static void processorDestroyedWhileItsFirstScanRuns (benchmark::State& state)
{
    const juce::String previousHome (std::getenv ("HOME") != nullptr ? std::getenv ("HOME") : "");
    ::setenv ("HOME", presetHome().home.getFullPathName().toRawUTF8(), 1);

    for (auto _ : state)
    {
        state.PauseTiming();
        SharedPresetScan::clear();
        auto made = vortisane::benchmarks::makeProcessor (juce::AudioProcessor::wrapperType_VST3);
        state.ResumeTiming();
        made.reset();
    }

    ::setenv ("HOME", previousHome.toRawUTF8(), 1);
}
BENCHMARK (processorDestroyedWhileItsFirstScanRuns)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (5);

static void processorConstructionWithEmptyLibrary (benchmark::State& state)
{
    const auto home = juce::File::createTempFile ("vortisane-empty-benchmark");
    home.createDirectory();
    constructProcessors (state, home, false);
    home.deleteRecursively();
}
BENCHMARK (processorConstructionWithEmptyLibrary)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (10);

static void readEveryPresetFile (benchmark::State& state)
{
    auto& home = presetHome();
    const auto files = vortisane::listPresetFiles (home.presets);

    for (auto _ : state)
    {
        juce::int64 total = 0;
        juce::MemoryBlock bytes;

        for (const auto& file : files)
        {
            file.loadFileAsData (bytes);
            total += (juce::int64) bytes.getSize();
        }

        benchmark::DoNotOptimize (total);
    }
}
BENCHMARK (readEveryPresetFile)->Unit (benchmark::kMillisecond)->UseRealTime();

// A cold scan of a presets folder holding one hostile preset: a tag list of 100,000 empty entries
// and 50,000 children of no kind the state knows before 25,000 parameters, with a favourites file of
// 100,000 empty lines beside it. Each used to cost the reader a shift of everything after every
// entry it dropped.
static void presetLibraryColdScanOfAPresetOfEmptyTagsAndForeignChildren (benchmark::State& state)
{
    const auto home = juce::File::createTempFile ("vortisane-hostile-preset-benchmark");
    const auto presets = home.getChildFile ("Presets");
    const auto browserFile = home.getChildFile ("config/PresetBrowser.xml");
    presets.createDirectory();
    browserFile.getParentDirectory().createDirectory();

    juce::MemoryOutputStream text;
    text << "<VORTISANE_STATE presetName=\"Hostile\" presetTags=\"" << juce::String::repeatedString ("a,,", 100'000) << "\">";

    for (int i = 0; i < 50'000; ++i)
        text << "<X/>";

    for (int i = 0; i < 25'000; ++i)
        text << "<PARAM id=\"drive\" value=\"1\"/>";

    text << "</VORTISANE_STATE>";
    presets.getChildFile ("Hostile.vortisane").replaceWithText (text.toString(), false, false, nullptr);
    browserFile.replaceWithText ("<VORTISANE_PRESET_BROWSER favourites=\"" + juce::String::repeatedString ("a&#10;&#10;", 100'000) + "\"/>",
                                 false, false, nullptr);

    for (auto _ : state)
    {
        state.PauseTiming();
        browserFile.getSiblingFile ("PresetIndex.xml").deleteFile();
        state.ResumeTiming();

        PresetLibrary library (presets, browserFile);
        benchmark::DoNotOptimize (library.getEntries().size());
    }

    home.deleteRecursively();
}
BENCHMARK (presetLibraryColdScanOfAPresetOfEmptyTagsAndForeignChildren)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (3);

// 16,384 paths and favourite ids that JUCE's string hash maps to one value ("bz" and "aß" weigh the
// same in its polynomial, in either letter case): reading them into the index cache and the
// favourite set, and asking the set for each. Hashed by that polynomial, every insertion compared
// with every earlier one (ten and sixteen seconds).
static void presetLibraryIndexAndFavouritesOfCollidingNames (benchmark::State& state)
{
    juce::StringArray names { "" };

    for (int round = 0; round < 14; ++round)
    {
        juce::StringArray longer;

        for (const auto& name : names)
            for (const auto* pair : { "bz", "a\xc3\x9f" })
                longer.add (name + juce::String::fromUTF8 (pair));

        names = longer;
    }

    const auto home = juce::File::createTempFile ("vortisane-colliding-names-benchmark");
    home.createDirectory();
    const auto indexFile = home.getChildFile ("PresetIndex.xml");
    juce::MemoryOutputStream text;
    text << "<VORTISANE_PRESET_INDEX schemaVersion=\"2\">";

    for (const auto& name : names)
        text << "<PRESET path=\"/p/" << name << ".vortisane\" id=\"user:/p/" << name << "\" name=\"x\"/>";

    text << "</VORTISANE_PRESET_INDEX>";
    indexFile.replaceWithText (text.toString(), false, false, nullptr);

    juce::StringArray ids;

    for (const auto& name : names)
        ids.add ("user:/p/" + name);

    for (auto _ : state)
    {
        const auto cache = PresetFolderScan::readIndex (indexFile);
        const FavouriteSet favourites (ids);
        int found = 0;

        for (const auto& id : ids)
            found += favourites.contains (id) ? 1 : 0;

        benchmark::DoNotOptimize (cache.size() + (size_t) found);
        state.counters["indexed"] = (double) cache.size();
        state.counters["favourites"] = found;
    }

    home.deleteRecursively();
}
BENCHMARK (presetLibraryIndexAndFavouritesOfCollidingNames)->Unit (benchmark::kMillisecond)->UseRealTime();

// Writing the index of the 10,000 user presets when its text is what the file already holds (built
// and compared, not written), and renaming one of them there and back: each rename rescans the
// folder before it returns, on the message thread.
static void presetIndexWriteUnchanged (benchmark::State& state)
{
    auto& home = presetHome();
    const PresetLibrary library (home.presets, home.browserFile);
    std::vector<PresetIndexEntry> users;

    for (const auto& entry : library.getEntries())
        if (entry.source == PresetSource::user)
            users.push_back (entry);

    const auto index = library.getIndexFile();

    for (auto _ : state)
        PresetFolderScan::writeIndex (index, users);

    if (users.size() != (size_t) numUserPresets)
        state.SkipWithError ("the presets were not listed");
}
BENCHMARK (presetIndexWriteUnchanged)->Unit (benchmark::kMillisecond)->UseRealTime();

static void presetLibraryRenameOneOf10000 (benchmark::State& state)
{
    auto& home = presetHome();
    PresetLibrary library (home.presets, home.browserFile);
    const juce::StringArray names { "Renamed preset", "Preset 0" };
    int turn = 0;
    juce::String error;

    for (auto _ : state)
    {
        const auto from = vortisane::userPresetId (home.presets.getChildFile (names[1 - turn] + ".vortisane"));

        if (! library.renameUserPreset (from, names[turn], error))
        {
            state.SkipWithError (error.toRawUTF8());
            break;
        }

        turn = 1 - turn;
    }

    // Left as it was found for the other benchmarks.
    if (turn == 1)
        library.renameUserPreset (vortisane::userPresetId (home.presets.getChildFile ("Renamed preset.vortisane")), "Preset 0", error);
}
BENCHMARK (presetLibraryRenameOneOf10000)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (6);
