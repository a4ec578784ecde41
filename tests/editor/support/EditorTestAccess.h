#pragma once

#include "editor/VortisaneAudioProcessorEditor.h"

// Reaches the editor's private state for tests: the timer is driven tick by tick and the members
// the editor keeps private are read directly.
class EditorTestAccess
{
public:
    explicit EditorTestAccess (VortisaneAudioProcessorEditor& e) : editor (e) {}

    // Runs the timer callback n times, as n timer ticks would.
    void tick (int n = 1)
    {
        for (int i = 0; i < n; ++i)
            editor.timerCallback();
    }

    void stopTimer() { editor.stopTimer(); }
    // Runs the editor's own timer at the rate it last chose, as after construction.
    void startTimer() { editor.startTimerHz (editor.currentTimerHz); }
    int currentTimerHz() const { return editor.currentTimerHz; }
    bool isTimerRunning() const { return editor.isTimerRunning(); }
    int timerInterval() const { return editor.getTimerInterval(); }

    bool quarnMode() const { return editor.quarnMode; }
    int statusLifetimeTicks() const { return editor.statusLifetimeTicks; }
    const juce::String& statusMessage() const { return editor.statusMessage; }
    const DeferredAdvisorLaunch& deferredAdvisorLaunch() const { return editor.advisorActions->startupOffer(); }
    juce::ComboBox& recentProjectsBox() { return editor.recentProjectsBox; }
    RecentProjectsList& recentProjectsList() { return editor.recentProjectsList; }
    juce::TextButton& playButton() { return editor.playButton; }
    juce::TextButton& pauseButton() { return editor.pauseButton; }
    juce::TextButton& stopButton() { return editor.stopButton; }
    juce::TextButton& clearAudioButton() { return editor.clearAudioButton; }
    juce::TextButton& loadAudioButton() { return editor.loadAudioButton; }
    juce::TextButton& savePresetButton() { return editor.savePresetButton; }
    juce::ComboBox& presetBrowser() { return editor.presetBrowser; }
    juce::TextButton& captureButton() { return editor.captureButton; }
    juce::TextButton& mutationVariantButton (int index) { return editor.variantBButtons[(size_t) index]; }
    juce::TextEditor& seedEditor() { return editor.seedEditor; }
    juce::Slider& mutationStrength() { return editor.mutationStrength; }
    juce::ComboBox& fadeBox() { return editor.fadeBox; }
    juce::ComboBox& captureLengthBox() { return editor.captureLengthBox; }

    // The Quarn surface and the source side.
    int activeVariant() const { return editor.activeVariant; }
    const juce::String& lastMessageBoxTitle() const { return editor.lastMessageBox.title; }
    const juce::String& lastMessageBoxText() const { return editor.lastMessageBox.text; }
    void setClock (std::function<juce::Time()> clock) { editor.currentTime = std::move (clock); }
    // The clock the timer's ticks are timed by (milliseconds); null reads JUCE's high-resolution one.
    void setTickClock (std::function<double()> clock) { editor.tickClock = std::move (clock); }
    EditorSettings& editorSettings() { return editor.editorSettings; }
    void refreshMomentMenu() { editor.refreshMomentMenu(); }
    void loadSampleFile (const juce::File& file) { editor.loadSampleFile (file); }
    static bool isSupportedAudioFile (const juce::File& file) { return SourceActions::isSupportedAudioFile (file); }

    // The action groups behind the source, transport, project and export controls.
    SourceActions& sourceActions() { return *editor.sourceActions; }
    TransportActions& transportActions() { return *editor.transportActions; }
    ProjectActions& projectActions() { return *editor.projectActions; }
    AudioExportActions& audioExports() { return *editor.audioExportActions; }
    RecoveryPrompt& recoveryPrompt() { return *editor.recoveryPrompt; }
    juce::TextButton& dragWavButton() { return editor.dragWavButton; }
    juce::TextButton& exportWavButton() { return editor.exportWavButton; }
    juce::Slider& sourceRangeIn() { return editor.sourceRangeIn; }
    juce::Slider& sourceRangeOut() { return editor.sourceRangeOut; }
    juce::Slider& sourceTimelinePosition() { return editor.sourceTimelinePosition; }
    void chooseAudioExport (bool drag) { editor.chooseAudioExport (drag); }
    void showRecoveryPrompt() { editor.showRecoveryPrompt(); }
    void pollExportJob() { editor.pollExportJob(); }
    void refreshExportActivity() { editor.refreshExportActivity(); }
    void setStatusMessageForTest (const juce::String& text) { editor.setStatusMessage (text, 105); }

    KnobBank& knobBank() { return editor.knobBank; }
    MasterEffectFader* masterEffectFader() { return editor.masterEffectFader.get(); }
    ExportActivity& exportActivity() { return editor.exportActivity; }
    // As the workflow panel's note-name switch does.
    void setNoteNameDisplay (bool on) { editor.setNoteNameDisplay (on); }
    bool noteNameDisplay() const { return editor.noteNameDisplay; }

    // The workflow call-out and its panel, while the editor holds them.
    juce::Component* workflowPanel() { return editor.workflowPanel.get(); }
    juce::CallOutBox* workflowCallOut() { return editor.workflowCallOut.get(); }
    // As the WORKFLOW button does, also while a box is already open (a click would only dismiss it).
    void showWorkflowToolsForTest() { editor.showWorkflowTools(); }

    // Hands the editor an export job as the export flows do.
    void adoptExportJob (vortisane::JobPtr<vortisane::CreatorExportJob> job, bool drag = false)
    {
        editor.exportJob = std::move (job);
        editor.exportRunning = editor.exportJob != nullptr;
        editor.dragExportPending = drag;
    }
    bool hasExportJob() const { return editor.exportJob != nullptr; }
    bool exportRunning() const { return editor.exportRunning.load(); }

    // Stands for one of the editor's dialogs being open.
    void setPresetDialogOpen (bool open)
    {
        if (open)
            editor.presetDialog = std::make_unique<juce::AlertWindow> ("Preset", "", juce::MessageBoxIconType::NoIcon);
        else
            editor.presetDialog.reset();
    }

    // The preset panel and the variation row.
    void refreshPresetSelector (bool selectCurrentProgram) { editor.refreshPresetSelector (selectCurrentProgram); }
    int64_t presetSelectorRebuilds() const { return editor.presetBrowserActions->selectorRebuilds(); }
    const std::vector<PresetIndexEntry>& visiblePresets() const { return editor.presetBrowserActions->visiblePresets(); }
    void userPresetAction (int action) { editor.userPresetAction (action); }
    juce::AlertWindow* presetDialog() { return editor.presetDialog.get(); }
    const vortisane::DiscoveryFilter& discoveryFilter() const { return editor.presetBrowserActions->discoveryFilter(); }
    juce::TextButton& mutateButton() { return editor.mutateButton; }
    juce::TextButton& generateVariantsButton() { return editor.generateVariantsButton; }
    juce::TextButton& variantAButton() { return editor.variantAButton; }
    juce::TextButton& quarnBeforeButton() { return editor.quarnBefore; }
    juce::TextButton& undoButton() { return editor.undoButton; }
    juce::TextButton& redoButton() { return editor.redoButton; }

    const VisualQualityState& visualQuality() const { return editor.visualQuality; }
    AppliedAdvisorAdvice& appliedAdvisorAdvice() { return editor.advisorActions->appliedAdvice(); }
    AdvisorRun& advisorRun() { return editor.advisorActions->run(); }
    bool hasSupportBundleChooser() const { return editor.advisorActions->hasSupportBundleChooser(); }
    // Stands for the support-bundle chooser's answer.
    void supportBundleChosen (const juce::File& chosen) { editor.supportBundleChosen (chosen); }
    vortisane::SetupAdvisorRequest makeAdvisorRequest() const { return editor.makeAdvisorRequest(); }
    const ActivityMonitorState& activityMonitor() const { return editor.activityMonitor; }
    // Paints since the editor opened: full ones and the per-tick ones that cover only the monitor.
    int64_t fullPaints() const { return editor.paintCounts.full; }
    int64_t monitorPaints() const { return editor.paintCounts.monitorOnly; }
    juce::TooltipWindow& tooltipWindow() { return editor.tooltipWindow; }
    const TooltipPointerWatch& tooltipPointerWatch() const { return editor.tooltipPointerWatch; }
    juce::Rectangle<int> activityMonitorBounds() const { return editor.activityMonitorBounds(); }
    juce::Rectangle<int> activityMonitorSquare() const { return editor.activityMonitorSquare(); }

    zemk::ui::AppearanceSelector& appearanceSelector() { return *editor.appearanceSelector; }
    // SHARE RESULT after the folder dialog, and the state of the export it started.
    void startSocialExportJob (const juce::File& resultFolder) { editor.startSocialExportJob (resultFolder); }
    CreatorExportProgress exportProgress() const
    {
        return editor.exportJob != nullptr ? editor.exportJob->getProgress() : CreatorExportProgress {};
    }

    static int recoveryPromptsShown() { return VortisaneAudioProcessorEditor::recoveryPromptsShown; }

private:
    VortisaneAudioProcessorEditor& editor;
};
