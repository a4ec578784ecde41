#include "processor/VortisaneAudioProcessor.h"

#include "processor/source/ProjectPublication.h"
#include "processor/source/SourceLoadJob.h"

#include <cmath>

VortisaneAudioProcessor::VortisaneAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                    .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                    .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, "VORTISANE_STATE", createParameterLayout())
{
    for (size_t i = 0; i < parameterIdTable.size(); ++i)
        rawParameterValues[i] = parameters.getRawParameterValue (parameterIdTable[i]);

    formatManager.registerBasicFormats();
    publicationUpdater = std::make_unique<ProjectPublicationUpdater> (*this);

    // The initial sound is the first undo entry.
    pushStateHistory (captureStateSnapshot());

    // Registered last, so that building the initial state is not mistaken for a user change.
    for (auto* parameter : getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            parameters.addParameterListener (ranged->getParameterID(), this);
}

VortisaneAudioProcessor::~VortisaneAudioProcessor()
{
    for (auto* parameter : getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            parameters.removeParameterListener (ranged->getParameterID(), this);

    // Preparation threads use this processor until they end, so they go before any member does.
    cancelSourceJobs();
    {
        const std::lock_guard<std::mutex> jobsLock (sourceJobsMutex);
        sourceJobs.clear();
    }

    publicationUpdater->cancelPendingUpdate();

    const std::lock_guard<std::mutex> lock (publicationMutex);
    pendingPublication.reset();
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
bool VortisaneAudioProcessor::isStandalone() const
{
    return wrapperType == juce::AudioProcessor::wrapperType_Standalone;
}

bool VortisaneAudioProcessor::isStateDirty() const
{
    return stateDirty.load();
}

void VortisaneAudioProcessor::markStateDirty()
{
    if (! suppressDirtyMarking.load())
        stateDirty.store (true);
}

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
    currentSampleRate.store (juce::jmax (sampleRate, 8000.0));

    resetPlaybackState();

    const auto channels = juce::jmax (1, getTotalNumOutputChannels());
    const auto block = juce::jmax (1, maximumBlockSize);

    if (dryBuffer.getNumChannels() != channels || dryBuffer.getNumSamples() != block)
        dryBuffer.setSize (channels, block);

    dryBuffer.clear();

    keepThat.prepare (currentSampleRate.load(), channels);

    engine.prepare (currentSampleRate.load(), getTotalNumOutputChannels());
    transport.clear();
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

//==============================================================================
int VortisaneAudioProcessor::getNumPrograms()
{
    return 1;
}
int VortisaneAudioProcessor::getCurrentProgram()
{
    return currentProgram;
}
void VortisaneAudioProcessor::setCurrentProgram (int) {}
const juce::String VortisaneAudioProcessor::getProgramName (int)
{
    return {};
}
void VortisaneAudioProcessor::changeProgramName (int, const juce::String&) {}
