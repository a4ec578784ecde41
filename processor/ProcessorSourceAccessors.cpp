/*
 * Answers questions about the loaded source by running a small function on it through withLoaded,
 * and hands back values rather than the sample itself. Without a sample the getters give an empty
 * or default result. selectRankedMoment goes further: it turns one entry of the clipped moment
 * list into fractions of the source, sets them as the range and seeks to its start.
 */
#include "processor/VortisaneAudioProcessor.h"

LoadedSampleInfo VortisaneAudioProcessor::loadedSampleInfo()
{
    return sources.getPublication().withLoaded (
            [] (const LoadedSample* loaded)
            {
                LoadedSampleInfo info;

                if (loaded != nullptr && loaded->sampleRate > 0.0)
                {
                    const auto frames = loaded->samples.getNumSamples();
                    const auto channels = loaded->samples.getNumChannels();
                    info.valid = true;
                    info.lengthSeconds = (double) frames / loaded->sampleRate;
                    info.sampleRate = loaded->sampleRate;
                    info.channels = channels;
                    info.frames = frames;
                    // Widening the channel count first keeps the whole product in 64 bits: 2
                    // channels of 48000 frames give 2 * 48000 * 4 = 384000 bytes.
                    info.bytes = (int64_t) channels * frames * (int64_t) sizeof (float);
                }

                return info;
            });
}

SourceAnalysis VortisaneAudioProcessor::getSourceAnalysis()
{
    return sources.getPublication().withLoaded ([] (const LoadedSample* loaded)
                                                { return loaded != nullptr ? loaded->analysis : SourceAnalysis {}; });
}

juce::String VortisaneAudioProcessor::getLoadedSampleName()
{
    sources.getPublication().releaseRetired();
    return sources.getPublication().withLoaded ([] (const LoadedSample* loaded)
                                                { return loaded != nullptr ? loaded->fileName : juce::String(); });
}

juce::File VortisaneAudioProcessor::getLoadedSampleFile()
{
    return sources.getPublication().withLoaded (
            [] (const LoadedSample* loaded)
            {
                // The juce::File constructor expects an absolute path, so other stored paths yield
                // an empty File.
                return loaded != nullptr && juce::File::isAbsolutePath (loaded->filePath) ? juce::File (loaded->filePath) : juce::File();
            });
}

std::vector<RankedMoment> VortisaneAudioProcessor::getRankedMoments()
{
    return sources.getPublication().withLoaded (
            [this] (const LoadedSample* loaded)
            {
                if (loaded == nullptr || loaded->sampleRate <= 0.0)
                    return std::vector<RankedMoment> {};

                const auto duration = (double) loaded->samples.getNumSamples() / loaded->sampleRate;
                return clipRankedMomentsToRange (loaded->moments, duration, sources.getRange().getStart(), sources.getRange().getEnd());
            });
}

bool VortisaneAudioProcessor::selectRankedMoment (int index, juce::String& error)
{
    // The index counts within the list as clipped to the current range, so it can mean another
    // moment once the range changes.
    const auto moments = getRankedMoments();

    if (index < 0 || index >= (int) moments.size())
    {
        error = "No ranked moment remains inside the selected source range.";
        return false;
    }

    const auto duration = sources.getPublication().withLoaded (
            [] (const LoadedSample* loaded)
            {
                // -1 means no sample and is refused below; 0 means no length or usable rate and
                // selects the whole source.
                if (loaded == nullptr)
                    return -1.0;

                return loaded->sampleRate > 0.0 ? (double) loaded->samples.getNumSamples() / loaded->sampleRate : 0.0;
            });

    if (duration < 0.0)
    {
        error = "No ranked moment is available for this source.";
        return false;
    }

    double start = 0.0, end = 1.0;

    if (duration > 0.0)
    {
        // A moment that ends at the source end can come out a rounding step above 1.
        const auto& moment = moments[(size_t) index];
        // In an 8 s source, a moment at 2 s lasting 1 s becomes 0.25 to 0.375.
        start = juce::jlimit (0.0, 1.0, moment.startSeconds / duration);
        end = juce::jlimit (0.0, 1.0, (moment.startSeconds + moment.lengthSeconds) / duration);
    }

    if (! setSourceRange (start, end, sources.getRange().getLoop(), false, error))
        return false;

    // setSourceRange leaves a position already inside the new range alone; this seek brings that
    // one to the start too.
    seekSource (start);
    error.clear();
    return true;
}
