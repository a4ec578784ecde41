#include "creator/presets/PresetLibrary.h"

#include "creator/presets/FactoryBank.h"
#include "creator/presets/FavouriteSet.h"
#include "creator/presets/PresetFolderLock.h"
#include "creator/presets/PresetFolderScan.h"
#include "creator/presets/PresetFolderStamp.h"
#include "creator/presets/PresetLibraryFiles.h"
#include "creator/presets/PresetScanJob.h"
#include "creator/presets/SharedPresetScan.h"

#include <algorithm>

namespace
{
PresetIndexEntry makeFactoryEntry (size_t row, const FavouriteSet& favourites)
{
    const auto& program = getFactoryProgram (row);
    PresetIndexEntry entry;
    entry.id = "factory:" + juce::String ((int) row);
    entry.name = program.name;
    entry.category = program.category;
    entry.bestSource = program.bestSource;
    entry.intensity = program.intensity;
    entry.description = program.description;
    entry.tags.addTokens (program.tags, ",", "");
    entry.tags.trim();
    entry.bank = effectiveFactoryBank (program);

    for (const auto& variation : program.variations)
        entry.variationNames.add (variation.name);

    entry.source = PresetSource::factory;
    entry.factoryIndex = (int32_t) row;
    entry.favourite = favourites.contains (entry.id);
    return entry;
}
} // namespace

PresetLibrary::PresetLibrary (const juce::File& presets, const juce::File& browser, FileSteps fileSteps, ScanSharing scanSharing,
                              FirstScan first)
    : presetsFolder (presets), browserFile (browser),
      indexFile (browser.getFullPathName().isNotEmpty() ? browser.getSiblingFile ("PresetIndex.xml") : juce::File()),
      steps (std::move (fileSteps)), sharing (scanSharing)
{
    loadBrowserState();

    entries.reserve (numFactoryPrograms);
    const FavouriteSet marked (favourites);

    for (size_t row = 0; row < numFactoryPrograms; ++row)
        entries.push_back (makeFactoryEntry (row, marked));

    if (adoptSharedScan())
        return;

    // Without a presets folder there is nothing to scan: no thread is started for it. With one, the
    // scan's thread is started from the message loop once the constructor has returned (or by the
    // first call that needs the user presets), so constructing starts no thread; an instance made and
    // let go before the loop runs again, as hosts do when they look at a plug-in, scans nothing.
    if (first == FirstScan::inBackground && presetsFolder.isDirectory())
    {
        firstScanAsked = true;
        scanNotice.triggerAsyncUpdate();
        return;
    }

    refresh (false);
}

PresetLibrary::~PresetLibrary()
{
    // The scan no longer tells this library; a scan nobody else waits for is cancelled and its
    // thread waited for (bounded) when the last holder lets go.
    dropFirstScan();
    scanNotice.cancelPendingUpdate();
}

void PresetLibrary::addListener (Listener* listener)
{
    listeners.add (listener);
}

void PresetLibrary::removeListener (Listener* listener)
{
    listeners.remove (listener);
}

bool PresetLibrary::adoptSharedScan()
{
    if (sharing != ScanSharing::processWide)
        return false;

    const auto shared = SharedPresetScan::find (presetsFolder, indexFile);

    if (shared == nullptr)
        return false;

    listUserEntries (*shared);
    return true;
}

void PresetLibrary::listUserEntries (const std::vector<PresetIndexEntry>& users)
{
    entriesInIndex = false;
    entries.erase (
            std::remove_if (entries.begin(), entries.end(), [] (const PresetIndexEntry& e) { return e.source == PresetSource::user; }),
            entries.end());
    entries.reserve (entries.size() + users.size());
    const FavouriteSet marked (favourites);

    for (const auto& entry : users)
    {
        entries.push_back (entry);
        entries.back().favourite = entry.valid && marked.contains (entry.id);
    }
}

bool PresetLibrary::startFirstScan()
{
    // The scan writes the index when it is missing or out of date. Its folder is made here, on the
    // message thread, where the program's other files (recovery marker, browser state, recent
    // projects) make the same folder: two threads making one folder at once can make either fail.
    const auto indexFolder = indexFile.getParentDirectory();

    if (indexFile.getFullPathName().isNotEmpty() && ! indexFolder.isDirectory())
        indexFolder.createDirectory();

    firstScan = sharing == ScanSharing::processWide ? SharedPresetScan::scanInBackground (presetsFolder, indexFile)
                                                    : PresetScanJob::start (presetsFolder, indexFile, steps, {});

    if (firstScan == nullptr)
        return false;

    firstScan->addWaiter (&scanNotice);
    return true;
}

void PresetLibrary::beginAskedScan()
{
    if (! std::exchange (firstScanAsked, false))
        return;

    if (startFirstScan())
        return;

    // No thread could be had for it: the library scans for itself, and the notice already on its
    // way tells the listeners.
    refresh (false);
    listenersOwedNotice = true;
}

bool PresetLibrary::adoptFirstScan()
{
    if (firstScan == nullptr || ! firstScan->hasFinished())
        return false;

    const auto found = firstScan->getResult();
    dropFirstScan();

    // Only a cancelled scan has no result, and nothing cancels a scan this library still holds;
    // should it happen all the same, the library scans for itself.
    if (found != nullptr)
        listUserEntries (*found);
    else
        refresh (false);

    listenersOwedNotice = true;
    return true;
}

void PresetLibrary::dropFirstScan()
{
    if (firstScan == nullptr)
        return;

    firstScan->removeWaiter (&scanNotice);
    firstScan.reset();
}

bool PresetLibrary::waitForFirstScan (int timeoutMilliseconds)
{
    beginAskedScan();

    if (firstScan != nullptr)
        firstScan->waitUntilFinished (timeoutMilliseconds);

    adoptFirstScan();
    return firstScan == nullptr;
}

void PresetLibrary::scanNoticeArrived()
{
    // The first notice starts the scan that was asked for; the scan's own notice comes when it has
    // finished.
    beginAskedScan();
    adoptFirstScan();

    if (! std::exchange (listenersOwedNotice, false))
        return;

    listeners.call ([] (Listener& l) { l.presetLibraryScanned(); });
}

void PresetLibrary::refresh (bool ignoreCache)
{
    rescan (! ignoreCache, {});
}

void PresetLibrary::refreshAfterWriting (const juce::Array<juce::File>& written)
{
    rescan (true, written);
}

void PresetLibrary::rescan (bool useIndex, const juce::Array<juce::File>& reread)
{
    // A rescan that must see files just written cannot be answered by a scan that may have passed
    // them already: it scans now, as a full rebuild does.
    const bool answeredByFirstScan = useIndex && reread.isEmpty();

    // A rescan shows the stars set elsewhere too, whether or not the folder changed.
    reloadFavourites();

    if (firstScanAsked)
    {
        // A rescan against the index before the first scan has started starts it; it answers this
        // rescan. A full rebuild scans here and now instead, as it does while the scan runs.
        if (answeredByFirstScan)
        {
            beginAskedScan();
            return;
        }

        firstScanAsked = false;
    }

    if (firstScan != nullptr)
    {
        // A rescan against the index is what a first scan still running is doing right now; one
        // that has finished is taken and the rescan goes on, as it may have missed a change since.
        if (! adoptFirstScan() && answeredByFirstScan)
            return;

        dropFirstScan();
    }

    const auto folderHeld = holdPresetFolder (presetsFolder);
    const auto stampBefore = sharing == ScanSharing::processWide ? PresetFolderStamp::of (presetsFolder, indexFile) : PresetFolderStamp {};

    auto cache = useIndex ? currentIndex() : IndexCache {};

    for (const auto& file : reread)
        cache.erase (file.getFullPathName().toLowerCase());

    PresetFolderScan scan (presetsFolder, indexFile, steps);
    scan.run (cache);
    listUserEntries (scan.getEntries());

    if (scan.indexHoldsEntries())
    {
        entriesInIndex = true;
        indexStamp = PresetFolderStamp::of (presetsFolder, indexFile);
    }

    if (sharing == ScanSharing::processWide)
        SharedPresetScan::publish (presetsFolder, indexFile, stampBefore, scan.getEntries());
}

PresetLibrary::IndexCache PresetLibrary::currentIndex() const
{
    const auto now = PresetFolderStamp::of (presetsFolder, indexFile);

    // Any writer replaces the file through a temporary one, which gives it a new time to the
    // nanosecond.
    if (! entriesInIndex || now.indexTime == PresetFolderStamp::missing || now.indexTime != indexStamp.indexTime
        || now.indexSize != indexStamp.indexSize)
        return readIndex (indexFile);

    IndexCache cache;

    for (const auto& entry : entries)
        if (entry.source == PresetSource::user)
            cache.emplace (entry.file.getFullPathName().toLowerCase(), entry);

    return cache;
}

PresetIndexEntry* PresetLibrary::findEntry (const juce::String& id)
{
    for (auto& entry : entries)
        if (entry.id == id)
            return &entry;

    return nullptr;
}

PresetLibrary::IndexCache PresetLibrary::readIndex (const juce::File& file)
{
    return PresetFolderScan::readIndex (file);
}

void PresetLibrary::writeIndex()
{
    // Before the first scan has listed the user presets, the index on the disk says more than this
    // library does.
    if (firstScan != nullptr)
        return;

    PresetFolderScan::writeIndex (indexFile, entries);
}
