/*
 * Prepares one source or one project on a background job and hands the result to its owner through
 * the links. In source mode run passes the path through decodeSource and then
 * publishPreparedSource. In project mode runProject reads the project, finds a file that matches
 * its fingerprint, decodes it and queues both together. decodeSource returns null only after it
 * has marked the job failed or cancelled, so its callers simply stop. getStatus reads the changing
 * strings and the missing flag under statusLock, and the counters as atomics.
 */
#include "processor/source/SourceLoadJob.h"

#include "core/RegularFile.h"
#include "creator/projects/CreatorProjectFile.h"
#include "creator/projects/SourceFingerprint.h"
#include "processor/source/DecodedSourceBudget.h"
#include "processor/source/ProjectPublication.h"
#include "processor/source/SourceFileReader.h"

#include <new>

namespace
{
double now()
{
    return juce::Time::getMillisecondCounterHiRes();
}

const char* const cancelledText = "Source preparation cancelled; the previous source was preserved.";
} // namespace

// sourcePath stays empty in this mode until runProject has matched a file; only then does
// decodeSource have a path to read.
SourceLoadJob::SourceLoadJob (SourceJobLinks jobLinks, const juce::String& projectFilePath, const juce::String& sourceOverride,
                              int64_t requestGeneration)
    : BackgroundJob ("Vortisane project preparation", stopTimeoutMilliseconds), links (std::move (jobLinks)), projectPath (projectFilePath),
      sourceOverridePath (sourceOverride), generation (requestGeneration), projectMode (true), keepSourceRange (false)
{
}

SourceLoadJob::SourceLoadJob (SourceJobLinks jobLinks, const juce::String& sourceFilePath, int64_t requestGeneration,
                              bool keepCurrentSourceRange)
    : BackgroundJob ("Vortisane source preparation", stopTimeoutMilliseconds), links (std::move (jobLinks)), sourcePath (sourceFilePath),
      generation (requestGeneration), projectMode (false), keepSourceRange (keepCurrentSourceRange)
{
}

//==============================================================================
void SourceLoadJob::observe (PreparationPoint point, int64_t detail) const
{
    // The observer is usually empty, and calling an empty std::function throws.
    if (links.observer)
        links.observer (point, detail);
}

// Runs before each final setStatus, so a status that reads as finished already has its times.
// Started at 1000, cancel requested at 1400 and now 1450 gives 450 ms elapsed and 50 ms latency. A
// request time of 0 means no cancel, and the latency is left alone.
void SourceLoadJob::updateTimings()
{
    const auto t = now();
    elapsedMilliseconds.store (juce::jmax (t - startedAtMilliseconds.load(), 0.0));

    const auto cancelledAt = getCancelRequestedAtMilliseconds();

    if (cancelledAt > 0.0)
        cancelLatencyMilliseconds.store (juce::jmax (t - cancelledAt, 0.0));
}

void SourceLoadJob::markCancelled()
{
    updateTimings();
    setStatus ((int) SourcePreparationState::cancelled, cancelledText);
}

void SourceLoadJob::markFailed (const juce::String& text)
{
    updateTimings();
    setStatus ((int) SourcePreparationState::failed, text);
}

void SourceLoadJob::markDone (const juce::String& text)
{
    // The note is copied out so that statusLock is free again before the progress and status calls
    // below.
    juce::String note;
    {
        const juce::ScopedLock lock (statusLock);
        note = shortfallNote;
    }

    setProgress (1.0f);
    updateTimings();
    setStatus ((int) SourcePreparationState::done, note.isEmpty() ? text : text + " " + note);
}

// Both counts are divided by the same rate: at 44100 Hz, 66150 frames loaded of 88200 claimed
// reads as 1.50 s of the 2.00 s.
juce::String SourceLoadJob::shortfallText (int64_t framesLoaded, int64_t framesClaimed, double sampleRate)
{
    const auto seconds = [sampleRate] (int64_t frames) { return juce::String ((double) frames / sampleRate, 2); };
    return "The file is shorter than its header says: " + seconds (framesLoaded) + " s of the " + seconds (framesClaimed)
            + " s it announces were loaded.";
}

SourcePreparationStatus SourceLoadJob::getStatus() const
{
    SourcePreparationStatus status;
    status.state = getState();
    status.generation = generation;
    status.progress = getProgress();

    // Held because the job's thread may be writing sourcePath or sourceMissing while the status is
    // asked for; both are written under this lock too.
    const juce::ScopedLock lock (statusLock);
    status.sourcePath = sourcePath;
    status.projectPath = projectPath;
    status.sourceMissing = sourceMissing;
    status.projectMode = projectMode;
    status.decodedBytes = decodedBytes.load();
    status.peakJobBytes = peakJobBytes.load();
    status.allocatedBytes = allocatedBytes.load();
    status.elapsedMilliseconds = elapsedMilliseconds.load();
    status.cancelLatencyMilliseconds = cancelLatencyMilliseconds.load();
    status.message = getMessage();
    return status;
}

//==============================================================================
bool SourceLoadJob::beginPreparation()
{
    // Set before launch, since updateTimings on the job's thread subtracts it. The reading status
    // also goes first, so it cannot overwrite one that the running job has set.
    startedAtMilliseconds.store (now());
    setStatus ((int) SourcePreparationState::reading,
               projectMode ? "Reading the bounded project and resolving its source outside UI/audio callbacks."
                           : "Checking source header and bounded decoded-memory estimate.");
    return launch();
}

void SourceLoadJob::run()
{
    if (projectMode)
    {
        runProject();
        return;
    }

    // The empty fingerprint makes decodeSource compute one from the file.
    if (auto sample = decodeSource ({}))
        publishPreparedSource (std::move (sample));
}

void SourceLoadJob::runProject()
{
    CreatorProject project;
    juce::String error;

    if (! readCreatorProjectFile (fileFromStoredPath (projectPath), project, error))
    {
        markFailed (error);
        return;
    }

    // Checked before the source is looked for, so a project with another state type fails without
    // any decoding.
    if (! project.parameterState.hasType (links.projectStateType))
    {
        markFailed ("The project parameter payload belongs to a different product.");
        return;
    }

    if (shouldStop())
    {
        markCancelled();
        return;
    }

    // The stored source by its own path first, then where the user says it went; either must be the
    // very file the project was made from.
    juce::String resolved;

    // A project without a fingerprint skips the search whatever paths it holds: resolved stays
    // empty and the project is queued without a sample.
    if (project.sourceFingerprint.isNotEmpty())
    {
        for (const auto& candidate : { project.sourcePath, sourceOverridePath })
        {
            if (const auto file = fileFromStoredPath (candidate); project.sourceMatches (file))
            {
                resolved = file.getFullPathName();
                break;
            }
        }

        if (resolved.isEmpty())
        {
            {
                // The flag goes in before the failed state, so whoever sees the failure can
                // already tell a missing source from other errors.
                const juce::ScopedLock lock (statusLock);
                sourceMissing = true;
            }

            markFailed ("The project's source is missing or changed. Locate the matching source to recover it.");
            return;
        }

        // decodeSource takes no path argument; it reads this member back under the same lock, so
        // the path must be stored before that call.
        const juce::ScopedLock lock (statusLock);
        sourcePath = resolved;
    }

    setProgress (0.05f);

    if (resolved.isEmpty())
    {
        queueProject (std::move (project), nullptr, {});
        return;
    }

    const auto fingerprint = project.sourceFingerprint;

    // The stored fingerprint has just been matched against this file, so passing it on spares
    // computing it a second time.
    if (auto sample = decodeSource (fingerprint))
        queueProject (std::move (project), std::move (sample), resolved);
}

void SourceLoadJob::queueProject (CreatorProject&& project, std::shared_ptr<LoadedSample> sample, const juce::String& sourceFilePath)
{
    const auto owner = reachOwner();

    // The owner is tested first, so the links are not called without one. A job of generation 7
    // that finds the count at 8 has been overtaken and ends as cancelled.
    if (! owner || shouldStop() || links.currentGeneration() != generation)
    {
        markCancelled();
        return;
    }

    // Set before the hand-over: the publication carries this job's pointer, and a status set here
    // afterwards could overwrite a later one. The job does not mark itself done on this path.
    setStatus ((int) SourcePreparationState::publishing,
               sample != nullptr ? "Publishing the prepared project and source at one message-thread boundary."
                                 : "Publishing the prepared project at one message-thread boundary.");

    ProjectPublication publication;
    publication.project = std::move (project);
    publication.projectFile = fileFromStoredPath (projectPath);
    publication.sourceFile = fileFromStoredPath (sourceFilePath);
    publication.sample = std::move (sample);
    publication.generation = generation;
    publication.job = this;
    links.queueProject (std::move (publication));
}

std::shared_ptr<LoadedSample> SourceLoadJob::decodeSource (const juce::String& storedFingerprint)
{
    juce::AudioFormatManager formats;
    links.registerFormats (formats);

    juce::String path;
    {
        const juce::ScopedLock lock (statusLock);
        path = sourcePath;
    }

    // A path stored on another system (C:\\...) names nothing here.
    const auto file = juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
    if (vortisane::kindOfFile (file) == vortisane::FileKind::other)
    {
        markFailed (SourceFileReader::notRegularFileText);
        return {};
    }

    SourceFileReader source;
    // A path that names no regular file, such as the empty File above, becomes noReader without
    // open being called.
    const auto opened = vortisane::isRegularFile (file) ? source.open (formats, file) : SourceFileReader::OpenResult::noReader;
    // Owned by source, so it is valid only while source lives and is not opened again.
    // measureEstimatedLength may change its length in place.
    const auto* reader = source.getReader();

    // A header refused before any reader read it leaves no reader.
    if (opened == SourceFileReader::OpenResult::unreadableHeader)
    {
        markFailed (SourceFileReader::unreadableHeaderText);
        return {};
    }

    // The order matters: with noReader the pointer is null, and the first test keeps the others
    // from reading through it.
    if (opened == SourceFileReader::OpenResult::noReader || reader->lengthInSamples <= 0 || reader->numChannels <= 0)
    {
        markFailed ("Vortisane could not read this audio file.");
        return {};
    }

    // An MP3's header only guesses its length; the budget and the decode take the frames it holds.
    source.measureEstimatedLength (&cancelFlag());

    // Judged twice: first on the header's claim, then on the frames present. A header claiming
    // 10,000,000 frames over data for 1,000,000 must pass with the claim, but its byte counts then
    // come from the smaller number.
    auto estimate = estimateDecodedSource (source.getClaimedFrames(), reader->sampleRate, (int64_t) reader->numChannels);

    if (estimate.verdict != DecodeEstimate::refuse)
    {
        if (source.getFramesPresent() <= 0)
        {
            markFailed (SourceFileReader::unreadableHeaderText);
            return {};
        }

        estimate = estimateDecodedSource (source.getFramesPresent(), reader->sampleRate, (int64_t) reader->numChannels);
    }

    // Stored before the refusal below, so that a refused source still reports the sizes it was
    // refused for.
    decodedBytes.store (estimate.decodedBytes);
    peakJobBytes.store (estimate.peakJobBytes);

    if (estimate.verdict == DecodeEstimate::refuse)
    {
        markFailed (estimate.message);
        return {};
    }

    if (shouldStop())
    {
        markCancelled();
        return {};
    }

    const auto frames = source.getFramesPresent();
    std::shared_ptr<LoadedSample> sample;

    // Running out of memory here ends as a failed status; uncaught, the exception would leave the
    // job's thread.
    try
    {
        sample = std::make_shared<LoadedSample>();
        sample->sampleRate = reader->sampleRate;
        sample->fileName = file.getFileName();
        sample->filePath = path;
        sample->sourceFingerprint = storedFingerprint.isNotEmpty() ? storedFingerprint : fingerprintSourceFile (file);
        // The decode overwrites every frame, so the new buffer is neither kept nor cleared.
        sample->samples.setSize (estimate.channels, (int) frames, false, false, false);
    }
    catch (const std::bad_alloc&)
    {
        markFailed ("Not enough memory to decode this source; the current source was preserved.");
        return {};
    }

    // This is the estimated peak, not a measurement, and is stored only once the buffer exists.
    allocatedBytes.store (peakJobBytes.load());
    setStatus ((int) SourcePreparationState::decoding, "Decoding source outside the audio and message callbacks.");

    // The callbacks are matched by position: stop, block start, fraction. Decoding fills the first
    // 0.8 of the progress, so half the frames decoded shows 0.4. A stop is noticed between blocks
    // of 65,536 frames.
    const auto decoded = source.decode (sample->samples,
                                        { [this] { return shouldStop(); },
                                          [this] (int64_t offset) { observe (PreparationPoint::decodingBlock, offset); },
                                          [this] (float fraction) { setProgress (0.8f * fraction); } });

    // Each result but decoded returns null, which drops the partly filled sample.
    switch (decoded)
    {
        case SourceFileReader::DecodeResult::decoded: break;
        case SourceFileReader::DecodeResult::cancelled: markCancelled(); return {};
        case SourceFileReader::DecodeResult::failed: markFailed (SourceFileReader::undecodableText); return {};
        case SourceFileReader::DecodeResult::unreadableHeader: markFailed (SourceFileReader::unreadableHeaderText); return {};
        case SourceFileReader::DecodeResult::noUsableAudio: markFailed (SourceFileReader::noUsableAudioText); return {};
    }

    // A file cut short plays for as long as it holds audio; the finished status says so.
    if (source.endedBeforeItsHeaderSaid())
    {
        // The decode has already shortened the buffer to the frames it found, so its length is the
        // loaded count. markDone appends the note.
        const juce::ScopedLock lock (statusLock);
        shortfallNote = shortfallText (sample->samples.getNumSamples(), source.getClaimedFrames(), sample->sampleRate);
    }

    observe (PreparationPoint::decoded);

    setMessage ("Analysing bounded source traits and honest moment suggestions outside callbacks.");
    sample->analysis = analyseSource (sample->samples, sample->sampleRate, &cancelFlag());

    // A cancelled analysis returns normally with its measured fields at 0; this check keeps such a
    // result from being published.
    if (shouldStop())
    {
        markCancelled();
        return {};
    }

    setProgress (0.9f);
    // A cancel during the ranking is not tested here but at the hand-over: queueProject asks
    // shouldStop, and publishIfCurrent receives the cancel flag.
    sample->moments = rankSourceMoments (sample->samples, sample->sampleRate, &cancelFlag());

    observe (PreparationPoint::analysed);
    return sample;
}

void SourceLoadJob::publishPreparedSource (std::shared_ptr<LoadedSample> sample)
{
    // The lambda limits how long owner is held: it is let go before the final status is set. A
    // missing owner and an overtaken request both give false and end as cancelled.
    const auto published = [&]
    {
        const auto owner = reachOwner();
        return owner && links.publishIfCurrent (generation, cancelFlag(), std::move (sample), keepSourceRange);
    }();

    if (published)
        markDone ("Source prepared and atomically published.");
    else
        markCancelled();
}
