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

// Whether two user entries list the same preset alike, favourite marks aside.
bool sameListing (const PresetIndexEntry& a, const PresetIndexEntry& b)
{
    return a.fileSize == b.fileSize && a.lastModifiedMilliseconds == b.lastModifiedMilliseconds && a.valid == b.valid
           && a.source == b.source && a.intensity == b.intensity && a.factoryIndex == b.factoryIndex && a.id == b.id && a.file == b.file
           && a.name == b.name && a.category == b.category && a.tags == b.tags && a.bestSource == b.bestSource && a.bank == b.bank
           && a.description == b.description && a.variationNames == b.variationNames && a.contentHash == b.contentHash
           && a.error == b.error;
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
    dropScan (firstScan);
    dropScan (backgroundRescan);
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
    ++listingGeneration;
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
    dropScan (firstScan);

    // Only a cancelled scan has no result, and nothing cancels a scan this library still holds;
    // should it happen all the same, the library scans for itself.
    if (found != nullptr)
        listUserEntries (*found);
    else
        refresh (false);

    listenersOwedNotice = true;
    return true;
}

void PresetLibrary::dropScan (std::shared_ptr<PresetScanJob>& scan)
{
    if (scan == nullptr)
        return;

    scan->removeWaiter (&scanNotice);
    scan.reset();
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
    adoptBackgroundRescan();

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

void PresetLibrary::refreshInBackground()
{
    // A first scan still pending answers it, as it answers a rescan against the index; a library
    // without a presets folder has nothing to wait for.
    if (firstScanAsked || firstScan != nullptr || ! presetsFolder.isDirectory())
    {
        refresh (false);
        return;
    }

    // The stars set elsewhere show at once, as a rescan shows them.
    reloadFavourites();

    // A rescan that has finished is taken now (its notice may still be on its way); one that is still
    // running answers this call.
    adoptBackgroundRescan();

    if (backgroundRescan != nullptr)
        return;

    // Made here for the scan that may write the index, as for the first scan (see startFirstScan).
    const auto indexFolder = indexFile.getParentDirectory();

    if (indexFile.getFullPathName().isNotEmpty() && ! indexFolder.isDirectory())
        indexFolder.createDirectory();

    // The entries themselves while the index file still holds them, else the scan reads that file.
    std::shared_ptr<const std::vector<PresetIndexEntry>> known;

    if (indexHoldsEntries())
    {
        auto users = std::make_shared<std::vector<PresetIndexEntry>>();
        users->reserve (entries.size());

        for (const auto& entry : entries)
            if (entry.source == PresetSource::user)
                users->push_back (entry);

        known = std::move (users);
    }

    PresetScanJob::Publish publish;

    if (sharing == ScanSharing::processWide)
        publish = [folder = presetsFolder, index = indexFile] (const PresetFolderStamp& before, const std::vector<PresetIndexEntry>& found)
        { SharedPresetScan::publish (folder, index, before, found); };

    backgroundRescan = PresetScanJob::start (presetsFolder, indexFile, steps, std::move (publish), std::move (known));

    // No thread could be had for it: the library rescans here and now.
    if (backgroundRescan == nullptr)
    {
        refresh (false);
        return;
    }

    backgroundRescan->addWaiter (&scanNotice);
}

bool PresetLibrary::waitForBackgroundRescan (int timeoutMilliseconds)
{
    if (backgroundRescan != nullptr)
        backgroundRescan->waitUntilFinished (timeoutMilliseconds);

    adoptBackgroundRescan();
    return backgroundRescan == nullptr;
}

bool PresetLibrary::adoptBackgroundRescan()
{
    if (backgroundRescan == nullptr || ! backgroundRescan->hasFinished())
        return false;

    const auto job = backgroundRescan;
    dropScan (backgroundRescan);

    // Only a cancelled scan has no result, and nothing cancels a scan this library still holds.
    const auto found = job->getResult();

    if (found == nullptr)
        return true;

    // An unchanged folder leaves the list as it is: nothing for the listeners to rebuild.
    std::vector<const PresetIndexEntry*> listed;

    for (const auto& entry : entries)
        if (entry.source == PresetSource::user)
            listed.push_back (&entry);

    const bool same = listed.size() == found->size()
                      && std::equal (listed.begin(), listed.end(), found->begin(),
                                     [] (const PresetIndexEntry* a, const PresetIndexEntry& b) { return sameListing (*a, b); });

    if (! same)
    {
        listUserEntries (*found);
        listenersOwedNotice = true;
    }

    entriesInIndex = job->indexHoldsResult();

    if (entriesInIndex)
        indexStamp = job->getStampAfterScan();

    return true;
}

void PresetLibrary::rescan (bool useIndex, const juce::Array<juce::File>& reread)
{
    // A rescan in the background has not seen what this one will: its result is let go.
    dropScan (backgroundRescan);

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

        dropScan (firstScan);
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

bool PresetLibrary::indexHoldsEntries() const
{
    const auto now = PresetFolderStamp::of (presetsFolder, indexFile);

    // Any writer replaces the file through a temporary one, which gives it a new time to the
    // nanosecond.
    return entriesInIndex && now.indexTime != PresetFolderStamp::missing && now.indexTime == indexStamp.indexTime
           && now.indexSize == indexStamp.indexSize;
}

PresetLibrary::IndexCache PresetLibrary::currentIndex() const
{
    if (! indexHoldsEntries())
        return readIndex (indexFile);

    return PresetFolderScan::cacheOf (entries);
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
