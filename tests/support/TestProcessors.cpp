/*
 * Builds processors in a chosen wrapper role and drives them from tests the way a host would:
 * parameters, blocks of audio and message-loop time. The role has to be set before construction,
 * and freezeKeepThatWindow() needs a processor that is already prepared, such as one from
 * makePreparedProcessor().
 */
#include "tests/support/TestProcessors.h"

#include <cmath>

namespace vortisane::testing
{
std::unique_ptr<VortisaneAudioProcessor> makePluginProcessor()
{
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_VST3);
    auto processor = std::make_unique<VortisaneAudioProcessor>();
    // JUCE's base constructor reads this setting, so it is reset here to keep a processor built
    // later from inheriting the role.
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    return processor;
}

std::unique_ptr<VortisaneAudioProcessor> makeStandaloneProcessor()
{
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
    auto processor = std::make_unique<VortisaneAudioProcessor>();
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    return processor;
}

void setPlainValue (VortisaneAudioProcessor& processor, const char* parameterId, float plainValue)
{
    auto* parameter = processor.getParameterState().getParameter (parameterId);
    jassert (parameter != nullptr);
    // Hosts exchange values normalised to 0..1, so the plain value is converted first; listeners
    // are then told of the change.
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
}

std::unique_ptr<VortisaneAudioProcessor> makePreparedProcessor (bool standalone)
{
    auto p = standalone ? makeStandaloneProcessor() : makePluginProcessor();
    p->prepareToPlay (48000.0, 512);
    return p;
}

float plainValue (VortisaneAudioProcessor& processor, const char* parameterId)
{
    auto* parameter = processor.getParameterState().getParameter (parameterId);
    jassert (parameter != nullptr);
    return parameter->convertFrom0to1 (parameter->getValue());
}

void pumpMessages (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

bool waitForPresetLibrary (VortisaneAudioProcessor& processor)
{
    return processor.getPresetLibrary().waitForFirstScan (60000);
}

bool freezeKeepThatWindow (VortisaneAudioProcessor& processor, juce::String& error)
{
    processor.allocateKeepThatHistory(); // as the editor's constructor does
    juce::AudioBuffer<float> block (2, 512);
    juce::MidiBuffer midi;
    // Counts on across both play() calls, so the sine's phase has no jump: the second block starts
    // at sin (0.05 * 512).
    int64_t frame = 0;
    auto play = [&] (int blocks)
    {
        for (int b = 0; b < blocks; ++b, frame += 512)
        {
            // Refilled for each block because processBlock() works in place and leaves its output
            // here.
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 512; ++i)
                    block.setSample (c, i, 0.3f * std::sin (0.05f * (float) (frame + i)));
            processor.processBlock (block, midi);
        }
    };

    // 500 * 512 = 256000 frames, about 5.3 s at 48 kHz.
    play (500);

    if (! processor.requestKeepThat (4, error))
        return false;

    // The request comes between blocks, so two more are processed before finishKeepThat() is asked
    // for the outcome.
    play (2);

    if (! processor.finishKeepThat())
    {
        error = "The Keep That window did not freeze.";
        return false;
    }

    return true;
}
} // namespace vortisane::testing
