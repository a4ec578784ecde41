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
    markStateDirty();
}

void VortisaneAudioProcessor::publishPreparedProject (ProjectPublication&& publication)
{
    unsavedChanges.hold (true);

    // The project's sound, locks, range, settings, session and history.
    applyPreparedProjectRecord (publication);

    player.stopForNewSource();
    samplePublication.publish (std::move (publication.sample));

    // A project opened from its own file is clean (a restored autosave will stay unsaved work once
    // the record tells which it is).
    unsavedChanges.startClean();

    if (auto* job = publication.job)
        job->markDone ("Project source and creator state prepared and published as one unit.");
}

void VortisaneAudioProcessor::applyPreparedProjectRecord (ProjectPublication&)
{
    // A publication carries no project record until projects can be read; the record's steps
    // (state snapshot, locks, seed, capture, range, social and video settings, fade, tempo, session,
    // history, seek and recent projects) join here with it.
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
