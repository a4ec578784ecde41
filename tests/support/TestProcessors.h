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

// Reaches the processor's private state for tests that check it directly.
class ProcessorTestAccess
{
public:
    explicit ProcessorTestAccess (VortisaneAudioProcessor& p) : processor (p) {}

    const juce::AudioBuffer<float>& dryBuffer() const { return processor.dryBuffer; }
    int keepThatLength() const { return processor.keepThat.getLength(); }
    void setSuppressDirtyMarking (bool suppress) { processor.suppressDirtyMarking.store (suppress); }
    void setTempoIsValid (bool valid) { processor.transport.publishTempoValidity (valid); }
    bool decideTransportReset (const juce::Optional<juce::AudioPlayHead::PositionInfo>& position, int numSamples)
    {
        return processor.transport.decide (position, numSamples, processor.isNonRealtime());
    }

    void clearDirty() { processor.stateDirty.store (false); }
    void setMacroLockWord (uint64_t word) { processor.macroLockMask.store (word); }
    void setCurrentProgramIndex (int index) { processor.currentProgram = index; }
    const StateHistory& history() const { return processor.history; }
    size_t historySize() const { return processor.history.size(); }
    uint64_t historyIndex() const { return processor.history.currentIndex(); }
    juce::ValueTree historyEntry (size_t index) const { return processor.history.entry (index); }
    void clearHistory() { processor.history.clear(); }

    // Sources: the components behind the processor's source-side forwards.
    using LoadedSample = ::LoadedSample;
    using PreparationPoint = SourcePreparation::Point;

    SamplePublication& samplePublication() { return processor.samplePublication; }
    SourceRange& sourceRange() { return processor.range; }
    SourcePlayer& sourcePlayer() { return processor.player; }
    SourcePreparation& sourcePreparation() { return processor.preparation; }

    // Formats a test adds to the header check's format manager and to every job's.
    void addAudioFormats (std::function<void (juce::AudioFormatManager&)> add) { processor.preparation.addAudioFormats (std::move (add)); }

    // Called by preparation jobs, on their threads, at fixed points of their work.
    void observePreparation (std::function<void (PreparationPoint, int64_t)> observer)
    {
        processor.preparation.setObserver (std::move (observer));
    }

    LoadedSample* publishedSample() const { return processor.samplePublication.getPublished(); }
    LoadedSample* sampleInUse() const { return processor.samplePublication.getInUse(); }
    LoadedSample* sampleFadingOut() const { return processor.samplePublication.getFadingOut(); }
    LoadedSample* playSample() const { return processor.player.getPlaySample(); }
    void announceInUse (LoadedSample* sample) { processor.samplePublication.announceInUse (sample); }
    void announceFadingOut (LoadedSample* sample) { processor.samplePublication.setFadingOut (sample); }
    std::shared_ptr<LoadedSample> loadedSample() { return processor.samplePublication.getLoaded(); }
    size_t retiredCount() { return processor.samplePublication.getRetiredCount(); }
    int releaseRetiredSamples() { return processor.samplePublication.releaseRetired(); }
    int64_t requestGeneration() const { return processor.preparation.getRequestGeneration(); }
    // A newer request as it is counted, before it sends its cancel requests.
    void countRequestWithoutCancelling() { processor.preparation.countNewRequest(); }
    size_t jobCount() { return processor.preparation.getJobCount(); }
    void queueProjectPublication (ProjectPublication&& publication)
    {
        processor.preparation.queueProjectPublication (std::move (publication));
    }
    bool hasPendingPublication() { return processor.preparation.hasPendingPublication(); }
    double readPosition() const { return processor.player.getReadPosition(); }
    double seekTarget() const { return processor.player.getSeekTarget(); }
    int64_t seekCount() const { return processor.player.getSeekCount(); }
    double rangeStart() const { return processor.range.getStart(); }
    double rangeEnd() const { return processor.range.getEnd(); }

    juce::ValueTree mutationBaseline() const { return processor.mutationBaseline; }
    std::vector<juce::ValueTree> mutationVariants() const { return processor.mutationVariants; }
    uint32_t mutationSeed() const { return processor.mutationSeed; }

    // Capture and Keep That
    int captureLoopLength() const { return processor.captureLoopLength.load(); }
    int captureTotalLength() const { return processor.captureTotalLength.load(); }
    int captureWritePosition() const { return processor.captureWritePosition.load(); }
    const juce::AudioBuffer<float>& captureBuffer() const { return processor.captureBuffer; }

    // Records one block into the running capture as the audio callback does, with dry standing for
    // the block's dry copy.
    void recordCaptureBlock (const juce::AudioBuffer<float>& dry, const juce::AudioBuffer<float>& processed)
    {
        const auto samples = juce::jmin (dry.getNumSamples(), processor.dryBuffer.getNumSamples());

        for (int c = 0; c < juce::jmin (dry.getNumChannels(), processor.dryBuffer.getNumChannels()); ++c)
            processor.dryBuffer.copyFrom (c, 0, dry, c, 0, samples);

        processor.recordCapture (processed);
    }

    // Stands for the audio thread being inside the capture recorder.
    void setCaptureRecorderBusy (bool busy) { processor.captureRecorderBusy.store (busy); }

    int keepThatFilled() const { return processor.keepThat.getFilled(); }
    bool keepThatFrozen() const { return processor.keepThat.isFrozen(); }

    // Loads a short silent source that carries the given analysis, as AUTO reads it.
    void supplySourceAnalysis (const SourceAnalysis& analysis)
    {
        auto sample = std::make_shared<LoadedSample>();
        sample->samples.setSize (1, 64);
        sample->samples.clear();
        sample->analysis = analysis;
        processor.publishLoadedSample (std::move (sample));
    }

private:
    VortisaneAudioProcessor& processor;
};
