/*
 * Drives a ParameterKnob through its child controls and checks what reaches the processor's
 * parameter, the labels and the host. A typed entry goes in through the value label, runs the
 * knob's handler at once and either writes the parameter as one gesture or leaves a hint behind.
 * Changes also run the other way, from the parameter to the slider and on to the label text. A
 * knob refers to a parameter state and a look, so both are declared before it and outlive it.
 */
#include "editor/controls/ParameterKnob.h"
#include "editor/look/VortisaneLookAndFeel.h"
#include "processor/VortisaneAudioProcessor.h"
#include "tests/support/SilentProcessor.h"
#include "tests/support/TestProcessors.h"

#include <gtest/gtest.h>

using namespace vortisane::testing;

namespace
{
// The user commits an edit of the value label.
void commit (ParameterKnob& knob, const juce::String& text)
{
    // The synchronous notification runs the knob's handler before setText returns, so a test can
    // check the result on its next line. The label notifies only when the text differs from what
    // it shows.
    knob.getValueLabel().setText (text, juce::sendNotificationSync);
}

// A processor whose parameter state lacks every knob's parameter.
class NoKnobParameters : public SilentProcessor
{
public:
    NoKnobParameters() : state (*this, nullptr, "STATE", makeLayout()) {}

    static juce::AudioProcessorValueTreeState::ParameterLayout makeLayout()
    {
        juce::AudioProcessorValueTreeState::ParameterLayout layout;
        layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "other", 1 }, "Other",
                                                                 juce::NormalisableRange<float> (0.0f, 1.0f), 0.5f));
        return layout;
    }

    juce::AudioProcessorValueTreeState state;
};
} // namespace

TEST (ParameterKnob, LaysOutCompactBelow44PixelsAndNormalFromThere)
{
    struct Case
    {
        int w, h;
        juce::Rectangle<int> slider, caption, value, lock;
        const char* lockText;
    };

    // At 160 x 60 the slider is a 54 px square (60 less 3 above and below), the text starts at 8 +
    // 54 + 8 = 70, and value and lock both end at 153. At height 100 the square stops at 58 and is
    // centred, (100 - 58) / 2 = 21. At 43 the four parts stand in one row, each 37 high, and the
    // lock loses its text.
    const Case cases[] = {
        { 160, 60, { 8, 3, 54, 54 }, { 70, 3, 23, 20 }, { 70, 24, 83, 18 }, { 93, 3, 60, 20 }, "LOCK" },
        { 160, 44, { 8, 1, 42, 42 }, { 58, 3, 35, 17 }, { 58, 21, 95, 15 }, { 93, 3, 60, 17 }, "LOCK" },
        { 160, 43, { 6, 3, 37, 37 }, { 45, 3, 25, 37 }, { 70, 3, 62, 37 }, { 132, 3, 24, 37 }, "" },
        { 300, 100, { 8, 21, 58, 58 }, { 74, 3, 159, 23 }, { 74, 27, 219, 20 }, { 233, 3, 60, 23 }, "LOCK" },
        { 300, 50, { 8, 3, 44, 44 }, { 60, 3, 173, 17 }, { 60, 21, 233, 15 }, { 233, 3, 60, 17 }, "LOCK" },
    };

    auto processor = makePluginProcessor();
    VortisaneLookAndFeel look;
    ParameterKnob knob (processor->getParameterState(), "drive", "Drive / Sat", look);

    // One knob goes through all sizes, so the step from 43 back to 100 also checks that the lock
    // text returns after the compact layout.
    for (const auto& c : cases)
    {
        knob.setSize (c.w, c.h);
        SCOPED_TRACE (juce::String (c.w) + " x " + juce::String (c.h));
        EXPECT_EQ (knob.getSlider().getBounds(), c.slider);
        EXPECT_EQ (knob.getCaptionLabel().getBounds(), c.caption);
        EXPECT_EQ (knob.getValueLabel().getBounds(), c.value);
        EXPECT_EQ (knob.getLockButton().getBounds(), c.lock);
        EXPECT_EQ (knob.getLockButton().getButtonText(), juce::String (c.lockText));
    }

    // Down to nothing: sizes never go negative.
    for (const auto& [w, h] : { std::pair { 0, 0 }, std::pair { 5, 5 }, std::pair { 7, 50 }, std::pair { 40, 2 } })
    {
        // 7 is narrower than the 8 px left of the slider and 2 is lower than the 3 px above it, so
        // a plain subtraction would go below zero here.
        knob.setSize (w, h);
        for (auto* child : knob.getChildren())
        {
            EXPECT_GE (child->getWidth(), 0) << w << " x " << h;
            EXPECT_GE (child->getHeight(), 0) << w << " x " << h;
        }
    }
}

TEST (ParameterKnob, TypedNoteOrHzSetsTheFrequencyAsOneGestureOrLeavesItWithTheRangeHint)
{
    struct Case
    {
        const char* id;
        const char* typed;
        float expected; // 0: unchanged
        const char* hint;
    };

    // Notes follow equal temperament from A4 = 440: A4 +50c is 440 * 2^(50/1200) = 452.89. G10 is
    // a proper note name but lies near 25 kHz, above the limit, while 1e3 would be 1000 and in
    // range, so it is refused for its form. 10 Hz fails on both knobs, and the hint has to name
    // the right lower limit, 30 or 20.
    const Case cases[] = {
        { "resFreq", "a4", 440.0f, nullptr },
        { "resFreq", " A4 ", 440.0f, nullptr },
        { "resFreq", "440hz", 440.0f, nullptr },
        { "resFreq", "440 Hz", 440.0f, nullptr },
        { "resFreq", "C4", 261.63f, nullptr },
        { "resFreq", "Bb3", 233.08f, nullptr },
        { "resFreq", "A4 +50c", 452.89f, nullptr },
        { "resFreq", "10 Hz", 0.0f, "Enter a note or Hz within 30-4000 Hz." },
        { "resFreq", "banana", 0.0f, "Enter a note or Hz within 30-4000 Hz." },
        { "resFreq", "1e3", 0.0f, "Enter a note or Hz within 30-4000 Hz." },
        { "resFreq", "440 kHz", 0.0f, "Enter a note or Hz within 30-4000 Hz." },
        { "resFreq", "-440", 0.0f, "Enter a note or Hz within 30-4000 Hz." },
        { "resFreq", "G10", 0.0f, "Enter a note or Hz within 30-4000 Hz." },
        { "ringFreq", "10 Hz", 0.0f, "Enter a note or Hz within 20-4000 Hz." },
        { "ringFreq", "20", 20.0f, nullptr },
        { "ringFreq", "E6 +2c", 1320.03f, nullptr },
    };

    const auto longPaste = juce::String::repeatedString ("4", 200000);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " <- \"" + c.typed + "\"");
        auto processor = makePluginProcessor();
        // 1000 Hz is none of the expected results, so an accepted entry and an untouched parameter
        // can be told apart.
        setPlainValue (*processor, c.id, 1000.0f);
        VortisaneLookAndFeel look;
        ParameterKnob knob (processor->getParameterState(), c.id, c.id, look);
        const auto hintBefore = knob.getValueLabel().getTooltip();
        const auto shownBefore = knob.getValueLabel().getText();
        // Watching begins after the setup and the knob's construction, so the counts cover the
        // typed entry alone.
        HostView host (*processor->getParameterState().getParameter (c.id));

        commit (knob, c.typed);

        if (c.expected > 0.0f)
        {
            // The table is rounded to two decimals, up to 0.005 off, and the margin adds a little
            // for float conversion.
            EXPECT_NEAR (plainValue (*processor, c.id), c.expected, 0.006f);
            EXPECT_EQ (host.begins, 1);
            EXPECT_EQ (host.ends, 1);
            EXPECT_EQ (knob.getValueLabel().getTooltip(), hintBefore);
            EXPECT_EQ (knob.getValueLabel().getText(), knob.getSlider().getTextFromValue (knob.getSlider().getValue()));
        }
        else
        {
            EXPECT_EQ (plainValue (*processor, c.id), 1000.0f);
            EXPECT_EQ (host.writes + host.begins + host.ends, 0);
            EXPECT_EQ (knob.getValueLabel().getTooltip(), juce::String (c.hint));
            EXPECT_EQ (knob.getValueLabel().getText(), shownBefore);

            // The hint stays after a later valid entry; a huge paste changes nothing either.
            commit (knob, "A4");
            EXPECT_EQ (knob.getValueLabel().getTooltip(), juce::String (c.hint));
            commit (knob, longPaste);
            // 440 comes from the A4 just before, so the paste of 200000 digits must be refused and
            // not clamped to the upper limit.
            EXPECT_EQ (plainValue (*processor, c.id), 440.0f);
        }
    }
}

TEST (ParameterKnob, NoteNamesOnlyOnTheFrequencyKnobsAndTheCaptionAlwaysNamesTheNote)
{
    auto processor = makePluginProcessor();
    VortisaneLookAndFeel look;
    auto& state = processor->getParameterState();
    ParameterKnob res (state, "resFreq", "Body Pitch", look);
    ParameterKnob ring (state, "ringFreq", "Carrier Hz", look);
    ParameterKnob drive (state, "drive", "Drive / Sat", look);

    setPlainValue (*processor, "ringFreq", 220.0f);
    EXPECT_EQ (ring.getCaptionLabel().getTooltip(), "Note: A3");
    EXPECT_EQ (ring.getValueLabel().getText(), ring.getSlider().getTextFromValue (220.0));
    EXPECT_EQ (ring.getCaptionLabel().getText(), "CARRIER HZ");

    res.setShowNoteNames (true);
    // Cents are 1200 * log2 (f / note): 445 against A4 at 440 gives +19.6, and 30 against B0 at
    // 30.87 gives -49.4, still nearer to B0 than to the note below. An exact note shows no cents.
    // 440 comes last because the check after the loop relies on it.
    for (const auto& [hz, text] : { std::pair { 445.0f, "A4 +19.6c" }, std::pair { 30.0f, "B0 -49.4c" }, std::pair { 440.0f, "A4" } })
    {
        setPlainValue (*processor, "resFreq", hz);
        EXPECT_EQ (res.getValueLabel().getText(), juce::String (text));
    }

    res.setShowNoteNames (false);
    EXPECT_EQ (res.getValueLabel().getText(), res.getSlider().getTextFromValue (440.0));

    const auto driveText = drive.getValueLabel().getText();
    drive.setShowNoteNames (true);
    EXPECT_EQ (drive.getValueLabel().getText(), driveText);
    EXPECT_FALSE (drive.getValueLabel().isEditableOnDoubleClick());
    EXPECT_TRUE (res.getValueLabel().isEditableOnDoubleClick());
    EXPECT_FALSE (res.getValueLabel().isEditableOnSingleClick());
}

TEST (ParameterKnob, RefreshFollowsTheParameterWithoutWritingItAndDoubleClickReturnsToTheDefault)
{
    auto processor = makePluginProcessor();
    VortisaneLookAndFeel look;
    ParameterKnob knob (processor->getParameterState(), "resFreq", "Body Pitch", look);
    auto* parameter = processor->getParameterState().getParameter ("resFreq");

    // A value the attachment hands over through a float.
    setPlainValue (*processor, "resFreq", 445.37f);
    HostView host (*parameter);
    // The slider is already in step here, so refresh must leave this exact double in place instead
    // of replacing it with one that went through another conversion.
    const auto shown = knob.getSlider().getValue();
    knob.refreshFromParameter();
    EXPECT_EQ (knob.getSlider().getValue(), shown);

    // The slider out of step (as when the attachment's update is still queued): refresh brings it back.
    knob.getSlider().setValue (1000.0, juce::dontSendNotification);
    knob.refreshFromParameter();
    EXPECT_NEAR (knob.getSlider().getValue(), 445.37, 1.0e-4);
    EXPECT_EQ (knob.getValueLabel().getText(), knob.getSlider().getTextFromValue (knob.getSlider().getValue()));
    EXPECT_EQ (host.writes, 0);

    const auto& range = parameter->getNormalisableRange();
    EXPECT_TRUE (knob.getSlider().isDoubleClickReturnEnabled());
    // getDefaultValue is normalised to 0..1, so it goes through the range before it can be
    // compared with the slider's plain value.
    EXPECT_FLOAT_EQ ((float) knob.getSlider().getDoubleClickReturnValue(), range.convertFrom0to1 (parameter->getDefaultValue()));
}

TEST (ParameterKnob, MissingParameterLeavesAWorkingUnboundKnob)
{
    NoKnobParameters bare;
    VortisaneLookAndFeel look;

    for (const auto* id : { "drive", "resFreq" })
    {
        ParameterKnob knob (bare.state, id, "Caption", look);
        knob.setSize (200, 50);
        EXPECT_FALSE (knob.getSlider().isDoubleClickReturnEnabled());

        knob.getSlider().setValue (0.25, juce::sendNotificationSync);
        knob.refreshFromParameter();
        EXPECT_EQ (knob.getSlider().getValue(), 0.25);
        commit (knob, "banana");
        commit (knob, "A4");
        // This is the state's only parameter; still at 0.5 after a slider move, a refresh and two
        // entries, it shows that nothing was written elsewhere.
        EXPECT_EQ (bare.state.getParameter ("other")->getValue(), 0.5f);
    }
}

TEST (ParameterKnob, GainKnobsReadInDecibelsWithOneDecimalAndTheOthersKeepTheParameterText)
{
    struct Case
    {
        const char* id;
        float plain;
        const char* text;
    };

    // Gains round to one decimal: 17.96 reads 18.0 and 3.26 reads 3.3. -0.04 rounds to zero and
    // has to lose its sign, giving 0.0 dB and not -0.0 dB. The drive, delayTime and tone rows keep
    // their parameter's own text.
    const Case cases[] = {
        { "input", 0.0f, "0.0 dB" },  { "input", -18.0f, "-18.0 dB" },  { "input", 17.96f, "18.0 dB" }, { "input", -0.04f, "0.0 dB" },
        { "input", 3.26f, "3.3 dB" }, { "output", 0.0f, "0.0 dB" },     { "output", -6.5f, "-6.5 dB" }, { "output", 6.0f, "6.0 dB" },
        { "drive", 8.0f, "8.0%" },    { "delayTime", 180.0f, "180.0 ms" }, { "tone", 14500.0f, "14500 Hz" },
    };

    auto processor = makePluginProcessor();
    VortisaneLookAndFeel look;

    for (const auto& c : cases)
    {
        auto& parameter = *processor->getParameterState().getParameter (c.id);
        // The host call takes a normalised value, so the plain one is converted first. Setting it
        // before the knob exists tests the text that construction gives, not that of a later
        // update.
        parameter.setValueNotifyingHost (parameter.convertTo0to1 (c.plain));
        ParameterKnob knob (processor->getParameterState(), c.id, c.id, look);
        EXPECT_EQ (knob.getValueLabel().getText(), c.text) << c.id << " " << c.plain;
        // The slider's own text (what assistive technology reads) says the same.
        EXPECT_EQ (knob.getSlider().getTextFromValue (knob.getSlider().getValue()), c.text) << c.id << " " << c.plain;
    }
}
