#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include "creator/quarn/QuarnSessionStore.h"
#include "processor/capture/BeforeAfterWindow.h"
#include "processor/source/DecodedSourceBudget.h"
#include "processor/engine/EffectEngine.h"
#include "processor/engine/EngineActivity.h"
#include "processor/parameters/EngineParameters.h"
#include "processor/parameters/Parameters.h"
#include "processor/source/SourceAnalysis.h"
#include "processor/source/SourceMoments.h"
#include "processor/source/SourcePreparationStatus.h"
#include "processor/source/SourceRangeState.h"

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

struct ProjectPublication;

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
    bool isStandalone() const;
    bool isStateDirty() const;
    void markStateDirty();

    //==============================================================================
    // Parameters and the lock word
    juce::AudioProcessorValueTreeState& getParameterState() noexcept { return parameters; }
    uint64_t getMacroLocks() const;
    void setMacroLocks (const juce::StringArray& lockedParameterIds);
    static uint64_t lockBitForParameter (const char* parameterId);
    bool isParameterLocked (const juce::String& parameterId) const;
    bool isPresetLevelLocked() const;

    // Fills p from the raw parameter values with the macros and locks applied; safe on the audio thread.
    EngineParameters& snapshotEngineParameters (EngineParameters& p) const;

    //==============================================================================
    // State snapshots and undo history. Pushing never applies and applying never pushes; every
    // stored snapshot is a deep copy that shares nothing with the live state.
    juce::ValueTree captureStateSnapshot();
    void applyStateSnapshot (const juce::ValueTree& snapshot);
    void pushStateHistory (const juce::ValueTree& snapshot);
    bool undo();
    bool redo();
    bool canUndo() const;
    bool canRedo() const;

    // Brings the Quarn session's stored variant back in step when a marked workflow-restore
    // snapshot is applied.
    void reconcileWorkflowRestoreMarks (const juce::ValueTree& appliedTree);

    //==============================================================================
    // Variation and mutation. GENERATE 4 keeps the current sound as baseline A and offers four
    // seeded variants of it without changing the sound; MUTATE replaces the sound by one variant.
    // The caller's locked ids become the lock word's per-parameter bits; group locks and the
    // mutation focus shield their parameters as well.
    void generateVariants (uint32_t seed, float amount, const juce::StringArray& lockedIds);
    void mutate (uint32_t seed, float amount, const juce::StringArray& lockedIds);

    // A seeded jitter of every unlocked creative parameter of base, then one to three stronger
    // pushes of the character stages. The same inputs always give the same tree.
    juce::ValueTree buildVariant (const juce::ValueTree& base, uint32_t seed, float amount, const juce::StringArray& locked) const;

    bool restoreBaseline();
    bool selectVariant (int index);
    int getVariantCount() const noexcept { return static_cast<int> (mutationVariants.size()); }

    //==============================================================================
    // Quarn: four variants of one personality, auditioned, kept or left for the Before.
    void generateQuarn (uint32_t seed, vortisane::QuarnPersonality personality, float chaosPercent, const juce::StringArray& lockedIds,
                        bool reducedMotion, bool fromSessionBaseline);
    bool auditionQuarnVariant (int index);
    bool keepQuarnVariant();
    bool restoreQuarnBaseline();

    QuarnSessionStore& getQuarnSessionStore() noexcept { return quarnSessionStore; }
    const QuarnSessionStore& getQuarnSessionStore() const noexcept { return quarnSessionStore; }
    QuarnSession getQuarnSession() const { return quarnSessionStore.get(); }

    //==============================================================================
    // What the editor's timer reads
    double getCurrentTempo() const noexcept { return currentTempo.load (std::memory_order_relaxed); }
    bool isTempoValid() const noexcept { return tempoIsValid.load (std::memory_order_relaxed); }
    double getCurrentSampleRate() const noexcept { return currentSampleRate.load (std::memory_order_relaxed); }
    float getOutputRms() const noexcept { return outputRms.load (std::memory_order_relaxed); }
    float getOutputPeak() const noexcept { return outputPeak.load (std::memory_order_relaxed); }
    float getOutputRoughness() const noexcept { return outputRoughness.load (std::memory_order_relaxed); }
    bool isHostPlaying() const noexcept { return hostPlaying.load (std::memory_order_relaxed); }
    EngineActivity getEngineActivity() const;

    //==============================================================================
    // Capture: a number of bars of the standalone program's processed output from the start of the
    // source range, optionally with a four-second effect tail. The recorder runs in the audio
    // callback; everything else runs on the message thread. Refusals return false with the
    // sentence in message.
    bool startCapture (int bars, bool includeTail, juce::String& message);
    float getCaptureProgress() const noexcept;
    bool isCapturing() const noexcept { return capturing.load (std::memory_order_acquire); }
    bool isCaptureComplete() const noexcept { return captureComplete.load (std::memory_order_acquire); }
    void cancelCapture();

    // A copy of the finished capture (loop and tail) with the loudness match applied; an empty buffer
    // (no channels, no samples) while there is none or a capture is recording. Export jobs are handed
    // this copy: they never read the processor's capture buffer themselves.
    juce::AudioBuffer<float> buildMatchedCapture();

    // Writes the matched capture as a 24-bit WAV file at once. The file is written beside the
    // target and replaces it only when complete, so a failed export leaves an existing file as it was.
    bool exportCaptureWav (const juce::File& target, juce::String& message);

    // The comment an exported capture carries: its source range with nine decimals and its mode.
    static juce::String sourceRangeMetadataText (double start, double end, bool loop);

    // What the last started capture was recorded from (the export's rate and comment).
    double getCaptureSampleRate() const noexcept { return captureSampleRate; }
    juce::String getCaptureMetadataText() const { return sourceRangeMetadataText (captureRangeStart, captureRangeEnd, captureLoopEnabled); }
    int getCaptureBars() const noexcept { return captureBars; }
    bool getCaptureIncludesTail() const noexcept { return captureIncludeTail; }

    //==============================================================================
    // Keep That: the last 64 seconds of dry and processed audio, from which a request cuts the last 4
    // or 8 bars into the stored before/after window.
    void allocateKeepThatHistory();
    bool isKeepThatAllocated() const noexcept { return keepThatAllocated.load (std::memory_order_acquire); }
    bool requestKeepThat (int bars, juce::String& message);
    bool isKeepThatPending() const noexcept { return keepThatRequested.load (std::memory_order_acquire); }

    // Cuts the window once the audio thread has frozen the history, and lets recording resume. False
    // while the freeze has not happened yet, and false (with the request dropped and the stored window
    // kept) when the history was emptied under the request, as a device restart does.
    bool finishKeepThat();

    bool hasBeforeAfterWindow();
    BeforeAfterWindow getBeforeAfterWindow();

    void parameterChanged (const juce::String& parameterId, float newValue) override;

    //==============================================================================
    // Sources: background preparation and publication

    // One decoded source. Never changed once it has been handed to the publication; the processor,
    // the audio thread and the exports share it.
    struct LoadedSample
    {
        juce::AudioBuffer<float> samples; // 1 channel for a mono file, else the file's first two
        double sampleRate = 44100.0;
        juce::String fileName;
        juce::String filePath;
        juce::String sourceFingerprint;
        SourceAnalysis analysis;
        std::vector<RankedMoment> moments;
    };

    class SourceLoadJob;
    class ProjectPublicationUpdater;

    bool startSourcePreparation (const juce::File& file, juce::String& error, bool keepSourceRange);
    bool startProjectPreparation (const juce::File& projectFile, const juce::File& sourceOverride, juce::String& error);
    void cancelSourceJobs();
    SourcePreparationStatus getSourcePreparationStatus();
    DecodeEstimate probeSampleFile (const juce::File& file, juce::String& error);
    LoadedSampleInfo loadedSampleInfo();

    void publishLoadedSample (std::shared_ptr<LoadedSample> sample);
    void cancelSourcePreparation();
    void clearSource();

    // Read accessors of the loaded sample (message thread). getLoadedSampleName also frees the
    // replaced samples the audio thread has let go of; the editor calls it on every tick.
    SourceAnalysis getSourceAnalysis();
    juce::String getLoadedSampleName();
    bool hasLoadedSample() const noexcept { return publishedSample.load() != nullptr; }
    std::vector<RankedMoment> getRankedMoments();
    bool selectRankedMoment (int index, juce::String& error);

    //==============================================================================
    // Standalone source playback, transport and range
    void play();
    void pause();
    void stop();
    void seekSource (double position);
    double getPlaybackPosition();
    SourceRangeState getSourceRange();
    bool isSourcePlaying() const noexcept { return playing.load(); }
    bool isSourcePaused() const noexcept { return ! playing.load() && playbackPosition.load() > 0.0; }
    bool isPlaying() const noexcept { return isSourcePlaying(); }
    bool canResumePlayback() const noexcept { return isSourcePaused(); }
    void setPlaybackFadeMs (float milliseconds);
    float getPlaybackFadeMs() const noexcept { return playbackFadeMs.load(); }
    bool setSourceRange (double start, double end, bool loop, bool snap, juce::String& error);
    void resetSourceRange();
    double getSelectedSourceSeconds();

    // The range in whole frames of a source of n frames: start rounded and kept inside the source,
    // end at least one frame after it.
    static std::pair<int, int> sourceRangeSamples (int n, double start, double end);

    // The index in low..high nearest to target where channel 0 changes sign (a sample of exactly 0
    // counts), searched 2048 frames either side; target itself (clamped) when there is none.
    static int nearestZeroCrossing (const juce::AudioBuffer<float>& samples, int target, int low, int high);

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

private:
    // The analysis of the loaded source that AUTO follows; the default record (uncertain) while
    // no source is loaded.
    SourceAnalysis currentSourceAnalysisForQuarn();

    // The caller's locks written into the lock word, then the effective locked ids it stands for.
    juce::StringArray takeLockedIds (const juce::StringArray& lockedIds);

    juce::ValueTree buildQuarnVariant (const juce::ValueTree& baseline, uint32_t variantSeed, float amount,
                                       const juce::StringArray& lockedIds, const juce::StringArray& focusIds, int resolvedPersonality,
                                       int requestedPersonality) const;

    // The host transport as the audio callback last saw it (see ProcessorAudioCallback.cpp).
    struct HostTransportTracker
    {
        int64_t expectedPosition = 0;
        bool hasExpectedPosition = false;
        bool wasPlaying = false;
        bool lastNonRealtime = false;
        std::atomic<bool> resetRequested { false };

        void clear() noexcept
        {
            expectedPosition = 0;
            hasExpectedPosition = false;
            wasPlaying = false;
            lastNonRealtime = false;
            resetRequested.store (false);
        }
    };

    bool decideTransportReset (const juce::Optional<juce::AudioPlayHead::PositionInfo>& position, int numSamples) noexcept;
    void publishActivity (const EngineActivity& activity) noexcept;
    void publishMeters (const juce::AudioBuffer<float>& block) noexcept;
    void zeroMetersAndActivity() noexcept;
    void resizeKeepThatRings();
    void sizeKeepThatRings();

    // Capture and Keep That on the audio thread, called at the end of processBlock.
    void recordKeepThatHistory (const juce::AudioBuffer<float>& dry, const juce::AudioBuffer<float>& processed) noexcept;
    void recordCapture (const juce::AudioBuffer<float>& processed) noexcept;
    void recordCaptureBlock (const juce::AudioBuffer<float>& processed) noexcept;

    // Stops the recorder and waits (briefly, never on the audio thread) until the audio thread has
    // left it, so the caller may reset or resize what it writes. False when it did not leave in time.
    bool haltCaptureRecorder();

    float rawValue (int tableIndex) const noexcept { return rawParameterValues[(size_t) tableIndex]->load (std::memory_order_relaxed); }

    // Publication (ProcessorPublication.cpp)
    void queueProjectPublication (ProjectPublication&& publication);
    void drainPendingPublication();
    void publishPreparedProject (ProjectPublication&& publication);
    void applyPreparedProjectRecord (ProjectPublication& publication);
    int releaseRetiredSamples();
    void stopSourcePlaybackForNewSource();
    void resetSourceRangeFields() noexcept;

    // Preparation (ProcessorSourcePreparation.cpp)
    bool launchPreparationJob (std::unique_ptr<SourceLoadJob> job, juce::String& error, const char* failureText);
    int64_t countNewRequest();
    void registerAudioFormats (juce::AudioFormatManager& manager) const;

    // Playback on the audio thread (ProcessorSourcePlayback.cpp)
    void renderSourcePlayback (juce::AudioBuffer<float>& block) noexcept;
    void applyPendingPlaybackChanges (LoadedSample* published) noexcept;
    void fadePlaybackTo (float gain, int fadeSamples) noexcept;
    void resetPlaybackState() noexcept;

    // Where playback, publication and range changes meet capture and Keep That (ProcessorCaptureHooks.cpp)
    bool captureLoopHasEnded() const noexcept;
    void silenceBeyondCaptureLoop (juce::AudioBuffer<float>& block) const noexcept;
    void endCaptureAndKeepThatWork();
    double keepThatWindowSeconds();

    //==============================================================================
    // Members, in construction order.
    std::atomic<bool> tempoIsValid { true };
    juce::AudioProcessorValueTreeState parameters;
    std::atomic<float> outputRms { 0.0f }, outputPeak { 0.0f }, outputRoughness { 0.0f };
    std::atomic<double> currentTempo { 120.0 };
    std::array<std::atomic<float>*, numParameters> rawParameterValues {};
    EffectEngine engine;

    juce::AudioFormatManager formatManager;

    // Sample publication: the audio thread only ever touches the three atomic pointers.
    std::shared_ptr<LoadedSample> loadedSample;
    std::vector<std::shared_ptr<LoadedSample>> retiredSamples;
    std::mutex sampleMutex;
    std::atomic<LoadedSample*> publishedSample { nullptr };
    std::atomic<LoadedSample*> sampleInUse { nullptr };
    std::atomic<LoadedSample*> sampleFadingOut { nullptr };

    // Preparation jobs. A request counts itself under sourceRequestMutex, and a job re-checks the
    // count and publishes under the same mutex, so no job can publish after a newer request.
    std::vector<std::unique_ptr<SourceLoadJob>> sourceJobs;
    std::mutex sourceJobsMutex;
    std::atomic<int64_t> requestGeneration { 0 };
    std::mutex sourceRequestMutex;

    std::unique_ptr<ProjectPublicationUpdater> publicationUpdater;
    std::unique_ptr<ProjectPublication> pendingPublication;
    std::mutex publicationMutex;

    // Transport and range, written on the message thread (playing and playbackPosition also by the
    // audio thread).
    std::atomic<bool> playing { false };
    std::atomic<double> playbackPosition { 0.0 }; // in frames of the sample being played
    std::atomic<double> rangeStart { 0.0 }, rangeEnd { 1.0 };
    std::atomic<bool> rangeLoop { true };
    std::atomic<bool> rangeSnap { false };
    std::atomic<bool> rewindRequested { false };
    std::atomic<float> playbackFadeMs { 12.0f };
    std::atomic<double> seekTarget { 0.0 };
    std::atomic<int64_t> seekCount { 0 };

    // Playback state of the audio thread (reset by prepareToPlay).
    LoadedSample* playSample = nullptr;
    double readPosition = 0.0;
    int64_t lastSeekCount = 0;
    float fadeGain = 0.0f, fadeTarget = 0.0f, fadeStep = 0.0f;
    int fadeCountdown = 0;
    bool swapPending = false, seekPending = false, audible = false;

    // Test seams, empty in the program: formats added to every format manager the processor builds,
    // and an observer that preparation jobs call at fixed points of their work.
    enum class PreparationPoint
    {
        decodingBlock,
        decoded,
        analysed,
        publishing
    };
    std::function<void (juce::AudioFormatManager&)> extraAudioFormats;
    std::function<void (PreparationPoint, int64_t)> preparationObserver;

    std::atomic<double> currentSampleRate { 44100.0 };
    int currentProgram = 0;
    std::atomic<uint64_t> macroLockMask { 0 };

    // The published copy of the engine's activity, one atomic per field so the editor never tears a value.
    std::array<std::atomic<float>, 10> engineActivity {};
    std::atomic<uint64_t> engineFractureCount { 0 };

    // Undo history: snapshots oldest first, at most maximumHistorySize; historyIndex is the entry
    // that stands for the current sound (0 while the list is empty).
    static constexpr size_t maximumHistorySize = 64;
    std::vector<juce::ValueTree> stateHistory;
    uint64_t historyIndex = 0;

    // Variation: baseline A (invalid when there is none), the offered variants B1..B4 and the seed
    // of the last generation or mutation.
    juce::ValueTree mutationBaseline;
    std::vector<juce::ValueTree> mutationVariants;
    uint32_t mutationSeed = 0;

    QuarnSessionStore quarnSessionStore;

    std::atomic<bool> stateDirty { false };
    std::atomic<bool> suppressDirtyMarking { false };

    // Capture. The flags hand the buffer over between the threads: the message thread sets
    // everything up and sets capturing last; the recorder clears it last when the buffer is full.
    // captureRecorderBusy is raised by the audio thread while it is inside the recorder, so the
    // message thread can wait for it to leave before it resizes the buffer or resets the state.
    // captureBufferMutex orders the non-audio threads that resize or copy the buffer.
    juce::AudioBuffer<float> captureBuffer;
    std::atomic<bool> capturing { false };
    std::atomic<bool> captureComplete { false };
    std::atomic<int> captureWritePosition { 0 };
    double captureDryEnergy = 0.0, captureWetEnergy = 0.0;
    bool captureMatchSourceLevel = true;
    float captureResultLevel = 0.0f;
    std::atomic<int> captureLoopLength { 0 };
    std::atomic<int> captureTotalLength { 0 };
    double captureSampleRate = 44100.0;
    double captureTempo = 120.0;
    int captureBars = 4;
    bool captureIncludeTail = true;
    double captureRangeStart = 0.0, captureRangeEnd = 1.0;
    bool captureLoopEnabled = true;
    std::atomic<bool> captureRecorderBusy { false };
    std::mutex captureBufferMutex;

    juce::AudioBuffer<float> dryBuffer;
    HostTransportTracker transport;
    std::atomic<bool> hostPlaying { false };

    // Keep That: rings of the last 64 seconds of dry and processed audio. The audio thread writes
    // them while no request is pending; a request (set by exchange) makes it stop and answer with
    // keepThatFrozen, and only then does the message thread read them. keepThatMutex guards the
    // stored window and keeps a reset from another thread out of a running finishKeepThat.
    juce::AudioBuffer<float> keepThatDryHistory, keepThatWetHistory;
    int keepThatWritePosition = 0;
    std::atomic<int> keepThatFilled { 0 };
    std::atomic<bool> keepThatRequested { false };
    std::atomic<bool> keepThatFrozen { false };
    int keepThatLength = 0;
    std::atomic<bool> keepThatAllocated { false };
    int keepThatBars = 4;
    double keepThatTempo = 120.0;
    juce::ValueTree keepThatState;
    double keepThatRangeStart = 0.0, keepThatRangeEnd = 1.0;
    bool keepThatLoopEnabled = true;
    BeforeAfterWindow beforeAfterWindow;
    std::mutex keepThatMutex;

    friend class ProcessorTestAccess;
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VortisaneAudioProcessor)
};
