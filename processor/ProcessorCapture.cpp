#include "processor/VortisaneAudioProcessor.h"

#include "core/AtomicFile.h"
#include "creator/export/ProcessedWavWriter.h"

#include <chrono>
#include <cmath>
#include <limits>
#include <thread>

// Capture: the recorder in the audio callback and the requests, the loudness match and the WAV
// export on the message thread.
//
// The buffer changes hands through `capturing`. The message thread prepares the buffer and every
// setting while the flag is down and raises it last; the recorder writes only while it sees the
// flag up and lowers it last when the buffer is full. A cancel lowers the flag from the message
// thread, though, while the audio thread may be halfway through recording a block, so the recorder
// also raises captureRecorderBusy while it works: whoever lowers the flag then waits until the
// recorder has left before touching the buffer or the capture state. Both sides store their own
// flag and then load the other's, sequentially consistent, so at least one of them sees the other.

namespace
{
constexpr double maximumGain = 15.8489319246; // +24 dB
constexpr double silentEnergy = 1.0e-18;

// How long the message thread waits for the recorder to finish the block it is writing. A block takes
// microseconds; only an audio thread that was stopped in the middle of one makes this run out.
constexpr auto recorderLeaveTimeout = std::chrono::milliseconds (500);

// Sample counts are kept small enough that a loop part and its tail still add up to an int.
int toSampleCount (double samples)
{
    return static_cast<int> (juce::jlimit (1.0, static_cast<double> (std::numeric_limits<int>::max() / 2), samples));
}
} // namespace

bool VortisaneAudioProcessor::haltCaptureRecorder()
{
    capturing.store (false);

    const auto deadline = std::chrono::steady_clock::now() + recorderLeaveTimeout;

    for (int attempt = 0; captureRecorderBusy.load(); ++attempt)
    {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;

        if (attempt < 64)
            std::this_thread::yield();
        else
            std::this_thread::sleep_for (std::chrono::microseconds (100));
    }

    return true;
}

bool VortisaneAudioProcessor::startCapture (int bars, bool includeTail, juce::String& message)
{
    message.clear();

    if (! isStandalone() || ! hasLoadedSample())
    {
        message = "Load a sample in the standalone app before capturing.";
        return false;
    }

    if (capturing.load())
    {
        message = "A capture is already in progress.";
        return false;
    }

    {
        const std::lock_guard<std::mutex> bufferLock (captureBufferMutex);

        // The audio thread may still be writing the last block of a capture that was just cancelled;
        // the buffer is not resized under it.
        if (! haltCaptureRecorder())
        {
            message = "A capture is already in progress.";
            return false;
        }

        captureBars = juce::jlimit (1, 16, bars);
        captureIncludeTail = includeTail;
        captureTempo = juce::jlimit (HostTransportTracker::lowestTempo, HostTransportTracker::highestTempo, transport.getCurrentTempo());
        captureSampleRate = juce::jmax (currentSampleRate.load(), 8000.0);
        captureRangeStart = range.getStart();
        captureRangeEnd = range.getEnd();
        captureLoopEnabled = range.getLoop();

        // Four beats to the bar.
        auto loopLength = toSampleCount (std::nearbyint (240.0 / captureTempo * captureBars * captureSampleRate));

        if (! captureLoopEnabled)
        {
            // A one-shot range ends before the bars do when it is shorter.
            samplePublication.withLoaded (
                    [&] (const LoadedSample* loadedSample)
                    {
                        if (loadedSample != nullptr && loadedSample->sampleRate > 0.0)
                        {
                            const auto rangeSamples = (captureRangeEnd - captureRangeStart) * loadedSample->samples.getNumSamples()
                                    * captureSampleRate / loadedSample->sampleRate;
                            loopLength = juce::jmin (loopLength, toSampleCount (std::round (rangeSamples)));
                        }
                    });
        }

        const auto tailLength = includeTail ? toSampleCount (std::nearbyint (4.0 * captureSampleRate)) : 0;
        const auto totalLength = loopLength + tailLength;
        const auto channels = juce::jmax (1, getTotalNumOutputChannels());

        if (captureBuffer.getNumChannels() != channels || captureBuffer.getNumSamples() != totalLength)
            captureBuffer.setSize (channels, totalLength);

        captureBuffer.clear();
        captureDryEnergy = 0.0;
        captureWetEnergy = 0.0;
        captureMatchSourceLevel = rawValue (ParameterIndex::matchSourceLevel) >= 0.5f;
        captureResultLevel = rawValue (ParameterIndex::resultLevel);
        captureLoopLength.store (loopLength);
        captureTotalLength.store (totalLength);
        captureWritePosition.store (0);
        captureComplete.store (false);
        capturing.store (true);
    }

    seekSource (captureRangeStart);
    play();
    markStateDirty();
    return true;
}

void VortisaneAudioProcessor::cancelCapture()
{
    // Once the recorder is out, nothing can mark the cancelled capture complete after the reset.
    haltCaptureRecorder();
    captureComplete.store (false);
    captureWritePosition.store (0);
}

float VortisaneAudioProcessor::getCaptureProgress() const noexcept
{
    const auto total = captureTotalLength.load (std::memory_order_relaxed);

    if (total <= 0)
        return 0.0f;

    return juce::jlimit (0.0f, 1.0f,
                         static_cast<float> (captureWritePosition.load (std::memory_order_relaxed)) / static_cast<float> (total));
}

//==============================================================================
void VortisaneAudioProcessor::recordCapture (const juce::AudioBuffer<float>& processed) noexcept
{
    captureRecorderBusy.store (true);

    if (capturing.load())
        recordCaptureBlock (processed);

    captureRecorderBusy.store (false, std::memory_order_release);
}

void VortisaneAudioProcessor::recordCaptureBlock (const juce::AudioBuffer<float>& processed) noexcept
{
    const auto position = captureWritePosition.load (std::memory_order_relaxed);
    const auto total = captureTotalLength.load (std::memory_order_relaxed);
    const auto count = juce::jmin (total - position, processed.getNumSamples());

    if (count <= 0)
        return;

    // A block marked clear becomes zeros, unless the buffer is still clear itself.
    const auto channels = juce::jmin (captureBuffer.getNumChannels(), processed.getNumChannels());

    for (int channel = 0; channel < channels; ++channel)
        captureBuffer.copyFrom (channel, position, processed, channel, 0, count);

    if (captureMatchSourceLevel)
    {
        // Only the loop part counts: the tail is the effect's own decay and has no dry counterpart.
        const auto loopSamples = juce::jmax (
                0, juce::jmin (dryBuffer.getNumSamples(), captureLoopLength.load (std::memory_order_relaxed) - position, count));
        const auto energyChannels = juce::jmin (dryBuffer.getNumChannels(), processed.getNumChannels());

        for (int channel = 0; channel < energyChannels; ++channel)
        {
            const auto* dry = dryBuffer.getReadPointer (channel);
            const auto* wet = processed.getReadPointer (channel);

            for (int i = 0; i < loopSamples; ++i)
                captureDryEnergy += static_cast<double> (dry[i]) * static_cast<double> (dry[i]);

            if (! processed.hasBeenCleared())
                for (int i = 0; i < loopSamples; ++i)
                    captureWetEnergy += static_cast<double> (wet[i]) * static_cast<double> (wet[i]);
        }
    }

    captureWritePosition.store (position + count);

    if (position + count >= total)
    {
        captureComplete.store (true);
        capturing.store (false);
    }
}

//==============================================================================
juce::AudioBuffer<float> VortisaneAudioProcessor::buildMatchedCapture()
{
    const std::lock_guard<std::mutex> bufferLock (captureBufferMutex);

    if (! captureComplete.load() || capturing.load())
        return {};

    juce::AudioBuffer<float> matched (captureBuffer);

    if (captureMatchSourceLevel && captureWetEnergy > silentEnergy)
    {
        const auto resultGain = juce::Decibels::decibelsToGain (static_cast<double> (captureResultLevel), -100.0);
        const auto gain = juce::jlimit (0.0, maximumGain, std::sqrt (captureDryEnergy / captureWetEnergy) * resultGain);
        matched.applyGain (static_cast<float> (gain));
    }

    return matched;
}

bool VortisaneAudioProcessor::exportCaptureWav (const juce::File& target, juce::String& message)
{
    message.clear();

    if (target.getFullPathName().isEmpty() || target.isDirectory())
    {
        message = "Choose a writable WAV file.";
        return false;
    }

    auto capture = buildMatchedCapture();

    if (capture.getNumChannels() == 0 || capture.getNumSamples() == 0)
    {
        message = "Capture a processed loop before exporting.";
        return false;
    }

    const auto folder = target.getParentDirectory();

    if (folder.getFullPathName().isEmpty() || ! folder.isDirectory())
    {
        if (folder.createDirectory().failed())
        {
            message = "Could not create the WAV output folder.";
            return false;
        }
    }

    // Written beside the target and renamed over it only once complete: a failure on the way leaves
    // a file that was already there untouched, and the temporary file goes with the replacement.
    const vortisane::AtomicFileReplacement replacement (target);

    if (! writeProcessedWav24 (replacement.getTemporaryFile(), std::move (capture), captureSampleRate, nullptr, nullptr, message,
                               getCaptureMetadataText()))
        return false;

    if (! replacement.publish())
    {
        message = "Could not atomically publish the completed export.";
        return false;
    }

    return true;
}

juce::String VortisaneAudioProcessor::sourceRangeMetadataText (double start, double end, bool loop)
{
    return "Vortisane sourceRangeStart=" + juce::String (start, 9) + "; sourceRangeEnd=" + juce::String (end, 9)
            + "; sourceRangeMode=" + (loop ? "loop" : "one-shot");
}
