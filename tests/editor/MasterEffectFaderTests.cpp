/*
 * Checks a fader bound to a processor's "mix" parameter: its binding, its layout and its readout.
 * Each test builds a processor, hands its parameter state and a look to a fader, drives the
 * slider, size or parameter, and reads the result back through the fader's getters. The fader is
 * declared after the look and the processor it is given, so it is destroyed before them.
 * Processors built without "mix" show that the fader then still works as an ordinary slider.
 */
#include "editor/controls/MasterEffectFader.h"
#include "editor/look/VortisaneLookAndFeel.h"

#include "tests/support/SilentProcessor.h"

#include <gtest/gtest.h>

namespace
{
// A processor whose parameter state holds only what a test gives it.
class BareProcessor : public vortisane::testing::SilentProcessor
{
public:
    explicit BareProcessor (bool withMix) : state (*this, nullptr, "STATE", makeLayout (withMix)) {}

    // Both variants share the range 0 to 100 in steps of 0.1 and the default 100; only the ID
    // differs. With "other" a lookup of "mix" finds nothing. Being static, this can run while
    // state is still under construction.
    static juce::AudioProcessorValueTreeState::ParameterLayout makeLayout (bool withMix)
    {
        juce::AudioProcessorValueTreeState::ParameterLayout layout;
        layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { withMix ? "mix" : "other", 1 }, "Total Effect",
                                                                 juce::NormalisableRange<float> (0.0f, 100.0f, 0.1f), 100.0f));
        return layout;
    }

    juce::AudioProcessorValueTreeState state;
};
} // namespace

TEST (MasterEffectFader, BindsToMixOrStaysAWorkingPlainSlider)
{
    VortisaneLookAndFeel look;

    {
        BareProcessor processor (true);
        MasterEffectFader fader (processor.state, look);
        EXPECT_EQ (fader.getSlider().getValue(), 100.0);
        fader.getSlider().setValue (25.0, juce::sendNotificationSync);
        // getValue() is normalised: 25 on the 0 to 100 range is 0.25.
        EXPECT_NEAR (processor.state.getParameter ("mix")->getValue(), 0.25f, 1.0e-6f);
    }

    {
        BareProcessor processor (false);
        MasterEffectFader fader (processor.state, look);
        fader.getSlider().setValue (7.0, juce::sendNotificationSync);
        EXPECT_EQ (fader.getSlider().getValue(), 7.0);
        // The lone parameter keeps its default, 100 or 1.0 normalised, so the slider's 7 has not
        // leaked into a parameter with another ID.
        EXPECT_EQ (processor.state.getParameter ("other")->getValue(), 1.0f);
        EXPECT_EQ (fader.getComponentID(), "masterTotalEffectGroup");
        EXPECT_EQ (fader.getSlider().getComponentID(), "masterTotalEffect");
    }
}

TEST (MasterEffectFader, LaysOutCaptionSliderAndReadoutDownToNothing)
{
    struct Case
    {
        int w, h;
        juce::Rectangle<int> caption, readout, slider;
    };

    // At 82 x 155 the caption is 82 - 10 = 72 wide, the readout 82 - 20 = 62 and the slider 82 -
    // 14 = 68. The readout ends at 126 + 21 = 147, 8 above the bottom, and the slider at 31 + 91 =
    // 122, 4 above the readout. In the smaller cases widths and heights stop at 0 and never turn
    // negative.
    const Case cases[] = {
        { 82, 155, { 5, 6, 72, 23 }, { 10, 126, 62, 21 }, { 7, 31, 68, 91 } },
        { 20, 40, { 5, 6, 10, 23 }, { 10, 31, 0, 1 }, { 7, 31, 6, 0 } },
        { 9, 11, { 5, 6, 0, 0 }, { 10, 8, 0, 0 }, { 7, 8, 0, 0 } },
        { 0, 0, { 5, 6, 0, 0 }, { 10, 8, 0, 0 }, { 7, 8, 0, 0 } },
    };

    VortisaneLookAndFeel look;
    BareProcessor processor (true);
    MasterEffectFader fader (processor.state, look);

    // One fader goes through all sizes, so bounds left over from a larger size would show up in
    // the next case.
    for (const auto& c : cases)
    {
        fader.setSize (c.w, c.h);
        SCOPED_TRACE (juce::String (c.w) + " x " + juce::String (c.h));
        EXPECT_EQ (fader.getCaptionLabel().getBounds(), c.caption);
        EXPECT_EQ (fader.getValueLabel().getBounds(), c.readout);
        EXPECT_EQ (fader.getSlider().getBounds(), c.slider);
    }
}

TEST (MasterEffectFader, ReadoutFollowsTheParameterAndRefreshNeverWritesIt)
{
    VortisaneLookAndFeel look;
    BareProcessor processor (true);
    MasterEffectFader fader (processor.state, look);
    auto* mix = processor.state.getParameter ("mix");

    EXPECT_EQ (fader.getValueLabel().getText(), "100.0%");
    EXPECT_EQ (fader.getCaptionLabel().getText(), "TOTAL EFFECT");
    EXPECT_TRUE (fader.getSlider().isDoubleClickReturnEnabled());
    EXPECT_EQ (fader.getSlider().getDoubleClickReturnValue(), 100.0);

    struct Writes : juce::AudioProcessorParameter::Listener
    {
        void parameterValueChanged (int, float) override { ++count; }
        void parameterGestureChanged (int, bool) override {}
        int count = 0;
    } writes;

    // The value reaches the parameter but not yet the slider, as when host automation arrives from
    // another thread and the attachment's update is still queued.
    fader.getSlider().setValue (50.0, juce::dontSendNotification);
    mix->setValue (mix->convertTo0to1 (33.3f));
    // Added only after the direct write above, so the count covers nothing but what the two
    // refreshes do.
    mix->addListener (&writes);

    fader.refreshFromParameter();
    EXPECT_EQ (fader.getValueLabel().getText(), "33.3%");
    EXPECT_NEAR (fader.getSlider().getValue(), 33.3, 1.0e-4);
    fader.refreshFromParameter();
    EXPECT_EQ (writes.count, 0);
    // The listener is a local that dies before the processor, so it has to be taken off while both
    // still exist.
    mix->removeListener (&writes);

    // Without "mix": no default to return to, and refresh has nothing to follow.
    BareProcessor withoutMix (false);
    MasterEffectFader unbound (withoutMix.state, look);
    EXPECT_FALSE (unbound.getSlider().isDoubleClickReturnEnabled());
    unbound.getSlider().setValue (7.0, juce::dontSendNotification);
    unbound.refreshFromParameter();
    EXPECT_EQ (unbound.getSlider().getValue(), 7.0);
}
