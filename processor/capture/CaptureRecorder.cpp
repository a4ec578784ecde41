#include "processor/capture/CaptureRecorder.h"

#include "core/AtomicFile.h"
#include "creator/export/ProcessedWavWriter.h"
#include "processor/audio/HostTransportTracker.h"

#include <chrono>
#include <cmath>
#include <limits>
#include <new>
#include <thread>

namespace
{
constexpr double maximumGain = 15.8489319246; // +24 dB
constexpr double silentEnergy = 1.0e-18;
constexpr int maximumBars = 16;
constexpr double lowestCaptureRate = 8000.0;
constexpr double tailSeconds = 4.0;

// How long the message thread waits for the recorder to finish the block it is writing. A block takes
// microseconds; only an audio thread that was stopped in the middle of one makes this run out.
constexpr auto recorderLeaveTimeout = std::chrono::milliseconds (500);

// Sample counts are kept small enough that a loop part and its tail still add up to an int.
int toSampleCount (double samples)
{
    return static_cast<int> (juce::jlimit (1.0, static_cast<double> (std::numeric_limits<int>::max() / 2), samples));
}
} // namespace

bool CaptureRecorder::halt()
{
    capturing.store (false);

    const auto deadline = std::chrono::steady_clock::now() + recorderLeaveTimeout;

    for (int attempt = 0; recorderBusy.load(); ++attempt)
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

bool CaptureRecorder::start (const Request& request, juce::String& message)
{
    message.clear();

    if (capturing.load())
    {
        message = "A capture is already in progress.";
        return false;
    }

    const std::lock_guard<std::mutex> bufferLock (bufferMutex);

    // The audio thread may still be writing the last block of a capture that was just cancelled;
    // the buffer is not resized under it.
    if (! halt())
    {
        message = "A capture is already in progress.";
        return false;
    }

    bars = juce::jlimit (1, maximumBars, request.bars);
    includeTail = request.includeTail;
    const auto tempo = juce::jlimit (HostTransportTracker::lowestTempo, HostTransportTracker::highestTempo, request.tempo);
    sampleRate = juce::jmax (request.deviceSampleRate, lowestCaptureRate);
    rangeStart = request.rangeStart;
    rangeEnd = request.rangeEnd;
    loopEnabled = request.loop;

    // Four beats to the bar.
    auto loopSamples = toSampleCount (std::nearbyint (240.0 / tempo * bars * sampleRate));

    // A one-shot range ends before the bars do when it is shorter.
    if (! loopEnabled && request.sourceSampleRate > 0.0)
    {
        const auto rangeSamples = (rangeEnd - rangeStart) * request.sourceFrames * sampleRate / request.sourceSampleRate;
        loopSamples = juce::jmin (loopSamples, toSampleCount (std::round (rangeSamples)));
    }

    const auto tailSamples = includeTail ? toSampleCount (std::nearbyint (tailSeconds * sampleRate)) : 0;
    const auto total = loopSamples + tailSamples;
    const auto channels = juce::jmax (1, request.channels);

    if (buffer.getNumChannels() != channels || buffer.getNumSamples() != total)
    {
        // Sixteen bars at the slowest tempo and a high rate ask for some 200 MB at once. The resize
        // lets the old block go before it asks for the new one, so a request the system refuses
        // leaves no capture behind: the recorder is emptied rather than left pointing at memory
        // that is no longer its own.
        try
        {
            buffer.setSize (channels, total);
        }
        catch (const std::bad_alloc&)
        {
            buffer = juce::AudioBuffer<float>();
            loopLength.store (0);
            totalLength.store (0);
            writePosition.store (0);
            complete.store (false);
            message = "Not enough memory to capture this loop; choose fewer bars and capture again.";
            return false;
        }
    }

    buffer.clear();
    dryEnergy = 0.0;
    wetEnergy = 0.0;
    matchSourceLevel = request.matchSourceLevel;
    resultLevelDb = request.resultLevelDb;
    loopLength.store (loopSamples);
    totalLength.store (total);
    writePosition.store (0);
    complete.store (false);
    startedCaptures.fetch_add (1);
    capturing.store (true);
    return true;
}

void CaptureRecorder::cancel()
{
    // Once the recorder is out, nothing can mark the cancelled capture complete after the reset.
    halt();
    complete.store (false);
    writePosition.store (0);
}

void CaptureRecorder::restoreSettings (int newBars, bool newIncludeTail) noexcept
{
    bars = juce::jlimit (1, maximumBars, newBars);
    includeTail = newIncludeTail;
}

float CaptureRecorder::getRecordedFraction() const noexcept
{
    const auto total = totalLength.load (std::memory_order_relaxed);

    if (total <= 0)
        return 0.0f;

    return juce::jlimit (0.0f, 1.0f, static_cast<float> (writePosition.load (std::memory_order_relaxed)) / static_cast<float> (total));
}

//==============================================================================
void CaptureRecorder::record (const juce::AudioBuffer<float>& dry, const juce::AudioBuffer<float>& processed) noexcept
{
    recorderBusy.store (true);

    if (capturing.load())
        recordBlock (dry, processed);

    recorderBusy.store (false, std::memory_order_release);
}

void CaptureRecorder::recordBlock (const juce::AudioBuffer<float>& dry, const juce::AudioBuffer<float>& processed) noexcept
{
    const auto position = writePosition.load (std::memory_order_relaxed);
    const auto total = totalLength.load (std::memory_order_relaxed);
    const auto count = juce::jmin (total - position, processed.getNumSamples());

    if (count <= 0)
        return;

    // A block marked clear becomes zeros, unless the buffer is still clear itself.
    const auto channels = juce::jmin (buffer.getNumChannels(), processed.getNumChannels());

    for (int channel = 0; channel < channels; ++channel)
        buffer.copyFrom (channel, position, processed, channel, 0, count);

    if (matchSourceLevel)
    {
        // Only the loop part counts: the tail is the effect's own decay and has no dry counterpart.
        const auto loopSamples = juce::jmax (
                0, juce::jmin (dry.getNumSamples(), loopLength.load (std::memory_order_relaxed) - position, count));
        const auto energyChannels = juce::jmin (dry.getNumChannels(), processed.getNumChannels());

        for (int channel = 0; channel < energyChannels; ++channel)
        {
            const auto* drySamples = dry.getReadPointer (channel);
            const auto* wetSamples = processed.getReadPointer (channel);

            for (int i = 0; i < loopSamples; ++i)
                dryEnergy += static_cast<double> (drySamples[i]) * static_cast<double> (drySamples[i]);

            if (! processed.hasBeenCleared())
                for (int i = 0; i < loopSamples; ++i)
                    wetEnergy += static_cast<double> (wetSamples[i]) * static_cast<double> (wetSamples[i]);
        }
    }

    writePosition.store (position + count);

    if (position + count >= total)
    {
        complete.store (true);
        capturing.store (false);
    }
}

bool CaptureRecorder::loopHasEnded() const noexcept
{
    return capturing.load (std::memory_order_acquire)
            && writePosition.load (std::memory_order_relaxed) >= loopLength.load (std::memory_order_relaxed);
}

void CaptureRecorder::silenceBeyondLoop (juce::AudioBuffer<float>& block) const noexcept
{
    if (! capturing.load (std::memory_order_acquire))
        return;

    const auto numSamples = block.getNumSamples();
    const auto remaining = loopLength.load (std::memory_order_relaxed) - writePosition.load (std::memory_order_relaxed);

    if (remaining >= numSamples)
        return;

    const auto from = juce::jmax (0, remaining);
    block.clear (from, numSamples - from);
}

//==============================================================================
juce::AudioBuffer<float> CaptureRecorder::buildMatched()
{
    const std::lock_guard<std::mutex> bufferLock (bufferMutex);

    if (! complete.load() || capturing.load())
        return {};

    juce::AudioBuffer<float> matched;

    // The copy is as large as the capture (about 100 MB for sixteen bars at the slowest tempo and a
    // high rate). A copy the system cannot give is no capture to export: the callers already refuse an
    // empty buffer with their sentence, and the capture stays for a later try.
    try
    {
        matched.makeCopyOf (buffer);
    }
    catch (const std::bad_alloc&)
    {
        return {};
    }

    if (matchSourceLevel && wetEnergy > silentEnergy)
    {
        const auto resultGain = juce::Decibels::decibelsToGain (static_cast<double> (resultLevelDb), -100.0);
        const auto gain = juce::jlimit (0.0, maximumGain, std::sqrt (dryEnergy / wetEnergy) * resultGain);
        matched.applyGain (static_cast<float> (gain));
    }

    return matched;
}

bool CaptureRecorder::exportWav (const juce::File& target, juce::String& message)
{
    message.clear();

    if (target.getFullPathName().isEmpty() || target.isDirectory())
    {
        message = "Choose a writable WAV file.";
        return false;
    }

    auto capture = buildMatched();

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

    if (! writeProcessedWav24 (replacement.getTemporaryFile(), std::move (capture), sampleRate, nullptr, nullptr, message,
                               getMetadataText()))
        return false;

    if (! replacement.publish())
    {
        message = "Could not atomically publish the completed export.";
        return false;
    }

    return true;
}

juce::String CaptureRecorder::metadataText (double start, double end, bool loop)
{
    return "Vortisane sourceRangeStart=" + juce::String (start, 9) + "; sourceRangeEnd=" + juce::String (end, 9)
            + "; sourceRangeMode=" + (loop ? "loop" : "one-shot");
}
