#include "creator/presets/SharedPresetScan.h"

#include "creator/presets/PresetLibrary.h"
#include "creator/presets/PresetScanJob.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <limits>
#include <map>
#include <mutex>
#include <thread>

namespace
{
struct Published
{
    SharedPresetScan::Stamp stamp;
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
    static std::map<juce::String, std::weak_ptr<PresetScanJob>> jobs;
    return jobs;
}

// One per folder ever scanned; never removed, so a holder's mutex stays valid.
std::mutex& folderLock (const juce::String& folderPath)
{
    static std::mutex lockOfLocks;
    static std::map<juce::String, std::unique_ptr<std::mutex>> locks;
    const std::lock_guard<std::mutex> hold (lockOfLocks);
    auto& slot = locks[folderPath];

    if (slot == nullptr)
        slot = std::make_unique<std::mutex>();

    return *slot;
}

juce::String keyOf (const juce::File& presetsFolder, const juce::File& indexFile)
{
    return presetsFolder.getFullPathName() + "\n" + indexFile.getFullPathName();
}

constexpr auto missing = std::numeric_limits<juce::int64>::min();

// Nanoseconds from the file clock's epoch (which may lie ahead: the count can be negative), or
// missing: a second change within the same millisecond still shows.
juce::int64 modifiedTime (const juce::File& file)
{
    std::error_code error;
    const auto time = std::filesystem::last_write_time (std::filesystem::path (file.getFullPathName().toStdString()), error);

    if (error)
        return missing;

    return (juce::int64) std::chrono::duration_cast<std::chrono::nanoseconds> (time.time_since_epoch()).count();
}

bool isTransient (const PresetIndexEntry& entry)
{
    return ! entry.valid
           && (entry.error == "The preset file is still being written; it is checked again shortly."
               || entry.error == "The preset file cannot be opened.");
}
} // namespace

SharedPresetScan::Stamp SharedPresetScan::stamp (const juce::File& presetsFolder, const juce::File& indexFile)
{
    Stamp s;
    s.folderTime = modifiedTime (presetsFolder);
    s.quarantineTime = modifiedTime (presetsFolder.getChildFile ("Quarantine"));
    s.indexTime = modifiedTime (indexFile);
    s.indexSize = indexFile.existsAsFile() ? indexFile.getSize() : -1;
    return s;
}

std::shared_ptr<const SharedPresetScan::Entries> SharedPresetScan::find (const juce::File& presetsFolder, const juce::File& indexFile)
{
    if (presetsFolder.getFullPathName().isEmpty() || indexFile.getFullPathName().isEmpty())
        return nullptr;

    const auto now = stamp (presetsFolder, indexFile);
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
    const auto after = stamp (presetsFolder, indexFile);
    const bool usable = folderStampBeforeScan.folderTime == after.folderTime && folderStampBeforeScan.quarantineTime == after.quarantineTime
                        && after.indexTime != missing && after.indexSize >= 0 && std::none_of (userEntries.begin(), userEntries.end(), isTransient);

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
    const auto now = stamp (presetsFolder, indexFile);
    const std::lock_guard<std::mutex> hold (registryLock());

    if (auto running = runningScans()[key].lock(); running != nullptr && ! running->hasFinished()
                                                     && running->getStampBeforeScan().folderTime == now.folderTime
                                                     && running->getStampBeforeScan().quarantineTime == now.quarantineTime)
        return running;

    auto job = PresetScanJob::start (presetsFolder, indexFile, PresetLibrary::FileSteps::real(), true);
    runningScans()[key] = job;
    return job;
}

std::unique_lock<std::mutex> SharedPresetScan::holdFolder (const juce::File& presetsFolder, const std::atomic<bool>* cancel)
{
    auto& mutex = folderLock (presetsFolder.getFullPathName());

    if (cancel == nullptr)
        return std::unique_lock<std::mutex> (mutex);

    // Another scan of the folder can take a while; the waiting one looks at its cancel flag meanwhile.
    while (! cancel->load())
    {
        if (mutex.try_lock())
            return std::unique_lock<std::mutex> (mutex, std::adopt_lock);

        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    }

    return {};
}

void SharedPresetScan::clear()
{
    const std::lock_guard<std::mutex> hold (registryLock());
    registry().clear();
    runningScans().clear();
}
