#include "processor/VortisaneAudioProcessor.h"

#include "processor/source/SourceLoadJob.h"

// What a prepared source or project does to the program. The preparation calls these with its
// request mutex held, so no newer request can count itself in the middle of one.

void VortisaneAudioProcessor::publishPreparedSource (std::shared_ptr<LoadedSample> sample, bool keepSourceRange)
{
    player.stopForNewSource();

    if (! keepSourceRange)
        range.reset();

    samplePublication.publish (std::move (sample));

    // Called under the request mutex, so the current request is the one being published.
    if (preparation.getRequestGeneration() != restoredSourceGeneration.load())
        markStateDirty();
}

void VortisaneAudioProcessor::publishPreparedProject (ProjectPublication&& publication)
{
    suppressDirtyMarking.store (true);
    clearPresetExperimentThroughSeam();

    // The project's sound, locks, range, settings, session and history.
    applyPreparedProjectRecord (publication);

    player.stopForNewSource();
    samplePublication.publish (std::move (publication.sample));

    const auto& project = publication.project;

    if (publication.sourceFile != juce::File() && publication.sourceFile.existsAsFile())
        seekSource (project.playbackPosition);

    // A restored autosave belongs to the project it was taken from and stays unsaved work; a project
    // opened from its own file is clean and joins the recent list.
    if (project.autosave)
        recentProjectList.setCurrentProjectPath (project.originProjectPath);
    else
        addRecentProject (publication.projectFile.getFullPathName());

    suppressDirtyMarking.store (false);
    stateDirty.store (project.autosave);

    if (project.autosave)
        crashRecovery.withdrawOffer();

    if (auto* job = publication.job)
        job->markDone ("Project source and creator state prepared and published as one unit.");
}

void VortisaneAudioProcessor::applyPreparedProjectRecord (ProjectPublication& publication)
{
    const auto& project = publication.project;

    applyStateSnapshot (project.parameterState);
    macroLockMask.store (project.macroLockMask);
    mutationSeed = project.mutationSeed;
    captureBars = project.captureBars;
    captureIncludeTail = project.captureTail;
    range.restore (project.loopStart, project.loopEnd, project.loopEnabled, project.snapRangeToZero);
    socialVideo.setSocialExportSettings (project.socialAspect, project.socialDuration, project.socialBackground);
    socialVideo.setVideoArtist (project.videoArtist, project.videoEffectedOnly);
    setPlaybackFadeMs (project.crossfadeMilliseconds);
    transport.publishTempo (project.tempo);

    mutationVariants.clear();
    mutationBaseline = juce::ValueTree();
    quarnSessionStore.reset();

    if (project.session.isComplete())
    {
        quarnSessionStore.set (project.session);
        mutationBaseline = project.session.baseline.createCopy();

        for (const auto& variant : project.session.variants)
            mutationVariants.push_back (variant.createCopy());
    }

    history.clear();

    if (! project.session.history.empty())
        for (const auto& entry : project.session.history)
            pushStateHistory (entry);
    else
        pushStateHistory (captureStateSnapshot());
}

void VortisaneAudioProcessor::clearSource()
{
    cancelSourcePreparation();

    parameters.state.removeProperty ("samplePath", nullptr);
    parameters.state.removeProperty ("sampleName", nullptr);

    player.stopForNewSource();
    range.reset();
    samplePublication.publish (nullptr);
    markStateDirty();
}
