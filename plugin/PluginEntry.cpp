// The plug-in's front door: JUCE's standalone holder and VST3 wrapper create the processor here, and
// the processor's editor is created here too, so that the processor itself never depends on the editor.

#include "editor/VortisaneAudioProcessorEditor.h"
#include "processor/VortisaneAudioProcessor.h"

juce::AudioProcessorEditor* VortisaneAudioProcessor::createEditor()
{
    return new VortisaneAudioProcessorEditor (*this);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new VortisaneAudioProcessor();
}
