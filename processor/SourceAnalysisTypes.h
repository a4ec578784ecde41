#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

// What the preparation of a source learns about it: its traits and family, and the moments worth
// auditioning. The records travel with every decoded source.

using SourceFamily = uint32_t;

struct SourceAnalysis
{
    uint32_t version = 1;
    SourceFamily family = 0; // UNCERTAIN
    float confidence = 0.0f;
    uint32_t suggestedPersonality = 0;
    float lowShare = 0.0f;
    float midShare = 0.0f;
    float highShare = 0.0f;
    float transientDensity = 0.0f;
    float levelVariation = 0.0f;
    float stereoWidth = 0.0f;
    float crestFactor = 0.0f;
    float zeroCrossingRate = 0.0f;
    juce::String explanation;
    int64_t analysedFrames = 0;
    double analysedSeconds = 0.0;
};

struct RankedMoment
{
    double startSeconds = 0.0;
    double lengthSeconds = 0.0;
    float score = 0.0f;
    float level = 0.0f;
    float contrast = 0.0f;
    float transientActivity = 0.0f;
    float novelty = 0.0f;
    float headroom = 0.0f;
    juce::String text;
};
