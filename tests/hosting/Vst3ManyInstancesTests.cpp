// Many instances of the built plug-in in one host process, played the way a multi-threaded host
// plays them: every instance is its own, whatever the others do and whichever thread plays it.

#include "tests/hosting/HostedPlugin.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

using namespace vortisane::testing;

namespace
{
struct InstanceSetting
{
    double sampleRate;
    int blockSize;
    int program;
};

// An instance prepared for the setting, with the stages that draw random numbers engaged.
std::unique_ptr<juce::AudioPluginInstance> prepareInstance (const juce::PluginDescription& description, const InstanceSetting& setting)
{
    juce::String error;
    juce::VST3PluginFormat format;
    auto instance = format.createInstanceFromDescription (description, setting.sampleRate, setting.blockSize, error);

    if (instance == nullptr)
    {
        ADD_FAILURE() << error;
        return nullptr;
    }

    instance->setPlayConfigDetails (2, 2, setting.sampleRate, setting.blockSize);
    instance->setCurrentProgram (setting.program);

    for (const auto* name : { "Fracture", "Reverse chance", "Instability", "Spectral wave", "Delay mix" })
        setHostedParameterText (*instance, name, "60");

    instance->prepareToPlay (setting.sampleRate, setting.blockSize);

    // The host hands the new values on from its message thread.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    return instance;
}

// Plays block number `block` of a noise that depends only on the block's number, into its place in played.
void playBlock (juce::AudioPluginInstance& instance, const InstanceSetting& setting, int block, juce::AudioBuffer<float>& played)
{
    juce::AudioBuffer<float> buffer (2, setting.blockSize);
    juce::MidiBuffer midi;
    juce::Random random (static_cast<juce::int64> (block) * 7919 + 13);

    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < setting.blockSize; ++i)
            buffer.setSample (channel, i, (random.nextFloat() * 2.0f - 1.0f) * 0.4f);

    instance.processBlock (buffer, midi);

    for (int channel = 0; channel < 2; ++channel)
        played.copyFrom (channel, block * setting.blockSize, buffer, channel, 0, setting.blockSize);
}
} // namespace

// Instances at different rates, block sizes and programs, played at once from four threads that take
// turns with each instance (a host's worker pool), give the very samples each gives played alone:
// nothing of one instance's sound lives anywhere another can reach.
TEST (BuiltPluginInstances, PlayedTogetherFromSeveralThreadsEachSoundsAsItDoesAlone)
{
    const auto hosted = loadBuiltPlugin();
    ASSERT_TRUE (hosted.isLoaded()) << hosted.error;

    constexpr int blocks = 150;
    constexpr int threadCount = 4;
    const std::vector<InstanceSetting> settings { { 44100.0, 512, 0 },  { 48000.0, 64, 5 },   { 96000.0, 480, 10 }, { 22050.0, 1024, 15 },
                                                  { 48000.0, 512, 20 }, { 44100.0, 480, 25 }, { 96000.0, 64, 30 },  { 48000.0, 256, 35 } };

    std::vector<juce::AudioBuffer<float>> alone;

    for (const auto& setting : settings)
    {
        auto instance = prepareInstance (hosted.description, setting);
        ASSERT_NE (instance, nullptr);
        alone.emplace_back (2, blocks * setting.blockSize);

        for (int block = 0; block < blocks; ++block)
            playBlock (*instance, setting, block, alone.back());

        instance->releaseResources();
    }

    std::vector<std::unique_ptr<juce::AudioPluginInstance>> instances;
    std::vector<juce::AudioBuffer<float>> together;

    for (const auto& setting : settings)
    {
        instances.push_back (prepareInstance (hosted.description, setting));
        ASSERT_NE (instances.back(), nullptr);
        together.emplace_back (2, blocks * setting.blockSize);
    }

    // Block b of instance i is played by thread (i + b) % 4, after block b - 1 of the same instance.
    std::vector<std::atomic<int>> nextBlock (settings.size());
    std::vector<std::thread> threads;

    for (int t = 0; t < threadCount; ++t)
        threads.emplace_back (
                [&, t]
                {
                    for (int block = 0; block < blocks; ++block)
                        for (size_t i = 0; i < settings.size(); ++i)
                        {
                            if (static_cast<int> ((i + static_cast<size_t> (block)) % threadCount) != t)
                                continue;

                            while (nextBlock[i].load (std::memory_order_acquire) != block)
                                std::this_thread::yield();

                            playBlock (*instances[i], settings[i], block, together[i]);
                            nextBlock[i].store (block + 1, std::memory_order_release);
                        }
                });

    for (auto& thread : threads)
        thread.join();

    for (size_t i = 0; i < settings.size(); ++i)
    {
        EXPECT_GT (alone[i].getRMSLevel (0, 0, alone[i].getNumSamples()), 0.001f) << "instance " << i;

        for (int channel = 0; channel < 2; ++channel)
            for (int n = 0; n < alone[i].getNumSamples(); ++n)
                ASSERT_EQ (together[i].getSample (channel, n), alone[i].getSample (channel, n))
                        << "instance " << i << " (" << settings[i].sampleRate << " Hz, blocks of " << settings[i].blockSize << "), channel "
                        << channel << ", sample " << n;

        instances[i]->releaseResources();
    }
}
