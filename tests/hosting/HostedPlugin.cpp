/*
 * Locates the built bundle from the binary's path, scans it for plug-in types and creates an
 * instance of the first, then reaches its parameters by display name. A failed load comes back in
 * the result's error text with a null instance.
 */
#include "tests/hosting/HostedPlugin.h"

namespace vortisane::testing
{
juce::File builtVst3Bundle()
{
    // .../Vortisane.vst3/Contents/x86_64-linux/Vortisane.so
    return juce::File (VORTISANE_VST3_BINARY).getParentDirectory().getParentDirectory().getParentDirectory();
}

HostedPlugin loadBuiltPlugin (double sampleRate, int blockSize)
{
    HostedPlugin hosted;
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, builtVst3Bundle().getFullPathName());

    if (types.isEmpty())
    {
        hosted.error = "The bundle " + builtVst3Bundle().getFullPathName() + " holds no plug-in.";
        return hosted;
    }

    // Copied by value, since the array owns the scanned descriptions and deletes them on return.
    hosted.description = *types.getFirst();
    hosted.instance = format.createInstanceFromDescription (hosted.description, sampleRate, blockSize, hosted.error);
    return hosted;
}

juce::AudioProcessorParameter* findHostedParameter (juce::AudioPluginInstance& instance, const juce::String& name)
{
    // The first match wins if names repeat; 1024 is the length limit passed so that long names
    // compare untruncated.
    for (auto* parameter : instance.getParameters())
        if (parameter->getName (1024) == name)
            return parameter;

    return nullptr;
}

void setHostedParameterText (juce::AudioPluginInstance& instance, const juce::String& name, const juce::String& text)
{
    auto* parameter = findHostedParameter (instance, name);
    jassert (parameter != nullptr);
    // The text is converted to the normalised 0 to 1 value that the setter expects.
    parameter->setValueNotifyingHost (parameter->getValueForText (text));
}
} // namespace vortisane::testing
