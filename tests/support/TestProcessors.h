#pragma once

#include "processor/VortisaneAudioProcessor.h"

#include <functional>
#include <memory>

namespace vortisane::testing
{
// A processor as JUCE's VST3 wrapper creates it.
std::unique_ptr<VortisaneAudioProcessor> makePluginProcessor();

// A processor as JUCE's standalone holder creates it (isStandalone() is true).
std::unique_ptr<VortisaneAudioProcessor> makeStandaloneProcessor();

// A plug-in or standalone processor, prepared for 48 kHz and blocks of 512 as a host would.
std::unique_ptr<VortisaneAudioProcessor> makePreparedProcessor (bool standalone);

// Sets a parameter by its plain value, as the editor or a host would.
void setPlainValue (VortisaneAudioProcessor& processor, const char* parameterId, float plainValue);

// A parameter's plain value as the host reads it.
float plainValue (VortisaneAudioProcessor& processor, const char* parameterId);

// Counts what the host sees of one parameter: writes and gesture edges.
struct HostView : juce::AudioProcessorParameter::Listener
{
    explicit HostView (juce::AudioProcessorParameter& p) : parameter (p) { parameter.addListener (this); }
    ~HostView() override { parameter.removeListener (this); }

    void parameterValueChanged (int, float) override { ++writes; }
    void parameterGestureChanged (int, bool starting) override { ++(starting ? begins : ends); }

    juce::AudioProcessorParameter& parameter;
    int writes = 0, begins = 0, ends = 0;
};

// A play head whose answer a test sets block by block.
class ScriptedPlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> position;

    juce::Optional<PositionInfo> getPosition() const override { return position; }
};

// Lets pumping JUCE's message loop for a moment (parameter-state timers, async updates).
void pumpMessages (int milliseconds = 20);

// Waits (bounded, generously) until the processor's preset library has listed what its first scan,
// which runs in the background, found; false when the scan did not finish in time.
bool waitForPresetLibrary (VortisaneAudioProcessor& processor);

// Plays a stereo tone through the processor as a host would (500 blocks of 512 frames), then freezes
// a four-bar Keep That window from it; false with the processor's sentence when it was refused.
bool freezeKeepThatWindow (VortisaneAudioProcessor& processor, juce::String& error);

// The "value" of a parameter's node in a parameter-state tree (0 when the node is missing).
inline double nodeValue (const juce::ValueTree& tree, const juce::String& parameterId)
{
    return static_cast<double> (tree.getChildWithProperty ("id", parameterId).getProperty ("value"));
}

// Ids of the table whose value differs between two parameter-state trees.
inline juce::StringArray changedIds (const juce::ValueTree& base, const juce::ValueTree& variant)
{
    juce::StringArray changed;

    for (const auto* id : parameterIdTable)
        if (nodeValue (base, id) != nodeValue (variant, id))
            changed.add (id);

    return changed;
}
} // namespace vortisane::testing

// Reaches the components behind the processor's forwards, for tests that watch what the processor
// does with them, and the little state the processor holds itself. What a component does on its own
// is tested on the component.
class ProcessorTestAccess
{
public:
    explicit ProcessorTestAccess (VortisaneAudioProcessor& p) : processor (p) {}

    using LoadedSample = ::LoadedSample;
    using PreparationPoint = SourcePreparation::Point;

    HostTransportTracker& transport() { return processor.transport; }
    SamplePublication& samplePublication() { return processor.sources.getPublication(); }
    SourceRange& sourceRange() { return processor.sources.getRange(); }
    SourcePlayer& sourcePlayer() { return processor.sources.getPlayer(); }
    SourcePreparation& sourcePreparation() { return processor.sources.getPreparation(); }
    StateHistory& history() { return processor.history; }
    const VariationSession& variation() const { return processor.variation; }
    UnsavedChanges& unsavedChanges() { return processor.unsavedChanges; }
    CaptureRecorder& captureRecorder() { return processor.recorders.getCapture(); }
    const KeepThatHistory& keepThat() const { return processor.recorders.getKeepThat(); }

    const juce::AudioBuffer<float>& dryBuffer() const { return processor.recorders.getDryBuffer(); }
    void setMacroLockWord (uint64_t word) { processor.macroLockMask.store (word); }
    void setCurrentProgramIndex (int index) { processor.currentProgram = index; }

private:
    VortisaneAudioProcessor& processor;
};

namespace vortisane::testing
{
// Loads a short silent source that carries the given analysis, as AUTO reads it.
inline void supplySourceAnalysis (VortisaneAudioProcessor& processor, const SourceAnalysis& analysis)
{
    auto sample = std::make_shared<LoadedSample>();
    sample->samples.setSize (1, 64);
    sample->samples.clear();
    sample->analysis = analysis;
    processor.publishLoadedSample (std::move (sample));
}
} // namespace vortisane::testing
