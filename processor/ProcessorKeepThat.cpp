/*
 * Passes Keep That work on to the recorders' history object, adding the tempo, source range and
 * sound that a request needs. Allocation comes first, since a request takes no snapshot while the
 * history has no length.
 */
#include "processor/VortisaneAudioProcessor.h"

void VortisaneAudioProcessor::allocateKeepThatHistory()
{
    // At least one channel is allocated, so a layout with 0 outputs gives 1.
    recorders.getKeepThat().allocate (currentSampleRate.load(), juce::jmax (1, getTotalNumOutputChannels()));
}

bool VortisaneAudioProcessor::requestKeepThat (int bars, juce::String& message)
{
    KeepThatHistory::Request details;
    details.bars = bars;
    details.tempo = juce::jlimit (HostTransportTracker::lowestTempo, HostTransportTracker::highestTempo, transport.getCurrentTempo());
    details.rangeStart = sources.getRange().getStart();
    details.rangeEnd = sources.getRange().getEnd();
    details.loopEnabled = sources.getRange().getLoop();

    // The sound is only taken for a request that can go ahead.
    if (recorders.getKeepThat().getLength() > 0 && recorders.getKeepThat().getFilled() > 0 && ! recorders.getKeepThat().isPending())
        details.state = captureStateSnapshot();

    // A request that cannot go ahead still gets here, with an invalid state tree, and its result
    // goes back unchanged.
    return recorders.getKeepThat().request (details, message);
}

bool VortisaneAudioProcessor::finishKeepThat()
{
    return recorders.getKeepThat().finish();
}

bool VortisaneAudioProcessor::hasBeforeAfterWindow()
{
    return recorders.getKeepThat().hasWindow();
}

BeforeAfterWindow VortisaneAudioProcessor::getBeforeAfterWindow()
{
    return recorders.getKeepThat().getWindow();
}
