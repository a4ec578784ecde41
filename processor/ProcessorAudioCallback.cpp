#include "processor/VortisaneAudioProcessor.h"
#include "processor/engine/EngineLimits.h"

#include <cmath>
#include <limits>

void VortisaneAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const juce::ScopedNoDenormals noDenormals;

    const auto numSamples = buffer.getNumSamples();
    const auto numChannels = buffer.getNumChannels();

    if (! buffer.hasBeenCleared())
        for (auto channel = getTotalNumInputChannels(); channel < juce::jmin (numChannels, getTotalNumOutputChannels()); ++channel)
            buffer.clear (channel, 0, numSamples);

    if (numChannels == 0 || numSamples == 0)
    {
        zeroMetersAndActivity();
        return;
    }

    if (isStandalone() && player.hasSomethingToRender())
    {
        if (captureLoopHasEnded())
        {
            buffer.clear();
        }
        else
        {
            player.render (buffer);
            silenceBeyondCaptureLoop (buffer);
        }
    }

    // A sample that is not finite would stay in every recursion after it; it counts as silence for
    // the engine, the dry copies and the meters alike.
    for (int channel = 0; channel < numChannels; ++channel)
        if (! buffer.hasBeenCleared())
            vortisane::engine::sanitiseSamples (buffer.getReadPointer (channel), buffer.getWritePointer (channel), numSamples);

    double tempo = isStandalone() ? (double) rawValue (ParameterIndex::standaloneTempo) : 120.0;

    juce::Optional<juce::AudioPlayHead::PositionInfo> position;

    if (auto* head = getPlayHead())
        position = head->getPosition();

    if (decideTransportReset (position, numSamples))
        engine.reset();

    if (position.hasValue())
        if (const auto bpm = position->getBpm())
            tempo = *bpm;

    const auto valid = std::isfinite (tempo) && tempo >= 30.0 && tempo <= 300.0;
    const auto resolvedTempo = ! std::isfinite (tempo) ? 120.0 : (tempo < 30.0 ? 30.0 : juce::jmin (tempo, 300.0));
    tempoIsValid.store (valid, std::memory_order_relaxed);
    currentTempo.store (resolvedTempo, std::memory_order_relaxed);
    hostPlaying.store (position.hasValue() && position->getIsPlaying(), std::memory_order_relaxed);

    const auto dryChannels = juce::jmin (dryBuffer.getNumChannels(), numChannels);
    const auto drySamples = juce::jmin (dryBuffer.getNumSamples(), numSamples);

    for (int channel = 0; channel < dryChannels; ++channel)
    {
        if (buffer.hasBeenCleared())
            dryBuffer.clear (channel, 0, drySamples);
        else
            dryBuffer.copyFrom (channel, 0, buffer, channel, 0, drySamples);
    }

    EngineParameters engineParameters;
    engine.process (buffer, snapshotEngineParameters (engineParameters), resolvedTempo);
    publishActivity (engine.activity);
    publishMeters (buffer);

    recordKeepThatHistory (dryBuffer, buffer);
    recordCapture (buffer);
}

// Decides whether this block starts a new run of the host transport (playback started, or the
// position jumped) and records what the next contiguous block is expected to look like.
bool VortisaneAudioProcessor::decideTransportReset (const juce::Optional<juce::AudioPlayHead::PositionInfo>& position,
                                                    int numSamples) noexcept
{
    const auto requested = transport.resetRequested.exchange (false);
    const auto offline = isNonRealtime();
    auto reset = requested;

    if (position.hasValue())
    {
        const auto hostIsPlaying = position->getIsPlaying();
        const auto time = position->getTimeInSamples();
        const auto hasTime = time.hasValue();
        const auto continuous = hostIsPlaying && transport.wasPlaying && hasTime && transport.hasExpectedPosition
                && *time == transport.expectedPosition;

        if (continuous)
        {
            // A reset that only accompanies a switch between real-time and offline rendering of a
            // continuous run is dropped.
            reset = requested && offline == transport.lastNonRealtime;
        }
        else
        {
            reset = requested || (hostIsPlaying && (! transport.wasPlaying || (hasTime && transport.hasExpectedPosition)));
        }

        transport.hasExpectedPosition = false;

        if (hostIsPlaying && hasTime && *time <= std::numeric_limits<int64_t>::max() - numSamples)
        {
            transport.expectedPosition = *time + numSamples;
            transport.hasExpectedPosition = true;
        }

        transport.wasPlaying = hostIsPlaying;
    }
    else
    {
        transport.hasExpectedPosition = false;
    }

    transport.lastNonRealtime = offline;
    return reset;
}

void VortisaneAudioProcessor::publishMeters (const juce::AudioBuffer<float>& block) noexcept
{
    const auto n = block.getNumSamples();
    const auto* x = block.getReadPointer (0);

    if (block.hasBeenCleared())
    {
        outputRms.store (0.0f, std::memory_order_relaxed);
        outputPeak.store (0.0f, std::memory_order_relaxed);
        outputRoughness.store (0.0f, std::memory_order_relaxed);
        return;
    }

    double sumOfSquares = 0.0;
    float peak = 0.0f;
    float roughness = 0.0f;

    for (int i = 0; i < n; ++i)
        sumOfSquares += (double) x[i] * (double) x[i];

    for (int i = 0; i < n; ++i)
        peak = juce::jmax (peak, std::abs (x[i]));

    if (n > 1)
    {
        float sumOfSteps = 0.0f;

        for (int i = 1; i < n; ++i)
            sumOfSteps += std::abs (x[i] - x[i - 1]);

        roughness = 4.0f * sumOfSteps / (float) (n - 1);
    }

    outputRms.store (juce::jlimit (0.0f, 1.0f, (float) std::sqrt (sumOfSquares / n)), std::memory_order_relaxed);
    outputPeak.store (juce::jlimit (0.0f, 1.0f, peak), std::memory_order_relaxed);
    outputRoughness.store (juce::jlimit (0.0f, 1.0f, roughness), std::memory_order_relaxed);
}

void VortisaneAudioProcessor::publishActivity (const EngineActivity& activity) noexcept
{
    const float values[] { activity.spectralLevel, activity.resonatorLevel,  activity.fractureFlash, activity.reverseActivity,
                           activity.delayMotion,   activity.dimensionMotion, activity.outputPeak,    activity.sparkActivity,
                           activity.instability,   activity.autoLevelGain };

    for (size_t i = 0; i < engineActivity.size(); ++i)
        engineActivity[i].store (values[i], std::memory_order_relaxed);

    engineFractureCount.store (activity.fractureCount, std::memory_order_relaxed);
}

void VortisaneAudioProcessor::zeroMetersAndActivity() noexcept
{
    outputRms.store (0.0f, std::memory_order_relaxed);
    outputPeak.store (0.0f, std::memory_order_relaxed);
    outputRoughness.store (0.0f, std::memory_order_relaxed);

    for (auto& value : engineActivity)
        value.store (0.0f, std::memory_order_relaxed);
}

EngineActivity VortisaneAudioProcessor::getEngineActivity() const
{
    EngineActivity a;
    a.spectralLevel = engineActivity[0].load (std::memory_order_relaxed);
    a.resonatorLevel = engineActivity[1].load (std::memory_order_relaxed);
    a.fractureFlash = engineActivity[2].load (std::memory_order_relaxed);
    a.reverseActivity = engineActivity[3].load (std::memory_order_relaxed);
    a.delayMotion = engineActivity[4].load (std::memory_order_relaxed);
    a.dimensionMotion = engineActivity[5].load (std::memory_order_relaxed);
    a.outputPeak = engineActivity[6].load (std::memory_order_relaxed);
    a.sparkActivity = engineActivity[7].load (std::memory_order_relaxed);
    a.instability = engineActivity[8].load (std::memory_order_relaxed);
    a.autoLevelGain = engineActivity[9].load (std::memory_order_relaxed);
    a.fractureCount = engineFractureCount.load (std::memory_order_relaxed);
    return a;
}
