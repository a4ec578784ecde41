#include "processor/VortisaneAudioProcessor.h"

// The message-thread side of standalone playback where it meets the rest of the processor: only
// the standalone program plays, a range change moves playback into the range, and both mark the
// state changed. The player and the range do the rest.

void VortisaneAudioProcessor::play()
{
    // The window refuses PLAY and CAPTURE while no audio device runs (and says so); callers without a
    // window, such as the release self-check, still drive the transport.
    if (isStandalone())
        sources.getPlayer().play();
    else
        sources.getPlayer().pause();
}

void VortisaneAudioProcessor::seekSource (double position)
{
    if (isStandalone())
        sources.getPlayer().seek (position);
}

void VortisaneAudioProcessor::setPlaybackFadeMs (float milliseconds)
{
    if (sources.getPlayer().setFadeMs (milliseconds))
        markStateDirty();
}

bool VortisaneAudioProcessor::setSourceRange (double start, double end, bool loop, bool snap, juce::String& error)
{
    if (! sources.getRange().set (start, end, loop, snap, error))
        return false;

    const auto position = getPlaybackPosition();

    if (position < sources.getRange().getStart() || position >= sources.getRange().getEnd())
        seekSource (sources.getRange().getStart());

    markStateDirty();
    return true;
}

double VortisaneAudioProcessor::getSelectedSourceSeconds()
{
    if (const auto seconds = sources.getRange().getSelectedSeconds())
        return *seconds;

    return recorders.getKeepThat().windowSeconds();
}
