#include "creator/projects/CreatorProjectFile.h"
#include "processor/workspace/CreatorWorkspace.h"
#include "tests/creator/ScratchFolder.h"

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
