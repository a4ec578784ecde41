#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <memory>

// Loads the built Vortisane.vst3 bundle through JUCE's VST3 hosting code, the way a host does.
namespace vortisane::testing
{
juce::File builtVst3Bundle();

struct HostedPlugin
{
    juce::PluginDescription description;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    juce::String error;

    bool isLoaded() const { return instance != nullptr; }
};

// Scans the bundle and instantiates its first plug-in class.
HostedPlugin loadBuiltPlugin (double sampleRate = 48000.0, int blockSize = 512);

// The hosted parameter with the given display name, or nullptr.
juce::AudioProcessorParameter* findHostedParameter (juce::AudioPluginInstance& instance, const juce::String& name);

// Sets a hosted parameter from its plain value text, as a host's generic editor does.
void setHostedParameterText (juce::AudioPluginInstance& instance, const juce::String& name, const juce::String& text);

// A fixture holding the built plug-in loaded and prepared for stereo blocks, as a host prepares it
// before it plays.
class PreparedHostedPlugin : public ::testing::Test
{
protected:
    static constexpr double sampleRate = 48000.0;
    static constexpr int blockSize = 512;

    void SetUp() override
    {
        hosted = loadBuiltPlugin (sampleRate, blockSize);
        ASSERT_TRUE (hosted.isLoaded()) << hosted.error;
        plugin().setPlayConfigDetails (2, 2, sampleRate, blockSize);
        plugin().prepareToPlay (sampleRate, blockSize);
    }

    void TearDown() override
    {
        if (hosted.isLoaded())
            plugin().releaseResources();
    }

    juce::AudioPluginInstance& plugin() { return *hosted.instance; }

    HostedPlugin hosted;
};
} // namespace vortisane::testing
