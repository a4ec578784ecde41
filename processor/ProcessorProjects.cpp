#include "processor/VortisaneAudioProcessor.h"

#include "creator/projects/CreatorProjectFile.h"

#include <utility>

// Creator projects: the snapshot of the current work, the explicit save and the restore of an
// autosave. Message thread. The snapshot takes each lock only around its own read.

CreatorProject VortisaneAudioProcessor::snapshotCreatorProject (bool autosave)
{
    CreatorProject project;
    project.parameterState = captureStateSnapshot();
    project.mutationSeed = variation.getSeed();
    project.macroLockMask = macroLockMask.load();
    project.loopStart = range.getStart();
    project.loopEnd = range.getEnd();
    project.loopEnabled = range.getLoop();
    project.snapRangeToZero = range.getSnap();

    const auto social = socialVideo.getSocialExportSettings();
    project.socialAspect = social[0];
    project.socialDuration = social[1];
    project.socialBackground = social[2];
    std::tie (project.videoArtist, project.videoEffectedOnly) = socialVideo.getVideoArtist();

    project.tempo = transport.getCurrentTempo();
    project.playbackPosition = hasLoadedSample() ? juce::jlimit (0.0, 1.0, getPlaybackPosition()) : 0.0;
    project.captureBars = capture.getBars();
    project.captureTail = capture.getIncludesTail();
    project.crossfadeMilliseconds = getPlaybackFadeMs();
    project.session = variation.getQuarnSessionStore().get();
    project.autosave = autosave;
    project.autosaveTimestampMilliseconds = autosave ? juce::Time::currentTimeMillis() : 0;
    project.originProjectPath = recentProjectList.getCurrentProjectPath();

    std::tie (project.sourcePath, project.sourceFingerprint) = samplePublication.withLoaded (
            [] (const LoadedSample* loaded) {
                return loaded != nullptr ? std::pair { loaded->filePath, loaded->sourceFingerprint }
                                         : std::pair<juce::String, juce::String> {};
            });

    return project;
}

bool VortisaneAudioProcessor::saveCreatorProject (const juce::File& destination, juce::String& error)
{
    // No autosave write may run beside an explicit save.
    cancelCreatorExport();

    auto project = snapshotCreatorProject (false);
    project.originProjectPath = destination.getFullPathName();

    if (! saveCreatorProjectFile (destination, project, error))
        return false;

    addRecentProject (destination.getFullPathName());
    unsavedChanges.clear();

    juce::String ignored;
    discardRecoveryGenerations (ignored);
    error.clear();
    return true;
}

bool VortisaneAudioProcessor::restoreRecoveredAutosave (juce::String& error)
{
    const auto offer = getRecoveryOffer();

    if (! offer.available)
    {
        error = "No valid unclean-shutdown autosave is available.";
        return false;
    }

    return startProjectPreparation (offer.autosaveFile, juce::File(), error);
}
