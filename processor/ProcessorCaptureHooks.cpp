#include "processor/VortisaneAudioProcessor.h"

// Where source playback, publication and range changes meet capture and Keep That. Only the Keep
// That history rings exist so far; the capture recorder, the Keep That request and the stored
// before/after window join these functions when they are built.

// True while a capture records the effect's tail after its loop part (the source then stays silent).
bool VortisaneAudioProcessor::captureLoopHasEnded() const noexcept
{
    return false;
}

// Silences the part of the block that lies beyond the end of a recording capture's loop part.
void VortisaneAudioProcessor::silenceBeyondCaptureLoop (juce::AudioBuffer<float>&) const noexcept
{
}

// A new source or range ends a running capture and any Keep That work cut from the old one.
void VortisaneAudioProcessor::endCaptureAndKeepThatWork()
{
    keepThatFilled.store (0);
}

// The length of the stored before/after window in seconds, when it is complete; 0 otherwise.
double VortisaneAudioProcessor::keepThatWindowSeconds()
{
    return 0.0;
}
