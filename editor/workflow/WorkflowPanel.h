#pragma once

#include "editor/browser/DiscoveryFilter.h"
#include "editor/workflow/WorkflowServices.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>

// The tools beside the main surface, on three tabs: finding a treatment (the preset browser's
// discovery filter), group locks and the mutation focus; the note-name switch, what the Quarn result
// changed against Before and the group restores; the delay timing and the standalone tempo.
//
// It reads the lock word, the filter, the note-name flag and the Quarn session once, when it is
// built; only the delay readout and the division list follow the sound while it is open.
//
// Threads: message thread only (constructor, handlers, the 200 ms timer, destructor).
class WorkflowPanel : public juce::Component, private juce::Timer
{
public:
    WorkflowPanel (WorkflowServices services, vortisane::DiscoveryFilter filter,
                   std::function<void (vortisane::DiscoveryFilter)> onFilterChanged, bool showNoteNames,
                   std::function<void (bool)> onNoteNamesChanged);
    ~WorkflowPanel() override;

    // Refreshes the delay readout and which divisions can be chosen at the current tempo.
    void timerCallback() override;

    static constexpr int panelWidth = 650, panelHeight = 440;

private:
    friend class WorkflowPanelTestAccess;

    void configureChoice (juce::ComboBox& box, const juce::String& title, const juce::StringArray& items, int x, int y, int width);
    void publishFilter (const std::function<void (vortisane::DiscoveryFilter)>& onFilterChanged);
    void applyLockGroups();
    void restoreGroup (unsigned group);

    void buildDiscoverPage (std::function<void (vortisane::DiscoveryFilter)> onFilterChanged);
    void buildChangesPage (bool showNoteNames, std::function<void (bool)> onNoteNamesChanged);
    void buildDelayPage();

    WorkflowServices services;
    vortisane::DiscoveryFilter filter;
    juce::Label titleLabel, discoveryHelpLabel, groupHelpLabel;
    juce::ComboBox sourceChoice, purposeChoice, intensityChoice;
    juce::ComboBox focusChoice;
    std::array<juce::ToggleButton, 3> groupLockButtons;
    std::array<juce::Label, 3> groupMemberLabels;
    std::array<juce::Label, 3> choiceHeadingLabels;
    juce::Component discoverPage, changesPage, delayPage;
    juce::TabbedComponent tabs { juce::TabbedButtonBar::TabsAtTop };
    juce::ToggleButton noteNamesButton;
    juce::Label tuningHelpLabel;
    juce::TextEditor changeReport;
    std::array<juce::TextButton, 3> restoreButtons;
    juce::Label delayTitleLabel, delayReadoutLabel, delayHelpLabel, tempoCaptionLabel;
    juce::ComboBox delaySyncChoice;
    juce::Slider tempoSlider;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> delaySyncAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> tempoAttachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WorkflowPanel)
};
