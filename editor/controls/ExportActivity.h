#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// Takes the status line's place while an export runs: an endless progress animation with its text and
// a CANCEL button. It knows nothing about export jobs; CANCEL calls onCancel. Message thread only.
class ExportActivity : public juce::Component
{
public:
    ExportActivity();
    ~ExportActivity() override;

    // Shows or hides the overlay. Showing it from hidden re-enables CANCEL and restores the text;
    // showing it while shown leaves a cancellation in progress as it is.
    void setActive (bool active);

    void resized() override;

    // Set by the owner to ask its export job to stop.
    std::function<void()> onCancel;

    juce::ProgressBar& getProgressBar() noexcept { return progressBar; }
    juce::TextButton& getCancelButton() noexcept { return cancelButton; }

private:
    void cancelClicked();

    // Never changed: a negative value keeps the bar in its endless animation.
    double exportProgress = -1.0;
    juce::ProgressBar progressBar { exportProgress };
    juce::TextButton cancelButton { "CANCEL" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ExportActivity)
};
