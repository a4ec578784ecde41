/*
 * Takes projects through the processor from end to end: save, reopen, relink a moved source,
 * refuse foreign files, and recover an autosave. Opening is asynchronous: startProjectPreparation
 * only accepts the job, and the outcome arrives in the preparation status, which settle polls
 * while it pumps the message thread. The tests work in real per-user places, the Projects folder
 * under the home directory and the default recovery folder. Several of them expect an empty recent
 * list or no recovery folder at first, so they need a home that earlier runs have not filled.
 */
#include "tests/support/AudioFileFixtures.h"
#include "tests/support/TestProcessors.h"

#include "creator/projects/CreatorProjectFile.h"
#include "creator/projects/RecentProjectsFile.h"
#include "creator/recovery/AutosaveGeneration.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace vortisane::testing;

namespace
{
// Polls the newest job until it is final, letting the message thread deliver a queued project.
SourcePreparationStatus settle (VortisaneAudioProcessor& processor)
{
    // The deadline keeps a stuck job from hanging the suite: after 30 s the unfinished status is
    // returned and the caller's check of the state fails.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (30);
    auto status = processor.getSourcePreparationStatus();

    while (! isFinalPreparationState (status.state) && std::chrono::steady_clock::now() < deadline)
    {
        pumpMessages (2);
        status = processor.getSourcePreparationStatus();
    }

    // One more pump after the final state, so that messages still queued by the job are handled
    // before the caller inspects the processor.
    pumpMessages (2);
    return status;
}

float driveOf (VortisaneAudioProcessor& processor)
{
    return processor.getParameterState().getRawParameterValue ("drive")->load();
}

void loadSource (VortisaneAudioProcessor& processor, const juce::File& file)
{
    juce::String error;
    // A failed ASSERT leaves only this helper, not the test that called it; the failure is
    // recorded and the test goes on.
    ASSERT_TRUE (processor.startSourcePreparation (file, error, false)) << error;
    ASSERT_EQ (settle (processor).state, (int) SourcePreparationState::done);
}

juce::File projectsFolder()
{
    // Only builds the path; a test that needs the folder to exist beforehand creates it itself.
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("Projects");
}

// Work worth keeping: a source, a sound, a range, social settings and a Quarn session.
void makeWork (VortisaneAudioProcessor& processor, const juce::File& source)
{
    // The source is loaded first because the range set below applies to it.
    loadSource (processor, source);
    setPlainValue (processor, "drive", 61.5f);
    juce::String error;
    ASSERT_TRUE (processor.setSourceRange (0.25, 0.75, false, false, error)) << error;
    processor.setSocialExportSettings (2, 1, 2);
    processor.setVideoArtist ("Someone", true);
    processor.generateQuarn (1234u, vortisane::QuarnPersonality::Auto, 35.0f, {}, false, false);
    ASSERT_TRUE (processor.auditionQuarnVariant (2));
}
} // namespace

TEST (ProjectWorkflow, ASavedProjectReopensWithSoundRangeSettingsSessionAndSource)
{
    const auto source = writeWav ("source.wav", 2, 44100.0, 44100);
    const auto file = projectsFolder().getChildFile ("Work.vortisaneproject");

    auto original = makeStandaloneProcessor();
    makeWork (*original, source);
    // Set after the last audition in makeWork, so the saved sound differs from the session's last
    // step and reopening adds one history entry. Having both the highest and the lowest bit set
    // also checks the storage: the word is above the largest signed 64-bit value, and a double
    // would lose its lowest bit.
    ProcessorTestAccess (*original).setMacroLockWord (0x8000000000000001ull);
    const auto session = original->getQuarnSession();
    ASSERT_TRUE (session.isComplete());

    juce::String error;
    // The work must be dirty before the save, or the clean state checked afterwards would prove
    // nothing.
    ASSERT_TRUE (original->isStateDirty());
    ASSERT_TRUE (original->saveCreatorProject (file, error)) << error;
    EXPECT_TRUE (error.isEmpty());
    EXPECT_FALSE (original->isStateDirty());
    // The list must hold this one path and nothing else, so this also fails if an earlier entry
    // was already there.
    EXPECT_EQ (original->getRecentProjects(), juce::StringArray (file.getFullPathName()));
    EXPECT_EQ (original->getCurrentProjectPath(), file.getFullPathName());
    EXPECT_EQ (readRecentProjects (recentProjectsFile()), juce::StringArray (file.getFullPathName()));
    EXPECT_EQ (makePluginProcessor()->getRecentProjects(), juce::StringArray (file.getFullPathName()))
            << "a new instance starts from the file";

    // Reads the file back without a processor, to check what was written apart from what opening
    // makes of it. A project saved by hand names itself as its origin and carries no autosave
    // time.
    CreatorProject saved;
    ASSERT_TRUE (readCreatorProjectFile (file, saved, error)) << error;
    EXPECT_EQ (saved.originProjectPath, file.getFullPathName());
    EXPECT_FALSE (saved.autosave);
    EXPECT_EQ (saved.autosaveTimestampMilliseconds, 0);
    EXPECT_EQ (saved.sourcePath, source.getFullPathName());

    auto reopened = makeStandaloneProcessor();
    // The empty file means no replacement source, so the path stored in the project is used.
    ASSERT_TRUE (reopened->startProjectPreparation (file, {}, error)) << error;
    const auto status = settle (*reopened);
    ASSERT_EQ (status.state, (int) SourcePreparationState::done) << status.message;

    EXPECT_FLOAT_EQ (driveOf (*reopened), driveOf (*original));
    EXPECT_EQ (reopened->getMacroLocks(), 0x8000000000000001ull);
    const auto range = reopened->getSourceRange();
    EXPECT_DOUBLE_EQ (range.start, 0.25);
    EXPECT_DOUBLE_EQ (range.end, 0.75);
    EXPECT_FALSE (reopened->getSourceRange().loop);
    EXPECT_EQ (reopened->getSocialExportSettings(), (std::array<int, 3> { 2, 1, 2 }));
    EXPECT_EQ (reopened->getVideoArtist(), std::make_pair (juce::String ("Someone"), true));
    EXPECT_TRUE (reopened->hasLoadedSample());
    EXPECT_EQ (reopened->getLoadedSampleName(), "source.wav");
    const auto restored = reopened->getQuarnSession();
    ASSERT_TRUE (restored.isComplete());
    EXPECT_EQ (restored.seed, session.seed);
    EXPECT_EQ (restored.history.size(), session.history.size());
    // The session's steps and then the opened sound, whose lock word its last audition did not have.
    EXPECT_EQ (ProcessorTestAccess (*reopened).history().size(), session.history.size() + 1);
    EXPECT_EQ (ProcessorTestAccess (*reopened).variation().getVariants().size(), 4u);
    EXPECT_FALSE (reopened->isStateDirty()) << "a project opened from its own file is clean";
    EXPECT_EQ (reopened->getRecentProjects()[0], file.getFullPathName());
}

TEST (ProjectWorkflow, AMovedSourceIsRefusedThenRelinkedWithAnIdenticalCopy)
{
    const auto source = writeWav ("moving.wav", 1, 44100.0, 30000);
    const auto file = projectsFolder().getChildFile ("Moved.vortisaneproject");
    auto original = makeStandaloneProcessor();
    loadSource (*original, source);
    juce::String error;
    ASSERT_TRUE (original->saveCreatorProject (file, error)) << error;

    // Copies the source before deleting it, so identical audio exists under another name while the
    // path stored in the project leads nowhere.
    const auto elsewhere = source.getSiblingFile ("elsewhere.wav");
    ASSERT_TRUE (source.copyFileTo (elsewhere));
    ASSERT_TRUE (source.deleteFile());

    auto reopened = makeStandaloneProcessor();
    // Starting succeeds even though the source is gone; the refusal comes later, through the
    // status of the job.
    ASSERT_TRUE (reopened->startProjectPreparation (file, {}, error));
    auto status = settle (*reopened);
    EXPECT_EQ (status.state, (int) SourcePreparationState::failed);
    EXPECT_TRUE (status.sourceMissing);
    EXPECT_EQ (status.message, "The project's source is missing or changed. Locate the matching source to recover it.");
    EXPECT_FALSE (reopened->hasLoadedSample());

    // A different file in its place is no match either.
    const auto impostor = writeWav ("impostor.wav", 1, 44100.0, 30001);
    // The impostor has 30001 frames against 30000 in the original, so being a readable WAV file of
    // the same format is not enough to match.
    ASSERT_TRUE (reopened->startProjectPreparation (file, impostor, error));
    EXPECT_EQ (settle (*reopened).state, (int) SourcePreparationState::failed);

    ASSERT_TRUE (reopened->startProjectPreparation (file, elsewhere, error));
    status = settle (*reopened);
    EXPECT_EQ (status.state, (int) SourcePreparationState::done) << status.message;
    // After relinking, the source path and the sample name follow the copy, not the path stored in
    // the project.
    EXPECT_EQ (status.sourcePath, elsewhere.getFullPathName());
    EXPECT_EQ (reopened->getLoadedSampleName(), "elsewhere.wav");
}

TEST (ProjectWorkflow, ForeignOrDamagedProjectsFailWithTheReadersSentenceAndChangeNothing)
{
    auto processor = makeStandaloneProcessor();
    setPlainValue (*processor, "drive", 33.0f);
    const auto folder = projectsFolder();
    folder.createDirectory();

    // This file is written by the normal writer and is sound as a container; only the type of its
    // parameter tree is wrong. It therefore gets past the check that stops the junk file and
    // reaches the one for a different product.
    CreatorProject foreign;
    foreign.parameterState = juce::ValueTree ("OTHER_STATE");
    foreign.parameterState.appendChild (juce::ValueTree ("PARAM"), nullptr);
    juce::String error;
    ASSERT_TRUE (saveCreatorProjectFile (folder.getChildFile ("foreign.vortisaneproject"), foreign, error));
    folder.getChildFile ("junk.vortisaneproject").replaceWithText ("junk");

    const std::pair<const char*, const char*> cases[] {
        { "foreign.vortisaneproject", "The project parameter payload belongs to a different product." },
        { "junk.vortisaneproject", "The selected file is not a valid Vortisane project." },
    };

    for (const auto& [name, message] : cases)
    {
        ASSERT_TRUE (processor->startProjectPreparation (folder.getChildFile (name), {}, error)) << name;
        const auto status = settle (*processor);
        EXPECT_EQ (status.state, (int) SourcePreparationState::failed) << name;
        EXPECT_EQ (status.message, juce::String (message)) << name;
        // The drive set before the loop must survive both refusals, and a project that failed to
        // open must not enter the recent list.
        EXPECT_FLOAT_EQ (driveOf (*processor), 33.0f) << name;
        EXPECT_TRUE (processor->getRecentProjects().isEmpty()) << name;
    }
}

TEST (ProjectWorkflow, AnOpenedAutosaveIsUnsavedWorkOfItsOriginAndWithdrawsTheOffer)
{
    auto processor = makeStandaloneProcessor();
    setPlainValue (*processor, "drive", 44.0f);
    // Passing true marks the snapshot as an autosave and stamps it with the current time. No
    // source was loaded, so the path and fingerprint are empty and the playback position is zero.
    auto project = processor->snapshotCreatorProject (true);
    EXPECT_TRUE (project.autosave);
    EXPECT_NEAR ((double) project.autosaveTimestampMilliseconds, (double) juce::Time::currentTimeMillis(), 10'000.0);
    EXPECT_TRUE (project.sourcePath.isEmpty());
    EXPECT_TRUE (project.sourceFingerprint.isEmpty());
    EXPECT_EQ (project.playbackPosition, 0.0);
    // Set by hand to a path that need not exist: the origin is only carried along as the current
    // project path and is not opened.
    project.originProjectPath = "/somewhere/Origin.vortisaneproject";

    const auto recovery = vortisane::recovery::defaultFolder();
    recovery.createDirectory();
    // A marker with clean="0" stands for a run that never ended properly. Both it and the autosave
    // must be in place before checkRecoveryAtStartup, which makes the offer from them.
    recovery.getChildFile ("Session.xml").replaceWithText ("<VORTISANE_SESSION clean=\"0\"/>");
    juce::String error;
    ASSERT_TRUE (saveCreatorProjectFile (recovery.getChildFile ("Autosave.vortisaneproject"), project, error));

    auto restarted = makeStandaloneProcessor();
    restarted->checkRecoveryAtStartup();
    ASSERT_TRUE (restarted->getRecoveryOffer().available) << restarted->getRecoveryOffer().message;
    ASSERT_TRUE (restarted->restoreRecoveredAutosave (error)) << error;
    ASSERT_EQ (settle (*restarted).state, (int) SourcePreparationState::done);

    EXPECT_FLOAT_EQ (driveOf (*restarted), 44.0f);
    // Unlike a project opened from its own file, a recovered one stays dirty and out of the recent
    // list, since its content exists only as an autosave until the user saves it.
    EXPECT_TRUE (restarted->isStateDirty());
    EXPECT_EQ (restarted->getCurrentProjectPath(), "/somewhere/Origin.vortisaneproject");
    EXPECT_TRUE (restarted->getRecentProjects().isEmpty());
    EXPECT_FALSE (restarted->getRecoveryOffer().available);
    EXPECT_EQ (restarted->getRecoveryOffer().message, "The recovered project is open as unsaved work.");

    // The first restore used up the offer, so a second one is refused at once, without starting a
    // job.
    EXPECT_FALSE (restarted->restoreRecoveredAutosave (error));
    EXPECT_EQ (error, "No valid unclean-shutdown autosave is available.");
}

TEST (ProjectWorkflow, ASaveOntoTheSourceIsRefusedAndAGoodSaveDiscardsTheGenerations)
{
    const auto source = writeWav ("keep.wav", 1, 44100.0, 20000);
    auto processor = makeStandaloneProcessor();
    loadSource (*processor, source);
    setPlainValue (*processor, "drive", 20.0f);
    ASSERT_TRUE (processor->isStateDirty());

    const auto recovery = vortisane::recovery::defaultFolder();
    recovery.createDirectory();
    // The contents do not matter here; the two files only have to exist, so that their removal can
    // be seen.
    recovery.getChildFile ("Autosave.vortisaneproject").replaceWithText ("a");
    recovery.getChildFile ("Autosave.previous.vortisaneproject").replaceWithText ("b");
    juce::MemoryBlock before;
    source.loadFileAsData (before);

    juce::String error;
    // The destination is the loaded source itself. The refusal must leave the audio bytes, the
    // dirty state, the recent list, the project path and the autosave as they were.
    EXPECT_FALSE (processor->saveCreatorProject (source, error));
    EXPECT_EQ (error, "Choose a different project destination; the source audio must be preserved.");
    juce::MemoryBlock after;
    source.loadFileAsData (after);
    EXPECT_EQ (before, after);
    EXPECT_TRUE (processor->isStateDirty());
    EXPECT_TRUE (processor->getRecentProjects().isEmpty());
    EXPECT_TRUE (processor->getCurrentProjectPath().isEmpty());
    EXPECT_TRUE (recovery.getChildFile ("Autosave.vortisaneproject").existsAsFile());

    // Only a save that succeeds makes the autosaves redundant, so both the newest and the previous
    // generation go now.
    EXPECT_TRUE (processor->saveCreatorProject (projectsFolder().getChildFile ("Good.vortisaneproject"), error)) << error;
    EXPECT_FALSE (recovery.getChildFile ("Autosave.vortisaneproject").exists());
    EXPECT_FALSE (recovery.getChildFile ("Autosave.previous.vortisaneproject").exists());
}

TEST (ProjectWorkflow, ThePlugInNeverWritesTheSessionMarker)
{
    {
        // The inner scope destroys the plug-in before the check, so a marker written by its
        // destructor would be caught too.
        auto processor = makePluginProcessor();
        setPlainValue (*processor, "drive", 20.0f);
    }

    EXPECT_FALSE (vortisane::recovery::defaultFolder().exists());

    {
        auto processor = makeStandaloneProcessor();
        processor->checkRecoveryAtStartup();
    }

    const auto marker = juce::parseXML (vortisane::recovery::defaultFolder().getChildFile ("Session.xml"));
    ASSERT_NE (marker, nullptr);
    EXPECT_EQ (marker->getStringAttribute ("clean"), "1") << "the processor's destructor closes the run cleanly";
}
