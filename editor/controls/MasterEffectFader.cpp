/*
 * Ties one vertical slider to a parameter and prints its value below it. A move by the user goes
 * through the attachment to the parameter and through onValueChange to the readout.
 * refreshFromParameter is the opposite route: it sets the slider silently, so it has to update the
 * readout itself. If the parameter is not found, no attachment exists and the refresh does
 * nothing.
 */
#include "editor/controls/MasterEffectFader.h"

#include "editor/look/Palette.h"
#include "editor/look/ThemeColours.h"
#include "editor/look/VortisaneLookAndFeel.h"

namespace
{
// In float, as the attachment sets the slider, so that an unchanged value compares equal.
float currentPlainValue (const juce::RangedAudioParameter& parameter)
{
    // getValue is normalised, so it is limited to 0..1, mapped to the plain range and then snapped
    // to a legal step.
    const auto& range = parameter.getNormalisableRange();
    return range.snapToLegalValue (range.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, parameter.getValue())));
}
} // namespace

MasterEffectFader::MasterEffectFader (juce::AudioProcessorValueTreeState& state, VortisaneLookAndFeel& look)
{
    setComponentID ("masterTotalEffectGroup");
    setTitle ("Master Total Effect");
    setDescription ("Accessible master dry and processed signal blend");

    mixParameter = state.getParameter ("mix");

    // The slider only refers to the look, which belongs to someone else; the destructor takes it
    // off again.
    faderSlider.setLookAndFeel (&look);
    faderSlider.setSliderStyle (juce::Slider::LinearVertical);
    faderSlider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    faderSlider.setScrollWheelEnabled (true);
    faderSlider.setComponentID ("masterTotalEffect");
    faderSlider.setTitle ("Total Effect");
    faderSlider.setDescription ("Master dry and processed signal blend");
    faderSlider.setWantsKeyboardFocus (true);
    addAndMakeVisible (faderSlider);

    captionLabel.setText ("TOTAL EFFECT", juce::dontSendNotification);
    captionLabel.setFont (juce::Font (10.5f, juce::Font::bold));
    setThemedColour (captionLabel, juce::Label::textColourId, paletteWhite);
    captionLabel.setJustificationType (juce::Justification::centred);
    addAndMakeVisible (captionLabel);

    valueLabel.setFont (juce::Font (11.0f, juce::Font::bold));
    setThemedColour (valueLabel, juce::Label::textColourId, paletteTeal);
    setThemedColour (valueLabel, juce::Label::backgroundColourId, paletteInk.withAlpha ((juce::uint8) 0xD1));
    setThemedColour (valueLabel, juce::Label::outlineColourId, palettePurple.withAlpha ((juce::uint8) 0xB2));
    valueLabel.setJustificationType (juce::Justification::centred);
    addAndMakeVisible (valueLabel);

    // Without "mix" the slider stays a working, unbound control.
    if (mixParameter != nullptr)
    {
        // The attachment sets the slider to the parameter's value while it is being built.
        // onValueChange is still empty then, which is why the constructor calls updateReadout
        // itself at the end.
        mixAttachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (state, "mix", faderSlider);

        const auto& range = mixParameter->getNormalisableRange();
        const auto defaultValue = range.snapToLegalValue (
                range.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, mixParameter->getDefaultValue())));
        // Both a double-click and a single click with Alt held return the slider to this default.
        faderSlider.setDoubleClickReturnValue (true, defaultValue, juce::ModifierKeys::altModifier);
    }

    faderSlider.onValueChange = [this] { updateReadout(); };
    updateReadout();
}

MasterEffectFader::~MasterEffectFader()
{
    faderSlider.setLookAndFeel (nullptr);
    // The attachment observes the slider, so it goes first.
    mixAttachment.reset();
}

void MasterEffectFader::updateReadout()
{
    valueLabel.setText (juce::String (faderSlider.getValue(), 1) + "%", juce::dontSendNotification);
}

void MasterEffectFader::refreshFromParameter()
{
    if (mixParameter == nullptr)
        return;

    const auto value = currentPlainValue (*mixParameter);

    // An exact comparison is intended: both sides come from the same float mapping, and equality
    // is what spares the repaint.
    if (faderSlider.getValue() == (double) value)
        return;

    // With a notification the attachment would write the value back to the parameter as if the
    // user had moved the fader.
    faderSlider.setValue (value, juce::dontSendNotification);
    updateReadout();
    repaint();
}

void MasterEffectFader::paint (juce::Graphics& g)
{
    // Mapped at every paint, so a theme change shows at the next repaint.
    const auto theme = themeIndexOfComponent (this);
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    g.setColour (themedColour (theme, paletteInk).withAlpha ((juce::uint8) 0x33));
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 5.0f);
    g.setColour (themedColour (theme, palettePurple).withAlpha ((juce::uint8) 0x6B));
    // The half-pixel inset centres the 1-pixel line inside the bounds; jmax keeps a tiny component
    // from giving a negative size.
    g.drawRoundedRectangle (0.5f, 0.5f, juce::jmax (w - 1.0f, 0.0f), juce::jmax (h - 1.0f, 0.0f), 5.0f, 1.0f);
}

void MasterEffectFader::resized()
{
    const auto w = juce::jmax (getWidth() - 10, 0);
    const auto h = juce::jmax (getHeight() - 12, 0);
    // The caption takes its height first, then the readout, and the slider gets what is left. At
    // 60 x 200, w is 50, h 188, c 23, rest 165 and v 25: the caption spans y 6 to 29, the slider
    // 31 to 167 and the readout 171 to 192. At height 30 the caption takes all 18 pixels and the
    // other two get height 0.
    const auto c = juce::jmin (h, 23);
    const auto rest = h - c;
    const auto v = juce::jmin (rest, 25);

    captionLabel.setBounds (5, 6, w, c);
    valueLabel.setBounds (10, 6 + c + rest - v + 2, juce::jmax (w - 10, 0), juce::jmax (v - 4, 0));
    faderSlider.setBounds (7, 6 + c + 2, juce::jmax (w - 4, 0), juce::jmax (rest - v - 4, 0));
}
