#include "processor/VortisaneAudioProcessor.h"

#include <utility>

// Creator projects: the snapshot of the current work, the explicit save and the restore of an
// autosave. Message thread. The snapshot takes each lock only around its own read.

CreatorProject VortisaneAudioProcessor::snapshotCreatorProject (bool autosave)
{
    CreatorProject project;
    project.parameterState = captureStateSnapshot();
    project.mutationSeed = variation.getSeed();
    project.macroLockMask = macroLockMask.load();
    project.loopStart = sources.getRange().getStart();
    project.loopEnd = sources.getRange().getEnd();
    project.loopEnabled = sources.getRange().getLoop();
    project.snapRangeToZero = sources.getRange().getSnap();

    project.tempo = transport.getCurrentTempo();
    project.playbackPosition = hasLoadedSample() ? juce::jlimit (0.0, 1.0, getPlaybackPosition()) : 0.0;
    project.captureBars = recorders.getCapture().getBars();
    project.captureTail = recorders.getCapture().getIncludesTail();
    project.crossfadeMilliseconds = getPlaybackFadeMs();
    project.session = variation.getQuarnSessionStore().get();
    project.autosave = autosave;
    project.autosaveTimestampMilliseconds = autosave ? juce::Time::currentTimeMillis() : 0;
    workspace.fillProject (project);

    std::tie (project.sourcePath, project.sourceFingerprint) = sources.getPublication().withLoaded (
            [] (const LoadedSample* loaded) {
                return loaded != nullptr ? std::pair { loaded->filePath, loaded->sourceFingerprint }
                                         : std::pair<juce::String, juce::String> {};
            });

    return project;
}

bool VortisaneAudioProcessor::saveCreatorProject (const juce::File& destination, juce::String& error)
{
    // The autosave stops before the snapshot is taken, so no autosave write runs beside the save.
    cancelCreatorExport();

    if (! workspace.saveProject (destination, snapshotCreatorProject (false), error))
        return false;

    unsavedChanges.clear();
    return true;
}

bool VortisaneAudioProcessor::restoreRecoveredAutosave (juce::String& error)
{
    const auto autosave = workspace.recoverableAutosave (error);
    return autosave != juce::File() && startProjectPreparation (autosave, juce::File(), error);
}
