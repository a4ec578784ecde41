#include "processor/VortisaneAudioProcessor.h"

// Where source playback, publication and range changes meet capture and Keep That.

// True while a capture records the effect's tail after its loop part (the source then stays silent).
bool VortisaneAudioProcessor::captureLoopHasEnded() const noexcept
{
    return capturing.load (std::memory_order_acquire)
            && captureWritePosition.load (std::memory_order_relaxed) >= captureLoopLength.load (std::memory_order_relaxed);
}

// Silences the part of the block that lies beyond the end of a recording capture's loop part, so
// that the tail holds only what the effect makes of the silence.
void VortisaneAudioProcessor::silenceBeyondCaptureLoop (juce::AudioBuffer<float>& block) const noexcept
{
    if (! capturing.load (std::memory_order_acquire))
        return;

    const auto numSamples = block.getNumSamples();
    const auto remaining = captureLoopLength.load (std::memory_order_relaxed) - captureWritePosition.load (std::memory_order_relaxed);

    if (remaining >= numSamples)
        return;

    const auto from = juce::jmax (0, remaining);
    block.clear (from, numSamples - from);
}

// A new source or range ends a running capture, forgets a finished one and drops any Keep That work
// cut from the old one: the history counts as empty, a pending request is withdrawn and the stored
// window is replaced by an empty default. Runs on the message thread or on a preparation job's
// thread; the Keep That mutex is released before the caller takes the sample mutex.
void VortisaneAudioProcessor::endCaptureAndKeepThatWork()
{
    haltCaptureRecorder();
    captureComplete.store (false);
    captureWritePosition.store (0);

    keepThat.discard();
}

// The length of the stored before/after window in seconds, when it is complete; 0 otherwise.
double VortisaneAudioProcessor::keepThatWindowSeconds()
{
    return keepThat.windowSeconds();
}
