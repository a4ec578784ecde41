#include "editor/controls/MasterEffectFader.h"

#include "editor/look/Palette.h"
#include "editor/look/ThemeColours.h"

MasterEffectFader::MasterEffectFader (juce::AudioProcessorValueTreeState& state, juce::LookAndFeel& editorLook)
{
    setComponentID ("masterTotalEffectGroup");
    setLookAndFeel (&editorLook);

    slider.setComponentID ("masterTotalEffect");
    slider.setTitle ("Total Effect");
    slider.setTooltip ("Total Effect: the wet/dry balance of the whole processor");
    slider.setSliderStyle (juce::Slider::LinearVertical);
    slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 70, 20);
    slider.setWantsKeyboardFocus (true);
    setThemedColour (slider, juce::Slider::thumbColourId, paletteMagenta);
    setThemedColour (slider, juce::Slider::trackColourId, paletteTeal);
    addAndMakeVisible (slider);

    if (state.getParameter ("mix") != nullptr)
        attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (state, "mix", slider);
}

MasterEffectFader::~MasterEffectFader()
{
    attachment.reset();
    setLookAndFeel (nullptr);
}

void MasterEffectFader::resized()
{
    slider.setBounds (getLocalBounds().withTrimmedTop (18));
}

void MasterEffectFader::paint (juce::Graphics& g)
{
    g.setColour (themedColour (themeIndexOfComponent (this), paletteWhite).withAlpha (0.72f));
    g.setFont (juce::Font (9.0f, juce::Font::bold));
    g.drawText ("TOTAL EFFECT", getLocalBounds().removeFromTop (16), juce::Justification::centred);
}
