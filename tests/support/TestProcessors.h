#pragma once

#include "processor/VortisaneAudioProcessor.h"

#include <memory>

namespace vortisane::testing
{
// A processor as JUCE's VST3 wrapper creates it.
std::unique_ptr<VortisaneAudioProcessor> makePluginProcessor();

// A processor as JUCE's standalone holder creates it (isStandalone() is true).
std::unique_ptr<VortisaneAudioProcessor> makeStandaloneProcessor();

// Sets a parameter by its plain value, as the editor or a host would.
void setPlainValue (VortisaneAudioProcessor& processor, const char* parameterId, float plainValue);

// A play head whose answer a test sets block by block.
class ScriptedPlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> position;

    juce::Optional<PositionInfo> getPosition() const override { return position; }
};

// Lets pumping JUCE's message loop for a moment (parameter-state timers, async updates).
void pumpMessages (int milliseconds = 20);

// The "value" of a parameter's node in a parameter-state tree (0 when the node is missing).
inline double nodeValue (const juce::ValueTree& tree, const juce::String& parameterId)
{
    return static_cast<double> (tree.getChildWithProperty ("id", parameterId).getProperty ("value"));
}
} // namespace vortisane::testing

// Reaches the processor's private state for tests that check it directly.
class ProcessorTestAccess
{
public:
    explicit ProcessorTestAccess (VortisaneAudioProcessor& p) : processor (p) {}

    const juce::AudioBuffer<float>& dryBuffer() const { return processor.dryBuffer; }
    int keepThatLength() const { return processor.keepThatLength; }
    void setSuppressDirtyMarking (bool suppress) { processor.suppressDirtyMarking.store (suppress); }
    void setTempoIsValid (bool valid) { processor.tempoIsValid.store (valid); }
    bool decideTransportReset (const juce::Optional<juce::AudioPlayHead::PositionInfo>& position, int numSamples)
    {
        return processor.decideTransportReset (position, numSamples);
    }

    void clearDirty() { processor.stateDirty.store (false); }
    void setMacroLockWord (uint64_t word) { processor.macroLockMask.store (word); }
    void setCurrentProgramIndex (int index) { processor.currentProgram = index; }
    size_t historySize() const { return processor.stateHistory.size(); }
    uint64_t historyIndex() const { return processor.historyIndex; }
    juce::ValueTree historyEntry (size_t index) const { return processor.stateHistory.at (index); }
    void clearHistory() { processor.stateHistory.clear(); processor.historyIndex = 0; }

    juce::ValueTree mutationBaseline() const { return processor.mutationBaseline; }
    std::vector<juce::ValueTree> mutationVariants() const { return processor.mutationVariants; }
    uint32_t mutationSeed() const { return processor.mutationSeed; }

    // The analysis of the loaded source as AUTO reads it.
    void supplySourceAnalysis (const SourceAnalysis& analysis) { processor.suppliedSourceAnalysis = analysis; }

private:
    VortisaneAudioProcessor& processor;
};
