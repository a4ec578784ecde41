#include "creator/projects/CreatorProjectFile.h"
#include "processor/workspace/CreatorWorkspace.h"
#include "tests/creator/ScratchFolder.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/StrictXmlReader.h"

#include <gtest/gtest.h>

namespace
{
// A workspace whose files live in a fresh folder of its own, with its owner's links counted. The
// folder's name is random: tests run in parallel processes, and a name counted up from a common stem
// can be taken by another process between the look and the creation.
struct WorkspaceFixture : ::testing::Test
{
    vortisane::testing::ScratchFolder scratch;
    juce::File root = scratch.root();
    int dirtyMarks = 0;
    CreatorProject snapshot;

    std::unique_ptr<CreatorWorkspace> workspace;

    void SetUp() override
    {
        ASSERT_TRUE (root.isDirectory());
        snapshot.parameterState = juce::ValueTree ("VORTISANE_STATE");
        workspace = make();
    }

    void TearDown() override
    {
        workspace.reset();
    }

    std::unique_ptr<CreatorWorkspace> make()
    {
        return std::make_unique<CreatorWorkspace> (
                CreatorWorkspace::Links { [this] { ++dirtyMarks; }, [] { return true; }, [this] (bool) { return snapshot; } },
                CreatorWorkspace::Folders { root.getChildFile ("RecentProjects.xml"), root.getChildFile ("Recovery"),
                                            root.getChildFile ("Presets"), root.getChildFile ("PresetBrowser.xml") });
    }
};
} // namespace

TEST_F (WorkspaceFixture, ChoicesSurviveTheHostStateTreeAndAProjectAndMarkTheWorkUnsaved)
{
    workspace->getSocialVideo().setSocialExportSettings (2, 1, 2);
    workspace->getSocialVideo().setVideoArtist ("Night Shift", true);
    EXPECT_GT (dirtyMarks, 0);

    juce::ValueTree tree ("VORTISANE_STATE");
    workspace->writeChoices (tree);
    CreatorProject project;
    workspace->fillProject (project);

    for (const bool throughProject : { false, true })
    {
        auto other = make();

        if (throughProject)
            other->adoptProjectChoices (project);
        else
            other->readChoices (tree);

        EXPECT_EQ (other->getSocialVideo().getSocialExportSettings(), (std::array<int, 3> { 2, 1, 2 })) << throughProject;
        EXPECT_EQ (other->getSocialVideo().getVideoArtist(), std::make_pair (juce::String ("Night Shift"), true)) << throughProject;
    }
}

TEST_F (WorkspaceFixture, AStateWithoutChoicesPutsTheDefaultsBack)
{
    workspace->getSocialVideo().setSocialExportSettings (1, 2, 1);
    workspace->getSocialVideo().setVideoArtist ("Someone", true);

    workspace->readChoices (juce::ValueTree ("VORTISANE_STATE"));

    EXPECT_EQ (workspace->getSocialVideo().getSocialExportSettings(), (std::array<int, 3> { 0, 0, 0 }));
    EXPECT_EQ (workspace->getSocialVideo().getVideoArtist(), std::make_pair (juce::String(), false));
}

TEST_F (WorkspaceFixture, AnOpenedProjectJoinsTheRecentListButARecoveredAutosaveOnlyNamesItsOrigin)
{
    const auto origin = root.getChildFile ("Origin.vortisaneproject").getFullPathName();
    const auto opened = root.getChildFile ("Opened.vortisaneproject");

    struct Case
    {
        bool autosave;
        juce::StringArray recent;
        juce::String current;
    };

    for (const auto& c : { Case { true, {}, origin }, Case { false, { opened.getFullPathName() }, opened.getFullPathName() } })
    {
        auto fresh = make();
        CreatorProject project;
        project.autosave = c.autosave;
        project.originProjectPath = origin;

        fresh->projectOpened (project, opened);

        EXPECT_EQ (fresh->getRecentProjects().getPaths(), c.recent) << c.autosave;
        EXPECT_EQ (fresh->getRecentProjects().getCurrentProjectPath(), c.current) << c.autosave;
    }
}

TEST_F (WorkspaceFixture, ASavedProjectNamesItselfAsOriginAndLeadsTheRecentList)
{
    snapshot.originProjectPath = "/elsewhere/Old.vortisaneproject";
    const auto destination = root.getChildFile ("Saved.vortisaneproject");

    juce::String error = "stale";
    ASSERT_TRUE (workspace->saveProject (destination, snapshot, error)) << error;
    EXPECT_TRUE (error.isEmpty());

    CreatorProject reread;
    ASSERT_TRUE (readCreatorProjectFile (destination, reread, error)) << error;
    EXPECT_EQ (reread.originProjectPath, destination.getFullPathName());
    EXPECT_EQ (workspace->getRecentProjects().getPaths(), juce::StringArray (destination.getFullPathName()));
    EXPECT_EQ (workspace->getRecentProjects().getCurrentProjectPath(), destination.getFullPathName());
}

// Artist text comes from a text field (pasted text keeps its control characters), host states and
// older projects; whatever it holds, the saved project stays a file that any XML reader accepts.
TEST_F (WorkspaceFixture, ArtistTextHoldsOnlyWhatAProjectFileCanCarry)
{
    struct ArtistCase
    {
        const char* typed;
        const char* kept;
    };

    const ArtistCase cases[] {
        { "Ann\x01Vale", "Ann Vale" },
        { "\x1b[31mRed\x07", " [31mRed " },
        { "Line\r\nTab\tEnd", "Line  Tab End" },
        { "x\xEF\xBF\xBEy\xEF\xBF\xBFz", "x y z" },
        { "\xF0\x9F\x8E\xA4 <Mira> & \"Vale\" \x7f\xC2\x85", "\xF0\x9F\x8E\xA4 <Mira> & \"Vale\" \x7f\xC2\x85" },
    };

    for (const auto& c : cases)
    {
        const auto typed = juce::String::fromUTF8 (c.typed), kept = juce::String::fromUTF8 (c.kept);
        workspace->getSocialVideo().setVideoArtist (typed, false);
        EXPECT_EQ (workspace->getSocialVideo().getVideoArtist().first, kept) << c.typed;

        workspace->fillProject (snapshot);
        const auto destination = root.getChildFile ("Artist.vortisaneproject");
        juce::String error;
        ASSERT_TRUE (workspace->saveProject (destination, snapshot, error)) << error;

        const auto read = vortisane::testing::readRootAttributeStrictly (destination, "videoArtist");
        EXPECT_TRUE (read.parsed) << c.typed << ": " << read.output;
        EXPECT_EQ (read.value, kept) << c.typed;
    }
}

TEST_F (WorkspaceFixture, AFailedSaveLeavesTheRecentListAlone)
{
    const auto blocker = root.getChildFile ("NotAFolder");
    ASSERT_TRUE (blocker.replaceWithText ("x"));

    juce::String error;
    EXPECT_FALSE (workspace->saveProject (blocker.getChildFile ("Saved.vortisaneproject"), snapshot, error));
    EXPECT_FALSE (error.isEmpty());
    EXPECT_TRUE (workspace->getRecentProjects().getPaths().isEmpty());
}

TEST_F (WorkspaceFixture, WithNothingToRecoverTheRestoreSaysSo)
{
    juce::String error;
    EXPECT_EQ (workspace->recoverableAutosave (error), juce::File());
    EXPECT_EQ (error, "No valid unclean-shutdown autosave is available.");
}

using vortisane::testing::SmallDisk;

// On a nearly full disk the kernel writes what fits and says so; the end of the project did not fit.
// The save was reported as done, the good project on the disk was replaced by a cut-off one that no
// longer opened, and the autosave that still held the work was removed as superseded.
TEST (CreatorWorkspaceOnAFullDisk, ASaveThatDoesNotReachTheDiskFailsAndKeepsTheProjectAndTheAutosave)
{
    SmallDisk disk (32);

    if (! disk.isMounted())
        GTEST_SKIP() << disk.reason();

    // A sound of some size: the project runs to a few pages, within one buffer of the file stream.
    const auto projectWith = [] (double drive, bool autosave)
    {
        CreatorProject project;
        project.parameterState = juce::ValueTree ("VORTISANE_STATE");

        for (int i = 0; i < 120; ++i)
        {
            juce::ValueTree node ("PARAM");
            node.setProperty ("id", i == 0 ? juce::String ("drive") : "parameter" + juce::String (i), nullptr);
            node.setProperty ("value", i == 0 ? drive : 0.5, nullptr);
            project.parameterState.appendChild (node, nullptr);
        }

        project.autosave = autosave;
        project.autosaveTimestampMilliseconds = autosave ? 1'000 : 0;
        return project;
    };

    const auto driveIn = [] (const juce::File& file)
    {
        CreatorProject project;
        juce::String error;
        return readCreatorProjectFile (file, project, error) ? (double) project.parameterState.getChildWithProperty ("id", "drive").getProperty ("value")
                                                             : -1.0;
    };

    const auto recovery = disk.root().getChildFile ("Recovery");
    const auto song = disk.root().getChildFile ("Song.vortisaneproject");
    const auto autosave = recovery.getChildFile ("Autosave.vortisaneproject");
    juce::String error;

    ASSERT_TRUE (recovery.createDirectory().wasOk());
    ASSERT_TRUE (saveCreatorProjectFile (song, projectWith (1.0, false), error)) << error;
    ASSERT_TRUE (saveCreatorProjectFile (autosave, projectWith (2.0, true), error)) << error;
    ASSERT_GT (song.getSize(), SmallDisk::pageBytes);
    ASSERT_LT (song.getSize(), 16384);

    // The recent list and the presets live elsewhere, so that nothing else takes the page left free.
    CreatorProject snapshot = projectWith (3.0, false);
    CreatorWorkspace workspace (CreatorWorkspace::Links { [] {}, [] { return true; }, [&] (bool) { return snapshot; } },
                                CreatorWorkspace::Folders { {}, recovery, {}, {} });

    ASSERT_TRUE (disk.fillLeaving (1));

    EXPECT_FALSE (workspace.saveProject (song, snapshot, error));
    EXPECT_EQ (error, "Could not atomically write the Vortisane project.");
    EXPECT_DOUBLE_EQ (driveIn (song), 1.0) << song.getSize() << " bytes";
    EXPECT_DOUBLE_EQ (driveIn (autosave), 2.0);
    EXPECT_EQ (disk.listing(), juce::StringArray ({ "Recovery", "Song.vortisaneproject", "filler" }));
}
