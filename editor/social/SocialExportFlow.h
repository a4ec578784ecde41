#pragma once

#include "creator/export/CreatorExportJob.h"
#include "creator/social/ScopeVisualInputs.h"
#include "creator/social/SocialExportOptions.h"
#include "editor/settings/EditorSettings.h"
#include "editor/status/EditorFeedback.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>

class VortisaneAudioProcessor;

// SHARE RESULT: where a social result package goes, where its audio comes from, and the export job
// that writes it. The options, the audio and the visual inputs are copied when the export starts, so
// nothing the user does afterwards reaches the running job. The editor owns one flow and shares its
// export claim, job slot and dialog slot with the WAV exports, so at most one export of either kind
// runs per editor.
//
// Threads: everything here runs on the message thread; the work function the job is given runs on
// the job's thread with its own copies (and the processor's offline render, made for that thread).
class SocialExportFlow
{
public:
    // The social controls the flow reads and the duration box it keeps in line with the selection.
    struct Controls
    {
        juce::ComboBox& aspect;
        juce::ComboBox& duration;
        juce::ComboBox& background;
        juce::TextEditor& artist;
        juce::ToggleButton& effectedOnly;
    };

    // The editor state shared with the other export flows.
    struct ExportSlots
    {
        std::atomic<bool>& exportRunning;
        vortisane::JobPtr<vortisane::CreatorExportJob>& exportJob;
        bool& dragExportPending;
        std::unique_ptr<juce::FileChooser>& activeFileChooser;
        std::function<void()> refreshExportActivity;
    };

    SocialExportFlow (VortisaneAudioProcessor& processor, Controls controls, ExportSlots slots, EditorFeedback& feedback,
                      EditorSettings& settings, juce::Component& dialogParent, std::function<vortisane::ScopeVisualInputs()> visuals);

    // Enables the duration items the selected length allows and shows the stored duration, or FULL
    // while the selection is too short for it. The stored choice is never changed here: the export
    // takes FULL only while it has to, and the user's 15 / 30 SEC survives restarts and short sources.
    void refreshSocialDurationChoices();

    // The duration item id shown for a stored duration (0..2) under the allowed items.
    static int shownDurationId (int storedDuration, const std::array<bool, 3>& allowed) noexcept;
    // The duration to store when one of the social boxes changes: the shown item, except FULL shown
    // only in place of a stored choice that is not allowed now.
    static int durationToStore (int shownIndex, int storedDuration, bool storedAllowed) noexcept;

    // The SHARE RESULT button: asks for a parent folder and starts the export into a new dated folder.
    void chooseSocialExport();

    // What the folder dialog does with the parent folder the user chose.
    void parentFolderChosen (const juce::File& parent);

    // Builds and starts the job for a folder that must not exist yet. False when it did not start (the
    // user was told why).
    bool startSocialExportJob (const juce::File& resultFolder);

    // The clock the folder name reads; null reads the wall clock.
    std::function<juce::Time()> currentTime;

    static constexpr const char* dialogTitle = "Choose a parent folder for the new Vortisane result package";

    // Which of "15 SEC", "30 SEC" and "FULL" a selection of that many seconds allows.
    static std::array<bool, 3> allowedDurations (double selectedSeconds) noexcept;
    // "Vortisane-Result-" and the local time to the second.
    static juce::String resultFolderName (juce::Time localTime);
    // That name inside parent, with "_2", "_3" ... when it is taken.
    static juce::File resultFolderIn (const juce::File& parent, juce::Time localTime);
    // The seconds a duration item stands for: 15, 30, or 0 for the whole length.
    static double durationSecondsOfIndex (int index) noexcept;
    // The status description of an export that renders the loaded source.
    static juce::String sourceDescription (double chosenSeconds, double renderedSeconds, bool effectedOnly);

private:
    vortisane::SocialExportOptions collectOptions (bool withSource, double rangeStart, double rangeEnd, bool loop) const;

    VortisaneAudioProcessor& processor;
    Controls controls;
    ExportSlots slots;
    EditorFeedback& feedback;
    EditorSettings& settings;
    juce::Component& dialogParent;
    std::function<vortisane::ScopeVisualInputs()> visuals;

    JUCE_DECLARE_NON_COPYABLE (SocialExportFlow)
};
