#pragma once

#include "creator/presets/PresetFileSteps.h"
#include "creator/presets/PresetIndexCache.h"
#include "creator/presets/PresetLibraryFiles.h"

#include <atomic>
#include <set>
#include <vector>

// One scan of a presets folder and its "Quarantine" subfolder: what a refresh of the library learns
// about the user files. Indexed entries are reused while a file's size, time and validity hold; other
// files are read, and a damaged one is moved into "Quarantine" and listed invalid. The scan then
// writes PresetIndex.xml unless its text would not change. The entries it makes carry no favourite
// flag: the library that takes them marks its own favourites.
//
// Any thread but the audio thread, one scan per object. Two scans of the same folder must not run at
// once (see holdPresetFolder): both would move the same damaged file.
class PresetFolderScan
{
public:
    using Entries = std::vector<PresetIndexEntry>;

    PresetFolderScan (juce::File presetsFolder, juce::File indexFile, PresetFileSteps steps);

    // Scans with cache (empty for a full rebuild) and writes the index. cancel, when given, is looked
    // at between files: a cancelled scan returns false at once and writes no index (files already
    // quarantined stay where they were moved).
    bool run (const PresetIndexCache& cache, const std::atomic<bool>* cancel = nullptr);

    // The user entries in listing order (presets folder first, then the quarantine folder).
    const Entries& getEntries() const noexcept { return entries; }
    Entries takeEntries() noexcept { return std::move (entries); }

    // Whether the finished scan left the index file saying exactly what its entries say: it was
    // written, or it already did.
    bool indexHoldsEntries() const noexcept { return indexWritten; }

    // PresetIndex.xml for these user entries, sorted by path; the file is not rewritten when its
    // text is already the same. A failure leaves the file as it was and returns false: the index is
    // only a cache.
    static bool writeIndex (const juce::File& indexFile, const Entries& userEntries);
    static PresetIndexCache readIndex (const juce::File& indexFile);
    // The cache a scan takes from user entries that the index file holds.
    static PresetIndexCache cacheOf (const Entries& userEntries);

private:
    // True when the entry was taken from the index exactly as the index holds it.
    bool indexPresetFile (const PresetIndexCache& cache, const vortisane::ListedPresetFile& listed, bool fromQuarantine);
    void readUserPreset (const juce::File& file);
    void addInvalidPresetEntry (const juce::File& file, const juce::String& error);
    void quarantine (const juce::File& file, const juce::String& movedText, const juce::String& failedText);
    void setAsideDamaged (const juce::File& file, juce::int64 sizeBefore, juce::int64 modifiedBefore, const juce::String& movedText,
                          const juce::String& failedText);
    void removeEntriesWithId (const juce::String& id);
    void addUserEntry (PresetIndexEntry entry);

    const juce::File presetsFolder, indexFile;
    const PresetFileSteps steps;
    Entries entries;
    bool indexWritten = false;
    std::set<juce::String, PresetPathOrder> userIds; // so a scan stays n log n, whatever the names (see PresetIndexCache)
};
