#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include "creator/projects/CreatorProject.h"
#include "creator/recovery/RecoveryOffer.h"
#include "processor/audio/HostTransportTracker.h"
#include "processor/audio/OutputMeters.h"
#include "processor/capture/BeforeAfterWindow.h"
#include "processor/capture/OutputRecorders.h"
#include "processor/engine/EffectEngine.h"
#include "processor/engine/EngineActivity.h"
#include "processor/parameters/EngineParameters.h"
#include "processor/parameters/Parameters.h"
#include "processor/render/SourceVideoRender.h"
#include "processor/source/DecodedSourceBudget.h"
#include "processor/source/LoadedSample.h"
#include "processor/source/SourceAnalysis.h"
#include "processor/source/SourceDeck.h"
#include "processor/source/SourceMoments.h"
#include "processor/source/SourcePreparationStatus.h"
#include "processor/source/SourceRangeState.h"
#include "processor/state/RestoredSampleReference.h"
#include "processor/state/SettledSound.h"
#include "processor/state/StateHistory.h"
#include "processor/state/UnsavedChanges.h"
#include "processor/variation/VariationSession.h"
#include "processor/workspace/CreatorWorkspace.h"

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

// Turns a host-state blob (JUCE's binary XML) back into a tree of the expected type, or an invalid tree.
juce::ValueTree restoreStateFromBinary (const void* data, int sizeInBytes, const juce::Identifier& expectedType);

// The audio processor that JUCE's standalone holder or VST3 wrapper creates. Its implementation is
// split by concern over the Processor*.cpp files next to this header.
class VortisaneAudioProcessor : public juce::AudioProcessor, public juce::AudioProcessorValueTreeState::Listener
{
public:
    VortisaneAudioProcessor();
    ~VortisaneAudioProcessor() override;

    //==============================================================================
    // Host-facing answers
    const juce::String getName() const override;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;
    bool hasEditor() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void releaseResources() override;
    void reset() override;

    // Blocks longer than the prepared size are played as consecutive pieces of that size: JACK
    // changes its buffer size without a new prepare, and a host may exceed what it announced.
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    //==============================================================================
    // Run-time identity and the unsaved-changes flag
    bool isStandalone() const { return wrapperType == juce::AudioProcessor::wrapperType_Standalone; }
    bool isStateDirty() const { return unsavedChanges.isDirty(); }
    void markStateDirty() { unsavedChanges.mark(); }

    // Tells the host that the state it saves changed beyond the parameters, which report their own
    // changes: the lock word, the program, a session or a setting. The host then counts its project
    // as modified (a VST3 host asks to save it before closing) and shows the current program. Message
    // thread; a restore from the host or a project publication does not call it.
    void tellHostOfStateChange();

    //==============================================================================
    // Parameters and the lock word
    juce::AudioProcessorValueTreeState& getParameterState() noexcept { return parameters; }
    uint64_t getMacroLocks() const;
    void setMacroLocks (const juce::StringArray& lockedParameterIds);
    static uint64_t lockBitForParameter (const char* parameterId);
    bool isParameterLocked (const juce::String& parameterId) const;
    bool isPresetLevelLocked() const;
    // Whether a preset or program keeps the current mix and output; saved with the state, no undo step.
    void setPresetLevelLocked (bool locked);

    // Fills p from the raw parameter values with the macros and locks applied; safe on the audio thread.
    EngineParameters& snapshotEngineParameters (EngineParameters& p) const;

    //==============================================================================
    // State snapshots and undo history. Pushing never applies and applying never pushes; every
    // stored snapshot is a deep copy that shares nothing with the live state.
    juce::ValueTree captureStateSnapshot();
    void applyStateSnapshot (const juce::ValueTree& snapshot);
    void pushStateHistory (const juce::ValueTree& snapshot);

    // Knob turns and lock clicks push no step; an undo taken while they stand records them first as
    // one step, so that redo brings back exactly what the user had.
    bool undo();
    bool redo();
    bool canUndo() const;
    bool canRedo() const;

    // Brings the Quarn session's stored variant back in step when a marked workflow-restore
    // snapshot is applied.
    void reconcileWorkflowRestoreMarks (const juce::ValueTree& appliedTree) { variation.reconcileWorkflowRestoreMarks (appliedTree); }

    //==============================================================================
    // Workflow tools (message thread). A group restore puts group 0 (TONE), 1 (RHYTHM) or 2 (SPACE)
    // back to the Quarn Before, except what the locks protect, as one undo step; true when the sound
    // changed. The report lists, per group, what differs from Before now.
    bool restoreWorkflowGroup (unsigned group);
    juce::String describeQuarnChanges() { return variation.describeQuarnChanges (captureStateSnapshot()); }

    // Group locks (bits 0..2 of groupBits) and the mutation focus (0..3, clamped) as one undo step.
    void setMacroLockGroups (unsigned groupBits, int focus);

    //==============================================================================
    // Variation and mutation. GENERATE 4 keeps the current sound as baseline A and offers four
    // seeded variants of it without changing the sound; MUTATE replaces the sound by one variant.
    // The caller's locked ids become the lock word's per-parameter bits; group locks and the
    // mutation focus shield their parameters as well.
    void generateVariants (uint32_t seed, float amount, const juce::StringArray& lockedIds);
    void mutate (uint32_t seed, float amount, const juce::StringArray& lockedIds);

    // A seeded jitter of every unlocked creative parameter of base, then one to three stronger
    // pushes of the character stages. The same inputs always give the same tree.
    juce::ValueTree buildVariant (const juce::ValueTree& base, uint32_t seed, float amount, const juce::StringArray& locked) const
    {
        return variation.buildVariant (base, seed, amount, locked);
    }

    bool restoreBaseline();
    bool selectVariant (int index);
    int getVariantCount() const noexcept { return variation.getVariantCount(); }
    // Which of A (-1) and B1..B4 (0..3) holds the live sound, or -2 for none of them.
    int getSoundingVariant();
    // Counts the variant sets that a restored host state, an opened project or the host's own
    // program choice put in place, which a window showing the active variant did not choose itself.
    uint32_t getOutsideVariationCount() const noexcept { return outsideVariations; }
    // The seed of the last mutation, variant set or Quarn generation (or the one a preset, program or
    // project restored); 0 while none was made.
    uint32_t getMutationSeed() const noexcept { return variation.getSeed(); }

    //==============================================================================
    // Quarn: four variants of one personality, auditioned, kept or left for the Before.
    void generateQuarn (uint32_t seed, vortisane::QuarnPersonality personality, float chaosPercent, const juce::StringArray& lockedIds,
                        bool reducedMotion, bool fromSessionBaseline);
    bool auditionQuarnVariant (int index);
    bool keepQuarnVariant();
    bool restoreQuarnBaseline();

    QuarnSessionStore& getQuarnSessionStore() noexcept { return variation.getQuarnSessionStore(); }
    const QuarnSessionStore& getQuarnSessionStore() const noexcept { return variation.getQuarnSessionStore(); }
    QuarnSession getQuarnSession() const { return variation.getQuarnSessionStore().get(); }

    //==============================================================================
    // Factory programs (ProcessorPrograms.cpp). The program interface above shows the factory bank
    // to hosts; setCurrentProgram applies a program, and a host calling it off the message thread
    // waits for the message manager's lock.

    // Sets a parameter from a plain value as one host-visible gesture, snapped to a legal value.
    // An unknown id or a NaN is skipped.
    void setParameterById (const juce::String& parameterId, float plainValue);

private:
    // Applies a bank row (index below the row count) on the message thread: its values, metadata,
    // a fresh variation workflow and, for a row with variations, its Quarn session; then one undo step.
    void applyFactoryProgram (size_t index);

    // Puts the applied program first in the recent-preset list.
    void recordFactoryProgramAsRecent (size_t index);

public:
    // End of factory programs
    //==============================================================================

    //==============================================================================
    // What the editor's timer reads
    double getCurrentTempo() const noexcept { return transport.getCurrentTempo(); }
    bool isTempoValid() const noexcept { return transport.isTempoValid(); }
    double getCurrentSampleRate() const noexcept { return currentSampleRate.load (std::memory_order_relaxed); }
    float getOutputRms() const noexcept { return meters.getRms(); }
    float getOutputPeak() const noexcept { return meters.getPeak(); }
    float getOutputRoughness() const noexcept { return meters.getRoughness(); }
    bool isHostPlaying() const noexcept { return transport.isHostPlaying(); }
    EngineActivity getEngineActivity() const { return meters.getActivity(); }

    //==============================================================================
    // Capture: a number of bars of the standalone program's processed output from the start of the
    // source range, optionally with a four-second effect tail. The recorder runs in the audio
    // callback; everything else runs on the message thread. Refusals return false with the
    // sentence in message.
    bool startCapture (int bars, bool includeTail, juce::String& message);
    float getCaptureProgress() const noexcept { return recorders.getCapture().getRecordedFraction(); }
    bool isCapturing() const noexcept { return recorders.getCapture().isCapturing(); }
    bool isCaptureComplete() const noexcept { return recorders.getCapture().isComplete(); }
    uint64_t getCaptureNumber() const noexcept { return recorders.getCapture().getCaptureNumber(); }
    void cancelCapture() { recorders.getCapture().cancel(); }
    // Counts the captures that ended unfinished because the audio device or host prepared again.
    uint32_t getInterruptedCaptureCount() const noexcept { return recorders.getInterruptedCaptures(); }

    // A copy of the finished capture (loop and tail) with the loudness match applied; an empty buffer
    // (no channels, no samples) while there is none or a capture is recording. Export jobs are handed
    // this copy: they never read the processor's capture buffer themselves.
    juce::AudioBuffer<float> buildMatchedCapture() { return recorders.getCapture().buildMatched(); }

    // Writes the matched capture as a 24-bit WAV file at once. The file is written beside the
    // target and replaces it only when complete, so a failed export leaves an existing file as it was.
    bool exportCaptureWav (const juce::File& target, juce::String& message) { return recorders.getCapture().exportWav (target, message); }

    // The comment an exported capture carries: its source range with nine decimals and its mode.
    static juce::String sourceRangeMetadataText (double start, double end, bool loop)
    {
        return CaptureRecorder::metadataText (start, end, loop);
    }

    // What the last started capture was recorded from (the export's rate and comment).
    double getCaptureSampleRate() const noexcept { return recorders.getCapture().getSampleRate(); }
    juce::String getCaptureMetadataText() const { return recorders.getCapture().getMetadataText(); }
    int getCaptureBars() const noexcept { return recorders.getCapture().getBars(); }
    bool getCaptureIncludesTail() const noexcept { return recorders.getCapture().getIncludesTail(); }
    double getCaptureRangeStart() const noexcept { return recorders.getCapture().getRangeStart(); }
    double getCaptureRangeEnd() const noexcept { return recorders.getCapture().getRangeEnd(); }
    bool getCaptureLoopEnabled() const noexcept { return recorders.getCapture().getLoopEnabled(); }

    //==============================================================================
    // Keep That: the last 64 seconds of dry and processed audio, from which a request cuts the last 4
    // or 8 bars into the stored before/after window.
    void allocateKeepThatHistory();
    bool isKeepThatAllocated() const noexcept { return recorders.getKeepThat().isAllocated(); }
    bool requestKeepThat (int bars, juce::String& message);
    bool isKeepThatPending() const noexcept { return recorders.getKeepThat().isPending(); }

    // Cuts the window once the audio thread has frozen the history, and lets recording resume. False
    // while the freeze has not happened yet, and false (with the request dropped and the stored window
    // kept) when the history was emptied under the request, as a device restart does.
    bool finishKeepThat();

    bool hasBeforeAfterWindow();
    BeforeAfterWindow getBeforeAfterWindow();

    void parameterChanged (const juce::String& parameterId, float newValue) override;

    //==============================================================================
    // Sources: background preparation and publication

    using LoadedSample = ::LoadedSample;

    bool startSourcePreparation (const juce::File& file, juce::String& error, bool keepSourceRange)
    {
        return sources.getPreparation().startSource (file, error, keepSourceRange);
    }
    bool startProjectPreparation (const juce::File& projectFile, const juce::File& sourceOverride, juce::String& error)
    {
        return sources.getPreparation().startProject (projectFile, sourceOverride, error);
    }
    void cancelSourceJobs() { sources.getPreparation().cancelJobs(); }
    SourcePreparationStatus getSourcePreparationStatus() { return sources.getPreparation().getStatus(); }
    DecodeEstimate probeSampleFile (const juce::File& file, juce::String& error) { return sources.getPreparation().probe (file, error); }
    LoadedSampleInfo loadedSampleInfo();

    void publishLoadedSample (std::shared_ptr<LoadedSample> sample) { sources.getPublication().publish (std::move (sample)); }
    void cancelSourcePreparation() { sources.getPreparation().cancelAll(); }
    void clearSource();

    // Read accessors of the loaded sample (message thread). getLoadedSampleName also frees the
    // replaced samples the audio thread has let go of; the editor calls it on every tick.
    SourceAnalysis getSourceAnalysis();
    juce::String getLoadedSampleName();
    // The file the loaded sample was read from; an empty File when none is loaded.
    juce::File getLoadedSampleFile();
    bool hasLoadedSample() const noexcept { return sources.getPublication().getPublished() != nullptr; }
    std::vector<RankedMoment> getRankedMoments();
    bool selectRankedMoment (int index, juce::String& error);

    //==============================================================================
    // Standalone source playback, transport and range (a plug-in instance plays nothing). play()
    // does nothing while no audio device runs: nothing would be heard, and nothing may say it plays.
    void play();

    // Whether the standalone program's audio device runs and calls the processor; the program's
    // window says so. A plug-in, and a processor nobody told, counts as running. Any thread.
    void setAudioDeviceRunning (bool running) noexcept { audioDeviceRunning.store (running); }
    bool isAudioDeviceRunning() const noexcept { return audioDeviceRunning.load(); }

    // The buffer size of the standalone program's running audio device, as its window reads it from
    // the device (0: no device is open). A JACK server's buffer size can change under the running program
    // without a new prepareToPlay, and larger device blocks reach processBlock cut to the prepared size.
    void setAudioDeviceBlockSize (int samples) noexcept { audioDeviceBlockSize.store (juce::jmax (0, samples)); }
    // The block size the audio runs at: the device's buffer size when the window reported one, else
    // (a plug-in, or a processor nobody told) the size prepareToPlay was given. Message thread.
    int getAudioBlockSize() const noexcept
    {
        const auto device = audioDeviceBlockSize.load();
        return device > 0 ? device : getBlockSize();
    }

    void pause() { sources.getPlayer().pause(); }
    void stop() { sources.getPlayer().stop(); }
    void seekSource (double position);
    double getPlaybackPosition() { return sources.getPlayer().getPosition(); }
    SourceRangeState getSourceRange() { return sources.getRange().getState (sources.getPlayer().getPosition()); }
    bool isSourcePlaying() const noexcept { return sources.getPlayer().isPlaying(); }
    bool isSourcePaused() const noexcept { return sources.getPlayer().isPaused(); }
    bool isPlaying() const noexcept { return isSourcePlaying(); }
    bool canResumePlayback() const noexcept { return isSourcePaused(); }
    void setPlaybackFadeMs (float milliseconds);
    float getPlaybackFadeMs() const noexcept { return sources.getPlayer().getFadeMs(); }
    bool setSourceRange (double start, double end, bool loop, bool snap, juce::String& error);
    void resetSourceRange() { sources.getRange().reset(); }
    double getSelectedSourceSeconds();

    static std::pair<int, int> sourceRangeSamples (int n, double start, double end) { return SourceRange::rangeSamples (n, start, end); }
    // Freezes an offline render of the loaded source for a social teaser of durationSeconds (15, 30,
    // or 0 for the whole source) with the sound as it is now (ProcessorSourceVideo.cpp).
    vortisane::SourceVideoRender prepareSourceVideo (double durationSeconds, juce::String& message);

    static int nearestZeroCrossing (const juce::AudioBuffer<float>& samples, int target, int low, int high)
    {
        return SourceRange::nearestZeroCrossing (samples, target, low, high);
    }

    //==============================================================================
    // Preset files and DNA text (ProcessorPresets.cpp). Message thread; each empties message first
    // and sets it to the sentence to show only on failure, leaving the sound, locks, session and
    // history as they were.
    bool savePresetFile (const juce::File& file, juce::String& message);
    bool loadPresetFile (const juce::File& file, juce::String& message);
    juce::String exportDna (juce::String& message);
    bool importDna (const juce::String& text, juce::String& message);
    // End of preset files and DNA text.
    //==============================================================================

    //==============================================================================
    // Creator projects, social settings and crash recovery (ProcessorProjects.cpp). Message thread.
    std::array<int, 3> getSocialExportSettings() const noexcept { return workspace.getSocialVideo().getSocialExportSettings(); }
    void setSocialExportSettings (int aspect, int duration, int background)
    {
        workspace.getSocialVideo().setSocialExportSettings (aspect, duration, background);
    }
    void fallBackToFullSocialDuration() noexcept { workspace.getSocialVideo().fallBackToFullDuration(); }
    std::pair<juce::String, bool> getVideoArtist() const { return workspace.getSocialVideo().getVideoArtist(); }
    void setVideoArtist (juce::String artist, bool effectedOnly)
    {
        workspace.getSocialVideo().setVideoArtist (std::move (artist), effectedOnly);
    }

    CreatorProject snapshotCreatorProject (bool autosave);
    bool saveCreatorProject (const juce::File& destination, juce::String& error);
    void addRecentProject (const juce::String& path) { workspace.getRecentProjects().add (path); }
    juce::StringArray getRecentProjects() const { return workspace.getRecentProjects().getPaths(); }
    juce::String getCurrentProjectPath() const { return workspace.getRecentProjects().getCurrentProjectPath(); }

    void checkRecoveryAtStartup() { workspace.getCrashRecovery().checkAtStartup(); }
    RecoveryOffer getRecoveryOffer() const { return workspace.getCrashRecovery().getOffer(); }
    bool restoreRecoveredAutosave (juce::String& error);
    bool discardRecoveryGenerations (juce::String& error) { return workspace.getCrashRecovery().discardGenerations (error); }
    void markCleanShutdown() { workspace.getCrashRecovery().markCleanShutdown(); }
    void leaveSessionOpenForRecovery() { workspace.getCrashRecovery().leaveSessionOpen(); }
    bool autosaveCreatorProjectIfNeeded (juce::String& message) { return workspace.getCrashRecovery().autosaveIfNeeded (message); }
    void cancelCreatorExport() { workspace.getCrashRecovery().cancelAutosave(); }
    // End of creator projects.

    // The preset library, the preset experiment and the recent presets (ProcessorPresetLibrary.cpp).
    // Message thread only.
    void beginPresetExperiment();
    bool revertPresetExperiment();
    bool acceptPresetExperiment();
    void clearPresetExperiment();
    bool isPresetExperimentActive() const noexcept { return workspace.getPresetExperiment().isActive(); }
    bool loadPresetEntry (const PresetIndexEntry& entry, juce::String& message);

    void recordRecentPreset (int program, const juce::String& path);
    std::vector<PresetIndexEntry> getRecentPresets() const;

    bool setPresetFavourite (const PresetIndexEntry& entry, bool favourite);
    bool editUserPresetMetadata (const juce::String& id, const juce::String& category, const juce::StringArray& tags, juce::String& error);
    bool moveUserPresetToTrash (const juce::String& id, juce::String& error);
    bool duplicateUserPreset (const juce::String& id, const juce::String& newName, juce::String& error);
    // The recent-preset list follows the renamed file, so the sound loaded from it keeps naming it.
    bool renameUserPreset (const juce::String& id, const juce::String& newName, juce::String& error);
    std::vector<PresetIndexEntry> findEntries (const juce::String& filterText, const juce::String& tagText, bool favouritesOnly,
                                               const juce::String& searchText) const;
    void refreshPresets();
    PresetLibrary& getPresetLibrary() noexcept { return workspace.getPresetLibrary(); }
    // End of the preset library.
    //==============================================================================

private:
    // One prepared block of at most the prepared size, seen by the transport at the given position.
    void processPreparedBlock (juce::AudioBuffer<float>& buffer, const juce::Optional<juce::AudioPlayHead::PositionInfo>& position);

    // True when parameter values or the lock word changed since the current undo entry became current.
    bool hasUnrecordedEdits() const;

    // Replaces the history with a restored session's steps (oldest first) and the installed sound.
    void refillStateHistory (const std::vector<juce::ValueTree>& steps);
    // Installs the step undo or redo arrived at as the settled sound, and tells the host.
    void goToStep (const juce::ValueTree& snapshot);

    // Pushes the live sound when it holds unrecorded edits. Every step that replaces the sound calls it
    // first: the step pushes only its result, and undo would otherwise go from there straight back
    // past the edits.
    void recordHandEdits();

    // A restored tree installed as the live state, with the program index and lock word it carries.
    void restoreHostState (juce::ValueTree tree);

    // The caller's locks written into the lock word, then the effective locked ids it stands for.
    juce::StringArray takeLockedIds (const juce::StringArray& lockedIds);

    float rawValue (int tableIndex) const noexcept { return rawParameterValues[(size_t) tableIndex]->load (std::memory_order_relaxed); }

    // What a prepared source or project does to the program (ProcessorPublication.cpp); called by
    // the preparation with its request mutex held.
    void publishPreparedSource (std::shared_ptr<LoadedSample> sample, bool keepSourceRange);
    void publishPreparedProject (ProjectPublication&& publication);
    void applyPreparedProjectRecord (ProjectPublication& publication);

    // A new source or range ends a running capture, forgets a finished one and drops any Keep That
    // work cut from the old one: the history counts as empty, a pending request is withdrawn and the
    // stored window is dropped. Runs on the message thread or on a preparation job's thread.
    void endCaptureAndKeepThatWork() { recorders.endSourceWork(); }

    //==============================================================================
    // Members, in construction order.
    HostTransportTracker transport;
    OutputMeters meters;
    juce::AudioProcessorValueTreeState parameters;
    std::array<std::atomic<float>*, numParameters> rawParameterValues {};
    EffectEngine engine;

    // Sources: the published sample, the range, the player and the background preparation. A new
    // source or range calls endCaptureAndKeepThatWork through the deck's change callback.
    SourceDeck sources;

    std::atomic<double> currentSampleRate { 44100.0 };
    // Set by the first prepareToPlay; until then the engine, player and recorders have no storage.
    std::atomic<bool> preparedToPlay { false };
    std::atomic<bool> audioDeviceRunning { true };
    std::atomic<int> audioDeviceBlockSize { 0 };
    int currentProgram = 0;
    // True while the host's own program choice is applied (message thread).
    bool hostIsChoosingProgram = false;
    uint32_t outsideVariations = 0; // message thread
    std::atomic<uint64_t> macroLockMask { 0 };

    StateHistory history;
    SettledSound settledSound;
    VariationSession variation { parameters };
    UnsavedChanges unsavedChanges;

    // The request that brings back the sample a host-state restore named (-1: none).
    std::atomic<int64_t> restoredSourceGeneration { -1 };

    // That sample's path and name, for the host states saved while it is not loaded.
    RestoredSampleReference restoredSample;

    // Capture and Keep That, with the copy of each block before the engine they record beside it.
    OutputRecorders recorders;

    // The social and video choices, recent projects, crash recovery and the preset library. Last, so
    // that it goes first: its autosave job snapshots everything above.
    CreatorWorkspace workspace { { [this] { markStateDirty(); }, [this] { return isStateDirty(); },
                                   [this] (bool autosave) { return snapshotCreatorProject (autosave); } } };

    friend class ProcessorTestAccess;
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VortisaneAudioProcessor)
};
