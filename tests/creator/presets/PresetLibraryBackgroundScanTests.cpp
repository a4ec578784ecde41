#include "creator/presets/PresetScanJob.h"
#include "creator/presets/SharedPresetScan.h"
#include "tests/creator/presets/PresetLibraryFixture.h"
#include "tests/support/HeldPresetFolder.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace vortisane::testing
{
namespace
{
// A library whose first scan runs in the background, with file steps the test can slow down or stop.
class PresetLibraryBackgroundScan : public PresetLibraryFixture, private PresetLibrary::Listener
{
protected:
    std::atomic<int> attempts { 0 }; // reads asked for, let through or not
    std::atomic<int> reads { 0 };
    int notices = 0;

    // Reads are held back until open() is called (or a minute has passed, so a test that goes wrong
    // fails instead of hanging).
    std::mutex gateMutex;
    std::condition_variable gateChanged;
    bool gateOpen = false;

    void SetUp() override
    {
        PresetLibraryFixture::SetUp();
        SharedPresetScan::clear();
    }

    void TearDown() override
    {
        openGate();
        library.reset();
        SharedPresetScan::clear();
    }

    void presetLibraryScanned() override { ++notices; }

    void openGate()
    {
        const std::lock_guard<std::mutex> lock (gateMutex);
        gateOpen = true;
        gateChanged.notify_all();
    }

    PresetLibrary::FileSteps gatedSteps()
    {
        auto steps = PresetLibrary::FileSteps::real();
        const auto read = steps.readFile;
        steps.readFile = [this, read] (const juce::File& file, juce::int64 maximumBytes, juce::MemoryBlock& bytes)
        {
            ++attempts;

            {
                std::unique_lock<std::mutex> lock (gateMutex);
                gateChanged.wait_for (lock, std::chrono::minutes (1), [this] { return gateOpen; });
            }

            ++reads;
            return read (file, maximumBytes, bytes);
        };
        return steps;
    }

    PresetLibrary& openInBackground (PresetLibrary::FileSteps steps)
    {
        library.reset();
        library = std::make_unique<PresetLibrary> (presets, browserFile, std::move (steps), PresetLibrary::ScanSharing::own,
                                                   PresetLibrary::FirstScan::inBackground);
        library->addListener (this);
        return *library;
    }

    // Runs the message loop until the library has told its listeners, a minute at most.
    void pumpUntilNoticed()
    {
        for (int i = 0; i < 6000 && notices == 0; ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    }

    juce::StringArray userNames() const
    {
        juce::StringArray names;

        for (const auto& entry : library->findEntries ("User", "", false, ""))
            names.add (entry.name + (entry.favourite ? " *" : "") + (entry.valid ? "" : " !"));

        return names;
    }
};

// Constructing starts no thread: the scan starts from the message loop. A library made and let go
// before the loop runs again, as a host does when it only looks at the plug-in, reads no preset and
// writes no index; left to the loop, the same library scans and lists the preset.
TEST_F (PresetLibraryBackgroundScan, ALibraryLetGoBeforeTheMessageLoopRunsScansNothing)
{
    writePreset ("Pad.vortisane", presetText ("presetName=\"Pad\""));
    ASSERT_TRUE (indexFile.deleteFile());

    openInBackground (gatedSteps());
    EXPECT_TRUE (library->isFirstScanPending());
    // Long enough for a scan thread started by the constructor to ask for its first read.
    juce::Thread::sleep (500);
    EXPECT_EQ (attempts.load(), 0);
    library.reset();
    openGate();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (attempts.load(), 0);
    EXPECT_FALSE (indexFile.exists());

    openInBackground (gatedSteps());
    pumpUntilNoticed();
    EXPECT_EQ (notices, 1);
    EXPECT_EQ (reads.load(), 1);
    EXPECT_EQ (userNames().joinIntoString ("|"), "Pad");
    EXPECT_TRUE (indexFile.exists());
}

// Constructing does not wait for the scan: the library lists the factory programs, a rescan against
// the index leaves the running scan to answer, and once the scan has finished the listeners are told
// on the message thread and the user presets are listed with this library's favourites.
TEST_F (PresetLibraryBackgroundScan, ConstructingDoesNotWaitForTheScanAndListenersAreToldWhenItHasListedTheUserPresets)
{
    const auto pad = writePreset ("Pad.vortisane", presetText ("presetName=\"Pad\""));
    writePreset ("Lead.vortisane", presetText ("presetName=\"Lead\""));
    writePreset ("Broken.vortisane", "<not a preset");
    {
        PresetLibrary marking (presets, browserFile);
        ASSERT_TRUE (marking.setFavourite (vortisane::userPresetId (pad), true));
    }
    ASSERT_TRUE (indexFile.deleteFile());

    auto& lib = openInBackground (gatedSteps());
    EXPECT_TRUE (lib.isFirstScanPending());
    EXPECT_EQ (lib.getEntries().size(), 37u);
    EXPECT_TRUE (lib.findEntries ("User", "", false, "").empty());
    EXPECT_EQ (lib.findEntry (vortisane::userPresetId (pad)), nullptr);

    lib.refresh (false);
    EXPECT_TRUE (lib.isFirstScanPending());
    EXPECT_EQ (lib.getEntries().size(), 37u);
    EXPECT_FALSE (indexFile.exists()) << "nothing is written before the scan has read the folder";
    EXPECT_EQ (notices, 0);

    openGate();
    pumpUntilNoticed();
    EXPECT_EQ (notices, 1);
    EXPECT_FALSE (lib.isFirstScanPending());
    EXPECT_EQ (userNames().joinIntoString ("|"), "Broken !|Lead|Pad *");
    ASSERT_NE (lib.findEntry (vortisane::userPresetId (pad)), nullptr);
    EXPECT_TRUE (presets.getChildFile ("Quarantine/Broken.vortisane").existsAsFile());
    EXPECT_TRUE (indexFile.loadFileAsString().contains ("Lead"));

    // Told once: further messages and rescans do not tell again.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
    lib.refresh (false);
    EXPECT_EQ (notices, 1);
}

// waitForFirstScan lists the scan's result at once (bounded); the listeners hear of it with the
// scan's own message, once.
TEST_F (PresetLibraryBackgroundScan, WaitingListsTheResultAndTheNoticeFollowsOnce)
{
    writePreset ("Pad.vortisane", presetText ("presetName=\"Pad\""));
    auto& lib = openInBackground (gatedSteps());

    EXPECT_FALSE (lib.waitForFirstScan (20));
    EXPECT_TRUE (lib.isFirstScanPending());

    openGate();
    ASSERT_TRUE (lib.waitForFirstScan (60000));
    EXPECT_EQ (userNames().joinIntoString ("|"), "Pad");
    EXPECT_EQ (notices, 0);

    pumpUntilNoticed();
    EXPECT_EQ (notices, 1);
    EXPECT_EQ (userNames().joinIntoString ("|"), "Pad");
}

// A full rebuild (a saved preset, a user preset operation) while the first scan is still running
// scans at once and leaves the first scan's result unused.
TEST_F (PresetLibraryBackgroundScan, AFullRebuildWhileTheScanRunsScansAtOnce)
{
    writePreset ("Pad.vortisane", presetText ("presetName=\"Pad\""));
    auto held = std::make_unique<HeldPresetFolder> (presets);
    auto& lib = openInBackground (PresetLibrary::FileSteps::real());
    // The message loop starts the scan, which then waits for the folder.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    ASSERT_TRUE (lib.isFirstScanPending());

    writePreset ("Saved.vortisane", presetText ("presetName=\"Saved\""));
    std::thread letGo ([&held] {
        std::this_thread::sleep_for (std::chrono::milliseconds (50));
        held->release();
    });
    lib.refresh (true);
    letGo.join();

    EXPECT_FALSE (lib.isFirstScanPending());
    EXPECT_EQ (userNames().joinIntoString ("|"), "Pad|Saved");

    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (notices, 0) << "the dropped scan tells nobody";
    EXPECT_EQ (userNames().joinIntoString ("|"), "Pad|Saved");
}

// Letting go of a library whose scan is still reading cancels the scan: the destructor neither
// hangs nor leaves the thread reading, and a cancelled scan writes no index.
TEST_F (PresetLibraryBackgroundScan, DestroyingTheLibraryWhileItsScanRunsCancelsTheScan)
{
    constexpr int numPresets = 400;

    for (int i = 0; i < numPresets; ++i)
        writeFreshPreset ("P" + juce::String (i) + ".vortisane", presetText());

    auto steps = PresetLibrary::FileSteps::real();
    const auto read = steps.readFile;
    steps.readFile = [this, read] (const juce::File& file, juce::int64 maximumBytes, juce::MemoryBlock& bytes)
    {
        ++reads;
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
        return read (file, maximumBytes, bytes);
    };

    openInBackground (std::move (steps));

    // The message loop starts the scan.
    for (int i = 0; i < 6000 && reads.load() == 0; ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);

    ASSERT_GT (reads.load(), 0);
    library.reset();
    const auto readsWhenGone = reads.load();
    EXPECT_LT (readsWhenGone, numPresets);
    std::this_thread::sleep_for (std::chrono::milliseconds (30));
    EXPECT_EQ (reads.load(), readsWhenGone) << "the scan's thread has ended";
    EXPECT_FALSE (indexFile.exists());
}

// Libraries made while a scan of their folder runs wait for that scan rather than starting another,
// as long as the folder looks as it did when it started; one made after a file was added starts its own.
TEST_F (PresetLibraryBackgroundScan, AScanStillRunningIsSharedWhileTheFolderLooksTheSame)
{
    writePreset ("Pad.vortisane", presetText ("presetName=\"Pad\""));
    HeldPresetFolder held (presets);

    const auto first = SharedPresetScan::scanInBackground (presets, indexFile);
    const auto second = SharedPresetScan::scanInBackground (presets, indexFile);
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (first, second);

    // A new file changes the folder's time; the time has whole seconds on some file systems.
    const auto folderTimeBefore = presets.getLastModificationTime();
    writePreset ("Lead.vortisane", presetText ("presetName=\"Lead\""));
    ASSERT_TRUE (presets.setLastModificationTime (folderTimeBefore + juce::RelativeTime::seconds (2)));
    const auto third = SharedPresetScan::scanInBackground (presets, indexFile);
    EXPECT_NE (third, first);

    held.release();
    ASSERT_TRUE (first->waitUntilFinished (60000));
    ASSERT_TRUE (third->waitUntilFinished (60000));
    ASSERT_NE (third->getResult(), nullptr);
    EXPECT_EQ (third->getResult()->size(), 2u);
}

// The editor's periodic rescan leaves the folder to a thread of its own: with the folder held by
// another scan, the call returns at once and the list stays as it was; once the folder is free the
// scan lists the new preset and the listeners are told on the message thread.
TEST_F (PresetLibraryBackgroundScan, ARescanInTheBackgroundLeavesTheMessageThreadFreeWhileTheFolderIsHeld)
{
    writePreset ("Pad.vortisane", presetText ("presetName=\"Pad\""));
    auto& lib = openInBackground (PresetLibrary::FileSteps::real());
    ASSERT_TRUE (lib.waitForFirstScan (60000));
    pumpUntilNoticed();
    ASSERT_EQ (notices, 1);
    notices = 0;

    writePreset ("Lead.vortisane", presetText ("presetName=\"Lead\""));
    auto held = std::make_unique<HeldPresetFolder> (presets);
    lib.refreshInBackground();
    EXPECT_EQ (userNames().joinIntoString ("|"), "Pad") << "the call waited for the folder";
    EXPECT_EQ (notices, 0);

    held->release();
    pumpUntilNoticed();
    EXPECT_EQ (notices, 1);
    EXPECT_EQ (userNames().joinIntoString ("|"), "Lead|Pad");
    EXPECT_TRUE (indexFile.loadFileAsString().contains ("Lead"));
}

// A rescan in the background of a folder nothing changed opens no preset and leaves the list as it
// is (nothing for the editor to rebuild); one that finds a preset rewritten elsewhere lists it anew,
// favourites kept, and the index follows.
TEST_F (PresetLibraryBackgroundScan, ARescanInTheBackgroundRelistsOnlyWhatChanged)
{
    const auto pad = writePreset ("Pad.vortisane", presetText ("presetName=\"Pad\""));
    writePreset ("Lead.vortisane", presetText ("presetName=\"Lead\""));
    auto& lib = openInBackground (gatedSteps());
    openGate();
    ASSERT_TRUE (lib.waitForFirstScan (60000));
    ASSERT_TRUE (lib.setFavourite (vortisane::userPresetId (pad), true));
    pumpUntilNoticed();
    notices = 0;
    const auto readsBefore = reads.load();

    // The first rescan after a first scan reads the index that scan left; the next one takes the
    // entries themselves.
    for (int round = 0; round < 2; ++round)
    {
        const auto generation = lib.getListingGeneration();
        lib.refreshInBackground();
        ASSERT_TRUE (lib.waitForBackgroundRescan (60000));
        EXPECT_EQ (lib.getListingGeneration(), generation) << round;
        EXPECT_EQ (reads.load(), readsBefore) << round;
        EXPECT_EQ (userNames().joinIntoString ("|"), "Lead|Pad *") << round;
    }

    const auto modified = vortisane::fileModifiedMilliseconds (pad);
    writePreset ("Pad.vortisane", presetText ("presetName=\"Pad Two\""));
    setModifiedMilliseconds (pad, modified + 2000);
    const auto generation = lib.getListingGeneration();
    lib.refreshInBackground();
    ASSERT_TRUE (lib.waitForBackgroundRescan (60000));
    EXPECT_NE (lib.getListingGeneration(), generation);
    EXPECT_EQ (reads.load(), readsBefore + 1);
    EXPECT_EQ (userNames().joinIntoString ("|"), "Lead|Pad Two *");
    EXPECT_TRUE (indexFile.loadFileAsString().contains ("Pad Two"));

    pumpUntilNoticed();
    EXPECT_EQ (notices, 1);
}

// Any other rescan (a saved preset, a user preset operation) while a rescan in the background runs
// lets that one go: its older result is never listed over the newer one, and it tells nobody.
TEST_F (PresetLibraryBackgroundScan, AFullRebuildWhileARescanRunsInTheBackgroundLetsItGo)
{
    writePreset ("Pad.vortisane", presetText ("presetName=\"Pad\""));
    auto& lib = openInBackground (PresetLibrary::FileSteps::real());
    ASSERT_TRUE (lib.waitForFirstScan (60000));
    pumpUntilNoticed();
    notices = 0;

    auto held = std::make_unique<HeldPresetFolder> (presets);
    writePreset ("Lead.vortisane", presetText ("presetName=\"Lead\""));
    lib.refreshInBackground();
    ASSERT_EQ (userNames().joinIntoString ("|"), "Pad");

    writePreset ("Saved.vortisane", presetText ("presetName=\"Saved\""));
    std::thread letGo ([&held] {
        std::this_thread::sleep_for (std::chrono::milliseconds (50));
        held->release();
    });
    lib.refresh (true);
    letGo.join();
    EXPECT_EQ (userNames().joinIntoString ("|"), "Lead|Pad|Saved");
    EXPECT_TRUE (lib.waitForBackgroundRescan (0)) << "no rescan is left running";

    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (notices, 0) << "the dropped scan tells nobody";
    EXPECT_EQ (userNames().joinIntoString ("|"), "Lead|Pad|Saved");
}
} // namespace
} // namespace vortisane::testing
