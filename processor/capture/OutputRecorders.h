#pragma once

#include "processor/capture/CaptureRecorder.h"
#include "processor/capture/KeepThatHistory.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <cstdint>

// What records the program's output beside the input it came from: the capture and the Keep That
// history, and the copy of each block from before the engine that both take as the dry side. Owning
// all three here makes "a new source or range ends capture and Keep That" one call.
//
// Threads: holdDry and record run on the audio thread, take no lock and allocate nothing. prepare runs
// where the host prepares, never beside them. endSourceWork runs on the message thread or on a
// preparation job's thread; the recorders' own calls keep the threads their classes document.
class OutputRecorders
{
public:
    // Sizes the dry copy for blocks of up to maximumBlock samples and resizes an allocated Keep That
    // history to the rate, emptied. A capture still recording ends here: the device or host that
    // prepares again has stopped the source's playback and may change the rate or the channels, so
    // the rest of its bars would be silence or sound made at another rate under the first one's
    // header. A finished capture stays.
    void prepare (double sampleRate, int channels, int maximumBlock);

    // How many recording captures a prepare has ended since construction.
    uint32_t getInterruptedCaptures() const noexcept { return interruptedCaptures.load(); }

    // Copies the block as it enters the engine; a cleared block is held as silence. Channels and
    // samples beyond the prepared ones are not held.
    void holdDry (const juce::AudioBuffer<float>& input) noexcept;

    // The longest block holdDry keeps whole: the prepared size (0 before the first prepare).
    int getLongestBlock() const noexcept { return dryBuffer.getNumSamples(); }

    // Hands the processed block, beside the held dry copy, to Keep That and the capture.
    void record (const juce::AudioBuffer<float>& processed) noexcept;

    // Ends a running capture, forgets a finished one and drops any Keep That work cut from the old
    // source: the history counts as empty, a pending request is withdrawn and the stored window goes.
    void endSourceWork();

    CaptureRecorder& getCapture() noexcept { return capture; }
    const CaptureRecorder& getCapture() const noexcept { return capture; }
    KeepThatHistory& getKeepThat() noexcept { return keepThat; }
    const KeepThatHistory& getKeepThat() const noexcept { return keepThat; }
    const juce::AudioBuffer<float>& getDryBuffer() const noexcept { return dryBuffer; }

private:
    juce::AudioBuffer<float> dryBuffer;
    CaptureRecorder capture;
    KeepThatHistory keepThat;
    std::atomic<uint32_t> interruptedCaptures { 0 };
};
