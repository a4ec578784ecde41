// The factory programs as a VST3 host sees them: the program list, choosing a program through the
// wrapper's program parameter and what the host then reads back.

#include "tests/hosting/HostedPlugin.h"
#include "tests/hosting/Vst3TestInterface.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivstparameterchanges.h>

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

//==============================================================================
// What the plug-in reports to a host through a process call's output changes after the host chose
// a program and then restored a saved state, as a host does when it reopens a project: it sets the
// program parameter first, then hands over the state. A host such as Ardour takes every reported
// value as an edit and applies it, so a value left over from the program would replace what the
// project saved.

namespace
{
// The last value of every parameter the plug-in reported during one process call.
class ReportedChanges final : public Vst3TestInterface<Steinberg::Vst::IParameterChanges>
{
public:
    std::map<Steinberg::Vst::ParamID, double> lastValues() const
    {
        std::map<Steinberg::Vst::ParamID, double> values;

        for (const auto& queue : queues)
            if (! queue->points.empty())
                values[queue->id] = queue->points.back();

        return values;
    }

    Steinberg::int32 PLUGIN_API getParameterCount() override { return (Steinberg::int32) queues.size(); }

    Steinberg::Vst::IParamValueQueue* PLUGIN_API getParameterData (Steinberg::int32 index) override
    {
        return juce::isPositiveAndBelow (index, (Steinberg::int32) queues.size()) ? queues[(size_t) index].get() : nullptr;
    }

    Steinberg::Vst::IParamValueQueue* PLUGIN_API addParameterData (const Steinberg::Vst::ParamID& id, Steinberg::int32& index) override
    {
        for (size_t i = 0; i < queues.size(); ++i)
        {
            if (queues[i]->id == id)
            {
                index = (Steinberg::int32) i;
                return queues[i].get();
            }
        }

        queues.push_back (std::make_unique<Queue> (id));
        index = (Steinberg::int32) queues.size() - 1;
        return queues.back().get();
    }

private:
    struct Queue final : public Vst3TestInterface<Steinberg::Vst::IParamValueQueue>
    {
        explicit Queue (Steinberg::Vst::ParamID parameterId) : id (parameterId) {}

        Steinberg::Vst::ParamID PLUGIN_API getParameterId() override { return id; }
        Steinberg::int32 PLUGIN_API getPointCount() override { return (Steinberg::int32) points.size(); }

        Steinberg::tresult PLUGIN_API getPoint (Steinberg::int32 index, Steinberg::int32& offset, Steinberg::Vst::ParamValue& value) override
        {
            if (! juce::isPositiveAndBelow (index, (Steinberg::int32) points.size()))
                return Steinberg::kResultFalse;

            offset = 0;
            value = points[(size_t) index];
            return Steinberg::kResultTrue;
        }

        Steinberg::tresult PLUGIN_API addPoint (Steinberg::int32, Steinberg::Vst::ParamValue value, Steinberg::int32& index) override
        {
            points.push_back (value);
            index = (Steinberg::int32) points.size() - 1;
            return Steinberg::kResultTrue;
        }

        const Steinberg::Vst::ParamID id;
        std::vector<double> points;
    };

    std::vector<std::unique_ptr<Queue>> queues;
};

// The hosted plug-in's VST3 component.
Steinberg::Vst::IComponent* componentOf (juce::AudioPluginInstance& instance)
{
    struct Visitor final : public juce::ExtensionsVisitor
    {
        void visitVST3Client (const VST3Client& client) override { component = client.getIComponentPtr(); }
        Steinberg::Vst::IComponent* component = nullptr;
    };

    Visitor visitor;
    instance.getExtensions (visitor);
    return visitor.component;
}

// One process call without audio, as a host's parameter flush is: hands the plug-in the host's
// changes and returns the last value of every parameter the plug-in reported back.
std::map<Steinberg::Vst::ParamID, double> processParameterChanges (juce::AudioPluginInstance& instance,
                                                                   const std::map<Steinberg::Vst::ParamID, double>& hostChanges = {})
{
    auto* component = componentOf (instance);
    Steinberg::Vst::IAudioProcessor* processor = nullptr;

    if (component == nullptr
        || component->queryInterface (Steinberg::Vst::IAudioProcessor_iid, reinterpret_cast<void**> (&processor)) != Steinberg::kResultOk
        || processor == nullptr)
    {
        ADD_FAILURE() << "the component has no audio processor";
        return {};
    }

    ReportedChanges input, output;

    for (const auto& [id, value] : hostChanges)
    {
        Steinberg::int32 queueIndex = 0, pointIndex = 0;
        input.addParameterData (id, queueIndex)->addPoint (0, value, pointIndex);
    }

    Steinberg::Vst::ProcessData data;
    data.numSamples = 0;
    data.numInputs = 0;
    data.numOutputs = 0;
    data.inputParameterChanges = &input;
    data.outputParameterChanges = &output;
    processor->process (data);
    processor->release();
    return output.lastValues();
}

Steinberg::Vst::ParamID vstParameterId (juce::AudioPluginInstance& instance, const char* name)
{
    auto* parameter = dynamic_cast<juce::HostedAudioProcessorParameter*> (findHostedParameter (instance, name));
    return parameter != nullptr ? (Steinberg::Vst::ParamID) parameter->getParameterID().getLargeIntValue() : Steinberg::Vst::kNoParamId;
}

struct ProgramBeforeRestore
{
    const char* name;
    int programChosenFirst;
};

class HostedProgramThenRestore : public HostedPrograms, public ::testing::WithParamInterface<ProgramBeforeRestore>
{
};
} // namespace

TEST_P (HostedProgramThenRestore, ReportsOnlyTheRestoredValues)
{
    // The project: a program, then the user's own edits on top of it.
    plugin().setCurrentProgram (15);
    render();
    setHostedParameterText (plugin(), "Drive", "70");
    setHostedParameterText (plugin(), "Delay sync", "1/4");
    setHostedParameterText (plugin(), "Damage Macro", "40");
    render();

    juce::MemoryBlock project;
    plugin().getStateInformation (project);

    // What the project holds, as a host that restores only the state reads it back.
    auto reference = loadBuiltPlugin (sampleRate, blockSize);
    ASSERT_TRUE (reference.isLoaded()) << reference.error;
    reference.instance->setStateInformation (project.getData(), (int) project.getSize());
    ASSERT_EQ (findHostedParameter (*reference.instance, "Drive")->getCurrentValueAsText(), "70.0%");
    ASSERT_EQ (findHostedParameter (*reference.instance, "Fracture")->getCurrentValueAsText(), "58.0%");

    std::map<juce::String, float> projectValues;

    for (auto* parameter : reference.instance->getParameters())
        if (auto* hostedParameter = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameter))
            projectValues[hostedParameter->getParameterID()] = parameter->getValue();

    // Reopening it: the host sets the program parameter, then restores the state.
    auto reopened = loadBuiltPlugin (sampleRate, blockSize);
    ASSERT_TRUE (reopened.isLoaded()) << reopened.error;
    reopened.instance->setPlayConfigDetails (2, 2, sampleRate, blockSize);
    reopened.instance->prepareToPlay (sampleRate, blockSize);
    reopened.instance->setCurrentProgram (GetParam().programChosenFirst);
    reopened.instance->setStateInformation (project.getData(), (int) project.getSize());

    for (const auto& [id, value] : processParameterChanges (*reopened.instance))
    {
        const auto held = projectValues.find (juce::String (id));

        if (held != projectValues.end())
            EXPECT_NEAR (value, held->second, 1.0e-6) << "parameter " << id;
    }

    reopened.instance->releaseResources();
}

INSTANTIATE_TEST_SUITE_P (HostsReopeningAProject, HostedProgramThenRestore,
                          ::testing::Values (ProgramBeforeRestore { "TheSavedProgram", 15 }, ProgramBeforeRestore { "AnotherProgram", 16 }),
                          [] (const auto& info) { return std::string (info.param.name); });

TEST_F (HostedPrograms, AHostEditRightAfterAProgramStandsAndIsNotReportedBackAsTheProgramValue)
{
    // "BREAK MY DRUMS" sets Feedback to 22 %; the host moves it to 5 % in the very next process call.
    plugin().setCurrentProgram (15);
    const auto feedback = vstParameterId (plugin(), "Feedback");
    ASSERT_NE (feedback, Steinberg::Vst::kNoParamId);

    const auto reported = processParameterChanges (plugin(), { { feedback, 0.05 } });
    const auto reportedFeedback = reported.find (feedback);

    if (reportedFeedback != reported.end())
        EXPECT_NEAR (reportedFeedback->second, 0.05, 1.0e-6);

    const auto saved = savedPluginState();
    ASSERT_NE (saved, nullptr);
    const auto* savedFeedback = saved->getChildByAttribute ("id", "feedback");
    ASSERT_NE (savedFeedback, nullptr);
    EXPECT_DOUBLE_EQ (savedFeedback->getDoubleAttribute ("value"), 5.0);
}
