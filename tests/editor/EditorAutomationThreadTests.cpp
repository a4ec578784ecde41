// A host's automation arrives on its audio thread: JUCE's VST3 wrapper sets the parameter and tells
// the parameter's listeners there, the open editor's controls among them. The controls must make
// that thread take no lock and make no heap call beyond what the change costs without an editor,
// and must still come to show the new value.

#include "editor/controls/ParameterKnob.h"
#include "editor/look/VortisaneLookAndFeel.h"
#include "tests/support/HeapAndLockCounter.h"
#include "tests/support/TestProcessors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <thread>

using namespace vortisane::testing;

namespace
{
// Changes a parameter on a thread of its own as JUCE's VST3 wrapper does with a host's automation
// point, and counts what the change cost that thread. A change of a parameter that no control shows
// comes first, uncounted: the thread's first use of anything is not the change's cost.
HeapAndLockCounts countAutomatedChange (VortisaneAudioProcessor& processor, juce::RangedAudioParameter& parameter, float value)
{
    HeapAndLockCounts counts;
    auto* unattached = processor.getParameterState().getParameter ("standaloneTempo");

    std::thread hostAudioThread (
            [&]
            {
                const auto tempo = unattached->getValue() < 0.5f ? 0.6f : 0.4f;
                unattached->setValue (tempo);
                unattached->sendValueChangedMessageToListeners (tempo);

                const ScopedCount count;
                parameter.setValue (value);
                parameter.sendValueChangedMessageToListeners (value);
                counts = count.counts();
            });
    hostAudioThread.join();

    return counts;
}

// Lets the message thread run until the condition holds, for at most two seconds.
template <typename Condition>
bool pumpUntil (Condition&& condition)
{
    for (int look = 0; look < 200 && ! condition(); ++look)
        pumpMessages (10);

    return condition();
}
} // namespace

TEST (EditorAutomationThread, AttachedControlsAddNoLockOrHeapCallToAChangeOnTheHostsAudioThread)
{
    if (! countingAvailable())
        GTEST_SKIP() << "heap counting is not available in sanitizer builds";

    auto processor = makePluginProcessor();
    processor->prepareToPlay (48000.0, 512);

    // A knob, a macro, the mix fader, the result level and the loudness-match button.
    const char* const attachedParameters[] { "drive", "macroDamage", "mix", "resultLevel", "matchSourceLevel" };
    std::map<std::string, HeapAndLockCounts> withoutEditor;

    for (const auto* id : attachedParameters)
    {
        auto* parameter = processor->getParameterState().getParameter (id);
        ASSERT_NE (parameter, nullptr) << id;
        withoutEditor[id] = countAutomatedChange (*processor, *parameter, 0.8f);
    }

    std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    pumpMessages (50);

    for (const auto* id : attachedParameters)
    {
        auto* parameter = processor->getParameterState().getParameter (id);
        const auto counts = countAutomatedChange (*processor, *parameter, 0.2f);

        EXPECT_EQ (counts.heapCalls, withoutEditor[id].heapCalls) << id << "\n" << describe (recentCallers());
        EXPECT_EQ (counts.mutexLocks, withoutEditor[id].mutexLocks) << id << "\n" << describe (recentCallers());
        pumpMessages (20);
    }

    editor.reset();
    processor->editorBeingDeleted (nullptr);
}

TEST (EditorAutomationThread, AKnobShowsAValueSetOnAnotherThread)
{
    auto processor = makePluginProcessor();
    VortisaneLookAndFeel look;
    ParameterKnob knob (processor->getParameterState(), "drive", "Drive / Sat", look);
    auto* parameter = processor->getParameterState().getParameter ("drive");
    ASSERT_NE (parameter, nullptr);

    for (const auto value : { 0.75f, 0.25f })
    {
        countAutomatedChange (*processor, *parameter, value);
        const auto plain = (double) parameter->convertFrom0to1 (value);
        EXPECT_TRUE (pumpUntil ([&] { return std::abs (knob.getSlider().getValue() - plain) < 1e-4; }))
                << value << ": the knob shows " << knob.getSlider().getValue();
    }
}
