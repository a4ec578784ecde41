#include "creator/export/CreatorExportJob.h"

#include "core/AtomicFile.h"
#include "core/LiteralFileNames.h"

#include <cmath>

namespace
{
const char* const cancelledSentence = "Export cancelled; partial output removed.";
const char* const failedWithoutDetailsSentence = "The export worker failed without details.";
const char* const completedSentence = "Export completed.";

// The owner's wait for a running job before its thread is given up on.
constexpr int exportStopTimeoutMilliseconds = 10000;

juce::String orDefault (const juce::String& message, const char* fallback)
{
    return message.isNotEmpty() ? message : juce::String (fallback);
}

// "<name>.partial" beside the destination, or "<name>.partial2", "<name>.partial3" ... when a stale
// one is in the way; a long name is shortened so that the marker always fits.
juce::File partialFolderFor (const juce::File& destination)
{
    const auto folder = destination.getParentDirectory();
    const auto name = destination.getFileName();

    for (int attempt = 1;; ++attempt)
    {
        const auto candidate = vortisane::childFileNamed (
                folder, vortisane::fitFileName (name, ".partial" + (attempt == 1 ? juce::String() : juce::String (attempt))));

        if (! candidate.exists())
            return candidate;
    }
}
} // namespace

vortisane::JobPtr<vortisane::CreatorExportJob> makeCreatorExportJob (CreatorExportRequest&& request)
{
    return vortisane::JobPtr<vortisane::CreatorExportJob> (new vortisane::CreatorExportJob (std::move (request)));
}

namespace vortisane
{
CreatorExportJob::CreatorExportJob (CreatorExportRequest&& requestToRun)
    : BackgroundJob ("Vortisane creator export", exportStopTimeoutMilliseconds), request (std::move (requestToRun))
{
}

bool CreatorExportJob::start()
{
    if (getState() != stateIdle)
        return false;

    setStatus (stateChecking, "Checking export destination and dependencies.");

    const auto& destination = request.destination;

    if (destination.getFullPathName().isEmpty() || (! request.destinationIsFolder && destination.isDirectory()) || request.work == nullptr)
    {
        setStatus (stateFailed, "The export request has no writable destination or work function.");
        return false;
    }

    // Dependencies are checked before anything is created, so a refused job leaves no folder behind.
    for (const auto& required : request.requiredFiles)
    {
        if (required.getFullPathName().isEmpty() || ! required.exists())
        {
            setStatus (stateFailed, "Required export dependency is missing: " + required.getFullPathName());
            return false;
        }
    }

    const auto parent = destination.getParentDirectory();

    if (parent.getFullPathName().isEmpty() || ! parent.isDirectory())
    {
        if (parent.getFullPathName().isEmpty() || parent.createDirectory().failed())
        {
            setStatus (stateFailed, "Could not create the export destination folder.");
            return false;
        }
    }

    if (request.destinationIsFolder && destination.exists())
    {
        setStatus (stateFailed, "Choose a new destination folder so an existing export is never overwritten.");
        return false;
    }

    setProgress (0.0f);
    setStatus (stateExporting, "Exporting.");

    if (! launch())
    {
        setStatus (stateFailed, "Could not start the owned export worker.");
        return false;
    }

    return true;
}

CreatorExportProgress CreatorExportJob::getProgress() const
{
    CreatorExportProgress snapshot;
    snapshot.kind = request.kind;
    snapshot.state = getState();

    const auto reported = BackgroundJob::getProgress();
    snapshot.progress = std::isnan (reported) ? 0.0f : juce::jlimit (0.0f, 1.0f, reported);

    snapshot.destination = request.destination;
    snapshot.message = getMessage(); // read after the state: a final state's message is already there
    return snapshot;
}

void CreatorExportJob::cancel()
{
    requestCancel();
}

void CreatorExportJob::run()
{
    if (request.destinationIsFolder)
        runFolderExport();
    else
        runFileExport();
}

void CreatorExportJob::runFileExport()
{
    int finalState = stateFailed;
    juce::String finalMessage;

    {
        // The temporary file is gone when this scope ends, before the final state is published, so an
        // owner that sees the job finished never finds a stray temporary file beside the destination.
        const AtomicFileReplacement replacement (request.destination);
        juce::String message;
        const bool ok = request.work (replacement.getTemporaryFile(), progressValue(), cancelFlag(), message);

        if (stopRequested())
        {
            finalState = stateCancelled;
            finalMessage = cancelledSentence;
        }
        else if (! ok)
        {
            finalMessage = orDefault (message, failedWithoutDetailsSentence);
        }
        else if (replacement.publish())
        {
            setProgress (1.0f);
            finalState = stateCompleted;
            finalMessage = orDefault (message, completedSentence);
        }
        else
        {
            finalMessage = "Could not atomically publish the completed export.";
        }
    }

    setStatus (finalState, finalMessage);
}

void CreatorExportJob::runFolderExport()
{
    const auto& destination = request.destination;
    const auto partial = partialFolderFor (destination);

    if (partial.createDirectory().failed())
    {
        setStatus (stateFailed, "Could not create the bounded temporary export folder.");
        return;
    }

    juce::String message;
    const bool ok = request.work (partial, progressValue(), cancelFlag(), message);

    if (stopRequested())
    {
        partial.deleteRecursively();
        setStatus (stateCancelled, cancelledSentence);
        return;
    }

    if (! ok)
    {
        partial.deleteRecursively();
        setStatus (stateFailed, orDefault (message, failedWithoutDetailsSentence));
        return;
    }

    // As for a single file: the content must be on the disk before the rename that makes the folder
    // look complete, or a power cut could leave a published folder of empty or short files.
    if (! syncFolderTreeToDisk (partial) || ! partial.moveFileTo (destination))
    {
        partial.deleteRecursively();
        setStatus (stateFailed, "Could not atomically publish the completed export folder.");
        return;
    }

    // The new name is durable only once the parent folder is; the folder is already published.
    syncToDisk (destination.getParentDirectory(), true);

    setProgress (1.0f);
    setStatus (stateCompleted, orDefault (message, completedSentence));
}

bool CreatorExportJob::stopRequested() const
{
    // A work function that finished in spite of a cancel still counts as cancelled: the owner asked
    // for nothing to be published.
    return isCancelRequested();
}
} // namespace vortisane
