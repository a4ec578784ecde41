/*
 * Checks a sample or project file on the caller's thread, then hands the real work to a
 * SourceLoadJob that carries its own request number. Starting a job asks the older ones to cancel,
 * and the jobs stay in a list, newest last, from which the status is read. The request mutex is
 * released before the jobs mutex is taken, so the two are not nested here.
 */
#include "processor/VortisaneAudioProcessor.h"

#include "processor/source/SourceFileReader.h"
#include "processor/source/SourceLoadJob.h"

#include <algorithm>

namespace
{
bool isExistingFile (const juce::File& file)
{
    return file.getFullPathName().isNotEmpty() && file.existsAsFile();
}
} // namespace

void VortisaneAudioProcessor::registerAudioFormats (juce::AudioFormatManager& manager) const
{
    manager.registerBasicFormats();

    // The hook is optional. Its formats come after the basic ones, and JUCE asks formats in the
    // order they were registered.
    if (extraAudioFormats)
        extraAudioFormats (manager);
}

// Counting under the request mutex makes a new request wait for a publication that holds it, and
// gives each request a number of its own.
int64_t VortisaneAudioProcessor::countNewRequest()
{
    const std::lock_guard<std::mutex> requestLock (sourceRequestMutex);
    return ++requestGeneration;
}

DecodeEstimate VortisaneAudioProcessor::probeSampleFile (const juce::File& file, juce::String& error)
{
    error.clear();

    if (! isExistingFile (file))
    {
        error = "The selected sample does not exist.";
        return {};
    }

    SourceFileReader source;
    const auto opened = source.open (formatManager, file);

    // Any other result goes on to the budget check, which relies on open() having left a reader.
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

    // This second verdict replaces the first: a header claiming 1000 frames in a file that holds
    // 600 is judged on 600.
    if (estimate.verdict != DecodeEstimate::refuse)
        estimate = estimateDecodedSource (source.getFramesPresent(), reader->sampleRate, (int64_t) reader->numChannels);

    if (estimate.verdict == DecodeEstimate::refuse)
        error = estimate.message;

    return estimate;
}

bool VortisaneAudioProcessor::startSourcePreparation (const juce::File& file, juce::String& error, bool keepSourceRange)
{
    // Probing comes before counting, so a refused file leaves the current request and its running
    // job untouched.
    if (probeSampleFile (file, error).verdict == DecodeEstimate::refuse)
        return false;

    const auto generation = countNewRequest();
    return launchPreparationJob (std::make_unique<SourceLoadJob> (*this, file.getFullPathName(), generation, keepSourceRange), error,
                                 "Could not start the owned source-preparation worker.");
}

bool VortisaneAudioProcessor::startProjectPreparation (const juce::File& projectFile, const juce::File& sourceOverride, juce::String& error)
{
    error.clear();

    if (! isExistingFile (projectFile))
    {
        error = "The project file does not exist.";
        return false;
    }

    const auto size = projectFile.getSize();

    // The limit is 2 * 1024 * 1024 bytes; a file of exactly that size still passes.
    if (size <= 0 || size > 2'097'152)
    {
        error = "The project is empty or exceeds the 2 MB bounded-state limit.";
        return false;
    }

    const auto generation = countNewRequest();
    const auto overridePath = sourceOverride == juce::File() ? juce::String() : sourceOverride.getFullPathName();
    return launchPreparationJob (std::make_unique<SourceLoadJob> (*this, projectFile.getFullPathName(), overridePath, generation), error,
                                 "Could not start the owned project-preparation worker.");
}

bool VortisaneAudioProcessor::launchPreparationJob (std::unique_ptr<SourceLoadJob> job, juce::String& error, const char* failureText)
{
    const std::lock_guard<std::mutex> jobsLock (sourceJobsMutex);

    // Cancelling is only a request. A job still running stays in the list, because destroying it
    // here would make the caller wait for its thread.
    for (auto& older : sourceJobs)
        older->requestCancel();

    // Finished jobs go now; destroying one joins its (already ended) thread. A job never takes
    // sourceJobsMutex, so this cannot wait on the lock we hold.
    sourceJobs.erase (std::remove_if (sourceJobs.begin(), sourceJobs.end(),
                                      [] (const auto& older) { return isFinalPreparationState (older->getState()); }),
                      sourceJobs.end());

    // A job joins the list only once it has started. If it fails to start, the older ones have
    // still been asked to cancel.
    if (! job->beginPreparation())
    {
        error = failureText;
        job.reset();
        return false;
    }

    sourceJobs.push_back (std::move (job));
    error.clear();
    return true;
}

void VortisaneAudioProcessor::cancelSourceJobs()
{
    // The number goes up first, so a job that finishes before it notices the cancel already holds
    // an outdated one.
    countNewRequest();

    const std::lock_guard<std::mutex> jobsLock (sourceJobsMutex);

    for (auto& job : sourceJobs)
        job->requestCancel();
}

SourcePreparationStatus VortisaneAudioProcessor::getSourcePreparationStatus()
{
    const std::lock_guard<std::mutex> jobsLock (sourceJobsMutex);

    if (sourceJobs.empty())
        return {};

    // The newest job is never pruned, however it ended: its status is what the user sees.
    while (sourceJobs.size() >= 2 && isFinalPreparationState (sourceJobs.front()->getState()))
        sourceJobs.erase (sourceJobs.begin());

    return sourceJobs.back()->getStatus();
}

LoadedSampleInfo VortisaneAudioProcessor::loadedSampleInfo()
{
    const std::lock_guard<std::mutex> lock (sampleMutex);
    LoadedSampleInfo info;

    if (loadedSample != nullptr && loadedSample->sampleRate > 0.0)
    {
        const auto frames = loadedSample->samples.getNumSamples();
        const auto channels = loadedSample->samples.getNumChannels();
        info.valid = true;
        info.lengthSeconds = (double) frames / loadedSample->sampleRate;
        info.sampleRate = loadedSample->sampleRate;
        info.channels = channels;
        info.frames = frames;
        // The cast comes first, so the product is 64-bit: 1 channel of 1000 frames gives 4000
        // bytes.
        info.bytes = (int64_t) channels * frames * 4;
    }

    return info;
}
