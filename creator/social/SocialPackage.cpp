/*
 * Writes a social package step by step into one folder: WAV, cover, preview page, metadata and,
 * when ffmpeg is found, the video. Checks on the input and on storage come first, so a refusal
 * there touches no disk. Up to the metadata an error or a cancel fails the whole package; after
 * that a missing or failing ffmpeg still counts as success. Nothing already written is removed
 * here, so cleaning up after a failure is left to the caller.
 */
#include "creator/social/SocialPackage.h"

#include "core/AtomicFile.h"
#include "creator/export/ProcessedWavWriter.h"
#include "creator/social/SocialCover.h"
#include "creator/social/SocialExportProfile.h"
#include "creator/social/SocialResultMetadata.h"
#include "creator/social/TeaserPreviewPage.h"
#include "creator/social/TeaserVideo.h"

#include <juce_graphics/juce_graphics.h>

#include <cmath>

namespace
{
const char* const cancelledSentence = "Social export cancelled.";

// Predictions above this are refused however much space is free; the spare amount must remain on
// top of the prediction.
constexpr int64_t largestPredictedBytes = 4294967296;
constexpr int64_t spareBytes = 134217728;

vortisane::SocialExportResult failure (const juce::String& message)
{
    return { false, message };
}

// Callers may pass null, which means the export cannot be cancelled.
bool isCancelled (const std::atomic<bool>* cancel)
{
    return cancel != nullptr && cancel->load();
}

void report (std::atomic<float>* progress, float value)
{
    if (progress != nullptr)
        progress->store (value);
}

bool writeText (const juce::File& file, const juce::String& text)
{
    // Inside the export's own ".partial" folder: one name, synced with the folder before it is published.
    return vortisane::writeTextFileDirectly (file, text);
}

bool writePng (const juce::File& file, const juce::Image& image)
{
    juce::FileOutputStream stream (file, 32768);

    if (! stream.openedOk())
        return false;

    // FileOutputStream opens an existing file at its end, so without these two calls a new picture
    // would be appended to an old one.
    stream.setPosition (0);
    stream.truncate();

    juce::PNGImageFormat png;
    const bool written = png.writeImageToStream (image, stream);
    // Small pictures may sit entirely in the 32768 byte buffer, so the status tells of a disk
    // error only after the flush.
    stream.flush();
    return written && stream.getStatus().wasOk();
}
} // namespace

namespace vortisane
{
juce::String checkSocialStorage (int64_t predictedBytes, int64_t freeBytes)
{
    // JUCE reports 0 when the free space cannot be determined, so 0 does not refuse. A prediction
    // of 106314752 bytes needs 240532480 free, and the message would name 101 MB.
    if (predictedBytes > largestPredictedBytes || (freeBytes > 0 && freeBytes < predictedBytes + spareBytes))
        return "The selected social profile needs approximately " + juce::String (predictedBytes / 1048576)
                + " MB of bounded temporary storage, which is not safely available.";

    return {};
}

SocialExportResult writeSocialPackage (const juce::File& folder, const juce::AudioBuffer<float>& audio, double sampleRate,
                                       const ScopeVisualInputs& visuals, const SocialExportOptions& options, std::atomic<float>* progress,
                                       const std::atomic<bool>* cancel)
{
    if (audio.getNumSamples() < 1 || audio.getNumChannels() < 1 || ! std::isfinite (sampleRate) || sampleRate < 8000.0)
        return failure ("Capture and export audio before creating a teaser.");

    // Repeats the profile's length test so that short audio gets its own message with advice. An
    // unknown duration value skips this and is refused by the profile check below.
    if (options.duration == 0 || options.duration == 1)
    {
        const double perPart = audio.getNumSamples() / sampleRate / (options.effectedOnly ? 1.0 : 2.0);

        if (! std::isfinite (perPart) || perPart < (options.duration == 0 ? 15.0 : 30.0))
            return failure ("The sample is shorter than the selected duration. Select FULL to export the full sample.");
    }

    const auto profile = makeSocialExportProfile (audio, sampleRate, options);

    if (profile.durationSeconds <= 0.0)
        return failure ("The selected audio duration or sample rate cannot be exported.");

    // Asks about the parent because the folder itself may not exist until the next step creates
    // it.
    const auto storageRefusal = checkSocialStorage (profile.predictedTemporaryBytes, folder.getParentDirectory().getBytesFreeOnVolume());

    if (storageRefusal.isNotEmpty())
        return failure (storageRefusal);

    if (folder.createDirectory().failed())
        return failure ("Could not create the teaser output folder.");

    if (isCancelled (cancel))
        return failure (cancelledSentence);

    // The full length needs no cut. The teaser is a separate buffer either way, and the WAV,
    // cover, preview and metadata all use it, so they describe the same audio.
    const bool full = options.duration == 2;
    const auto teaser = full ? audio : fitAudioToSocialDuration (audio, sampleRate, options);

    juce::String message;

    if (! writeProcessedWav24 (folder.getChildFile ("vortisane-teaser.wav"), teaser, sampleRate, progress, cancel, message,
                               buildTeaserWavComment (options)))
        return failure (message.isNotEmpty() ? message : juce::String (cancelledSentence));

    // The value then stays here through cover, preview and metadata, which report no progress of
    // their own.
    report (progress, 0.08f);

    // Each later step is short; a cancel between them is honoured before the next one starts.
    if (isCancelled (cancel))
        return failure (cancelledSentence);

    if (! writePng (folder.getChildFile ("vortisane-cover.png"), renderSocialCover (teaser, sampleRate, visuals, options)))
        return failure ("Could not write the teaser cover image.");

    if (isCancelled (cancel))
        return failure (cancelledSentence);

    if (! writeText (folder.getChildFile ("preview.html"), buildTeaserPreviewHtml (options, teaser, sampleRate)))
        return failure ("Could not write the interactive teaser preview.");

    // Receives the sample counts of both the input and the teaser, which differ whenever a cut was
    // made.
    const auto json = buildSocialResultJson (profile, options, audio.getNumSamples(), teaser.getNumSamples(), sampleRate);

    if (! writeText (folder.getChildFile ("vortisane-result.json"), json))
        return failure ("Could not write the exact DNA and export-profile metadata.");

    if (isCancelled (cancel))
        return failure (cancelledSentence);

    // Reached only once the other files are complete, so a missing ffmpeg costs the MP4 alone and
    // the message says how to get it.
    if (! probeFfmpeg())
    {
        report (progress, 1.0f);
        return { true,
                 "Created the " + profile.description
                         + " interactive preview, cover, DNA metadata, and level-preserving WAV. Install ffmpeg and export again to also "
                           "create MP4." };
    }

    // The video step is given the folder rather than the audio or image, so it must come after
    // those files are written.
    switch (writeTeaserVideo (folder, profile, options.background, progress, cancel))
    {
        case TeaserVideoOutcome::written:
            report (progress, 1.0f);
            return { true,
                     "Created a " + juce::String (profile.width) + " x " + juce::String (profile.height)
                             + (options.effectedOnly ? " H.264/AAC effected result" : " H.264/AAC Before/After result")
                             + ", level-preserving WAV, cover, DNA metadata, and preview." };

        // A cancel during the video fails the package even though the other files are finished.
        case TeaserVideoOutcome::cancelled: return failure (cancelledSentence);

        case TeaserVideoOutcome::failed: break;
    }

    // Success is returned on purpose: SocialExporter passes this flag on to the job, which
    // publishes the folder only when it is true.
    return { true, "ffmpeg could not assemble the MP4; the preview, cover, and WAV were preserved." };
}
} // namespace vortisane
