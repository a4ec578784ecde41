#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class VortisaneLookAndFeel;

// One lockable effect parameter: a rotary slider attached to it, a caption, a value label and a LOCK
// toggle. The two frequency knobs ("resFreq", "ringFreq") also name notes and take a typed note or Hz
// value on their value label. Everything runs on the message thread.
class ParameterKnob : public juce::Component
{
public:
    ParameterKnob (juce::AudioProcessorValueTreeState& state, const juce::String& parameterId, const juce::String& caption,
                   VortisaneLookAndFeel& lookAndFeel);
    ~ParameterKnob() override;

    void resized() override;

    // Value label from the slider; also the slider's value-change callback.
    void updateValueText();
    // Note names in the value label; only the two frequency knobs take it.
    void setShowNoteNames (bool on);
    // Brings the slider to the parameter's value without writing the parameter; repaints only on a change.
    void refreshFromParameter();
    // Commits the text the user typed into the value label of a frequency knob.
    void applyTypedFrequency();

    const juce::String& getParameterId() const noexcept { return parameterId; }
    bool isLocked() const { return lockButton.getToggleState(); }
    // Shows the lock state without calling onLockToggled.
    void setLocked (bool locked) { lockButton.setToggleState (locked, juce::dontSendNotification); }

    // Called after a click on LOCK has flipped the toggle.
    std::function<void()> onLockToggled;

    juce::Slider& getSlider() noexcept { return slider; }
    juce::Label& getCaptionLabel() noexcept { return captionLabel; }
    juce::Label& getValueLabel() noexcept { return valueLabel; }
    juce::ToggleButton& getLockButton() noexcept { return lockButton; }
    bool isFrequencyKnob() const noexcept { return frequencyKnob; }

    // The value text of the two gain knobs ("input", "output"): decibels with one decimal, as the
    // result level shows them. Their parameters have no step, so their own text runs to seven decimals.
    static juce::String levelText (double decibels);

private:
    juce::String textForValue (double value);

    juce::String parameterId;
    bool showNoteNames = false;
    juce::Slider slider;
    juce::Label captionLabel;
    juce::Label valueLabel;
    juce::ToggleButton lockButton { "LOCK" };
    juce::RangedAudioParameter* parameter = nullptr;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;
    bool frequencyKnob = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParameterKnob)
};
