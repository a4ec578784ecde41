#include "processor/VortisaneAudioProcessor.h"

// The message-thread side of standalone playback where it meets the rest of the processor: only
// the standalone program plays, a range change moves playback into the range, and both mark the
// state changed. The player and the range do the rest.

void VortisaneAudioProcessor::play()
{
    if (isStandalone())
        player.play();
    else
        player.pause();
}

void VortisaneAudioProcessor::seekSource (double position)
{
    if (isStandalone())
        player.seek (position);
}

void VortisaneAudioProcessor::setPlaybackFadeMs (float milliseconds)
{
    if (player.setFadeMs (milliseconds))
        markStateDirty();
}

bool VortisaneAudioProcessor::setSourceRange (double start, double end, bool loop, bool snap, juce::String& error)
{
    if (! range.set (start, end, loop, snap, error))
        return false;

    const auto position = getPlaybackPosition();

    if (position < range.getStart() || position >= range.getEnd())
        seekSource (range.getStart());

    markStateDirty();
    return true;
}

double VortisaneAudioProcessor::getSelectedSourceSeconds()
{
    if (const auto seconds = range.getSelectedSeconds())
        return *seconds;

    return recorders.getKeepThat().windowSeconds();
}
