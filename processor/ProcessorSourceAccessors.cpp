#include "processor/VortisaneAudioProcessor.h"

SourceAnalysis VortisaneAudioProcessor::getSourceAnalysis()
{
    const std::lock_guard<std::mutex> lock (sampleMutex);
    return loadedSample != nullptr ? loadedSample->analysis : SourceAnalysis {};
}

juce::String VortisaneAudioProcessor::getLoadedSampleName()
{
    const std::lock_guard<std::mutex> lock (sampleMutex);
    releaseRetiredSamples();
    return loadedSample != nullptr ? loadedSample->fileName : juce::String();
}

std::vector<RankedMoment> VortisaneAudioProcessor::getRankedMoments()
{
    const std::lock_guard<std::mutex> lock (sampleMutex);

    if (loadedSample == nullptr || loadedSample->sampleRate <= 0.0)
        return {};

    const auto duration = (double) loadedSample->samples.getNumSamples() / loadedSample->sampleRate;
    return clipRankedMomentsToRange (loadedSample->moments, duration, rangeStart.load(), rangeEnd.load());
}

bool VortisaneAudioProcessor::selectRankedMoment (int index, juce::String& error)
{
    const auto moments = getRankedMoments();

    if (index < 0 || index >= (int) moments.size())
    {
        error = "No ranked moment remains inside the selected source range.";
        return false;
    }

    double start = 0.0, end = 1.0;
    {
        const std::lock_guard<std::mutex> lock (sampleMutex);

        if (loadedSample == nullptr)
        {
            error = "No ranked moment is available for this source.";
            return false;
        }

        const auto duration = loadedSample->sampleRate > 0.0 ? (double) loadedSample->samples.getNumSamples() / loadedSample->sampleRate
                                                             : 0.0;
        const auto& moment = moments[(size_t) index];

        if (duration > 0.0)
        {
            // A moment that ends at the source end can come out a rounding step above 1.
            start = juce::jlimit (0.0, 1.0, moment.startSeconds / duration);
            end = juce::jlimit (0.0, 1.0, (moment.startSeconds + moment.lengthSeconds) / duration);
        }
    }

    if (! setSourceRange (start, end, rangeLoop.load(), false, error))
        return false;

    seekSource (start);
    error.clear();
    return true;
}
