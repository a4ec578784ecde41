#include "processor/source/SourcePreparation.h"

#include "core/RegularFile.h"
#include "processor/source/FfmpegSourceReader.h"
#include "processor/source/SourceFileReader.h"
#include "processor/source/SourceLoadJob.h"

#include <algorithm>

namespace
{
bool isExistingFile (const juce::File& file)
{
    return file.getFullPathName().isNotEmpty() && file.existsAsFile();
}

// A pipe, a device or a socket exists but is never opened: one would block the caller or never end.
bool isNeitherFileNorFolder (const juce::File& file)
{
    return vortisane::kindOfFile (file) == vortisane::FileKind::other;
}
} // namespace

SourcePreparation::SourcePreparation (Publishers publishers) : publish (std::move (publishers))
{
    formatManager.registerBasicFormats();
    publicationUpdater = std::make_unique<ProjectPublicationUpdater> ([this] { drainPendingPublication(); });
}

SourcePreparation::~SourcePreparation()
{
    shutdown();
}

void SourcePreparation::shutdown()
{
    cancelJobs();

    // Released outside the jobs mutex: a job that is still publishing finishes before its release
    // returns, and publishing never takes the jobs mutex.
    std::vector<vortisane::JobPtr<SourceLoadJob>> released;
    {
        const std::lock_guard<std::mutex> jobsLock (jobsMutex);
        released.swap (jobs);
    }

    released.clear();
    publicationUpdater->cancelPendingUpdate();

    const std::lock_guard<std::mutex> lock (publicationMutex);
    pendingPublication.reset();
}

void SourcePreparation::addAudioFormats (FormatRegistration registration)
{
    registration (formatManager);
    extraFormats = std::move (registration);
}

SourcePreparation::FormatRegistration SourcePreparation::getFormatRegistration() const
{
    return [extra = extraFormats] (juce::AudioFormatManager& manager)
    {
        manager.registerBasicFormats();

        if (extra)
            extra (manager);
    };
}

int64_t SourcePreparation::countNewRequest()
{
    const std::lock_guard<std::mutex> requestLock (requestMutex);
    return ++requestGeneration;
}

DecodeEstimate SourcePreparation::probe (const juce::File& file, juce::String& error)
{
    error.clear();

    if (isNeitherFileNorFolder (file))
    {
        error = SourceFileReader::notRegularFileText;
        return {};
    }

    if (! isExistingFile (file))
    {
        error = "The selected sample does not exist.";
        return {};
    }

    // Formats read through ffmpeg are not probed here: ffprobe is an outside process, and the message
    // thread does not wait on one. The preparation job reads and budgets the header.
    if (FfmpegSourceReader::handles (file))
    {
        if (! FfmpegSourceReader::toolsPresent())
        {
            error = SourceFileReader::unreadableHeaderText;
            return {};
        }

        DecodeEstimate deferred;
        deferred.verdict = DecodeEstimate::accept;
        deferred.message = deferredHeaderText;
        return deferred;
    }

    SourceFileReader source;
    const auto opened = source.open (formatManager, file);

    if (opened == SourceFileReader::OpenResult::noReader || opened == SourceFileReader::OpenResult::unreadableHeader)
    {
        error = SourceFileReader::unreadableHeaderText;
        return {};
    }

    const auto* reader = source.getReader();

    // The claim is judged first, so a header promising more than the budget allows is refused for
    // that even when its data is missing; what is then decoded is what the file holds.
    auto estimate = estimateDecodedSource (source.getClaimedFrames(), reader->sampleRate, (int64_t) reader->numChannels);

    if (estimate.verdict != DecodeEstimate::refuse && source.getFramesPresent() <= 0)
    {
        error = SourceFileReader::unreadableHeaderText;
        return {};
    }

    if (estimate.verdict != DecodeEstimate::refuse)
        estimate = estimateDecodedSource (source.getFramesPresent(), reader->sampleRate, (int64_t) reader->numChannels);

    if (estimate.verdict == DecodeEstimate::refuse)
        error = estimate.message;

    return estimate;
}

bool SourcePreparation::startSource (const juce::File& file, juce::String& error, bool keepSourceRange)
{
    if (probe (file, error).verdict == DecodeEstimate::refuse)
        return false;

    return startSourceInBackground (file, error, keepSourceRange);
}

bool SourcePreparation::startSourceInBackground (const juce::File& file, juce::String& error, bool keepSourceRange)
{
    const auto generation = countNewRequest();
    return runAsNewest (vortisane::makeJob<SourceLoadJob> (jobLinks(), file.getFullPathName(), generation, keepSourceRange), error,
                        "Could not start the owned source-preparation worker.");
}

bool SourcePreparation::startProject (const juce::File& projectFile, const juce::File& sourceOverride, juce::String& error)
{
    error.clear();

    if (isNeitherFileNorFolder (projectFile))
    {
        error = notRegularProjectText;
        return false;
    }

    if (! isExistingFile (projectFile))
    {
        error = "The project file does not exist.";
        return false;
    }

    const auto size = projectFile.getSize();

    if (size <= 0 || size > maximumProjectBytes)
    {
        error = "The project is empty or exceeds the 2 MB bounded-state limit.";
        return false;
    }

    const auto generation = countNewRequest();
    const auto overridePath = sourceOverride == juce::File() ? juce::String() : sourceOverride.getFullPathName();
    return runAsNewest (vortisane::makeJob<SourceLoadJob> (jobLinks(), projectFile.getFullPathName(), overridePath, generation), error,
                        "Could not start the owned project-preparation worker.");
}

bool SourcePreparation::runAsNewest (vortisane::JobPtr<SourceLoadJob> job, juce::String& error, const char* failureText)
{
    std::vector<vortisane::JobPtr<SourceLoadJob>> finished;
    const std::lock_guard<std::mutex> jobsLock (jobsMutex);

    for (auto& older : jobs)
        older->requestCancel();

    // Finished jobs go now (their threads have ended). A job never takes the jobs mutex, so this
    // cannot wait on the lock we hold.
    for (auto it = jobs.begin(); it != jobs.end();)
    {
        if (isFinalPreparationState ((*it)->getState()))
        {
            finished.push_back (std::move (*it));
            it = jobs.erase (it);
        }
        else
        {
            ++it;
        }
    }

    if (! job->beginPreparation())
    {
        error = failureText;
        return false;
    }

    jobs.push_back (std::move (job));
    error.clear();
    return true;
}

void SourcePreparation::cancelJobs()
{
    countNewRequest();

    const std::lock_guard<std::mutex> jobsLock (jobsMutex);

    for (auto& job : jobs)
        job->requestCancel();
}

void SourcePreparation::cancelAll()
{
    cancelJobs();
    publicationUpdater->cancelPendingUpdate();

    std::unique_ptr<ProjectPublication> dropped;
    const std::lock_guard<std::mutex> lock (publicationMutex);

    if (pendingPublication != nullptr && pendingPublication->job != nullptr)
        pendingPublication->job->markCancelled();

    dropped = std::move (pendingPublication);
}

SourcePreparationStatus SourcePreparation::getStatus()
{
    const std::lock_guard<std::mutex> jobsLock (jobsMutex);

    if (jobs.empty())
        return {};

    // The newest job is never pruned, however it ended: its status is what the user sees.
    while (jobs.size() >= 2 && isFinalPreparationState (jobs.front()->getState()))
        jobs.erase (jobs.begin());

    return jobs.back()->getStatus();
}

size_t SourcePreparation::getJobCount()
{
    const std::lock_guard<std::mutex> jobsLock (jobsMutex);
    return jobs.size();
}

bool SourcePreparation::hasPendingPublication()
{
    const std::lock_guard<std::mutex> lock (publicationMutex);
    return pendingPublication != nullptr;
}

bool SourcePreparation::publishSourceIfCurrent (int64_t generation, const std::atomic<bool>& cancel, std::shared_ptr<LoadedSample> sample,
                                                bool keepSourceRange)
{
    const std::lock_guard<std::mutex> requestLock (requestMutex);

    if (cancel.load() || requestGeneration.load() != generation)
        return false;

    if (observer)
        observer (Point::publishing, 0);

    publish.source (std::move (sample), keepSourceRange);
    return true;
}

void SourcePreparation::queueProjectPublication (ProjectPublication&& publication)
{
    std::unique_ptr<ProjectPublication> superseded;
    {
        const std::lock_guard<std::mutex> lock (publicationMutex);

        if (pendingPublication != nullptr && pendingPublication->job != nullptr)
            pendingPublication->job->markCancelled();

        superseded = std::move (pendingPublication);
        pendingPublication = std::make_unique<ProjectPublication> (std::move (publication));
    }

    publicationUpdater->triggerAsyncUpdate();
}

void SourcePreparation::drainPendingPublication()
{
    std::unique_ptr<ProjectPublication> publication;
    {
        const std::lock_guard<std::mutex> lock (publicationMutex);
        publication = std::move (pendingPublication);
    }

    if (publication == nullptr)
        return;

    // Checked and applied as one step with respect to new requests, like a source job's publication.
    const std::lock_guard<std::mutex> requestLock (requestMutex);

    if (publication->generation == requestGeneration.load())
        publish.project (std::move (*publication));
    else if (publication->job != nullptr)
        publication->job->markCancelled();
}

SourceJobLinks SourcePreparation::jobLinks()
{
    // The job reaches this object only while its owner link holds, so the capture cannot dangle.
    return { observer, getFormatRegistration(),
             [this] (int64_t generation, const std::atomic<bool>& cancel, std::shared_ptr<LoadedSample> sample, bool keepSourceRange)
             { return publishSourceIfCurrent (generation, cancel, std::move (sample), keepSourceRange); },
             [this] { return requestGeneration.load(); },
             [this] (ProjectPublication&& publication) { queueProjectPublication (std::move (publication)); } };
}
