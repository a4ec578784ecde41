#include "processor/VortisaneAudioProcessor.h"

// The social export's offline render: the loaded source, the selected range and the sound as they
// are at the moment of the request. Message thread.

vortisane::SourceVideoRender VortisaneAudioProcessor::prepareSourceVideo (double durationSeconds, juce::String& message)
{
    EngineParameters params;
    return vortisane::prepareSourceVideoRender (sources.getPublication().getLoaded(), sources.getRange().getStart(),
                                                sources.getRange().getEnd(), durationSeconds, snapshotEngineParameters (params),
                                                getCurrentTempo(), message);
}
