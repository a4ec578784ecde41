#pragma once

#include "core/BackgroundJob.h"
#include "creator/export/CreatorExportJob.h"
#include "creator/projects/CreatorProject.h"
#include "creator/recovery/RecoveryOffer.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

// Crash recovery of the standalone program: the session marker that tells a crash from a clean
// exit, the offer of the newest valid autosave generation after a crash, the periodic autosave
// through an export job, and discarding the generations.
//
// An offered generation is set aside (renamed to the offered file) so that the autosaves of the new
// run, which keep rotating the newest and previous generations, never touch it. It stays until the
// user answers: Discard removes it, and a restored one goes once an autosave holds the restored work.
// An offer left unanswered is made again at the next start, whether or not that run ended cleanly.
// Where it cannot be set aside, no autosave starts while the offer stands. Only what the run that
// ended uncleanly autosaved is offered for it: a generation that was already in the rotation when
// that run started is the work of a run that closed cleanly, which came back from the program's
// settings. The marker lists those generations by their autosave times, so a wall clock set back or
// forward meanwhile does not change what is offered.
//
// A start that cannot mark the run as open (a full disk) leaves the marker saying that the last run
// closed cleanly; the marker is written again before each autosave until it holds, so that a crash
// after space came back is still told from a clean exit and its autosaves are offered.
//
// After a failed autosave the next attempt waits, from firstRetryMilliseconds doubling up to
// longestRetryMilliseconds, so that a persistent fault (a read-only folder, a full disk) does not
// start a snapshot and a thread at every poll.
//
// The interval and the waits are counted on the wall clock and on a steady clock, and each is over
// when either says so: the wall clock can be set back by a time sync, which by itself would stretch
// them by as much as it went back; the steady clock stands still while the machine sleeps, after
// which the wall clock ends the wait.
//
// Only one run of a profile owns the Recovery folder: checkAtStartup holds a lock on the folder until
// the clean mark. A run that finds it held by a live run (a second window of the profile, opened when
// the instance guard could not reach the first) leaves the marker, the generations and the offer to
// that run, as the plug-in does: it offers nothing, autosaves nothing and marks nothing clean.
//
// Whether a project was saved again after its autosave is asked of the project file's own storage,
// which may be a network share whose server went away or a stick that was pulled out, where asking
// never returns. The start-up check asks on a thread of its own and waits savedProjectAnswerMilliseconds
// for each file at most; a file whose storage has not answered by then counts as not saved since, so
// the window opens and the offer stands for the user to answer.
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

        // The modification time of a saved project file (milliseconds since 1970), none when it is not
        // a file; the file system when empty. May never return (see above).
        std::function<std::optional<int64_t> (const juce::File&)> savedTime {};

        // Milliseconds of a clock that nothing sets and that only runs forward (it may stand still
        // while the machine sleeps); juce::Time::getMillisecondCounterHiRes when empty.
        std::function<double()> steadyNow {};
    };

    // An empty folder disables the marker and the generations (no usable home folder).
    CrashRecovery (juce::File recoveryFolder, Links links);

    // Cancels a running autosave, then writes the clean marker if the check ran.
    ~CrashRecovery();

    static constexpr int64_t autosaveIntervalMilliseconds = 29'999;
    static constexpr int64_t firstRetryMilliseconds = 2'000;
    static constexpr int savedProjectAnswerMilliseconds = 2'000;
    static constexpr int64_t longestRetryMilliseconds = 256'000;

    void checkAtStartup();
    RecoveryOffer getOffer() const;
    bool discardGenerations (juce::String& error);

    // After an explicit save: removes the rotating generations, and the offered one only when this
    // run made the offer and it no longer stands (an unanswered offer waits for the user; the plug-in,
    // which shares the folder, never removes it). False with the discard's sentence when a file
    // cannot be removed.
    bool discardSupersededGenerations (juce::String& error);
    void markCleanShutdown();

    // The run's work could not be kept where the next start reads it (the program's own settings
    // could not be written at the quit): the marker is left saying the run is open, so the next start
    // offers this run's newest autosave as it would after a crash. Closing still lets go of the folder.
    void leaveSessionOpen();

    // Before an explicit save writes destination: the marker names it, so that a crash after the
    // project is written and before the generations it replaces are removed offers none of them at
    // the next start (they are older than the saved file). The set-aside offer is not affected.
    void noteExplicitSave (const juce::File& destination);
    bool autosaveIfNeeded (juce::String& message);
    void cancelAutosave();
    bool hasAutosaveJob();

    // A restored autosave is open as unsaved work: nothing more is offered.
    void withdrawOffer();

    // The generation files and the marker; empty Files when the folder is.
    juce::File getNewestFile() const;
    juce::File getPreviousFile() const;
    juce::File getMarkerFile() const;
    juce::File getOfferedFile() const;
    const juce::File& getFolder() const noexcept { return folder; }

private:
    int64_t currentTime() const;
    double steadyTime() const;
    std::optional<int64_t> askSavedTime (const juce::File& file) const;
    bool removeGenerations (bool includingOffered, juce::String& error);
    void setAsideOffered (juce::File& chosen);
    bool holdSession();
    void releaseSession();

    const juce::File folder;
    const Links links;

    mutable std::mutex recoveryMutex;
    bool recoveryChecked = false;
    bool recoveryAvailable = false;
    juce::File recoveryAutosaveFile;
    juce::String recoveryOriginProjectPath;
    int64_t recoveryAutosaveTimestamp = 0;
    juce::String recoveryMessage;
    bool offerHeldInPlace = false; // the offer stands in a rotating generation that could not be set aside
    bool sessionElsewhere = false; // a live run of the profile holds the folder
    bool sessionLeftOpen = false;  // the close writes no clean mark (leaveSessionOpen)
    int sessionLock = -1;          // the folder, locked while this run owns it
    bool toldAutosavesKeptElsewhere = false; // autosaveIfNeeded's own (message thread)
    juce::String savedProjectPath;           // the file this run's last explicit save wrote
    std::vector<int64_t> generationsAtStart; // autosave times of the generations found in the rotation at the start

    // Set by checkAtStartup; whether the marker says this run is open, and when the run started.
    std::atomic<bool> openMarkerWritten { false };
    std::atomic<int64_t> runStartedMilliseconds { 0 };

    std::mutex autosaveJobMutex;
    vortisane::JobPtr<vortisane::CreatorExportJob> autosaveJob;
    int64_t lastAutosaveMilliseconds = 0;
    int consecutiveFailures = 0;
    int64_t nextAttemptMilliseconds = 0;

    // The same moments by the steady clock, and the wait planned after the last failure.
    std::optional<double> lastAutosaveSteady;
    std::optional<double> lastFailureSteady;
    int64_t retryWaitMilliseconds = 0;

    JUCE_DECLARE_NON_COPYABLE (CrashRecovery)
};
