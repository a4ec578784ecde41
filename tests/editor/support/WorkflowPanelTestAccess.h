/*
 * Gives tests references to the private controls of a WorkflowPanel, so that they can read and
 * operate them directly. It holds only a reference to the panel, so it must not be used once the
 * panel has been destroyed, for instance after the editor has opened a new one.
 */
#pragma once

#include "editor/workflow/WorkflowPanel.h"

// Reaches the workflow panel's controls, which have no component id of their own.
class WorkflowPanelTestAccess
{
public:
    explicit WorkflowPanelTestAccess (WorkflowPanel& p) : panel (p) {}

    juce::TabbedComponent& tabs() { return panel.tabs; }
    // Group indices run from 0 to 2 here and are not checked: 0 is Pitch Controls, 2 is Space.
    juce::ToggleButton& groupLock (int group) { return panel.groupLockButtons[(size_t) group]; }
    juce::Label& groupMembers (int group) { return panel.groupMemberLabels[(size_t) group]; }
    juce::ComboBox& sourceChoice() { return panel.sourceChoice; }
    juce::ComboBox& purposeChoice() { return panel.purposeChoice; }
    juce::ComboBox& intensityChoice() { return panel.intensityChoice; }
    juce::ComboBox& focusChoice() { return panel.focusChoice; }
    juce::ToggleButton& noteNamesButton() { return panel.noteNamesButton; }
    juce::TextEditor& changeReport() { return panel.changeReport; }
    juce::TextButton& restoreButton (int group) { return panel.restoreButtons[(size_t) group]; }
    juce::ComboBox& delaySyncChoice() { return panel.delaySyncChoice; }
    juce::Slider& tempoSlider() { return panel.tempoSlider; }
    juce::Label& tempoCaption() { return panel.tempoCaptionLabel; }
    juce::Label& delayReadout() { return panel.delayReadoutLabel; }
    // Takes the tab index; anything other than 0 or 1 yields the delay page.
    juce::Component& page (int index) { return index == 0 ? panel.discoverPage : (index == 1 ? panel.changesPage : panel.delayPage); }

private:
    WorkflowPanel& panel;
};
