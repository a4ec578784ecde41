#include "processor/VortisaneAudioProcessor.h"
#include "processor/engine/EngineLimits.h"

#include <cmath>
#include <limits>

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

    juce::Optional<juce::AudioPlayHead::PositionInfo> position;

    if (auto* head = getPlayHead())
        position = head->getPosition();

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
