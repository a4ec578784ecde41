#include "processor/VortisaneAudioProcessor.h"

#include "processor/source/SourceLoadJob.h"

// What a prepared source or project does to the program. The preparation calls these with its
// request mutex held, so no newer request can count itself in the middle of one.

void VortisaneAudioProcessor::publishPreparedSource (std::shared_ptr<LoadedSample> sample, bool keepSourceRange)
{
    sources.getPlayer().stopForNewSource();

    if (! keepSourceRange)
        sources.getRange().reset();

    sources.getPublication().publish (std::move (sample));

    // Called under the request mutex, so the current request is the one being published.
    if (sources.getPreparation().getRequestGeneration() != restoredSourceGeneration.load())
        markStateDirty();
}

void VortisaneAudioProcessor::publishPreparedProject (ProjectPublication&& publication)
{
    unsavedChanges.hold (true);
    clearPresetExperiment();

    // The project's sound, locks, range, settings, session and history.
    applyPreparedProjectRecord (publication);

    sources.getPlayer().stopForNewSource();
    sources.getPublication().publish (std::move (publication.sample));

    const auto& project = publication.project;

    if (publication.sourceFile != juce::File() && publication.sourceFile.existsAsFile())
        seekSource (project.playbackPosition);

    // A restored autosave belongs to the project it was taken from and stays unsaved work; a project
    // opened from its own file is clean and joins the recent list.
    workspace.projectOpened (project, publication.projectFile);
    unsavedChanges.startClean();

    if (project.autosave)
        unsavedChanges.mark();

    if (auto* job = publication.job)
        job->markDone ("Project source and creator state prepared and published as one unit.");
}

void VortisaneAudioProcessor::applyPreparedProjectRecord (ProjectPublication& publication)
{
    const auto& project = publication.project;

    applyStateSnapshot (project.parameterState);
    macroLockMask.store (project.macroLockMask);
    recorders.getCapture().restoreSettings (project.captureBars, project.captureTail);
    sources.getRange().restore (project.loopStart, project.loopEnd, project.loopEnabled, project.snapRangeToZero);
    workspace.adoptProjectChoices (project);
    setPlaybackFadeMs (project.crossfadeMilliseconds);
    transport.publishTempo (project.tempo);

    variation.clear();

    if (project.session.isComplete())
    {
        variation.getQuarnSessionStore().set (project.session);
        variation.adoptSession (project.session);
    }

    variation.setSeed (project.mutationSeed);

    refillStateHistory (project.session.history);
    ++outsideVariations;
}

void VortisaneAudioProcessor::clearSource()
{
    cancelSourcePreparation();
    restoredSample.forget();

    parameters.state.removeProperty ("samplePath", nullptr);
    parameters.state.removeProperty ("sampleName", nullptr);

    sources.getPlayer().stopForNewSource();
    sources.getRange().reset();
    sources.getPublication().publish (nullptr);
    markStateDirty();
}
