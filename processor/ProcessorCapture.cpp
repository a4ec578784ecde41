/*
 * Collects tempo, device rate, channel count, source range and level settings into one request for
 * the recorder, and only once that accepts it moves the source to the range start and plays.
 */
#include "processor/VortisaneAudioProcessor.h"

// Starting a capture on the message thread: the recorder takes the program as it stands, and the
// source then plays from the start of its range.

bool VortisaneAudioProcessor::startCapture (int bars, bool includeTail, juce::String& message)
{
    // Text left from an earlier attempt must not outlast a successful start.
    message.clear();

    if (! isStandalone() || ! hasLoadedSample())
    {
        message = "Load a sample in the standalone app before capturing.";
        return false;
    }

    CaptureRecorder::Request request;
    request.bars = bars;
    request.includeTail = includeTail;
    request.tempo = transport.getCurrentTempo();
    request.deviceSampleRate = currentSampleRate.load();
    request.channels = getTotalNumOutputChannels();
    request.rangeStart = sources.getRange().getStart();
    request.rangeEnd = sources.getRange().getEnd();
    request.loop = sources.getRange().getLoop();
    // The parameter is a float, so 0.5 and above counts as on and 0.49 as off.
    request.matchSourceLevel = rawValue (ParameterIndex::matchSourceLevel) >= 0.5f;
    request.resultLevelDb = rawValue (ParameterIndex::resultLevel);

    // Only a range that does not loop passes on the sample's own length and rate.
    if (! request.loop)
        sources.getPublication().withLoaded (
                [&request] (const LoadedSample* loadedSample)
                {
                    if (loadedSample != nullptr)
                    {
                        request.sourceFrames = loadedSample->samples.getNumSamples();
                        request.sourceSampleRate = loadedSample->sampleRate;
                    }
                });

    // Starting the recorder first means a refusal leaves the play position untouched.
    if (! recorders.getCapture().start (request, message))
        return false;

    seekSource (request.rangeStart);
    play();
    markStateDirty();
    return true;
}
