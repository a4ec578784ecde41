#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

// The total effect (wet/dry) fader bound to "mix". Message thread only.
class MasterEffectFader : public juce::Component
{
public:
    MasterEffectFader (juce::AudioProcessorValueTreeState& state, juce::LookAndFeel& editorLook);
    ~MasterEffectFader() override;

    void resized() override;
    void paint (juce::Graphics& g) override;

    juce::Slider& getSlider() noexcept { return slider; }

private:
    juce::Slider slider;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MasterEffectFader)
};
