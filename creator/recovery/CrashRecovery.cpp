#include "creator/recovery/CrashRecovery.h"

#include "core/FileTimes.h"
#include "creator/export/CreatorExportJob.h"
#include "creator/projects/CreatorProjectFile.h"
#include "creator/recovery/AutosaveGeneration.h"

namespace
{
const juce::String nothingAvailable { "No newer unclean-shutdown autosave is available." };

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
} // namespace

CrashRecovery::CrashRecovery (juce::File recoveryFolder, Links linksToUse)
    : folder (std::move (recoveryFolder)), links (std::move (linksToUse))
{
}

CrashRecovery::~CrashRecovery()
{
    cancelAutosave();
    markCleanShutdown();
}

int64_t CrashRecovery::currentTime() const
{
    return links.now ? links.now() : juce::Time::currentTimeMillis();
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

void CrashRecovery::checkAtStartup()
{
    const std::lock_guard<std::mutex> lock (recoveryMutex);

    if (recoveryChecked)
        return;

    const auto clean = vortisane::recovery::readSessionMarkerClean (getMarkerFile());

    CreatorProject project;
    bool read = false, fallback = false;
    auto chosen = getNewestFile();

    if (readGeneration (chosen, project))
    {
        read = true;
    }
    else if (readGeneration (getPreviousFile(), project))
    {
        read = fallback = true;
        chosen = getPreviousFile();
    }

    const auto origin = fileFromStoredPath (project.originProjectPath);
    const auto superseded = read && origin.existsAsFile()
            && vortisane::fileModifiedMilliseconds (origin) >= project.autosaveTimestampMilliseconds;

    recoveryAvailable = ! clean && read && ! superseded;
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
        vortisane::recovery::writeSessionMarker (getMarkerFile(), false, currentTime());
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

bool CrashRecovery::discardGenerations (juce::String& error)
{
    error.clear();
    cancelAutosave();

    const auto removed = [] (const juce::File& file) { return file == juce::File() || ! file.existsAsFile() || file.deleteFile(); };
    const auto newestGone = removed (getNewestFile());
    const auto previousGone = removed (getPreviousFile());

    if (! newestGone || ! previousGone)
    {
        error = "The autosave could not be removed from the Recovery folder.";
        return false;
    }

    const std::lock_guard<std::mutex> lock (recoveryMutex);
    recoveryAvailable = false;
    recoveryAutosaveFile = juce::File();
    recoveryOriginProjectPath.clear();
    recoveryAutosaveTimestamp = 0;
    recoveryMessage = "Recovery generations were discarded.";
    return true;
}

void CrashRecovery::markCleanShutdown()
{
    const std::lock_guard<std::mutex> lock (recoveryMutex);

    if (! recoveryChecked)
        return;

    vortisane::recovery::writeSessionMarker (getMarkerFile(), true, currentTime());
    recoveryChecked = false;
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
    const std::lock_guard<std::mutex> lock (autosaveJobMutex);

    if (autosaveJob != nullptr)
    {
        const auto progress = autosaveJob->getProgress();

        if (progress.state == vortisane::CreatorExportJob::stateChecking || progress.state == vortisane::CreatorExportJob::stateExporting)
            return true;

        if (progress.state != vortisane::CreatorExportJob::stateCompleted)
        {
            message = "Autosave failed: " + progress.message;
            autosaveJob.reset();
            return false;
        }

        lastAutosaveMilliseconds = currentTime();
        autosaveJob.reset();
    }

    const auto autosaveFile = getNewestFile();

    if (autosaveFile == juce::File() || ! links.isDirty() || currentTime() - lastAutosaveMilliseconds <= autosaveIntervalMilliseconds)
        return true;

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
