#pragma once

#include "core/BackgroundJob.h"
#include "creator/presets/PresetFileSteps.h"
#include "creator/presets/PresetFolderStamp.h"
#include "creator/presets/PresetIndexEntry.h"

#include <juce_events/juce_events.h>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

// The first scan of a library, on a thread of its own so that constructing a plug-in instance does
// not wait for thousands of preset files. It reads the index, scans the folder as a refresh does
// (PresetFolderScan), writes the index if it changed and hands a finished scan to whoever offers it
// to the rest of the process (SharedPresetScan). Libraries waiting for it are told through their own AsyncUpdater, so
// that they take the result on the message thread.
//
// Holders share the job through start()'s pointer; the last one to let go cancels a scan still
// running and waits a bounded time for its thread (BackgroundJob). Any thread but the audio thread;
// the result and the waiters are guarded by the job's own lock.
class PresetScanJob : public vortisane::BackgroundJob
{
public:
    using Entries = std::vector<PresetIndexEntry>;
    // Given the folder's stamp taken before the scan and the user entries it found; on the scan's thread.
    using Publish = std::function<void (const PresetFolderStamp& stampBeforeScan, const Entries& found)>;

    ~PresetScanJob() override;

    // A started scan, or nullptr when its thread could not be started. publish (when given) is called
    // with a finished scan's result before the waiters are told. knownEntries (when given) are the
    // user entries the index file holds, taken as the scan's cache instead of reading that file.
    static std::shared_ptr<PresetScanJob> start (const juce::File& presetsFolder, const juce::File& indexFile, PresetFileSteps steps,
                                                 Publish publish, std::shared_ptr<const Entries> knownEntries = nullptr);

    // waiter->triggerAsyncUpdate() once the scan has finished (at once when it already has). A waiter
    // must be removed before it is destroyed.
    void addWaiter (juce::AsyncUpdater* waiter);
    void removeWaiter (juce::AsyncUpdater* waiter);

    bool hasFinished() const;
    // The user entries the scan found, favourite flags clear; nullptr until it finished, and for a
    // cancelled scan.
    std::shared_ptr<const Entries> getResult() const;
    // Waits up to timeoutMilliseconds for the scan to finish; true when it has.
    bool waitUntilFinished (int timeoutMilliseconds) const;

    // The folder's stamp taken before the scan listed anything.
    const PresetFolderStamp& getStampBeforeScan() const noexcept { return stampBefore; }

    // Whether the index file held exactly the result when the scan finished, and the stamp taken
    // then; both meaningful only once there is a result.
    bool indexHoldsResult() const;
    PresetFolderStamp getStampAfterScan() const;

private:
    PresetScanJob (juce::File presetsFolder, juce::File indexFile, PresetFileSteps steps, Publish publish,
                   std::shared_ptr<const Entries> knownEntries);
    void run() override;

    const juce::File presetsFolder, indexFile;
    const PresetFileSteps steps;
    const Publish publish;
    const std::shared_ptr<const Entries> knownEntries;
    const PresetFolderStamp stampBefore;

    mutable std::mutex lock;
    mutable std::condition_variable finishedCondition;
    bool finished = false;                   // guarded by lock
    std::shared_ptr<const Entries> result;   // guarded by lock
    bool resultInIndex = false;              // guarded by lock
    PresetFolderStamp stampAfter;            // guarded by lock
    std::vector<juce::AsyncUpdater*> waiters; // guarded by lock
};
