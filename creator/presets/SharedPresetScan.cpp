/*
 * Keeps finished scans and running jobs in two process-wide maps, both keyed by folder plus index
 * file and guarded by one mutex. scanInBackground starts a job whose callback hands the stamp from
 * before the scan to publish. publish compares it with a fresh stamp and either stores the entries
 * or drops what was stored, and find returns them while the stamp still matches. Stamps are read
 * before the lock is taken.
 */
#include "creator/presets/SharedPresetScan.h"

#include "creator/presets/PresetFileSteps.h"
#include "creator/presets/PresetScanJob.h"

#include <algorithm>
#include <map>
#include <mutex>

namespace
{
struct Published
{
    SharedPresetScan::Stamp stamp;
    // Shared and const: a library can go on reading its entries after a later publish or clear has
    // dropped them here.
    std::shared_ptr<const SharedPresetScan::Entries> entries;
};

std::mutex& registryLock()
{
    static std::mutex lock;
    return lock;
}

std::map<juce::String, Published>& registry()
{
    static std::map<juce::String, Published> scans;
    return scans;
}

// Guarded by registryLock, like the published scans.
std::map<juce::String, std::weak_ptr<PresetScanJob>>& runningScans()
{
    // Weak, so this map does not keep a job alive; once its last owner lets go, lock() gives
    // nullptr.
    static std::map<juce::String, std::weak_ptr<PresetScanJob>> jobs;
    return jobs;
}

juce::String keyOf (const juce::File& presetsFolder, const juce::File& indexFile)
{
    // The line break keeps pairs apart that would otherwise join to the same text: "/a" with
    // "/b/c" and "/a/b" with "/c".
    return presetsFolder.getFullPathName() + "\n" + indexFile.getFullPathName();
}

bool isTransient (const PresetIndexEntry& entry)
{
    // Entries are recognised by their exact sentence, so rewording an error where it is set must
    // be repeated here.
    return ! entry.valid
           && (entry.error == "The preset file is still being written; it is checked again shortly."
               || entry.error == "The preset file cannot be opened.");
}
} // namespace

std::shared_ptr<const SharedPresetScan::Entries> SharedPresetScan::find (const juce::File& presetsFolder, const juce::File& indexFile)
{
    if (presetsFolder.getFullPathName().isEmpty() || indexFile.getFullPathName().isEmpty())
        return nullptr;

    const auto now = Stamp::of (presetsFolder, indexFile);
    const std::lock_guard<std::mutex> hold (registryLock());
    const auto found = registry().find (keyOf (presetsFolder, indexFile));

    if (found == registry().end() || ! (found->second.stamp == now))
        return nullptr;

    return found->second.entries;
}

void SharedPresetScan::publish (const juce::File& presetsFolder, const juce::File& indexFile, const Stamp& folderStampBeforeScan,
                                const Entries& userEntries)
{
    if (presetsFolder.getFullPathName().isEmpty() || indexFile.getFullPathName().isEmpty())
        return;

    const auto key = keyOf (presetsFolder, indexFile);
    const auto after = Stamp::of (presetsFolder, indexFile);
    // The index time is not compared with the earlier stamp, since the scan itself writes that
    // file; it only has to exist now.
    const bool usable = folderStampBeforeScan.folderTime == after.folderTime && folderStampBeforeScan.quarantineTime == after.quarantineTime
                        && after.indexTime != Stamp::missing && after.indexSize >= 0 && std::none_of (userEntries.begin(), userEntries.end(), isTransient);

    if (! usable)
    {
        const std::lock_guard<std::mutex> hold (registryLock());
        registry().erase (key);
        return;
    }

    auto entries = std::make_shared<Entries> (userEntries);

    for (auto& entry : *entries)
        entry.favourite = false;

    const std::lock_guard<std::mutex> hold (registryLock());
    registry()[key] = { after, std::move (entries) };
}

std::shared_ptr<PresetScanJob> SharedPresetScan::scanInBackground (const juce::File& presetsFolder, const juce::File& indexFile)
{
    const auto key = keyOf (presetsFolder, indexFile);
    const auto now = Stamp::of (presetsFolder, indexFile);
    const std::lock_guard<std::mutex> hold (registryLock());

    // The lock is held from this check until the new job is stored, so two callers cannot both
    // start one. publish takes the same non-recursive mutex, so start must not run the callback on
    // this thread.
    if (auto running = runningScans()[key].lock(); running != nullptr && ! running->hasFinished() && running->getStampBeforeScan().sameFolders (now))
        return running;

    auto job = PresetScanJob::start (presetsFolder, indexFile, PresetFileSteps::real(),
                                     [presetsFolder, indexFile] (const Stamp& before, const Entries& found)
                                     { publish (presetsFolder, indexFile, before, found); });
    runningScans()[key] = job;
    return job;
}

void SharedPresetScan::clear()
{
    const std::lock_guard<std::mutex> hold (registryLock());
    registry().clear();
    runningScans().clear();
}
