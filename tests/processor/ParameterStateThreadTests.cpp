#include "tests/support/SilentProcessor.h"
#include "tests/support/TestProcessors.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>

using namespace vortisane::testing;

namespace
{
// A parameter that holds up the thread first asking for its default (the parameter state asks while
// it adds the parameter) for a few of the state's flush periods.
class SlowToAnswerParameter final : public juce::AudioParameterFloat
{
public:
    explicit SlowToAnswerParameter (const juce::String& id)
        : juce::AudioParameterFloat (juce::ParameterID (id, 1), id, juce::NormalisableRange<float> (0.0f, 1.0f), 0.5f)
    {
    }

    float getDefaultValue() const override
    {
        if (! answeredOnce.exchange (true))
            std::this_thread::sleep_for (std::chrono::milliseconds (400));

        return 0.5f; // normalised, as the base class gives it for this range
    }

private:
    mutable std::atomic<bool> answeredOnce { false };
};
} // namespace

// A host may build the plug-in on a thread of its own while the message thread runs (the Linux VST3
// plug-in brings a message thread of its own, beside the host's threads). The parameter state starts
// its flush timer before it adds its parameters, so the message thread's flushes come while they are
// still being added (here for certain: one parameter in the middle holds the adding up for four timer
// periods); the flush must never walk the table while it changes. The thread sanitizer build reports
// such a race; any build may find the table broken.
TEST (ParameterStateThreads, BuildingOnAnotherThreadWhileTheMessageThreadFlushes)
{
    constexpr int count = 200;
    SilentProcessor processor;
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    for (int i = 0; i < count; ++i)
    {
        const auto id = "p" + juce::String (i);

        if (i == count / 2)
            layout.add (std::make_unique<SlowToAnswerParameter> (id));
        else
            layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID (id, 1), id, juce::NormalisableRange<float> (0.0f, 1.0f),
                                                                     0.5f));
    }

    std::unique_ptr<juce::AudioProcessorValueTreeState> state;
    std::atomic<bool> built { false };

    std::thread builder ([&]
                         {
                             state = std::make_unique<juce::AudioProcessorValueTreeState> (processor, nullptr, "STATE", std::move (layout));
                             built = true;
                         });

    while (! built)
        pumpMessages (5);

    builder.join();
    pumpMessages (150);

    // Every parameter made it into the table and has its place in the state.
    EXPECT_EQ (processor.getParameters().size(), count);
    std::set<juce::String> inState;

    for (const auto& child : state->state)
        inState.insert (child["id"].toString());

    for (int i = 0; i < count; ++i)
    {
        const auto id = "p" + juce::String (i);
        ASSERT_NE (state->getParameter (id), nullptr) << id;
        ASSERT_EQ (inState.count (id), 1u) << id;
    }
}
