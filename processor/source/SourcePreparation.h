#pragma once

#include "core/BackgroundJob.h"
#include "processor/source/DecodedSourceBudget.h"
#include "processor/source/LoadedSample.h"
#include "processor/source/ProjectPublication.h"
#include "processor/source/SourceJobLinks.h"
#include "processor/source/SourcePreparationStatus.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class SourceLoadJob;

// The requests to prepare a source or a project in the background: the header check, the jobs, the
// request count that makes a newer request win, and the queued project publication. What a
// prepared source or project does to the program is up to the owner's publishers.
//
// Threads: requests, the status, cancels and the header check run on the message thread; jobs call
// publishSourceIfCurrent and queueProjectPublication from their own threads; queued project
// publications are delivered on the message thread.
class SourcePreparation
{
public:
    using Point = PreparationPoint;
    using Observer = PreparationObserver;
    using FormatRegistration = AudioFormatRegistration;

    // What the owner does with prepared work. Both are called with the request mutex held, so no
    // request counts itself in the middle of them.
    struct Publishers
    {
        std::function<void (std::shared_ptr<LoadedSample> sample, bool keepSourceRange)> source;
        std::function<void (ProjectPublication&& publication)> project;
    };

    // The bounded project file size.
    static constexpr int64_t maximumProjectBytes = 2'097'152;

    static constexpr const char* notRegularProjectText = "The project file is not a regular file.";

    // The accepting estimate of a file whose header only the preparation job reads (one decoded
    // through ffmpeg): every number 0.
    static constexpr const char* deferredHeaderText =
            "The header and the decoded-memory estimate are checked by the background preparation.";

    explicit SourcePreparation (Publishers publishers);

    // Cancels every job and waits a bounded time for each (see BackgroundJob).
    ~SourcePreparation();

    // The header check and budget on the calling thread. A pipe, device or socket is refused before
    // it is opened (SourceFileReader::notRegularFileText); a format decoded through ffmpeg is accepted
    // with deferredHeaderText when the tools are there, its header left to the job.
    DecodeEstimate probe (const juce::File& file, juce::String& error);
    bool startSource (const juce::File& file, juce::String& error, bool keepSourceRange);

    // startSource without the header check on the calling thread, for the host state's restore: the
    // job makes the same checks and fails with their messages. The restore runs on the host's thread
    // (the program's start, a session a host opens), which must not wait on the sample's storage: a
    // network share or stick that no longer answers would hold it for good.
    bool startSourceInBackground (const juce::File& file, juce::String& error, bool keepSourceRange);
    bool startProject (const juce::File& projectFile, const juce::File& sourceOverride, juce::String& error);

    // Counts a new request, so no running job publishes, and asks every job to stop.
    void cancelJobs();

    // cancelJobs, and drops a queued project publication.
    void cancelAll();

    // Cancels and lets go of every job; nothing is published after it returns.
    void shutdown();

    SourcePreparationStatus getStatus();

    // Test seams: formats added to every format manager (the header check's and the jobs'), and an
    // observer the jobs call at fixed points of their work. Set before any job starts.
    void addAudioFormats (FormatRegistration registration);
    void setObserver (Observer observerToUse) { observer = std::move (observerToUse); }

    int64_t getRequestGeneration() const noexcept { return requestGeneration.load(); }
    int64_t countNewRequest();
    size_t getJobCount();
    bool hasPendingPublication();

    //==============================================================================
    // For the jobs (their own threads)
    // Self-contained copies, so a job never reaches back for them.
    FormatRegistration getFormatRegistration() const;
    const Observer& getObserver() const noexcept { return observer; }

    // Publishes sample as one step with respect to new requests: a request counted before it makes
    // the job stand down (false), one counted after it comes after the publication and wins over it.
    // What every job this object starts is handed.
    SourceJobLinks jobLinks();

    bool publishSourceIfCurrent (int64_t generation, const std::atomic<bool>& cancel, std::shared_ptr<LoadedSample> sample,
                                 bool keepSourceRange);

    // Replaces a queued project publication (its job ends cancelled) and has it delivered.
    void queueProjectPublication (ProjectPublication&& publication);

    // Applies the queued project publication if no newer request came in (message thread).
    void drainPendingPublication();

private:
    // Asks every older job to stop, lets go of the finished ones and starts job as the newest; false
    // with failureText in error when its thread cannot start.
    bool runAsNewest (vortisane::JobPtr<SourceLoadJob> job, juce::String& error, const char* failureText);

    Publishers publish;
    juce::AudioFormatManager formatManager;
    FormatRegistration extraFormats;
    Observer observer;

    std::vector<vortisane::JobPtr<SourceLoadJob>> jobs;
    std::mutex jobsMutex;

    // A request counts itself under requestMutex, and a job re-checks the count and publishes under
    // the same mutex, so no job can publish after a newer request.
    std::atomic<int64_t> requestGeneration { 0 };
    std::mutex requestMutex;

    std::unique_ptr<ProjectPublicationUpdater> publicationUpdater;
    std::unique_ptr<ProjectPublication> pendingPublication;
    std::mutex publicationMutex;
};
