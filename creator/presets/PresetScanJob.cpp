/*
 * Runs one preset folder scan on a background thread and keeps its outcome for everyone sharing
 * the job. start() builds and launches it; run() scans while holding the folder, offers a
 * completed scan to publish, then stores the outcome and sets finished under the job's lock. Other
 * threads poll, block in waitUntilFinished or register a waiter that is triggered once. A scan
 * that was cancelled or did not complete finishes too, with a null result, so waiters are told
 * either way.
 */
#include "creator/presets/PresetScanJob.h"

#include "creator/presets/PresetFolderLock.h"
#include "creator/presets/PresetFolderScan.h"

#include <algorithm>
#include <chrono>

namespace
{
// The scan looks at its cancel flag between files; only the index is read in one piece.
constexpr int scanReleaseTimeoutMilliseconds = 10000;
} // namespace

// stampBefore is declared after the two paths, so it is built from the members and not from the
// moved-out parameters; reordering the fields would break that.
PresetScanJob::PresetScanJob (juce::File presets, juce::File index, PresetFileSteps fileSteps, Publish publishFound,
                              std::shared_ptr<const Entries> known)
    : BackgroundJob ("Preset scan", scanReleaseTimeoutMilliseconds), presetsFolder (std::move (presets)), indexFile (std::move (index)),
      steps (std::move (fileSteps)), publish (std::move (publishFound)), knownEntries (std::move (known)),
      stampBefore (PresetFolderStamp::of (presetsFolder, indexFile))
{
}

PresetScanJob::~PresetScanJob() = default;

std::shared_ptr<PresetScanJob> PresetScanJob::start (const juce::File& presetsFolder, const juce::File& indexFile,
                                                     PresetFileSteps steps, Publish publish, std::shared_ptr<const Entries> knownEntries)
{
    std::shared_ptr<PresetScanJob> job (
            new PresetScanJob (presetsFolder, indexFile, std::move (steps), std::move (publish), std::move (knownEntries)),
            vortisane::BackgroundJob::Releaser {});

    if (! job->launch())
        return nullptr;

    return job;
}

void PresetScanJob::addWaiter (juce::AsyncUpdater* waiter)
{
    const std::lock_guard<std::mutex> hold (lock);

    // run() sets finished and empties the list under this same lock, so a waiter is either listed
    // in time or sees finished here.
    if (finished)
        waiter->triggerAsyncUpdate();
    else
        waiters.push_back (waiter);
}

void PresetScanJob::removeWaiter (juce::AsyncUpdater* waiter)
{
    const std::lock_guard<std::mutex> hold (lock);
    waiters.erase (std::remove (waiters.begin(), waiters.end(), waiter), waiters.end());
}

bool PresetScanJob::hasFinished() const
{
    const std::lock_guard<std::mutex> hold (lock);
    return finished;
}

std::shared_ptr<const PresetScanJob::Entries> PresetScanJob::getResult() const
{
    const std::lock_guard<std::mutex> hold (lock);
    return result;
}

bool PresetScanJob::indexHoldsResult() const
{
    const std::lock_guard<std::mutex> hold (lock);
    return resultInIndex;
}

PresetFolderStamp PresetScanJob::getStampAfterScan() const
{
    const std::lock_guard<std::mutex> hold (lock);
    return stampAfter;
}

bool PresetScanJob::waitUntilFinished (int timeoutMilliseconds) const
{
    std::unique_lock<std::mutex> hold (lock);
    // The predicate lets a finished job return at once and ignores spurious wake-ups; a negative
    // timeout counts as 0 and only polls.
    return finishedCondition.wait_for (hold, std::chrono::milliseconds (juce::jmax (0, timeoutMilliseconds)), [this] { return finished; });
}

void PresetScanJob::run()
{
    std::shared_ptr<const Entries> found;
    bool foundInIndex = false;
    PresetFolderStamp stampAfterScan;

    {
        const auto folderHeld = holdPresetFolder (presetsFolder, &cancelFlag());
        PresetFolderScan scan (presetsFolder, indexFile, steps);

        if (folderHeld.owns_lock() && ! isCancelRequested()
            && scan.run (knownEntries != nullptr ? PresetFolderScan::cacheOf (*knownEntries) : PresetFolderScan::readIndex (indexFile),
                         &cancelFlag()))
        {
            // Both are taken before the folder is released, so that they describe what this scan
            // left behind.
            foundInIndex = scan.indexHoldsEntries();
            stampAfterScan = PresetFolderStamp::of (presetsFolder, indexFile);
            auto entries = std::make_shared<const Entries> (scan.takeEntries());

            // Called outside the job's lock, because the getters take that non-recursive mutex and
            // publish may use them.
            if (publish != nullptr)
                publish (stampBefore, *entries);

            found = std::move (entries);
        }
    }

    // Told under the lock: a waiter is removed under it before it is destroyed.
    const std::lock_guard<std::mutex> hold (lock);
    result = std::move (found);
    resultInIndex = foundInIndex;
    stampAfter = stampAfterScan;
    finished = true;
    finishedCondition.notify_all();

    for (auto* waiter : waiters)
        waiter->triggerAsyncUpdate();

    waiters.clear();
}
