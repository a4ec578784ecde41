/*
 * Gives callers a default analysis and an empty moment list, whatever the samples hold.
 */
#include "processor/SourceAnalysisStep.h"

SourceAnalysis analysePreparedSource (const juce::AudioBuffer<float>&, double, const std::atomic<bool>*)
{
    // The member initialisers apply: version 1, family 0, confidence 0.
    return {};
}

std::vector<RankedMoment> rankPreparedSourceMoments (const juce::AudioBuffer<float>&, double, const std::atomic<bool>*)
{
    return {};
}
