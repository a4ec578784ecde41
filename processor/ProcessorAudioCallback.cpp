#include "processor/VortisaneAudioProcessor.h"
#include "processor/engine/EngineLimits.h"

#include <cmath>
#include <limits>

namespace
{
// Where the host's timeline stands a number of samples into its block: a later piece of a long block
// continues the first one, so the transport sees no jump between them.
juce::Optional<juce::AudioPlayHead::PositionInfo> positionAtOffset (juce::Optional<juce::AudioPlayHead::PositionInfo> position,
                                                                     int offset, double sampleRate)
{
    if (! position.hasValue() || offset == 0 || ! (sampleRate > 0.0))
        return position;

    const auto seconds = offset / sampleRate;

    if (const auto samples = position->getTimeInSamples())
        position->setTimeInSamples (*samples + offset);

    if (const auto time = position->getTimeInSeconds())
        position->setTimeInSeconds (*time + seconds);

    if (const auto ppq = position->getPpqPosition())
        if (const auto bpm = position->getBpm())
            position->setPpqPosition (*ppq + seconds * *bpm / 60.0);

    return position;
}
} // namespace

void VortisaneAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const juce::ScopedNoDenormals noDenormals;
    transport.markAudioThread();

    const auto numSamples = buffer.getNumSamples();
    const auto numChannels = buffer.getNumChannels();

    if (! buffer.hasBeenCleared())
        for (auto channel = getTotalNumInputChannels(); channel < juce::jmin (numChannels, getTotalNumOutputChannels()); ++channel)
            buffer.clear (channel, 0, numSamples);

    if (numChannels == 0 || numSamples == 0)
    {
        meters.zero();
        return;
    }

    // Some hosts send blocks before the first prepareToPlay: nothing has storage yet, so the input
    // passes unchanged (samples that are not finite as silence) and nothing is recorded or metered.
    if (! preparedToPlay.load (std::memory_order_acquire))
    {
        for (int channel = 0; channel < numChannels; ++channel)
            if (! buffer.hasBeenCleared())
                vortisane::engine::sanitiseSamples (buffer.getReadPointer (channel), buffer.getWritePointer (channel), numSamples);

        meters.zero();
        return;
    }

    juce::Optional<juce::AudioPlayHead::PositionInfo> position;

    if (auto* head = getPlayHead())
        position = head->getPosition();

    const auto longest = recorders.getLongestBlock();

    if (numSamples <= longest || longest <= 0)
    {
        processPreparedBlock (buffer, position);
        return;
    }

    // Pieces refer to the block's own channels; a buffer that refers to them allocates nothing.
    for (int start = 0; start < numSamples; start += longest)
    {
        juce::AudioBuffer<float> piece (buffer.getArrayOfWritePointers(), numChannels, start, juce::jmin (longest, numSamples - start));
        processPreparedBlock (piece, positionAtOffset (position, start, currentSampleRate.load (std::memory_order_relaxed)));
    }
}

void VortisaneAudioProcessor::processPreparedBlock (juce::AudioBuffer<float>& buffer,
                                                    const juce::Optional<juce::AudioPlayHead::PositionInfo>& position)
{
    const auto numSamples = buffer.getNumSamples();
    const auto numChannels = buffer.getNumChannels();

    if (isStandalone() && sources.getPlayer().hasSomethingToRender())
    {
        if (recorders.getCapture().loopHasEnded())
        {
            buffer.clear();
        }
        else
        {
            sources.getPlayer().render (buffer);
            recorders.getCapture().silenceBeyondLoop (buffer);
        }
    }

    // A sample that is not finite would stay in every recursion after it; it counts as silence for
    // the engine, the dry copies and the meters alike.
    for (int channel = 0; channel < numChannels; ++channel)
        if (! buffer.hasBeenCleared())
            vortisane::engine::sanitiseSamples (buffer.getReadPointer (channel), buffer.getWritePointer (channel), numSamples);

    double tempo = isStandalone() ? (double) rawValue (ParameterIndex::standaloneTempo) : HostTransportTracker::defaultTempo;

    if (transport.decide (position, numSamples, isNonRealtime()))
        engine.reset();

    if (position.hasValue())
        if (const auto bpm = position->getBpm())
            tempo = *bpm;

    const auto resolvedTempo = transport.publishTempo (tempo);
    transport.publishHostPlaying (position.hasValue() && position->getIsPlaying());

    recorders.holdDry (buffer);

    EngineParameters engineParameters;
    engine.process (buffer, snapshotEngineParameters (engineParameters), resolvedTempo);
    meters.publishActivity (engine.activity);
    meters.publish (buffer);

    recorders.record (buffer);
}
