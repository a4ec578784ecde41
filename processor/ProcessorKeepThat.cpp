#include "processor/VortisaneAudioProcessor.h"

void VortisaneAudioProcessor::allocateKeepThatHistory()
{
    keepThat.allocate (currentSampleRate.load(), juce::jmax (1, getTotalNumOutputChannels()));
}

bool VortisaneAudioProcessor::requestKeepThat (int bars, juce::String& message)
{
    KeepThatHistory::Request details;
    details.bars = bars;
    details.tempo = juce::jlimit (HostTransportTracker::lowestTempo, HostTransportTracker::highestTempo, transport.getCurrentTempo());
    details.rangeStart = range.getStart();
    details.rangeEnd = range.getEnd();
    details.loopEnabled = range.getLoop();

    // The sound is only taken for a request that can go ahead.
    if (keepThat.getLength() > 0 && keepThat.getFilled() > 0 && ! keepThat.isPending())
        details.state = captureStateSnapshot();

    return keepThat.request (details, message);
}

bool VortisaneAudioProcessor::finishKeepThat()
{
    return keepThat.finish();
}

bool VortisaneAudioProcessor::hasBeforeAfterWindow()
{
    return keepThat.hasWindow();
}

BeforeAfterWindow VortisaneAudioProcessor::getBeforeAfterWindow()
{
    return keepThat.getWindow();
}
