#pragma once

#include "processor/source/SourceAnalysis.h"
#include "processor/source/SourceMoments.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

// One decoded source. Never changed once it has been handed to the publication; the processor,
// the audio thread and the exports share it.
struct LoadedSample
{
    juce::AudioBuffer<float> samples; // 1 channel for a mono file, else the file's first two
    double sampleRate = 44100.0;
    juce::String fileName;
    juce::String filePath;
    juce::String sourceFingerprint;
    SourceAnalysis analysis;
    std::vector<RankedMoment> moments;
};
