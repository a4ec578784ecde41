#include "processor/VortisaneAudioProcessor.h"
#include "processor/engine/EngineLimits.h"

#include "processor/source/SourceLoadJob.h"

#include <cmath>

VortisaneAudioProcessor::VortisaneAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                    .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                    .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, "VORTISANE_STATE", createParameterLayout()),
      // The one place where a new source or range meets capture and Keep That.
      sources ({ [this] (std::shared_ptr<LoadedSample> sample, bool keepRange) { publishPreparedSource (std::move (sample), keepRange); },
                 [this] (ProjectPublication&& publication) { publishPreparedProject (std::move (publication)); } },
               [this] { endCaptureAndKeepThatWork(); })
{
    for (size_t i = 0; i < parameterIdTable.size(); ++i)
        rawParameterValues[i] = parameters.getRawParameterValue (parameterIdTable[i]);

    // The initial sound is the first undo entry.
    pushStateHistory (captureStateSnapshot());

    // Registered last, so that building the initial state is not mistaken for a user change.
    for (auto* parameter : getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            parameters.addParameterListener (ranged->getParameterID(), this);
}

VortisaneAudioProcessor::~VortisaneAudioProcessor()
{
    // No autosave may still write while the run is marked as closed cleanly.
    cancelCreatorExport();
    markCleanShutdown();

    for (auto* parameter : getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            parameters.removeParameterListener (ranged->getParameterID(), this);

    // Preparation jobs publish into this processor until they end, so they go before any member does.
    sources.getPreparation().shutdown();
}

//==============================================================================
const juce::String VortisaneAudioProcessor::getName() const
{
    return "Vortisane";
}
double VortisaneAudioProcessor::getTailLengthSeconds() const
{
    return 4.0;
}
bool VortisaneAudioProcessor::acceptsMidi() const
{
    return false;
}
bool VortisaneAudioProcessor::producesMidi() const
{
    return false;
}
bool VortisaneAudioProcessor::isMidiEffect() const
{
    return false;
}
bool VortisaneAudioProcessor::hasEditor() const
{
    return true;
}

bool VortisaneAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();

    if (output != juce::AudioChannelSet::mono() && output != juce::AudioChannelSet::stereo())
        return false;

    return layouts.getMainInputChannelSet() == output;
}

//==============================================================================
void VortisaneAudioProcessor::parameterChanged (const juce::String& parameterId, float newValue)
{
    if (parameterId == "standaloneTempo" && isStandalone())
    {
        // An out-of-range tempo is reported as invalid and the engine falls back to the default.
        const auto tempo = static_cast<double> (newValue);
        const auto valid = std::isfinite (tempo) && tempo >= HostTransportTracker::lowestTempo
                && tempo <= HostTransportTracker::highestTempo;
        transport.publishTempo (valid ? tempo : HostTransportTracker::defaultTempo);
        transport.publishTempoValidity (valid);
    }

    markStateDirty();
}

//==============================================================================
void VortisaneAudioProcessor::prepareToPlay (double sampleRate, int maximumBlockSize)
{
    currentSampleRate.store (vortisane::engine::usableSampleRate (sampleRate));

    sources.getPlayer().prepare (currentSampleRate.load());

    const auto channels = juce::jmax (1, getTotalNumOutputChannels());
    const auto block = vortisane::engine::usableBlockSize (maximumBlockSize);

    recorders.prepare (currentSampleRate.load(), channels, block);

    engine.prepare (currentSampleRate.load(), getTotalNumOutputChannels());
    transport.clear();
    preparedToPlay.store (true, std::memory_order_release);
}

void VortisaneAudioProcessor::releaseResources()
{
    engine.reset();
    transport.clear();
}

void VortisaneAudioProcessor::reset()
{
    transport.requestReset();
}
