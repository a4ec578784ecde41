#pragma once

#include "core/BackgroundJob.h"
#include "creator/export/CreatorExportJob.h"
#include "creator/projects/CreatorProject.h"
#include "creator/recovery/RecoveryOffer.h"

#include <functional>
#include <mutex>

// Crash recovery of the standalone program: the session marker that tells a crash from a clean
// exit, the offer of the newest valid autosave generation after a crash, the periodic autosave
// through an export job, and discarding the generations.
//
// Threads: every call runs on the message thread; the autosave work runs on its export job's thread
// with its own copy of the project. recoveryMutex guards the offer, autosaveJobMutex the job and the
// time of the last completed autosave; no call holds both.
class CrashRecovery
{
public:
    struct Links
    {
        std::function<CreatorProject()> snapshot; // the autosave snapshot of the current work
        std::function<bool()> isDirty;            // whether there is unsaved work
        std::function<int64_t()> now;             // milliseconds since 1970; the system clock when empty
    };

    // An empty folder disables the marker and the generations (no usable home folder).
    CrashRecovery (juce::File recoveryFolder, Links links);

    // Cancels a running autosave, then writes the clean marker if the check ran.
    ~CrashRecovery();

    static constexpr int64_t autosaveIntervalMilliseconds = 29'999;

    void checkAtStartup();
    RecoveryOffer getOffer() const;
    bool discardGenerations (juce::String& error);
    void markCleanShutdown();
    bool autosaveIfNeeded (juce::String& message);
    void cancelAutosave();
    bool hasAutosaveJob();

    // A restored autosave is open as unsaved work: nothing more is offered.
    void withdrawOffer();

    // The generation files and the marker; empty Files when the folder is.
    juce::File getNewestFile() const;
    juce::File getPreviousFile() const;
    juce::File getMarkerFile() const;
    const juce::File& getFolder() const noexcept { return folder; }

private:
    int64_t currentTime() const;

    const juce::File folder;
    const Links links;

    mutable std::mutex recoveryMutex;
    bool recoveryChecked = false;
    bool recoveryAvailable = false;
    juce::File recoveryAutosaveFile;
    juce::String recoveryOriginProjectPath;
    int64_t recoveryAutosaveTimestamp = 0;
    juce::String recoveryMessage;

    std::mutex autosaveJobMutex;
    vortisane::JobPtr<vortisane::CreatorExportJob> autosaveJob;
    int64_t lastAutosaveMilliseconds = 0;

    JUCE_DECLARE_NON_COPYABLE (CrashRecovery)
};
