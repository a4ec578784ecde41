#include "creator/recovery/CrashRecovery.h"

#include "core/AtomicFile.h"
#include "core/FileTimes.h"
#include "creator/export/CreatorExportJob.h"
#include "creator/projects/CreatorProjectFile.h"
#include "creator/recovery/AutosaveGeneration.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <system_error>
#include <thread>
#include <cerrno>
#include <cstdio>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace
{
const juce::String nothingAvailable { "No newer unclean-shutdown autosave is available." };
const juce::String autosavesKeptElsewhere { "Another Vortisane window is open and keeps the autosaves: this window's work is not autosaved." };

// A generation that can be restored: a project that reads and says it is an autosave.
bool readGeneration (const juce::File& file, CreatorProject& project)
{
    juce::String ignored;
    CreatorProject read;

    if (file == juce::File() || ! readCreatorProjectFile (file, read, ignored) || ! read.autosave)
        return false;

    project = std::move (read);
    return true;
}

// The modification time of a project file, asked of the file system; none when it is not a file.
std::optional<int64_t> fileSystemSavedTime (const juce::File& file)
{
    if (! file.existsAsFile())
        return std::nullopt;

    return vortisane::fileModifiedMilliseconds (file);
}

using SavedTimes = std::function<std::optional<int64_t> (const juce::String& storedPath)>;

// Whether the project file at the stored path was written at or after the autosave.
bool isSavedSince (const SavedTimes& savedTimes, const juce::String& storedPath, const CreatorProject& project)
{
    const auto time = savedTimes (storedPath);
    return time.has_value() && *time >= project.autosaveTimestampMilliseconds;
}

// Whether the project the autosave was taken from was saved again at or after the autosave.
bool isSuperseded (const SavedTimes& savedTimes, const CreatorProject& project)
{
    return isSavedSince (savedTimes, project.originProjectPath, project);
}
} // namespace

CrashRecovery::CrashRecovery (juce::File recoveryFolder, Links linksToUse)
    : folder (std::move (recoveryFolder)), links (std::move (linksToUse))
{
}

CrashRecovery::~CrashRecovery()
{
    cancelAutosave();
    markCleanShutdown();
    releaseSession();
}

bool CrashRecovery::holdSession()
{
    folder.createDirectory();
    const int fd = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);

    // A folder that cannot be opened or locked tells nothing about other runs: the run goes on as the
    // owner, and the marker decides as before.
    if (fd < 0)
        return true;

    if (::flock (fd, LOCK_EX | LOCK_NB) == 0)
    {
        sessionLock = fd;
        return true;
    }

    const bool heldElsewhere = errno == EWOULDBLOCK;
    ::close (fd);
    return ! heldElsewhere;
}

void CrashRecovery::releaseSession()
{
    if (sessionLock >= 0)
        ::close (sessionLock);

    sessionLock = -1;
}

int64_t CrashRecovery::currentTime() const
{
    return links.now ? links.now() : juce::Time::currentTimeMillis();
}

double CrashRecovery::steadyTime() const
{
    return links.steadyNow ? links.steadyNow() : juce::Time::getMillisecondCounterHiRes();
}

std::optional<int64_t> CrashRecovery::askSavedTime (const juce::File& file) const
{
    struct Answer
    {
        std::mutex mutex;
        std::condition_variable given;
        bool answered = false;
        std::optional<int64_t> time;
    };

    auto query = links.savedTime ? links.savedTime : fileSystemSavedTime;
    auto answer = std::make_shared<Answer>();

    try
    {
        // Left to itself: storage that never answers holds this thread, not the start. It shares
        // nothing with the recovery but the answer.
        std::thread ([answer, query, file]
                     {
                         auto time = query (file);
                         const std::lock_guard<std::mutex> lock (answer->mutex);
                         answer->time = time;
                         answer->answered = true;
                         answer->given.notify_all();
                     })
                .detach();
    }
    catch (const std::system_error&)
    {
        // No thread to spare: ask here, as before.
        return query (file);
    }

    std::unique_lock<std::mutex> lock (answer->mutex);
    answer->given.wait_for (lock, std::chrono::milliseconds (savedProjectAnswerMilliseconds), [&] { return answer->answered; });
    return answer->answered ? answer->time : std::nullopt;
}

juce::File CrashRecovery::getNewestFile() const
{
    return folder == juce::File() ? juce::File() : folder.getChildFile (vortisane::recovery::newestName);
}

juce::File CrashRecovery::getPreviousFile() const
{
    return folder == juce::File() ? juce::File() : folder.getChildFile (vortisane::recovery::previousName);
}

juce::File CrashRecovery::getMarkerFile() const
{
    return folder == juce::File() ? juce::File() : folder.getChildFile (vortisane::recovery::markerName);
}

juce::File CrashRecovery::getOfferedFile() const
{
    return folder == juce::File() ? juce::File() : folder.getChildFile (vortisane::recovery::offeredName);
}

void CrashRecovery::setAsideOffered (juce::File& chosen)
{
    const auto offered = getOfferedFile();

    if (chosen == offered)
    {
        offerHeldInPlace = false;
        return;
    }

    // One rename in the same folder: the offered generation is never copied or rewritten.
    if (::rename (chosen.getFullPathName().toRawUTF8(), offered.getFullPathName().toRawUTF8()) == 0)
    {
        vortisane::syncToDisk (folder, true);
        chosen = offered;
        offerHeldInPlace = false;
    }
    else
    {
        offerHeldInPlace = true;
    }
}

void CrashRecovery::checkAtStartup()
{
    const std::lock_guard<std::mutex> lock (recoveryMutex);

    if (recoveryChecked || sessionElsewhere)
        return;

    if (folder != juce::File() && ! holdSession())
    {
        sessionElsewhere = true;
        recoveryAvailable = false;
        recoveryMessage = autosavesKeptElsewhere;
        return;
    }

    const auto marker = vortisane::recovery::readSessionMarker (getMarkerFile());
    const auto clean = marker.clean;

    // Each saved project is asked once; one whose storage did not answer is not waited for again.
    // A saved time ahead of this clock tells nothing of when the project was saved: a FAT stick keeps
    // local times without their zone (one written where the clock reads hours ahead looks saved in
    // the future), a network share keeps its server's clock. Taken as it stands, it would pass for a
    // save after every autosave of the work done on that project since and hide that work; it counts
    // as no answer instead.
    std::map<juce::String, std::optional<int64_t>> answers;
    const auto checkedAt = currentTime();
    const SavedTimes savedTimes = [this, &answers, checkedAt] (const juce::String& storedPath) -> std::optional<int64_t>
    {
        const auto file = fileFromStoredPath (storedPath);

        if (file == juce::File())
            return std::nullopt;

        const auto known = answers.find (file.getFullPathName());

        if (known != answers.end())
            return known->second;

        auto time = askSavedTime (file);

        if (time.has_value() && *time > checkedAt)
            time.reset();

        return answers[file.getFullPathName()] = time;
    };

    CreatorProject project, previousProject;
    bool read = false, fallback = false;
    auto chosen = getNewestFile();
    const auto newestRead = readGeneration (chosen, project);
    const auto previousRead = readGeneration (getPreviousFile(), previousProject);

    // What this run finds in the rotation is none of its own work; the marker lists it by time.
    generationsAtStart.clear();

    if (newestRead)
        generationsAtStart.push_back (project.autosaveTimestampMilliseconds);

    if (previousRead)
        generationsAtStart.push_back (previousProject.autosaveTimestampMilliseconds);

    if (newestRead)
    {
        read = true;
    }
    else if (previousRead)
    {
        project = std::move (previousProject);
        read = fallback = true;
        chosen = getPreviousFile();
    }

    // Generations that were already there when the run that did not close cleanly started are not
    // its work: the run that wrote them closed cleanly (or its offer is the set-aside one below), and
    // its work came back from the program's settings, so offering them would put older work over
    // newer. The marker lists them by their autosave times; the wall clock cannot tell them, as it
    // may have been set back after that run started (its autosaves then look older than its start) or
    // have stood behind the clean run's autosaves at its start. A marker of an earlier version lists
    // none and leaves it to the start time; one without a start time leaves every generation eligible.
    const auto& atStart = marker.generationsAtStart;
    const auto writtenByTheEndedRun =
            ! read
            || (marker.generationsAtStartKnown
                        ? std::find (atStart.begin(), atStart.end(), project.autosaveTimestampMilliseconds) == atStart.end()
                        : marker.startedMilliseconds <= 0 || project.autosaveTimestampMilliseconds >= marker.startedMilliseconds);

    auto superseded = read && (isSuperseded (savedTimes, project) || isSavedSince (savedTimes, marker.savedProjectPath, project));
    auto available = ! clean && read && ! superseded && writtenByTheEndedRun;

    // An offer that an earlier run left unanswered is made again, whether or not that run ended
    // cleanly, unless a newer unclean shutdown offers newer work. A rotating generation that is not
    // newer than the set-aside one is no such work: a start killed right after setting the newest
    // generation aside leaves only the older previous one in the rotation, and renaming that over the
    // set-aside work would lose the newest autosave. Where the marker lists what the ended run found,
    // a generation it wrote itself is newer than any offer, which is only ever set aside at a start;
    // the times are compared only for a marker that lists nothing, as the clock may have been set back.
    CreatorProject offered;
    const auto offeredStands = readGeneration (getOfferedFile(), offered);
    const auto offeredIsNewest = offeredStands && available && ! marker.generationsAtStartKnown
                              && offered.autosaveTimestampMilliseconds >= project.autosaveTimestampMilliseconds
                              && ! isSuperseded (savedTimes, offered);

    if (offeredIsNewest || (! available && offeredStands && (! read || ! isSuperseded (savedTimes, offered))))
    {
        project = std::move (offered);
        read = true;
        fallback = false;
        chosen = getOfferedFile();
        superseded = isSuperseded (savedTimes, project);
        available = ! superseded;
    }

    if (available)
        setAsideOffered (chosen);

    recoveryAvailable = available;
    recoveryAutosaveFile = chosen;
    recoveryOriginProjectPath = read ? project.originProjectPath : juce::String();
    recoveryAutosaveTimestamp = read ? project.autosaveTimestampMilliseconds : 0;

    if (recoveryAvailable)
        recoveryMessage = fallback
                ? "Vortisane recovered the previous valid autosave because the newest generation is corrupt or incomplete."
                : "Vortisane found a valid autosave from an unclean shutdown.";
    else if (superseded)
        recoveryMessage = "A newer explicit project supersedes the retained autosave.";
    else
        recoveryMessage = nothingAvailable;

    if (folder != juce::File())
    {
        folder.createDirectory();
        runStartedMilliseconds.store (currentTime());
        openMarkerWritten.store (
                vortisane::recovery::writeSessionMarker (getMarkerFile(), false, runStartedMilliseconds.load(), {}, generationsAtStart));
    }

    recoveryChecked = true;
}

RecoveryOffer CrashRecovery::getOffer() const
{
    const std::lock_guard<std::mutex> lock (recoveryMutex);
    RecoveryOffer offer;
    offer.checked = recoveryChecked;
    offer.available = recoveryAvailable;
    offer.autosaveFile = recoveryAutosaveFile == juce::File() ? getNewestFile() : recoveryAutosaveFile;
    offer.originProjectPath = recoveryOriginProjectPath;
    offer.autosaveTimestampMilliseconds = recoveryAutosaveTimestamp;
    offer.message = recoveryMessage.isEmpty() ? nothingAvailable : recoveryMessage;
    return offer;
}

bool CrashRecovery::removeGenerations (bool includingOffered, juce::String& error)
{
    const auto removed = [] (const juce::File& file) { return file == juce::File() || ! file.existsAsFile() || file.deleteFile(); };
    const auto newestGone = removed (getNewestFile());
    const auto previousGone = removed (getPreviousFile());
    const auto offeredGone = ! includingOffered || removed (getOfferedFile());

    if (! newestGone || ! previousGone || ! offeredGone)
    {
        error = "The autosave could not be removed from the Recovery folder.";
        return false;
    }

    return true;
}

bool CrashRecovery::discardGenerations (juce::String& error)
{
    error.clear();
    cancelAutosave();

    {
        const std::lock_guard<std::mutex> lock (recoveryMutex);

        if (sessionElsewhere)
            return true;
    }

    if (! removeGenerations (true, error))
        return false;

    const std::lock_guard<std::mutex> lock (recoveryMutex);
    recoveryAvailable = false;
    offerHeldInPlace = false;
    recoveryAutosaveFile = juce::File();
    recoveryOriginProjectPath.clear();
    recoveryAutosaveTimestamp = 0;
    recoveryMessage = "Recovery generations were discarded.";
    return true;
}

bool CrashRecovery::discardSupersededGenerations (juce::String& error)
{
    bool checked = false, standing = false, heldInPlace = false, elsewhere = false;

    {
        const std::lock_guard<std::mutex> lock (recoveryMutex);
        checked = recoveryChecked;
        standing = recoveryAvailable;
        heldInPlace = offerHeldInPlace;
        elsewhere = sessionElsewhere;
    }

    // The generations of a live run of the profile are that run's own (this run never autosaves).
    if (elsewhere)
    {
        error.clear();
        return true;
    }

    // Only the run that made the offer and saw it answered removes the offered generation: the
    // plug-in shares the folder but never offers, and an offer that stands waits for the user.
    if (checked && ! standing)
        return discardGenerations (error);

    error.clear();
    cancelAutosave();

    // Where the offer stands in a rotating generation, that one stays too.
    if (standing && heldInPlace)
        return true;

    if (! removeGenerations (false, error))
        return false;

    if (! standing)
    {
        const std::lock_guard<std::mutex> lock (recoveryMutex);
        recoveryAutosaveFile = juce::File();
        recoveryOriginProjectPath.clear();
        recoveryAutosaveTimestamp = 0;
        recoveryMessage = "Recovery generations were discarded.";
    }

    return true;
}

void CrashRecovery::markCleanShutdown()
{
    const std::lock_guard<std::mutex> lock (recoveryMutex);

    if (! recoveryChecked)
        return;

    if (! sessionLeftOpen)
        vortisane::recovery::writeSessionMarker (getMarkerFile(), true, currentTime());

    recoveryChecked = false;
    releaseSession();
}

void CrashRecovery::leaveSessionOpen()
{
    const std::lock_guard<std::mutex> lock (recoveryMutex);
    sessionLeftOpen = true;
}

void CrashRecovery::noteExplicitSave (const juce::File& destination)
{
    const std::lock_guard<std::mutex> lock (recoveryMutex);

    if (! recoveryChecked || sessionElsewhere || folder == juce::File())
        return;

    savedProjectPath = destination.getFullPathName();
    openMarkerWritten.store (
            vortisane::recovery::writeSessionMarker (getMarkerFile(), false, runStartedMilliseconds.load(), savedProjectPath, generationsAtStart));
}

void CrashRecovery::withdrawOffer()
{
    const std::lock_guard<std::mutex> lock (recoveryMutex);
    recoveryAvailable = false;
    recoveryMessage = "The recovered project is open as unsaved work.";
}

bool CrashRecovery::autosaveIfNeeded (juce::String& message)
{
    message.clear();
    bool standing = false, heldInPlace = false, checked = false, elsewhere = false;
    juce::String saved;
    std::vector<int64_t> foundAtStart;

    {
        const std::lock_guard<std::mutex> lock (recoveryMutex);
        standing = recoveryAvailable;
        heldInPlace = offerHeldInPlace;
        checked = recoveryChecked;
        elsewhere = sessionElsewhere;
        saved = savedProjectPath;
        foundAtStart = generationsAtStart;
    }

    // The rotating generations belong to the live run that holds the folder; this window says once
    // that its own work goes unprotected.
    if (elsewhere)
    {
        if (std::exchange (toldAutosavesKeptElsewhere, true))
            return true;

        message = autosavesKeptElsewhere;
        return false;
    }

    const std::lock_guard<std::mutex> lock (autosaveJobMutex);

    const auto noteFailure = [this]
    {
        // 2 s, 4 s, 8 s ... up to the longest wait, counted from this poll.
        const auto doublings = juce::jmin (consecutiveFailures, 20);
        ++consecutiveFailures;
        retryWaitMilliseconds = juce::jmin (longestRetryMilliseconds, firstRetryMilliseconds << doublings);
        nextAttemptMilliseconds = currentTime() + retryWaitMilliseconds;
        lastFailureSteady = steadyTime();
    };

    if (autosaveJob != nullptr)
    {
        const auto progress = autosaveJob->getProgress();

        if (progress.state == vortisane::CreatorExportJob::stateChecking || progress.state == vortisane::CreatorExportJob::stateExporting)
            return true;

        if (progress.state != vortisane::CreatorExportJob::stateCompleted)
        {
            message = "Autosave failed: " + progress.message;
            autosaveJob.reset();
            noteFailure();
            return false;
        }

        lastAutosaveMilliseconds = currentTime();
        lastAutosaveSteady = steadyTime();
        consecutiveFailures = 0;
        autosaveJob.reset();

        // Once an autosave holds the current work, a set-aside generation whose offer was answered by
        // restoring it (or that was superseded) has nothing left to keep.
        if (const auto offered = getOfferedFile(); ! standing && offered.existsAsFile())
            offered.deleteFile();
    }

    const auto autosaveFile = getNewestFile();

    if (autosaveFile == juce::File() || ! links.isDirty() || (standing && heldInPlace))
        return true;

    // The wall clock can be set back while the program runs (a time sync correcting a clock that ran
    // ahead): a last autosave that lies ahead of now, or a retry planned further ahead than any wait,
    // would hold the autosaves back until the clock caught up with it, so either counts as due. A
    // smaller step back would still stretch the wait by its size; the steady clock ends it on time.
    const auto now = currentTime();
    const auto steadyNow = steadyTime();
    const auto steadilyPassed = [steadyNow] (const std::optional<double>& since, int64_t wait)
    { return since.has_value() && steadyNow - *since >= (double) wait; };

    const auto due = consecutiveFailures > 0
                             ? now >= nextAttemptMilliseconds || nextAttemptMilliseconds - now > longestRetryMilliseconds
                                       || steadilyPassed (lastFailureSteady, retryWaitMilliseconds)
                             : now - lastAutosaveMilliseconds > autosaveIntervalMilliseconds || now < lastAutosaveMilliseconds
                                       || steadilyPassed (lastAutosaveSteady, autosaveIntervalMilliseconds + 1);

    if (! due)
        return true;

    // An autosave that a crash would not lead back to protects nothing: the marker that says the run
    // is open comes first whenever the start could not write it.
    if (checked && ! openMarkerWritten.load())
        openMarkerWritten.store (
                vortisane::recovery::writeSessionMarker (getMarkerFile(), false, runStartedMilliseconds.load(), saved, foundAtStart));

    CreatorExportRequest request;
    request.kind = vortisane::CreatorExportKind::projectAutosave;
    request.destination = autosaveFile;
    request.destinationIsFolder = false;
    request.work = [project = links.snapshot(), autosaveFile] (const juce::File& destination, std::atomic<float>& progress,
                                                               const std::atomic<bool>& cancel, juce::String& workMessage)
    { return vortisane::recovery::writeAutosaveGeneration (project, autosaveFile, destination, progress, cancel, workMessage); };

    autosaveJob = makeCreatorExportJob (std::move (request));

    if (! autosaveJob->start())
    {
        message = "Autosave failed: " + autosaveJob->getProgress().message;
        autosaveJob.reset();
        noteFailure();
        return false;
    }

    return true;
}

void CrashRecovery::cancelAutosave()
{
    const std::lock_guard<std::mutex> lock (autosaveJobMutex);

    if (autosaveJob != nullptr)
        autosaveJob->cancel();

    autosaveJob.reset();
}

bool CrashRecovery::hasAutosaveJob()
{
    const std::lock_guard<std::mutex> lock (autosaveJobMutex);
    return autosaveJob != nullptr;
}
