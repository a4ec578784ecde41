// The factory programs as a VST3 host sees them: the program list, choosing a program through the
// wrapper's program parameter and what the host then reads back.

#include "tests/hosting/HostedPlugin.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vortisane::testing;

namespace
{
class HostedPrograms : public PreparedHostedPlugin
{
protected:
    juce::String text (const char* name)
    {
        auto* parameter = findHostedParameter (plugin(), name);
        return parameter != nullptr ? parameter->getCurrentValueAsText() : juce::String ("<missing " + juce::String (name) + ">");
    }

    // The output of a fixed noise burst, a few blocks long.
    std::vector<float> render()
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        juce::Random random (7);
        std::vector<float> output;

        for (int b = 0; b < 8; ++b)
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < blockSize; ++i)
                    buffer.setSample (c, i, (random.nextFloat() - 0.5f) * 0.5f);

            plugin().processBlock (buffer, midi);
            output.insert (output.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + blockSize);
        }

        return output;
    }

    // The plug-in's own state, as the host stored it in its component chunk.
    std::unique_ptr<juce::XmlElement> savedPluginState()
    {
        juce::MemoryBlock hostState;
        plugin().getStateInformation (hostState);
        const auto hostXml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());

        if (hostXml == nullptr || hostXml->getChildByName ("IComponent") == nullptr)
            return nullptr;

        juce::MemoryBlock component;

        if (! component.fromBase64Encoding (hostXml->getChildByName ("IComponent")->getAllSubText()))
            return nullptr;

        return juce::AudioProcessor::getXmlFromBinary (component.getData(), (int) component.getSize());
    }
};
} // namespace

TEST_F (HostedPrograms, ListsTheThirtySevenFactoryProgramsByName)
{
    ASSERT_EQ (plugin().getNumPrograms(), 37);

    for (int i = 0; i < 37; ++i)
        EXPECT_TRUE (plugin().getProgramName (i).isNotEmpty()) << "program " << i;

    EXPECT_EQ (plugin().getProgramName (0), "Init / subtle motion");
    EXPECT_EQ (plugin().getProgramName (15), "BREAK MY DRUMS");
    EXPECT_EQ (plugin().getProgramName (16), "128TH PANIC");
    EXPECT_EQ (plugin().getProgramName (36), "Full mix - Small width");
}

TEST_F (HostedPrograms, ChoosingAProgramSetsItsValuesChangesTheSoundAndIsSaved)
{
    setHostedParameterText (plugin(), "Delay sync", "1/8");
    ASSERT_EQ (text ("Delay sync"), "1/8");
    const auto before = render();

    plugin().setCurrentProgram (15);

    const auto after = render();
    EXPECT_EQ (plugin().getCurrentProgram(), 15);

    double difference = 0.0;
    bool finite = true;

    for (size_t i = 0; i < after.size(); ++i)
    {
        difference += std::abs ((double) after[i] - (double) before[i]);
        finite = finite && std::isfinite (after[i]);
    }

    EXPECT_TRUE (finite);
    EXPECT_GT (difference, 1.0);

    const auto saved = savedPluginState();
    ASSERT_NE (saved, nullptr);
    EXPECT_EQ (saved->getStringAttribute ("program"), "15");
    EXPECT_EQ (saved->getStringAttribute ("presetName"), "BREAK MY DRUMS");

    // The plug-in reports values it changed off its message thread through the process call's
    // output changes, which JUCE's host hands to the edit controller but not to its own parameter
    // cache; a host that reloads the saved state reads them back from the edit controller.
    juce::MemoryBlock hostState;
    plugin().getStateInformation (hostState);
    auto reloaded = loadBuiltPlugin (sampleRate, blockSize);
    ASSERT_TRUE (reloaded.isLoaded()) << reloaded.error;
    reloaded.instance->setStateInformation (hostState.getData(), (int) hostState.getSize());

    const std::pair<const char*, const char*> texts[] {
        { "Delay sync", "Milliseconds" }, { "Fracture", "58.0%" },         { "Drive", "24.0%" },
        { "Total Effect", "62.0%" },      { "Fracture division", "1/32" }, { "Auto Level", "Light" },
    };

    for (const auto& [name, expected] : texts)
    {
        auto* parameter = findHostedParameter (*reloaded.instance, name);
        ASSERT_NE (parameter, nullptr) << name;
        EXPECT_EQ (parameter->getCurrentValueAsText(), expected) << name;
    }
}
