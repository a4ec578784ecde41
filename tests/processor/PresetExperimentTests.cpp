// Auditioning presets through the processor: the experiment, its messages and the recent presets.

#include "core/UserFolders.h"
#include "creator/presets/PresetLibraryFiles.h"
#include "tests/support/TestProcessors.h"

#include <gtest/gtest.h>

using namespace vortisane::testing;

namespace
{
// GoogleTest builds a new fixture for each test, so every test starts with its own processor and
// no audition in progress. The helpers save presets, load entries and read back the drive value,
// which serves as the mark by which the tests tell one sound from another.
class PresetExperimentTest : public ::testing::Test
{
protected:
    std::unique_ptr<VortisaneAudioProcessor> processor = makePluginProcessor();

    // copyState brings pending parameter changes into the tree before copying it, so a value set
    // just before is seen without waiting for the flush timer.
    double drive() const { return nodeValue (processor->getParameterState().copyState(), "drive"); }

    // A user preset with drive at the given value, saved where the library looks.
    PresetIndexEntry savePreset (const juce::String& name, float driveValue)
    {
        // Saving needs drive at the preset's value for a moment; the old value is put back
        // afterwards so that the sound a test started from is not disturbed.
        const auto previous = (float) drive();
        setPlainValue (*processor, "drive", driveValue);
        const auto file = vortisane::UserFolders::presets().getChildFile (name + ".vortisane");
        file.getParentDirectory().createDirectory();
        juce::String message;
        EXPECT_TRUE (processor->savePresetFile (file, message)) << message;
        setPlainValue (*processor, "drive", previous);

        // No rescan is asked for here, so the library must know the file as soon as it is saved.
        // The entry is returned by value, which lets a test keep it while the library changes.
        const auto* entry = processor->getPresetLibrary().findEntry (vortisane::userPresetId (file));
        EXPECT_NE (entry, nullptr);
        return entry != nullptr ? *entry : PresetIndexEntry();
    }

    // The row must exist, because the result of the lookup is dereferenced directly.
    PresetIndexEntry factory (int row) { return *processor->getPresetLibrary().findEntry ("factory:" + juce::String (row)); }

    // Also checks that the message agrees with the result: empty after a success, filled after a
    // failure.
    bool load (const PresetIndexEntry& entry)
    {
        juce::String message;
        const bool ok = processor->loadPresetEntry (entry, message);
        EXPECT_EQ (ok, message.isEmpty()) << message;
        return ok;
    }

    // Keeps the order of the processor's list, which the tests expect to be newest first.
    juce::StringArray recentNames()
    {
        juce::StringArray names;

        for (const auto& e : processor->getRecentPresets())
            names.add (e.name);

        return names;
    }
};
} // namespace

TEST_F (PresetExperimentTest, RevertAfterThreeAuditionsBringsBackTheEarlierSoundInOneStep)
{
    // The preset is saved before the starting sound is set up, so that saving plays no part in
    // what the revert has to restore.
    const auto userPreset = savePreset ("Loud", 80.0f);
    setPlainValue (*processor, "drive", 33.0f);
    processor->generateQuarn (2024u, vortisane::QuarnPersonality::Mystery, 50.0f, {}, false, false);

    ProcessorTestAccess access (*processor);
    // The session, variation, program and parameters are recorded separately, because loading a
    // preset can replace more than the parameter values.
    const auto sessionBefore = processor->getQuarnSession();
    const auto seedBefore = access.variation().getSeed();
    const auto baselineBefore = access.variation().getBaseline().toXmlString();
    const auto programBefore = processor->getCurrentProgram();
    const auto soundBefore = processor->getParameterState().copyState();
    ASSERT_TRUE (sessionBefore.isComplete());

    // Three loads form one experiment. The revert must go back to drive 33 from before the first
    // load, not to the 80 of the preset loaded second.
    ASSERT_TRUE (load (factory (15)));
    ASSERT_TRUE (load (userPreset));
    EXPECT_EQ (drive(), 80.0);
    ASSERT_TRUE (load (factory (3)));
    EXPECT_TRUE (processor->isPresetExperimentActive());

    // The level lock changed while browsing: the revert keeps it as it is now.
    processor->getParameterState().state.setProperty ("presetLevelLock", true, nullptr);
    // Taken after the three loads, so the increase of one below counts the revert alone.
    const auto historyBefore = access.history().size();

    ASSERT_TRUE (processor->revertPresetExperiment());

    EXPECT_EQ (drive(), nodeValue (soundBefore, "drive"));
    // Compares the parameters as a whole, since drive alone could match by chance.
    EXPECT_TRUE (changedIds (soundBefore, processor->getParameterState().copyState()).isEmpty());
    EXPECT_EQ (processor->getCurrentProgram(), programBefore);
    EXPECT_TRUE (processor->isPresetLevelLocked());
    // The revert restores the sound but leaves the browsing record: row 3, the user preset and row
    // 15, newest first.
    EXPECT_EQ (recentNames(), juce::StringArray ("Prepared piano ghost", "Loud", "BREAK MY DRUMS"));
    EXPECT_EQ (access.history().size(), historyBefore + 1);
    EXPECT_EQ (access.variation().getSeed(), seedBefore);
    EXPECT_EQ (access.variation().getBaseline().toXmlString(), baselineBefore);
    EXPECT_EQ (processor->getQuarnSession().seed, sessionBefore.seed);
    EXPECT_EQ (processor->getQuarnSession().variants[2].toXmlString(), sessionBefore.variants[2].toXmlString());
    EXPECT_FALSE (processor->isPresetExperimentActive());

    // With the experiment over there is nothing to go back to, so a second call returns false and
    // adds no history entry.
    EXPECT_FALSE (processor->revertPresetExperiment());
    EXPECT_EQ (access.history().size(), historyBefore + 1);
}

TEST_F (PresetExperimentTest, AcceptingKeepsTheSoundAndTheNextAuditionStartsFromIt)
{
    const auto first = savePreset ("First", 70.0f);
    const auto second = savePreset ("Second", 90.0f);
    setPlainValue (*processor, "drive", 10.0f);

    // Nothing has been auditioned yet, so there is nothing to accept.
    EXPECT_FALSE (processor->acceptPresetExperiment());
    ASSERT_TRUE (load (first));
    EXPECT_TRUE (processor->acceptPresetExperiment());
    EXPECT_EQ (drive(), 70.0);
    EXPECT_FALSE (processor->isPresetExperimentActive());

    // Accepting made 70 the new starting point. The revert from 90 must therefore stop at 70 and
    // not go back to the 10 set before the first audition.
    ASSERT_TRUE (load (second));
    EXPECT_EQ (drive(), 90.0);
    ASSERT_TRUE (processor->revertPresetExperiment());
    EXPECT_EQ (drive(), 70.0);
}

TEST_F (PresetExperimentTest, AFailedAuditionKeepsIdleIdleAndActiveActive)
{
    // Built by hand, because the library would have no entry for a file that does not exist.
    PresetIndexEntry missing;
    missing.source = PresetSource::user;
    missing.file = vortisane::UserFolders::presets().getChildFile ("Missing.vortisane");
    setPlainValue (*processor, "drive", 12.0f);

    juce::String message;
    EXPECT_FALSE (processor->loadPresetEntry (missing, message));
    EXPECT_FALSE (message.isEmpty());
    EXPECT_FALSE (processor->isPresetExperimentActive());
    EXPECT_EQ (drive(), 12.0);

    ASSERT_TRUE (load (factory (20)));
    // The failure comes during an experiment and must not replace its starting point: the revert
    // below still returns to 12, the value before the factory preset.
    EXPECT_FALSE (processor->loadPresetEntry (missing, message));
    EXPECT_TRUE (processor->isPresetExperimentActive());

    ASSERT_TRUE (processor->revertPresetExperiment());
    EXPECT_EQ (drive(), 12.0);
}

TEST_F (PresetExperimentTest, EntriesThatCannotLoadSayWhyAndBeginNothing)
{
    struct RefusalCase
    {
        const char* what;
        PresetIndexEntry entry;
        const char* message;
    };

    PresetIndexEntry malformed;
    malformed.source = PresetSource::user;
    malformed.valid = false;
    malformed.error = "Malformed XML";

    // Without a reason of its own, an invalid entry must produce the general sentence instead of
    // an empty message.
    PresetIndexEntry quarantined = malformed;
    quarantined.error.clear();

    // Only the index is set; the expected message relies on a default entry being taken as a valid
    // factory one.
    PresetIndexEntry pastTheEnd;
    pastTheEnd.factoryIndex = 37;

    PresetIndexEntry negative;
    negative.factoryIndex = -1;

    const RefusalCase cases[] {
        { "invalid with its reason", malformed, "Malformed XML" },
        { "invalid without a reason", quarantined, "This preset is quarantined and cannot be loaded." },
        { "factory row 37", pastTheEnd, "The selected factory preset is no longer available." },
        { "factory row -1", negative, "The selected factory preset is no longer available." },
    };

    // One copy serves all the cases, as none of them may change the state.
    const auto before = processor->getParameterState().copyState().toXmlString();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Filled beforehand to show that the refusal replaces old text instead of leaving it or
        // adding to it.
        juce::String message = "stale";
        EXPECT_FALSE (processor->loadPresetEntry (c.entry, message));
        EXPECT_EQ (message, c.message);
        EXPECT_FALSE (processor->isPresetExperimentActive());
        EXPECT_EQ (processor->getParameterState().copyState().toXmlString(), before);
    }
}

TEST_F (PresetExperimentTest, AnIncompleteSavedSessionRevertsToAFreshOne)
{
    // A new processor has no complete session, but loading the factory preset creates one. The
    // revert must remove it again, down to seed 0 and an empty variant list, and not leave the
    // preset's variants behind.
    ASSERT_FALSE (processor->getQuarnSession().isComplete());
    ASSERT_TRUE (load (factory (15)));
    ASSERT_TRUE (processor->getQuarnSession().isComplete());

    ASSERT_TRUE (processor->revertPresetExperiment());
    EXPECT_FALSE (processor->getQuarnSession().isComplete());
    EXPECT_EQ (processor->getQuarnSession().seed, 0u);
    EXPECT_EQ (ProcessorTestAccess (*processor).variation().getVariants().size(), 0u);
}

TEST_F (PresetExperimentTest, ProgramsAndFilesEnterTheRecentListThatTravelsWithTheState)
{
    processor->setCurrentProgram (3);
    processor->setCurrentProgram (15);

    // The whole string is compared, so the key order, the spacing and the empty path of a program
    // are all fixed by this test.
    EXPECT_EQ (processor->captureStateSnapshot()["recentPresetHistory"].toString(),
               "[{\"program\": 15, \"path\": \"\", \"name\": \"BREAK MY DRUMS\"}, {\"program\": 3, \"path\": \"\", \"name\": \"Prepared "
               "piano ghost\"}]");

    const auto saved = savePreset ("Mine", 50.0f);
    juce::String message;
    // Loads by file rather than by library entry; this route must enter the recent list too,
    // making three with the two programs.
    ASSERT_TRUE (processor->loadPresetFile (saved.file, message)) << message;

    const auto recent = processor->getRecentPresets();
    ASSERT_EQ (recent.size(), 3u);
    EXPECT_EQ (recent[0].name, "Mine");
    EXPECT_EQ (recent[0].file, saved.file);
    EXPECT_TRUE (recent[0].valid);

    // Entries of the recent list are not library entries: they cannot be marked.
    EXPECT_FALSE (processor->setPresetFavourite (recent[0], true));
    // The refused mark must not even create the browser file; the accepted one below does.
    EXPECT_FALSE (vortisane::presetBrowserFile().exists());
    EXPECT_TRUE (processor->setPresetFavourite (saved, true));
    EXPECT_TRUE (vortisane::presetBrowserFile().existsAsFile());
}

TEST_F (PresetExperimentTest, TheProcessorsLibrarySeesSavedPresetsAndItsOperations)
{
    const auto saved = savePreset ("Kept", 40.0f);
    EXPECT_EQ (saved.name, "Kept");
    // The count of one requires the user preset folder to be empty when the test starts.
    EXPECT_EQ (processor->findEntries ("User", "", false, "").size(), 1u);

    juce::String error;
    ASSERT_TRUE (processor->renameUserPreset (saved.id, "Renamed", error)) << error;
    // userPresetId derives an id from the file, so the renamed preset's id is looked up afresh
    // instead of reusing saved.id.
    ASSERT_TRUE (processor->duplicateUserPreset (processor->findEntries ("User", "", false, "").front().id, "Copy", error)) << error;
    EXPECT_EQ (processor->findEntries ("User", "", false, "").size(), 2u);

    const auto copyId = processor->findEntries ("User", "", false, "Copy").front().id;
    ASSERT_TRUE (processor->editUserPresetMetadata (copyId, "Bass", juce::StringArray ("Dark"), error)) << error;
    ASSERT_TRUE (processor->moveUserPresetToTrash (copyId, error)) << error;

    // A file dropped in by hand appears at the next rescan.
    vortisane::UserFolders::presets().getChildFile ("Dropped.vortisane").replaceWithText (saved.file.exists() ? "" : "not xml");
    processor->refreshPresets();
    // Neither of the two possible contents is a preset, so the file is listed as broken whichever
    // was written.
    EXPECT_EQ (processor->findEntries ("Broken", "", false, "Dropped").size(), 1u);
}

TEST_F (PresetExperimentTest, AHostStateRestoreEndsTheAuditionSoRevertCannotUndoTheHostsSound)
{
    // The host's copy is taken at drive 12, before the audition, so restoring it gives a sound
    // that differs from the factory preset's.
    juce::MemoryBlock hostState;
    setPlainValue (*processor, "drive", 12.0f);
    processor->getStateInformation (hostState);

    ASSERT_TRUE (load (factory (3)));
    ASSERT_TRUE (processor->isPresetExperimentActive());

    processor->setStateInformation (hostState.getData(), (int) hostState.getSize());

    EXPECT_FALSE (processor->isPresetExperimentActive());
    // If the experiment outlived the restore, this call would replace the sound the host has just
    // set.
    EXPECT_FALSE (processor->revertPresetExperiment());
    EXPECT_NEAR (drive(), 12.0, 1.0e-4);
}
