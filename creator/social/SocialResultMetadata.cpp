/*
 * Describes one export twice: as a short key=value text that travels inside the teaser WAV, and as
 * a JSON object that holds the picture, length, style and source facts. Both take the source range
 * and its loop choice from the same options, so the two descriptions of one package agree.
 */
#include "creator/social/SocialResultMetadata.h"

#include "core/GuardedJson.h"

namespace vortisane
{
juce::String buildTeaserWavComment (const SocialExportOptions& options)
{
    // With a range of 0.25 to 0.5 and looping on, the numbers read 0.250000000 and 0.500000000 and
    // the mode reads loop.
    return "Vortisane sourceRangeStart=" + juce::String (options.sourceRangeStart, 9) + "; sourceRangeEnd="
            + juce::String (options.sourceRangeEnd, 9) + "; sourceRangeMode=" + (options.sourceRangeLoopEnabled ? "loop" : "one-shot");
}

juce::String buildSocialResultJson (const SocialExportProfile& profile, const SocialExportOptions& options, int64_t inputSamples,
                                    int64_t teaserSamples, double sampleRate)
{
    // A DynamicObject keeps its properties in the order they were set; the writer escapes the
    // strings, so user text cannot break out of them.
    auto* object = new juce::DynamicObject();
    // The var takes a counted reference to the new object and frees it on return, so the raw
    // pointer may be used only while result lives.
    const juce::var result (object);

    object->setProperty ("product", "Vortisane");
    object->setProperty ("profile", profile.description);
    object->setProperty ("width", profile.width);
    object->setProperty ("height", profile.height);
    object->setProperty ("durationSeconds", profile.durationSeconds);
    object->setProperty ("inputDurationSeconds", (double) inputSamples / sampleRate);
    // True only when the teaser is longer than its input: 15 s cut from 10 s at 44100 Hz compares
    // 661500 with 441000 samples. Equal lengths give false.
    object->setProperty ("audioRepeated", teaserSamples > inputSamples);
    object->setProperty ("predictedTemporaryBytes", (juce::int64) profile.predictedTemporaryBytes);
    object->setProperty ("background", profile.visualName);
    object->setProperty ("backgroundReactive", true);
    object->setProperty ("networkAccess", false);
    object->setProperty ("personality", options.personality);
    object->setProperty ("creator", options.creator.trim());
    object->setProperty ("effectedOnly", options.effectedOnly);
    object->setProperty ("dna", options.dna);
    object->setProperty ("sourceRangeStart", options.sourceRangeStart);
    object->setProperty ("sourceRangeEnd", options.sourceRangeEnd);
    object->setProperty ("sourceRangeLoopEnabled", options.sourceRangeLoopEnabled);

    return toStrictJson (result, true, 15);
}
} // namespace vortisane
