#pragma once

// A standalone processor whose audio callback a test drives block by block, for the capture and
// Keep That tests.

#include "tests/support/SyntheticSamples.h"
#include "tests/support/TestProcessors.h"

#include <functional>
#include <memory>

namespace vortisane::testing
{
struct CallbackRig
{
    explicit CallbackRig (double deviceRate = 48000.0, int maximumBlock = 512, bool standalone = true)
        : processor (standalone ? makeStandaloneProcessor() : makePluginProcessor()), access (*processor), blockSize (maximumBlock)
    {
        processor->prepareToPlay (deviceRate, maximumBlock);
    }

    // One block of silent input (the standalone program plays its source into it).
    juce::AudioBuffer<float> run (int samples)
    {
        juce::AudioBuffer<float> block (2, samples);
        block.clear();
        processor->processBlock (block, midi);
        return block;
    }

    // One block whose input sample at (channel, n) is input (channel, n), n counted across blocks.
    juce::AudioBuffer<float> runInput (int samples, const std::function<float (int, int64_t)>& input)
    {
        juce::AudioBuffer<float> block (2, samples);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < samples; ++i)
                block.setSample (c, i, input (c, inputPosition + i));

        inputPosition += samples;
        processor->processBlock (block, midi);
        return block;
    }

    // Runs full blocks until the running capture has ended; the number of blocks it took.
    int runUntilCaptureEnds (int maximumBlocks = 100000)
    {
        int blocks = 0;

        while (processor->isCapturing() && blocks < maximumBlocks)
        {
            run (blockSize);
            ++blocks;
        }

        return blocks;
    }

    // Runs the given number of seconds of audio in full blocks (the last one shorter).
    void runSeconds (double seconds)
    {
        auto remaining = (int64_t) std::llround (seconds * processor->getCurrentSampleRate());

        while (remaining > 0)
        {
            const auto samples = (int) juce::jmin<int64_t> (remaining, blockSize);
            run (samples);
            remaining -= samples;
        }
    }

    std::unique_ptr<VortisaneAudioProcessor> processor;
    ProcessorTestAccess access;
    juce::MidiBuffer midi;
    int blockSize;
    int64_t inputPosition = 0;
};
} // namespace vortisane::testing
