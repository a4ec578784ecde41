#include "tests/support/TestProcessors.h"

namespace vortisane::testing
{
std::unique_ptr<VortisaneAudioProcessor> makePluginProcessor()
{
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_VST3);
    auto processor = std::make_unique<VortisaneAudioProcessor>();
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
} // namespace vortisane::testing
