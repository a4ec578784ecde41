#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

class VortisaneAudioProcessor;

// The plug-in and program window. It keeps a reference to its processor for its whole life and is
// always destroyed before it.
class VortisaneAudioProcessorEditor : public juce::AudioProcessorEditor, private juce::Timer
{
public:
    explicit VortisaneAudioProcessorEditor (VortisaneAudioProcessor& processor);
    ~VortisaneAudioProcessorEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    static constexpr int defaultWidth = 1180, defaultHeight = 720;
    static constexpr int minimumWidth = 1100, minimumHeight = 700;
    static constexpr int maximumWidth = 1680, maximumHeight = 1020;
    static constexpr int timerRateHz = 60;

private:
    void timerCallback() override;

    VortisaneAudioProcessor& vortisane;
    juce::GenericAudioProcessorEditor controls;
    float displayedRms = 0.0f, displayedPeak = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VortisaneAudioProcessorEditor)
};
