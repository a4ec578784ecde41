/*
 * Keeps a slider, its parameter and a value label in step. Changes that notify reach
 * updateValueText through onValueChange, while refreshFromParameter sets the slider silently and
 * then redoes the label and tooltip itself. On a frequency knob the label is also an input:
 * applyTypedFrequency parses its text, sets the slider, and the attachment passes the value on to
 * the parameter. Label writes made by the code send no notification, so they never come back as
 * typed text.
 */
#include "editor/controls/ParameterKnob.h"

#include "editor/controls/NoteEntry.h"
#include "editor/look/Palette.h"
#include "editor/look/ThemeColours.h"
#include "editor/look/VortisaneLookAndFeel.h"

namespace
{
// The value the attachment would show for the parameter's current value. The attachment hands the
// slider a float, so this is computed in float too: a double here would never compare equal and
// every knob would repaint on every tick.
float currentPlainValue (const juce::RangedAudioParameter& parameter)
{
    // Normalised value to plain value to legal step, in that order; snapping works on plain units.
    const auto& range = parameter.getNormalisableRange();
    return range.snapToLegalValue (range.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, parameter.getValue())));
}
} // namespace

ParameterKnob::ParameterKnob (juce::AudioProcessorValueTreeState& state, const juce::String& id, const juce::String& caption,
                              VortisaneLookAndFeel& look)
    : parameterId (id), frequencyKnob (id == "resFreq" || id == "ringFreq")
{
    // Null for an unknown id; each later use of the pointer tests for that.
    parameter = state.getParameter (parameterId);

    slider.setLookAndFeel (&look);
    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    slider.setScrollWheelEnabled (true);
    slider.setTitle (caption);
    slider.setDescription ("Detailed Vortisane parameter. Use the adjacent Lock control to protect it from mutations and macros.");
    addAndMakeVisible (slider);

    captionLabel.setText (caption.toUpperCase(), juce::dontSendNotification);
    captionLabel.setFont (juce::Font (10.5f, juce::Font::bold));
    setThemedColour (captionLabel, juce::Label::textColourId, paletteWhite.withAlpha ((juce::uint8) 0xE0));
    captionLabel.setJustificationType (juce::Justification::centredLeft);
    addAndMakeVisible (captionLabel);

    valueLabel.setFont (juce::Font (10.0f, juce::Font::plain));
    setThemedColour (valueLabel, juce::Label::textColourId, paletteTeal);
    setThemedColour (valueLabel, juce::Label::backgroundColourId, paletteInk.withAlpha ((juce::uint8) 0xCC));
    setThemedColour (valueLabel, juce::Label::outlineColourId, palettePurple.withAlpha ((juce::uint8) 0x8C));
    valueLabel.setJustificationType (juce::Justification::centredLeft);
    addAndMakeVisible (valueLabel);

    lockButton.setTooltip ("Keep this control unchanged when mutating or generating variants");
    lockButton.setTitle (caption + " mutation and macro lock");
    setThemedColour (lockButton, juce::ToggleButton::textColourId, paletteWhite.withAlpha ((juce::uint8) 0x9E));
    setThemedColour (lockButton, juce::ToggleButton::tickColourId, paletteTeal);
    // The owner hands the new lock set to the processor at once: waiting for the timer to copy all
    // toggles over would also overwrite locks restored by the host or a project in the meantime.
    lockButton.onClick = [this]
    {
        if (onLockToggled)
            onLockToggled();
    };
    addAndMakeVisible (lockButton);

    // Without the parameter the slider stays a working, unbound control.
    if (parameter != nullptr)
    {
        // Building the attachment already sets the slider, before onValueChange is assigned; the
        // call to updateValueText further down fills the label for that first value.
        attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (state, parameterId, slider);

        const auto& range = parameter->getNormalisableRange();
        const auto defaultValue = range.snapToLegalValue (range.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, parameter->getDefaultValue())));
        // The default also comes back on a single click with Alt held.
        slider.setDoubleClickReturnValue (true, defaultValue, juce::ModifierKeys::altModifier);

        // After the attachment, which hands the slider the parameter's own text.
        if (parameterId == "input" || parameterId == "output")
            slider.textFromValueFunction = [] (double value) { return levelText (value); };
    }

    slider.onValueChange = [this] { updateValueText(); };
    updateValueText();

    if (frequencyKnob)
    {
        // Editing starts on a double-click, not on a single one. The last false means that losing
        // the focus commits the text instead of discarding it.
        valueLabel.setEditable (false, true, false);
        valueLabel.setTooltip ("Double-click to enter Hz or a note, e.g. A4, C#3 or 440 Hz. Middle C = C4. Values stay stored in Hz.");
        // Runs only for edits by the user, because every setText in this class passes
        // dontSendNotification. Without that, the setText that ends applyTypedFrequency would call
        // it again.
        valueLabel.onTextChange = [this] { applyTypedFrequency(); };
        captionLabel.setTooltip ("Note: " + frequencyToNoteText (slider.getValue()));
    }
}

ParameterKnob::~ParameterKnob()
{
    // The look is not owned here, so the slider lets go of it before it is destroyed.
    slider.setLookAndFeel (nullptr);

    // The attachment observes the slider, so it goes first.
    attachment.reset();
}

juce::String ParameterKnob::levelText (double decibels)
{
    // An integer has no negative zero: -0.04 becomes 0 and reads "0.0 dB", while -6.27 becomes -63
    // and reads "-6.3 dB".
    const auto tenths = juce::roundToInt (decibels * 10.0);
    // Rounded first, so a value just below zero never reads "-0.0 dB".
    return juce::String (static_cast<double> (tenths) / 10.0, 1) + " dB";
}

juce::String ParameterKnob::textForValue (double value)
{
    // getTextFromValue uses the slider's text function, which is levelText on the two gain knobs
    // and otherwise the one set by the attachment.
    return showNoteNames ? frequencyToNoteText (value) : slider.getTextFromValue (value);
}

void ParameterKnob::updateValueText()
{
    const auto value = slider.getValue();
    valueLabel.setText (textForValue (value), juce::dontSendNotification);

    if (frequencyKnob)
        captionLabel.setTooltip ("Note: " + frequencyToNoteText (value));
}

void ParameterKnob::setShowNoteNames (bool on)
{
    // The flag can only become true on a frequency knob, so textForValue needs no test of its own.
    showNoteNames = on && frequencyKnob;
    valueLabel.setText (textForValue (slider.getValue()), juce::dontSendNotification);
}

void ParameterKnob::refreshFromParameter()
{
    if (parameter == nullptr)
        return;

    const auto value = currentPlainValue (*parameter);

    // Exact equality is the usual case when nothing has moved, and it ends the refresh before any
    // label or repaint work.
    if (slider.getValue() == (double) value)
        return;

    // Silent, so the attachment does not write the value back to the parameter. onValueChange
    // stays silent too, hence the label and tooltip lines that follow.
    slider.setValue (value, juce::dontSendNotification);
    valueLabel.setText (textForValue (slider.getValue()), juce::dontSendNotification);

    if (frequencyKnob)
        captionLabel.setTooltip ("Note: " + frequencyToNoteText (slider.getValue()));

    slider.repaint();
}

void ParameterKnob::applyTypedFrequency()
{
    const auto typed = parseNoteOrHz (valueLabel.getText());
    // The limits come from the parameter, or from the slider when the knob is unbound.
    const auto start = parameter != nullptr ? (double) parameter->getNormalisableRange().start : slider.getMinimum();
    const auto end = parameter != nullptr ? (double) parameter->getNormalisableRange().end : slider.getMaximum();

    // Both ends are allowed, and a value outside is refused rather than clamped. In a range of 100
    // to 1000, "A4" sets 440, while "A1" (55 Hz) leaves the slider as it was.
    if (typed.valid && typed.hz >= start && typed.hz <= end)
    {
        // One host gesture for the whole entry; the attachment writes inside it.
        if (parameter != nullptr)
            parameter->beginChangeGesture();

        // Must be synchronous: the attachment then writes the parameter before endChangeGesture,
        // whereas an asynchronous notification would arrive after the gesture had closed.
        slider.setValue (typed.hz, juce::sendNotificationSync);

        if (parameter != nullptr)
            parameter->endChangeGesture();
    }
    else
    {
        valueLabel.setTooltip ("Enter a note or Hz within " + juce::String (start) + "-" + juce::String (end) + " Hz.");
    }

    // What was typed never stays in the label.
    valueLabel.setText (textForValue (slider.getValue()), juce::dontSendNotification);
}

void ParameterKnob::resized()
{
    const auto height = getHeight();
    juce::Rectangle<int> area (4, 3, juce::jmax (0, getWidth() - 8), juce::jmax (0, height - 6));

    // Low rows put everything on one line. The pieces are cut from the outside in and the caption
    // gets the rest: at 300 x 30 the area is 292 wide, the slider column takes 28, the lock 24 and
    // the value 62, which leaves 178.
    if (height < 44)
    {
        const auto d = juce::jmax (22, height - 6);
        const auto column = area.removeFromLeft (juce::jmin (area.getWidth(), d + 4));
        slider.setBounds (column.withSizeKeepingCentre (d, d));
        // A width of 24 has room for the tick box only; the taller layout puts the text back.
        lockButton.setButtonText ({});
        lockButton.setBounds (area.removeFromRight (24));
        valueLabel.setBounds (area.removeFromRight (62));
        captionLabel.setBounds (area);
        return;
    }

    lockButton.setButtonText ("LOCK");
    // At 200 x 60 the area is 192 x 54 and d is 54. The column takes 62 and the gaps 7, leaving
    // 123: the top row is 20 high with 60 for the lock and 63 for the caption, and the value label
    // below it is 20 less 1 at each edge.
    const auto d = juce::jlimit (42, 58, height - 6);
    const auto column = area.removeFromLeft (juce::jmin (area.getWidth(), d + 8));
    slider.setBounds (column.withSizeKeepingCentre (d, d));
    area.removeFromLeft (4);
    area.removeFromRight (3);

    auto top = area.removeFromTop (juce::jmin (area.getHeight(), juce::jlimit (17, 23, height / 3)));
    lockButton.setBounds (top.removeFromRight (60));
    captionLabel.setBounds (top);

    // jmin keeps the label inside the height left under the top row, even when that is less than
    // 17.
    valueLabel.setBounds (area.removeFromTop (juce::jmin (area.getHeight(), juce::jlimit (17, 22, height / 3))).reduced (0, 1));
}
