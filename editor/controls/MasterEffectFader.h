#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class VortisaneLookAndFeel;

// The total effect (wet/dry) fader bound to "mix": a framed panel with a caption, a vertical slider
// and a percent readout. The parameter is the truth; the fader never writes it except when the user
// moves it. Message thread only.
class MasterEffectFader : public juce::Component
{
public:
    MasterEffectFader (juce::AudioProcessorValueTreeState& state, VortisaneLookAndFeel& lookAndFeel);
    ~MasterEffectFader() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    // Brings slider and readout to the parameter's value without notifying anybody; repaints only on a change.
    void refreshFromParameter();

    juce::Slider& getSlider() noexcept { return faderSlider; }
    juce::Label& getCaptionLabel() noexcept { return captionLabel; }
    juce::Label& getValueLabel() noexcept { return valueLabel; }

private:
    void updateReadout();

    juce::Slider faderSlider;
    juce::Label captionLabel;
    juce::Label valueLabel;
    juce::RangedAudioParameter* mixParameter = nullptr;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> mixAttachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MasterEffectFader)
};
