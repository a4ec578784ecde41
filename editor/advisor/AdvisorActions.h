#pragma once

#include "editor/advisor/AdvisorRun.h"
#include "editor/advisor/AppliedAdvisorAdvice.h"
#include "editor/advisor/DeferredAdvisorLaunch.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class EditorFeedback;
class EditorSettings;
class VortisaneAudioProcessor;
struct VisualQualityState;

// The SETUP / PERFORMANCE button and the setup advisor behind it: the start-up offer that waits for
// its countdown, one run at a time, the result dialog and its answers (apply the visual advice, export
// the redacted support bundle, close) and taking applied advice back. Dialog answers arrive through a
// weak reference, so that one answered after the window closed does nothing.
// Message thread only: the button, the dialogs' callbacks, the editor's timer and destructor. The
// worker's thread is joined when this goes; requestCancel() lets it stop meanwhile.
class AdvisorActions
{
public:
    struct Controls
    {
        juce::Component& parent; // the dialogs' window
        juce::TextButton& advisorButton;
        juce::ComboBox& visualQualityMode;
        juce::ComboBox& captureLength;
        const VisualQualityState& visualQuality;
    };

    // applyVisualQualityChoice takes the visual quality box's choice into the editor's visual quality.
    AdvisorActions (VortisaneAudioProcessor& processor, EditorSettings& settings, EditorFeedback& feedback, Controls controls,
                    std::function<void()> applyVisualQualityChoice);
    ~AdvisorActions();

    // Starts or cancels an advisor run, or takes back visual advice that was applied.
    void advisorButtonClicked();
    bool isAdvisorAcknowledgedForThisVersion() const;
    // The request of a run started now.
    vortisane::SetupAdvisorRequest makeAdvisorRequest() const;
    // Cancels a run that exists; otherwise asks first when confirmFirst is set, or starts a run.
    void launchSetupAdvisor (bool confirmFirst);
    // Picks up a finished run: the result dialog for a completed one, the status line otherwise.
    void pollSetupAdvisor();
    // The result dialog; its answers acknowledge the advisor, then apply, export or close.
    void showSetupAdvisorResult (const vortisane::SetupAdvisorReport& report);
    // The save dialog of the redacted support bundle of the last run.
    void exportAdvisorSupportBundle();
    // The chooser's answer: a file to write, or the empty File when it was cancelled.
    void supportBundleChosen (const juce::File& chosen);

    // The offer the standalone program makes after it opens, in the given number of timer ticks.
    void armStartupOffer (int ticks);
    // One timer tick of that offer; blocked while any dialog is open.
    void advanceStartupOffer (bool blocked);

    bool hasSupportBundleChooser() const noexcept { return supportBundleChooser != nullptr; }
    void requestCancel() noexcept { advisorRun.requestCancel(); }

    AdvisorRun& run() noexcept { return advisorRun; }
    AppliedAdvisorAdvice& appliedAdvice() noexcept { return appliedAdvisorAdvice; }
    const DeferredAdvisorLaunch& startupOffer() const noexcept { return deferredAdvisorLaunch; }

private:
    VortisaneAudioProcessor& processor;
    EditorSettings& settings;
    EditorFeedback& feedback;
    Controls controls;
    std::function<void()> applyVisualQualityChoice;

    // The worker and the request and report of the last run.
    AdvisorRun advisorRun;
    AppliedAdvisorAdvice appliedAdvisorAdvice;
    DeferredAdvisorLaunch deferredAdvisorLaunch;
    std::unique_ptr<juce::FileChooser> supportBundleChooser;

    JUCE_DECLARE_WEAK_REFERENCEABLE (AdvisorActions)
    JUCE_DECLARE_NON_COPYABLE (AdvisorActions)
};
