#pragma once

// Decoded sources built in memory, for tests that publish and play them without going through a
// preparation job.

#include "processor/source/LoadedSample.h"

#include <functional>
#include <memory>

namespace vortisane::testing
{
using LoadedSample = ::LoadedSample;

// A sample of frames x channels whose value at (channel, frame) is value (channel, frame).
inline std::shared_ptr<LoadedSample> makeSample (int frames, int channels, double sampleRate, const std::function<float (int, int)>& value,
                                                 const juce::String& name = "synthetic.wav")
{
    auto sample = std::make_shared<LoadedSample>();
    sample->samples.setSize (channels, frames);
    sample->sampleRate = sampleRate;
    sample->fileName = name;
    sample->filePath = "/synthetic/" + name;

    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < frames; ++i)
            sample->samples.setSample (c, i, value (c, i));

    return sample;
}

inline std::shared_ptr<LoadedSample> makeConstantSample (int frames, float level, double sampleRate = 48000.0)
{
    return makeSample (frames, 1, sampleRate, [level] (int, int) { return level; });
}
} // namespace vortisane::testing
