#pragma once

#include "creator/export/CreatorExportJob.h"
#include "creator/social/ScopeVisualInputs.h"
#include "creator/social/SocialExportOptions.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace vortisane
{
// Social result packages as export jobs (for callers that do not build their own request). createJob
// runs on the owner's thread (usually the message thread); the package is written on the job's thread.
class SocialExporter
{
public:
    // A folder job (not started) that writes the package for audio into a ".partial" folder beside
    // folder and publishes it under folder's name when the package succeeded. It refuses to start
    // when requiredFile does not exist. Everything it needs is copied in.
    static JobPtr<CreatorExportJob> createJob (const juce::File& folder, const juce::File& requiredFile, juce::AudioBuffer<float> audio,
                                               double sampleRate, ScopeVisualInputs visuals, SocialExportOptions options);
};
} // namespace vortisane
