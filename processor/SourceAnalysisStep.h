#pragma once

#include "processor/SourceAnalysisTypes.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <vector>

// The analysis a preparation job runs over a freshly decoded source, on the job's thread. Both read
// the cancel flag and return early when it is set.
//
// The trait analysis and the moment ranking are not part of the build yet: until they are, a source
// is published with the "nothing measured" analysis and without suggested moments.
SourceAnalysis analysePreparedSource (const juce::AudioBuffer<float>& samples, double sampleRate,
                                      const std::atomic<bool>* cancel);

std::vector<RankedMoment> rankPreparedSourceMoments (const juce::AudioBuffer<float>& samples, double sampleRate,
                                                     const std::atomic<bool>* cancel);
