/*
 * Wraps the writing of a social package in an export job request. The message-thread part happens
 * in createJob; the closure it builds does the slow work later and hands back the result's message
 * and success flag.
 */
#include "creator/social/SocialExporter.h"

#include "creator/social/SocialCover.h"
#include "creator/social/SocialPackage.h"

namespace vortisane
{
JobPtr<CreatorExportJob> SocialExporter::createJob (const juce::File& folder, const juce::File& requiredFile,
                                                    juce::AudioBuffer<float> audio, double sampleRate, ScopeVisualInputs visuals,
                                                    SocialExportOptions options)
{
    CreatorExportRequest request;
    request.kind = CreatorExportKind::socialPackage;
    request.destination = folder;
    request.destinationIsFolder = true;
    request.requiredFiles.add (requiredFile);

    // Must happen before the closure copies options, and on this thread, because makeCoverTypeface
    // is for the message thread only.
    if (options.coverTypeface == nullptr)
        options.coverTypeface = makeCoverTypeface();

    // The closure owns its audio, visuals and options, so nothing refers back to the caller when
    // it runs.
    request.work = [requiredFile, audio = std::move (audio), sampleRate, visuals, options] (
                           const juce::File& target, std::atomic<float>& progress, const std::atomic<bool>& cancel, juce::String& message)
    {
        const auto result = writeSocialPackage (target, audio, sampleRate, visuals, options, &progress, &cancel);
        message = result.message;
        return result.succeeded;
    };

    return makeCreatorExportJob (std::move (request));
}
} // namespace vortisane
