#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "creator/export/CreatorExportJob.h"
#include "editor/advisor/AdvisorActions.h"
#include "editor/browser/PresetBrowserActions.h"
#include "editor/browser/PresetBrowserBox.h"
#include "editor/controls/ExportActivity.h"
#include "editor/controls/KnobBank.h"
#include "editor/controls/MasterEffectFader.h"
#include "editor/controls/RecentProjectsList.h"
#include "editor/exports/AudioExportActions.h"
#include "editor/look/AppearanceSelector.h"
#include "editor/look/VortisaneLookAndFeel.h"
#include "editor/pacing/ShownOnScreenCheck.h"
#include "editor/pacing/TooltipPointerWatch.h"
#include "editor/pacing/VisualQuality.h"
#include "editor/paint/ActivityMonitorState.h"
#include "editor/paint/EditorPainter.h"
#include "editor/project/ProjectActions.h"
#include "editor/project/RecoveryPrompt.h"
#include "editor/quarn/QuarnSurfaceActions.h"
#include "editor/settings/EditorSettings.h"
#include "editor/social/SocialExportFlow.h"
#include "editor/source/SourceActions.h"
#include "editor/status/AutosaveFailureHold.h"
#include "editor/status/EditorFeedback.h"
#include "editor/status/TransportDisplay.h"
#include "editor/transport/TransportActions.h"
#include "editor/variation/VariationOutcome.h"

#include <array>
#include <atomic>
#include <functional>
#include <memory>

class VortisaneAudioProcessor;

// The one window class of both deliverables: the standalone program shows it in its window, a VST3
// host as the plug-in view. It keeps a reference to its processor for its whole life and is always
// destroyed before it. All of its code runs on the message thread: constructor, destructor, control
// actions, the timer and the posted recovery message; the export job it owns runs its own thread.
class VortisaneAudioProcessorEditor : public juce::AudioProcessorEditor,
                                      public juce::FileDragAndDropTarget,
                                      public EditorFeedback,
                                      private juce::Timer
{
public:
    explicit VortisaneAudioProcessorEditor (VortisaneAudioProcessor& processor);
    ~VortisaneAudioProcessorEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress& key) override;

    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    void setStatusMessage (const juce::String& text, int lifetimeTicks) override;
    void showMessageBox (bool warning, const juce::String& title, const juce::String& text) override;

    void setInterfaceMode (bool quarn);

    // Takes the choice of the "visualQualityMode" box into the visual quality record; the timer picks
    // up a new rate on its next tick.
    void applyVisualQualityChoice();
    // Starts or cancels an advisor run, or takes back visual advice that was applied.
    void advisorButtonClicked();

    // Keeps the workflow panel's choice, marks the "workflowTools" button while it narrows the list and
    // rebuilds the preset list keeping the user's selection.
    void applyDiscoveryFilter (vortisane::DiscoveryFilter filter);

    static constexpr int defaultWidth = 1180, defaultHeight = 720;
    static constexpr int minimumWidth = 1100, minimumHeight = 700;
    static constexpr int maximumWidth = 1680, maximumHeight = 1020;
    static constexpr int timerRateHz = 60;

private:
    friend class EditorTestAccess;

    void timerCallback() override;

    // Construction, in the order the constructor runs it.
    void configureEditor();
    void configureSurfaceControls();
    void configureQuarnControls();
    void configurePresetControls();
    void configureVariationControls();
    void configureProjectAndTransportControls();
    void configureMacroAndQualityControls();

    // Timer steps.
    void pollPreparationStatus();
    void pollRecentProjects();
    void pollExportJob();
    void applyStandaloneTransport();
    void applyPluginTransport();
    void applyTransportDisplay (const TransportDisplay& display, bool standalone);

    // Visual quality step of a shown tick that arrived at tickMilliseconds: measures the tick and
    // restarts the timer at a new rate.
    void updateVisualQuality (double tickMilliseconds);

    // Recovery prompt, posted from the constructor with a safe pointer.
    void showRecoveryPrompt();
    static inline int recoveryPromptsShown = 0; // deliveries of the posted prompt, for the tests

    // --- Calls into the processor's services; those not yet provided do the safe nothing. ---
    // Runs the crash-recovery check of the standalone program once per processor.
    void checkRecoveryAtStartup();
    // Records that the standalone program closed cleanly.
    void markCleanShutdown();
    // True when the setup advisor was acknowledged for this version.
    bool isAdvisorAcknowledgedForThisVersion() const;
    // Picks up a finished advisor run: the result dialog for a completed one, the status line otherwise.
    void pollSetupAdvisor();
    // Cancels a run that exists; otherwise asks first when confirmFirst is set, or starts a run.
    void launchSetupAdvisor (bool confirmFirst);
    // The request of a run started now.
    vortisane::SetupAdvisorRequest makeAdvisorRequest() const;
    // The result dialog; its answers acknowledge the advisor, then apply, export or close.
    void showSetupAdvisorResult (const vortisane::SetupAdvisorReport& report);
    // The save dialog of the redacted support bundle of the last run.
    void exportAdvisorSupportBundle();
    // The support-bundle chooser's answer: a file to write, or the empty File when it was cancelled.
    void supportBundleChosen (const juce::File& chosen);
    // Starts or polls the periodic project autosave; false with the error text when it failed.
    bool autosaveCreatorProjectIfNeeded (juce::String& error);
    // The recent project paths, newest first.
    juce::StringArray getRecentProjects() const;
    // The social video choices (aspect, duration, background), each 0..2.
    std::array<int, 3> getSocialExportSettings() const;
    // The video artist text and the effected-only flag.
    std::pair<juce::String, bool> getVideoArtist() const;
    // Whether the processor holds a pre-browsing snapshot of a preset audition.
    bool isPresetExperimentActive() const;
    // Refills the preset list from the library and selects the entry the sound was last loaded from or
    // saved to, or nothing when the list does not hold it (selectCurrentProgram changes nothing since).
    void refreshPresetSelector (bool selectCurrentProgram);
    // Rescans the preset library against its cached index.
    void refreshPresetLibrary();
    // Refills the ranked-moment menu from the loaded source.
    void refreshMomentMenu();
    // Asks for a moved project source.
    void chooseRecoveredProjectSource (const juce::File& projectFile);
    // Brings every knob (value and LOCK toggle) and the total effect fader in line with the processor.
    void syncMacroLockButtons();
    // The ids of the knobs whose LOCK toggle is on, in knob order.
    juce::StringArray collectLockedParameterIds() const;
    // Note names on the two frequency knobs, or their Hz values.
    void setNoteNameDisplay (bool on);
    // Highlights the mutation variant buttons.
    void refreshVariantButtons();
    // Names and highlights the Quarn variant buttons and follows a new Quarn session.
    void refreshQuarnVariantButtons();
    // Opens the workflow panel in a call-out box pointing at the WORKFLOW button; the box and its
    // panel stay until the next opening or the editor's end.
    void showWorkflowTools();
    // Eases the scope inputs towards the parameters and the engine's activity.
    void smoothMeterValues();
    // Creates one parameter knob with its LOCK toggle.
    void addKnob (const juce::String& parameterId, const juce::String& caption, int group);

    // The Quarn surface: thin entries into quarnActions.
    void attachQuarnSurfaceActions();
    // Stores the three social video choices the user picked.
    void pushSocialChoices();
    // Stores the artist text and the effected-only flag as the user left them.
    void pushVideoArtist();
    void startQuarnGeneration (bool advanceSeed, bool daily, bool keepBaseline);
    uint32_t currentMutationSeed() const;
    uint32_t advanceMutationSeed();
    void updateSanityChaosCaptions();
    void restoreQuarnBefore();
    void auditionQuarnVariantButton (int index);
    void keepSelectedQuarnVariant();
    void requestKeepThatWindow (int bars, const juce::String& label);
    void selectSuggestedMoment();
    void copyDnaToClipboard();
    void pasteDnaFromClipboard();

    // SHARE RESULT: thin entries into socialExport.
    void chooseSocialExport();
    void startSocialExportJob (const juce::File& resultFolder);
    void refreshSocialDurationChoices();

    // Source, transport, capture, project and export controls: each is a thin entry into its action
    // group (editor/source, editor/transport, editor/project, editor/exports).
    void createActionGroups();
    void attachSourceActions();
    void chooseSample();
    void loadSampleFile (const juce::File& file);
    void toggleCapture();
    void chooseAudioExport (bool drag);
    void chooseProjectFile (bool save);
    void openProjectFile (const juce::File& file);
    void choosePresetFile (bool save);

    // The preset panel: browser, filters, recent presets, the audition session and the user preset
    // dialogs (1 rename, 2 duplicate, 3 category and tags, 4 move to the Trash).
    void attachPresetBrowserActions();
    void userPresetAction (int action);
    void finishUserPresetAction (int action, const juce::String& id, int result, const juce::AlertWindow* dialog);
    void presetBrowserChanged();
    void showRecentPresets();
    void writePresetLevelLock();
    void revertPresetAudition();
    void keepPresetAudition();
    const PresetIndexEntry* selectedPresetEntry() const;

    // The variation row: MUTATE, GENERATE 4, A, B1 to B4, UNDO and REDO.
    void attachVariationActions();
    void mutateCurrentSound();
    void generateFourVariants();
    void showVariationOutcome (const VariationOutcome& outcome);

    void refreshExportActivity();
    void advanceActivityMonitor (float rms, float peak, float roughness, float tempoRatio);
    juce::Rectangle<int> activityMonitorSquare() const;
    juce::Rectangle<int> activityMonitorBounds() const;
    void addChildrenInOrder();

    // 1 (created last in the constructor)
    std::unique_ptr<zemk::ui::AppearanceSelector> appearanceSelector;
    // 2
    VortisaneAudioProcessor& processorRef;
    // 3
    VortisaneLookAndFeel lookAndFeel;
    // Tooltips need a window of their own; the editor owns it so that they show in hosts too.
    juce::TooltipWindow tooltipWindow { nullptr, 700 };
    TooltipPointerWatch tooltipPointerWatch { *this, tooltipWindow };
    // Whether a tick's display work is seen (the timer asks it every tick).
    ShownOnScreenCheck shownOnScreen;
    // 4
    // The preset list reports a choice of its shown entry too.
    PresetBrowserBox presetBrowser;
    juce::ComboBox interfaceMode, presetSourceFilter, presetTagFilter;
    // 5
    juce::TextButton workflowTools { "WORKFLOW" };
    // 7, 8
    bool noteNameDisplay = false;
    // 9
    std::unique_ptr<juce::Component> workflowPanel;
    std::unique_ptr<juce::CallOutBox> workflowCallOut;
    // 10, 11
    juce::TextEditor presetTextSearch;
    juce::ToggleButton presetFavouriteFilter { "FAVOURITES" }, presetLevelLock { "KEEP MIX / OUTPUT" };
    // 12
    juce::TextButton recentPresets { "RECENT PRESETS" }, revertPresetExperiment { "REVERT PRESETS" }, keepPresetExperiment { "KEEP SOUND" },
            renameUserPreset { "RENAME" }, duplicateUserPreset { "COPY" }, editUserPresetMetadata { "TAGS" }, deleteUserPreset { "DELETE" };
    // 14
    juce::TextButton mutateButton { "MUTATE" };
    juce::Slider mutationStrength;
    juce::Label mutationLabel;
    juce::TextEditor seedEditor;
    // 15
    juce::TextButton generateVariantsButton { "GENERATE 4" }, variantAButton { "A" };
    std::array<juce::TextButton, 4> variantBButtons;
    // 16, 17
    juce::TextButton undoButton { "UNDO" }, redoButton { "REDO" }, savePresetButton { "SAVE" }, loadPresetButton { "LOAD" };
    juce::TextButton saveProject { "SAVE PROJECT" }, loadProject { "OPEN PROJECT" }, setupPerformanceAdvisor { "SETUP / PERFORMANCE" };
    // 18
    juce::ComboBox recentProjectsBox;
    RecentProjectsList recentProjectsList;
    // 19, 20, 21
    juce::TextButton loadAudioButton { "LOAD AUDIO" }, clearAudioButton { "CLEAR AUDIO" }, playButton { "PLAY" }, pauseButton { "PAUSE" },
            stopButton { "STOP" };
    juce::ComboBox fadeBox;
    std::array<juce::Label, 3> sourceRangeLabels;
    // 22, 23
    juce::ToggleButton matchSourceLevel { "MATCH SOURCE LOUDNESS" };
    juce::Slider resultLevel;
    juce::Label resultLevelLabel;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> matchSourceLevelAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> resultLevelAttachment;
    // 24, 25, 26, 27, 28
    juce::Slider sourceRangeIn, sourceRangeOut, sourceTimelinePosition;
    juce::ToggleButton sourceRangeLoop { "LOOP" }, sourceRangeZeroSnap { "ZERO SNAP" };
    juce::ComboBox captureLengthBox;
    juce::TextButton captureButton { "CAPTURE" }, exportWavButton { "EXPORT WAV" }, dragWavButton { "DRAG WAV" };
    juce::Label transportStatus;
    // 29 to 35
    juce::ComboBox quarnPersonality;
    juce::Slider quarnSanityChaos;
    juce::Label quarnSanityChaosValue;
    juce::TextButton quarnGenerate { "QUARN" }, quarnAgain { "AGAIN" }, dailyQuarn { "DAILY" };
    juce::ToggleButton quarnReducedMotion { "INSTANT" };
    juce::TextButton quarnBefore { "BEFORE" };
    std::array<juce::TextButton, 4> quarnVariantButtons;
    juce::TextButton quarnKeep { "KEEP" };
    juce::TextButton beforeAfterCapture { "BEFORE / AFTER" }, keepThat { "KEEP THAT" }, copyQuarnDna { "COPY DNA" },
            pasteQuarnDna { "PASTE DNA" };
    juce::ComboBox bestMomentSuggestions, socialAspect, socialDuration, socialBackground;
    juce::TextEditor videoArtist;
    juce::ToggleButton videoEffectedOnly { "Effected sound only" };
    juce::TextButton shareResult { "SHARE RESULT" };
    // The preset list as shown, the workflow panel's narrowing of it and the search's debounce live in
    // presetBrowserActions.
    // 36, 37, 38
    std::unique_ptr<juce::FileChooser> sampleChooser, activeFileChooser, recoveredSourceChooser;
    std::unique_ptr<juce::AlertWindow> presetDialog;
    // 40: the parameter knobs, children of the editor, owned here.
    KnobBank knobBank;
    // 41, 42
    std::unique_ptr<MasterEffectFader> masterEffectFader;
    std::array<juce::Slider, 4> macroSliders;
    std::array<juce::Label, 4> macroLabels;
    std::array<std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>, 4> macroAttachments;
    // 43, 44
    juce::ComboBox autoLevelMode, audioQualityMode, visualQualityMode;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> autoLevelAttachment, audioQualityAttachment;
    // 45 to 48: scope inputs, eased meters and activity history of the monitor, and the visual quality.
    ActivityMonitorState activityMonitor;
    std::array<juce::RangedAudioParameter*, 24> scopeParameters {};
    VisualQualityState visualQuality;
    MonitorBackdrop monitorBackdrop;
    // Paints by kind, for diagnostics: a tick repaints only the monitor.
    struct PaintCounts
    {
        int64_t full = 0, monitorOnly = 0;
    } paintCounts;
    // 49 to 52
    juce::String statusMessage, statusBaseText;
    juce::String statusLineText; // the line as composed; the label shows it as its font can draw it
    int statusLifetimeTicks = 0;
    int activeVariant = -1;
    // The processor's count of variant sets put in place from outside, as activeVariant last followed;
    // from 0, so that those put in place before the window opened are followed at its first tick.
    uint32_t shownOutsideVariations = 0;
    bool quarnMode = false;
    int quarnRevealCountdown = 0;
    // 53 to 56
    std::atomic<bool> exportRunning { false };
    vortisane::JobPtr<vortisane::CreatorExportJob> exportJob;
    ExportActivity exportActivity;
    bool dragExportPending = false;
    // 57 to 60
    double lastTickMilliseconds = 0.0;
    int currentTimerHz = timerRateHz;
    int64_t lastPreparationGeneration = 0;
    int lastPreparationState = 0;
    // Whether the moments box was last filled with a source loaded.
    bool momentMenuHasSource = false;
    // The processor's capture length the capture-length box last showed.
    int shownCaptureBars = 0;
    // The processor's count of captures a device restart ended, as last told in the status line.
    uint32_t toldInterruptedCaptures = 0;
    AutosaveFailureHold autosaveFailureHold;
    // 61 to 63: the advisor worker, the request and report of the last run, the applied advice and the
    // start-up offer live in advisorActions.
    // The folders the file dialogs last used.
    EditorSettings editorSettings { "Vortisane", juce::File::getSpecialLocation (juce::File::userMusicDirectory) };
    // The clock DAILY reads; null reads the wall clock.
    std::function<juce::Time()> currentTime;
    // The high-resolution clock the ticks are timed by, in milliseconds; null reads JUCE's.
    std::function<double()> tickClock;
    // Title and text of the last message box shown.
    struct MessageBoxRecord
    {
        juce::String title, text;
    } lastMessageBox;

    // Action groups; declared after the controls they hold references to, so they go first.
    std::unique_ptr<QuarnSurfaceActions> quarnActions;
    std::unique_ptr<SocialExportFlow> socialExport;
    // The action groups; made by the constructor after the controls, gone before them.
    std::unique_ptr<SourceActions> sourceActions;
    std::unique_ptr<TransportActions> transportActions;
    std::unique_ptr<ProjectActions> projectActions;
    std::unique_ptr<AudioExportActions> audioExportActions;
    std::unique_ptr<RecoveryPrompt> recoveryPrompt;
    std::unique_ptr<AdvisorActions> advisorActions;
    std::unique_ptr<PresetBrowserActions> presetBrowserActions;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VortisaneAudioProcessorEditor)
};
