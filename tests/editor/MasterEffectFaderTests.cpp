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
        EXPECT_NEAR (processor.state.getParameter ("mix")->getValue(), 0.25f, 1.0e-6f);
    }

    {
        BareProcessor processor (false);
        MasterEffectFader fader (processor.state, look);
        fader.getSlider().setValue (7.0, juce::sendNotificationSync);
        EXPECT_EQ (fader.getSlider().getValue(), 7.0);
        EXPECT_EQ (processor.state.getParameter ("other")->getValue(), 1.0f);
        EXPECT_EQ (fader.getComponentID(), "masterTotalEffectGroup");
        EXPECT_EQ (fader.getSlider().getComponentID(), "masterTotalEffect");
    }
}
