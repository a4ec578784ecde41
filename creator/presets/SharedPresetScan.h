#pragma once

#include "creator/presets/PresetFolderStamp.h"
#include "creator/presets/PresetIndexEntry.h"

#include <memory>
#include <vector>

class PresetScanJob;

// The last scan of a presets folder, kept once per process so that a further library opening the
// same folder takes the user entries over instead of scanning 10,000 files again. A scan is handed
// out only while the folder, its "Quarantine" subfolder and the index file look exactly as they did
// when it was made: a file added, removed or renamed by anyone, or an index rewritten by another
// instance or process, makes the next library scan for itself. Changes inside an existing file are
// seen at the next rescan, as they are by a library that is already open.
//
// The first scan of a library runs in the background (PresetScanJob); a library made while one for
// its folder is running waits for that one instead of starting another, as long as the folder looks
// as it did when that scan started.
//
// Any thread except the audio thread; every call takes a lock of its own.
class SharedPresetScan
{
public:
    using Entries = std::vector<PresetIndexEntry>;

    // What a scan is checked against: its folders are taken before a scan, the index after the scan
    // has written it.
    using Stamp = PresetFolderStamp;

    // The user entries of the last scan published for the folder and index file, or nullptr when
    // there is none or the stamp does not match any more.
    static std::shared_ptr<const Entries> find (const juce::File& presetsFolder, const juce::File& indexFile);

    // Offers a finished scan. folderStampBeforeScan holds the folder times read before the scan
    // started; a change during the scan then leaves the published scan unused. A scan holding an
    // entry that is read again at the next refresh (a file still being written or that could not be
    // opened) is not published: a further library reads the file itself.
    static void publish (const juce::File& presetsFolder, const juce::File& indexFile, const Stamp& folderStampBeforeScan,
                         const Entries& userEntries);

    // The running background scan of the folder that a new library can wait for: one started while
    // the folder and its quarantine looked as they do now. Otherwise a new scan is started and
    // offered to the next library. nullptr when no thread could be started.
    static std::shared_ptr<PresetScanJob> scanInBackground (const juce::File& presetsFolder, const juce::File& indexFile);

    // Forgets every published scan and every running one (for tests).
    static void clear();
};
