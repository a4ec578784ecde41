/*
 * Checks the list of recently opened projects, both as an XML file and as the RecentProjectList
 * object that keeps it up to date. The first tests use readRecentProjects and
 * writeRecentProjectsFile directly, and the later ones add paths through the list and read the
 * file to see what was stored. The file is the state shared between lists and processes, so an
 * addition has to build on what is in it at that moment.
 */
#include "creator/projects/RecentProjectList.h"
#include "creator/projects/RecentProjectsFile.h"

#include "tests/creator/ScratchFolder.h"

#include <gtest/gtest.h>

#include <string>

#include <sys/wait.h>
#include <unistd.h>

using vortisane::testing::ScratchFolder;

TEST (RecentProjects, ReaderKeepsTheFirstTenDistinctNonEmptyPaths)
{
    ScratchFolder scratch;
    const auto file = scratch.child ("RecentProjects.xml");
    juce::String text = "<VORTISANE_RECENT_PROJECTS>";
    // The empty path and the repeated one are dropped, while the element with another tag still
    // counts. That leaves "/p/a" and "/p/A", so eight of the ten paths added below fit and the
    // last one kept is "/p/7".
    text << "<PROJECT path=\"/p/a\"/><PROJECT path=\"\"/><PROJECT path=\"/p/a\"/><OTHER path=\"/p/A\"/>";

    for (int i = 0; i < 10; ++i)
        text << "<PROJECT path=\"/p/" << i << "\"/>";

    file.replaceWithText (text + "</VORTISANE_RECENT_PROJECTS>");
    const auto paths = readRecentProjects (file);
    ASSERT_EQ (paths.size(), 10);
    EXPECT_EQ (paths[0], "/p/a");
    EXPECT_EQ (paths[1], "/p/A") << "letter case makes a different path";
    EXPECT_EQ (paths[9], "/p/7");
}

TEST (RecentProjects, ReaderGivesNothingForBadFiles)
{
    ScratchFolder scratch;
    const auto file = scratch.child ("RecentProjects.xml");

    // In turn: an empty file, text that is not XML, a wrong root, and a right root that is never
    // closed.
    for (const auto* text : { "", "not xml", "<OTHER><PROJECT path=\"/p/a\"/></OTHER>", "<VORTISANE_RECENT_PROJECTS><a><a><a>" })
    {
        file.replaceWithText (text);
        EXPECT_TRUE (readRecentProjects (file).isEmpty()) << text;
    }

    EXPECT_TRUE (readRecentProjects (scratch.child ("missing.xml")).isEmpty());
}

TEST (RecentProjects, WriterRoundTripsAndWritesAnEmptyListAsTheRootAlone)
{
    ScratchFolder scratch;
    // The folder "sub" does not exist yet, so the writer has to create it.
    const auto file = scratch.child ("sub/RecentProjects.xml");
    juce::String error;
    ASSERT_TRUE (writeRecentProjectsFile (file, {}, error)) << error;
    const auto text = file.loadFileAsString();
    EXPECT_TRUE (text.contains ("<VORTISANE_RECENT_PROJECTS/>")) << text;
    EXPECT_TRUE (text.contains ("\r\n"));

    ASSERT_TRUE (writeRecentProjectsFile (file, { "/b", "/a" }, error));
    EXPECT_EQ (readRecentProjects (file), juce::StringArray ({ "/b", "/a" }));

    const auto blocker = scratch.child ("blocker");
    blocker.replaceWithText ("x");
    EXPECT_FALSE (writeRecentProjectsFile (blocker.getChildFile ("RecentProjects.xml"), { "/a" }, error));
    EXPECT_EQ (error, "Could not create the Recent Projects folder.");
}

// Projects named by bytes that are not UTF-8 (a Latin-1 name) come back from the list as the same
// files, not as the files their bytes half-decode to.
TEST (RecentProjects, PathsOfBytesThatAreNotUtf8ComeBackExactly)
{
    ScratchFolder scratch;
    const auto file = scratch.child ("RecentProjects.xml");
    // The first path differs from the third in one byte, 0xA0 against a space (0x20), which are
    // equal in their low seven bits. The literal is split because the A would otherwise be read as
    // part of the escape.
    const std::string paths[] { "/p/Song\xa0" "A.vortisaneproject", "/p/caf\xe9.vortisaneproject", "/p/Song A.vortisaneproject" };
    juce::StringArray list;

    for (const auto& path : paths)
        list.add (juce::String (juce::CharPointer_UTF8 (path.data()), juce::CharPointer_UTF8 (path.data() + path.size())));

    juce::String error;
    ASSERT_TRUE (writeRecentProjectsFile (file, list, error)) << error;
    const auto read = readRecentProjects (file);
    ASSERT_EQ (read.size(), (int) std::size (paths));

    for (int i = 0; i < read.size(); ++i)
        EXPECT_EQ (std::string (read[i].toRawUTF8()), paths[i]);

    // Opening one of them again keeps the others, the one whose bytes half-decode to it included.
    RecentProjectList recent (file);
    // This path is already at the front, so the order must stay as it was. Comparing half-decoded
    // text would remove the third path as a duplicate.
    recent.add (list[0]);
    const auto afterOpening = readRecentProjects (file);
    ASSERT_EQ (afterOpening.size(), (int) std::size (paths));
    EXPECT_EQ (std::string (afterOpening[0].toRawUTF8()), paths[0]);
    EXPECT_EQ (std::string (afterOpening[2].toRawUTF8()), paths[2]);
}

TEST (RecentProjects, ListPutsTheNewestFirstKeepsTenAndWritesThrough)
{
    ScratchFolder scratch;
    const auto file = scratch.child ("RecentProjects.xml");
    RecentProjectList list (file);

    // Eleven additions to a list of ten push out the oldest, "/p/0".
    for (int i = 0; i < 11; ++i)
        list.add ("/p/" + juce::String (i));

    const auto paths = list.getPaths();
    ASSERT_EQ (paths.size(), 10);
    EXPECT_EQ (paths[0], "/p/10");
    EXPECT_FALSE (paths.contains ("/p/0"));
    EXPECT_EQ (list.getCurrentProjectPath(), "/p/10");
    EXPECT_EQ (readRecentProjects (file), paths);

    list.add ("/p/5");
    EXPECT_EQ (list.getPaths()[0], "/p/5");
    EXPECT_EQ (list.getPaths().size(), 10) << "a path already listed moves to the front";

    // A new list starts from the file.
    RecentProjectList reopened (file);
    EXPECT_EQ (reopened.getPaths(), list.getPaths());
    // The current project belongs to the object and is not restored from the file.
    EXPECT_TRUE (reopened.getCurrentProjectPath().isEmpty());
}

TEST (RecentProjects, AdditionsOfOtherInstancesAndProcessesSurviveEachWrite)
{
    ScratchFolder scratch;
    const auto file = scratch.child ("RecentProjects.xml");
    RecentProjectList first (file);
    RecentProjectList second (file);

    first.add ("/p/a");
    // The second list was created before "/p/a" was added, so it must read the file again before
    // writing or that entry would be lost.
    second.add ("/p/b");
    EXPECT_EQ (readRecentProjects (file), juce::StringArray ("/p/b", "/p/a"));

    const auto child = fork();
    ASSERT_GE (child, 0);

    if (child == 0)
    {
        RecentProjectList (file).add ("/p/c");
        // _exit ends the child without running destructors, so the scratch folder is left for the
        // parent to use.
        _exit (0);
    }

    int status = 0;
    ASSERT_EQ (waitpid (child, &status, 0), child);
    ASSERT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 0);

    // The first list has seen neither "/p/b" nor "/p/c" in its own additions and must take both
    // from the file.
    first.add ("/p/d");
    EXPECT_EQ (readRecentProjects (file), juce::StringArray ("/p/d", "/p/c", "/p/b", "/p/a"));
    EXPECT_EQ (first.getPaths(), readRecentProjects (file));
}
