#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The export progress overlay that covers the status line while an export runs. Message thread only.
class ExportActivity : public juce::Component
{
public:
    ExportActivity();

    void resized() override;
    void paint (juce::Graphics& g) override;

    // Shows progress 0..1; the editor's timer calls it while its export job runs.
    void setProgress (double newProgress);

    std::function<void()> onCancel;

private:
    double progress = 0.0;
    juce::ProgressBar animation { progress };
    juce::TextButton cancelExport { "CANCEL" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ExportActivity)
};
