#pragma once

#include "creator/presets/PresetFileSteps.h"
#include "creator/presets/PresetFolderStamp.h"
#include "creator/presets/PresetIndexCache.h"
#include "creator/presets/PresetIndexEntry.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class PresetScanJob;

// Every preset the user can pick: the 37 factory programs and the user's preset files in the presets
// folder and its "Quarantine" subfolder. What was learnt about the user files is kept in
// "PresetIndex.xml" so that a rescan opens only new or changed files; a file that is not a preset is
// moved into "Quarantine" (never deleted) and listed as an invalid entry. The favourites live in
// "PresetBrowser.xml" beside the index. Both files and the presets folder are shared with every
// other instance of the program; they are written only through temporary files.
//
// A library may leave its first scan to a background thread (FirstScan::inBackground): it then lists
// the factory programs at once and the user presets as soon as the scan has finished, telling its
// listeners on the message thread.
//
// Message thread only: the library takes no lock and is not safe for concurrent use. Its background
// scan works on files and copies of its own and hands its result over under the scan's lock.
class PresetLibrary
{
public:
    // The file-system steps the operations take (replaceable by tests), and what the index file says
    // about each user preset file.
    using FileSteps = PresetFileSteps;
    using IndexCache = PresetIndexCache;

    // Whether a library takes over the scan another library of the process made of the same folder
    // (see SharedPresetScan) and offers its own scans to the others. A library with its own file
    // steps scans for itself.
    enum class ScanSharing
    {
        own,
        processWide
    };

    // When the first scan runs: in the constructor, or on a thread of its own so that constructing
    // the library does not wait for it. That thread is started from the message loop after the
    // constructor has returned, or by the first call that needs the user presets (a library whose
    // presets folder does not exist has nothing to scan and starts no thread).
    enum class FirstScan
    {
        now,
        inBackground
    };

    PresetLibrary (const juce::File& presetsFolder, const juce::File& browserFile, FileSteps steps = FileSteps::real(),
                   ScanSharing sharing = ScanSharing::own, FirstScan firstScan = FirstScan::now);
    ~PresetLibrary();

    // Told on the message thread once the user entries of a background first scan are listed, and
    // when a rescan in the background (refreshInBackground) listed entries that differ from those it
    // replaced.
    struct Listener
    {
        virtual ~Listener() = default;
        virtual void presetLibraryScanned() = 0;
    };

    void addListener (Listener* listener);
    void removeListener (Listener* listener);

    // Whether the first scan is still running in the background: until it has finished, the library
    // lists the factory programs only.
    bool isFirstScanPending() const noexcept { return firstScanAsked || firstScan != nullptr; }

    // Waits up to timeoutMilliseconds for a background first scan and lists what it found; true when
    // no scan is pending any more. Listeners are told with the scan's own message, not from here.
    bool waitForFirstScan (int timeoutMilliseconds);

    //==============================================================================
    // The library and its index. A rescan against the cached index while the first scan is still
    // running in the background does nothing: that scan answers it. A full rebuild (ignoreCache)
    // scans at once and leaves a running background scan unused.
    void refresh (bool ignoreCache);

    // A rescan after this library or its owner wrote the given files: they are read again whatever
    // the index says of them (a rewrite may keep a file's size and time), every other file is taken
    // from the index as a rescan against it takes it. Like a full rebuild, it scans at once even while
    // the first scan still runs in the background.
    void refreshAfterWriting (const juce::Array<juce::File>& written);

    // A rescan against the index, as refresh (false), whose file-system work runs on a thread of its
    // own: the call takes the favourites PresetBrowser.xml holds now and returns without waiting for
    // the folder. The user entries the scan found are listed on the message thread once it has
    // finished, and listeners are told when they differ from those listed before. A rescan in the
    // background still running answers the call; so does a first scan still pending. Any other
    // rescan, and the library's destruction, cancel one still running: its result would be older.
    void refreshInBackground();

    // Waits up to timeoutMilliseconds for a rescan in the background and lists what it found; true
    // when none is running any more. Listeners are told with the scan's own message, not from here.
    bool waitForBackgroundRescan (int timeoutMilliseconds);

    // Changes whenever what findEntries can return may have changed: user entries listed anew or a
    // favourite mark changed.
    uint64_t getListingGeneration() const noexcept { return listingGeneration; }

    // Exact (case-sensitive) lookup; nullptr when no entry has the id. Valid until the next refresh.
    PresetIndexEntry* findEntry (const juce::String& id);

    // The reuse cache of a refresh, keyed by lower-cased full path: empty for a missing, malformed or
    // foreign file, or for any schema but 2.
    static IndexCache readIndex (const juce::File& indexFile);
    void writeIndex();

    const std::vector<PresetIndexEntry>& getEntries() const noexcept { return entries; }
    const juce::StringArray& getFavourites() const noexcept { return favourites; }
    const juce::File& getPresetsFolder() const noexcept { return presetsFolder; }
    const juce::File& getBrowserFile() const noexcept { return browserFile; }
    const juce::File& getIndexFile() const noexcept { return indexFile; }

    //==============================================================================
    // Favourites and search
    // Writes the favourites merged into what PresetBrowser.xml holds now, so that the changes of
    // other instances are kept. False when the file could not be written; the changes then stay in
    // memory and are written with the next change.
    void saveBrowserState();
    void loadBrowserState();

    // Marks or unmarks a valid entry and writes PresetBrowser.xml. False, with nothing changed, for an
    // unknown or invalid entry and when the file could not be written: a favourite that is not on
    // the disk would be gone at the next start.
    bool setFavourite (const juce::String& id, bool favourite);

    std::vector<PresetIndexEntry> findEntries (const juce::String& filterText, const juce::String& tagText, bool favouritesOnly,
                                               const juce::String& searchText) const;

    //==============================================================================
    // User preset file operations. Each empties error first and sets it to the sentence to show on
    // failure; a failure changes no file, entry or favourite. A rename that succeeded but could not
    // write its favourite into PresetBrowser.xml returns true with error saying so.
    bool editUserPresetMetadata (const juce::String& id, const juce::String& category, const juce::StringArray& tags, juce::String& error);
    bool moveUserPresetToTrash (const juce::String& id, juce::String& error);
    bool duplicateUserPreset (const juce::String& id, const juce::String& newName, juce::String& error);
    bool renameUserPreset (const juce::String& id, const juce::String& newName, juce::String& error);
    // The file name a rename or a duplicate makes of a typed name, and that file in the presets folder.
    static juce::String userPresetFileName (const juce::String& typedName);
    juce::File userPresetFileFor (const juce::String& typedName) const;

private:
    bool adoptSharedScan();
    // A rescan with the index as cache less the given files (useIndex), or with no cache at all.
    void rescan (bool useIndex, const juce::Array<juce::File>& reread);
    // The index as a rescan's cache: the user entries themselves while the index file is the one
    // this library's last scan left holding them, else what the file says.
    IndexCache currentIndex() const;
    // Whether the index file still holds exactly the user entries (see entriesInIndex).
    bool indexHoldsEntries() const;
    // Takes the background rescan's result once it has finished; true when it did.
    bool adoptBackgroundRescan();
    // Replaces the user entries by scanned ones (favourite flags clear), marking this library's favourites.
    void listUserEntries (const std::vector<PresetIndexEntry>& users);
    // Starts the background first scan that the constructor asked for, if it has not started yet.
    void beginAskedScan();
    bool startFirstScan();
    // Takes the background scan's result once it has finished; true when it did.
    bool adoptFirstScan();
    // Lets a scan go: it no longer tells this library, and one nobody else holds is cancelled.
    void dropScan (std::shared_ptr<PresetScanJob>& scan);
    void scanNoticeArrived();
    struct FavouriteChange
    {
        juce::String id;
        bool add = false;
    };

    static bool readBrowserFavourites (const juce::File& file, juce::StringArray& ids);
    static void applyFavouriteChange (juce::StringArray& ids, const FavouriteChange& change);
    // Takes the favourites PresetBrowser.xml holds now (other instances and processes write it), with
    // this library's unsaved changes on top, and marks the entries by them.
    void reloadFavourites();
    void markFavourites();
    bool writeBrowserState (const juce::StringArray& ids);
    bool storeFavourites (const std::vector<FavouriteChange>& changes, bool keepWhenUnsaved);

    juce::File presetsFolder, browserFile, indexFile;
    std::vector<PresetIndexEntry> entries;
    // Whether the index file said what the user entries say when indexStamp was taken, right after
    // the scan that listed them. Reading the index of a large library back would cost a rescan as
    // much as looking at every file.
    bool entriesInIndex = false;
    PresetFolderStamp indexStamp;
    juce::StringArray favourites;
    std::vector<FavouriteChange> unsavedFavouriteChanges; // made here but not yet in PresetBrowser.xml
    FileSteps steps;
    ScanSharing sharing;

    // The background first scan and the message it sends when it has finished.
    struct ScanNotice : juce::AsyncUpdater
    {
        explicit ScanNotice (PresetLibrary& l) : library (l) {}
        void handleAsyncUpdate() override { library.scanNoticeArrived(); }
        PresetLibrary& library;
    };

    ScanNotice scanNotice { *this };
    std::shared_ptr<PresetScanJob> firstScan;
    std::shared_ptr<PresetScanJob> backgroundRescan; // a rescan of refreshInBackground, told through scanNotice too
    uint64_t listingGeneration = 0;
    bool firstScanAsked = false; // asked for by the constructor, not yet started
    bool listenersOwedNotice = false;
    juce::ListenerList<Listener> listeners;

    JUCE_DECLARE_NON_COPYABLE (PresetLibrary)
};

// "name / category / tags" and whichever of best source, intensity, variations and description the
// entry has, as the browser shows it on one line.
juce::String describePresetEntry (const PresetIndexEntry& entry);
