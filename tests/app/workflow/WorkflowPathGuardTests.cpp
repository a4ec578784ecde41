/*
 * Tests a guard that points PATH at a missing folder for a while, so that a program started by
 * name is not found, and later puts the old value back. The tests cover the exact restore, by call
 * and by destructor, the replacement folders it must refuse, and a real launch with a fake ffmpeg
 * in the working folder. They change PATH and the working folder of the whole process, so each one
 * begins by saving both.
 */
#include "app/workflow/WorkflowPathGuard.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

using namespace vortisane;

namespace
{
std::optional<std::string> currentPath()
{
    const char* value = std::getenv ("PATH");
    return value != nullptr ? std::optional<std::string> (value) : std::nullopt;
}

void setPath (const std::optional<std::string>& value)
{
    if (value.has_value())
        ::setenv ("PATH", value->c_str(), 1);
    else
        ::unsetenv ("PATH");
}

// Puts the test process's PATH and working folder back.
struct ProcessEnvironment
{
    // Both members are read at construction, so the object must come first in a test; it is then
    // destroyed last, after any guard.
    std::optional<std::string> path = currentPath();
    juce::File workingFolder = juce::File::getCurrentWorkingDirectory();

    ~ProcessEnvironment()
    {
        setPath (path);
        workingFolder.setAsCurrentWorkingDirectory();
    }
};

// Starts "ffmpeg" by name, as the social export does, and tells whether a program of that name ran.
bool ffmpegByNameRuns (const juce::File& marker)
{
    marker.deleteFile();
    juce::ChildProcess process;

    // The marker decides, not the result of start(): the script creates it, so it exists just when
    // the script ran. The wait gives the child up to 5 s to do so.
    if (process.start (juce::StringArray { "ffmpeg", "-version" }, 0))
        process.waitForProcessToFinish (5000);

    return marker.existsAsFile();
}
} // namespace

TEST (WorkflowPathGuard, PutsBackExactlyWhatWasThereIncludingAnUnsetPath)
{
    ProcessEnvironment environment;

    // An ordinary list, an empty value and no value at all: the last two must not be turned into
    // each other.
    const std::optional<std::string> before[] = { std::string ("/usr/bin:/bin"), std::string(), std::nullopt };

    for (const auto& value : before)
    {
        SCOPED_TRACE (value.has_value() ? "\"" + *value + "\"" : std::string ("unset"));
        setPath (value);

        WorkflowPathGuard guard;
        ASSERT_TRUE (guard.replaceWithMissingFolder());
        EXPECT_TRUE (guard.isChanged());
        EXPECT_EQ (currentPath(), std::optional<std::string> (WorkflowPathGuard::defaultMissingFolder));
        // The second call would save the missing folder as the old PATH, and restore() would then
        // bring that back.
        EXPECT_FALSE (guard.replaceWithMissingFolder()) << "a second replacement would lose the saved value";

        guard.restore();
        EXPECT_FALSE (guard.isChanged());
        EXPECT_EQ (currentPath(), value);

        // Restoring again changes nothing.
        setPath (std::string ("/elsewhere"));
        guard.restore();
        EXPECT_EQ (currentPath(), std::optional<std::string> ("/elsewhere"));
    }

    setPath (std::string ("/usr/bin"));
    {
        WorkflowPathGuard forgotten;
        ASSERT_TRUE (forgotten.replaceWithMissingFolder());
    }
    // The guard was never restored by hand, so its destructor did this.
    EXPECT_EQ (currentPath(), std::optional<std::string> ("/usr/bin"));
}

TEST (WorkflowPathGuard, RefusesAReplacementThatCouldStillFindAProgram)
{
    ProcessEnvironment environment;
    juce::TemporaryFile existing;
    ASSERT_TRUE (existing.getFile().createDirectory().wasOk());

    // An existing folder could hold a program, a relative one depends on the working folder, an
    // empty one means the current folder, and the colon in the last makes a list that still
    // searches /usr/bin.
    for (const auto& folder : { existing.getFile().getFullPathName(), juce::String ("relative/folder"), juce::String(),
                                juce::String ("/nonexistent/a:/usr/bin") })
    {
        SCOPED_TRACE (folder);
        setPath (std::string ("/usr/bin"));
        WorkflowPathGuard guard (folder);
        EXPECT_FALSE (guard.replaceWithMissingFolder());
        EXPECT_FALSE (guard.isChanged());
        EXPECT_EQ (currentPath(), std::optional<std::string> ("/usr/bin"));
    }

    existing.getFile().deleteRecursively();
}

TEST (WorkflowPathGuard, AnFfmpegInTheWorkingFolderIsNotFound)
{
    ProcessEnvironment environment;
    juce::TemporaryFile handle;
    const auto folder = handle.getFile();
    ASSERT_TRUE (folder.createDirectory().wasOk());

    const auto marker = folder.getChildFile ("ran");
    const auto fakeFfmpeg = folder.getChildFile ("ffmpeg");
    // The script uses a shell builtin and absolute paths, so it needs no PATH itself. The line
    // ending is given because JUCE writes CR LF by default, and the CR would become part of the
    // interpreter's name.
    ASSERT_TRUE (fakeFfmpeg.replaceWithText ("#!/bin/sh\n: > '" + marker.getFullPathName() + "'\n", false, false, "\n"));
    ASSERT_TRUE (fakeFfmpeg.setExecutePermission (true));
    ASSERT_TRUE (folder.setAsCurrentWorkingDirectory());

    // The reason an empty PATH is not used: execvp reads it as the current folder.
    setPath (std::string());
    // Also proves that the fake program can run, without which the negative check below would mean
    // nothing.
    EXPECT_TRUE (ffmpegByNameRuns (marker));

    setPath (std::string ("/usr/bin:/bin"));
    WorkflowPathGuard guard;
    ASSERT_TRUE (guard.replaceWithMissingFolder());
    EXPECT_FALSE (ffmpegByNameRuns (marker));

    guard.restore();
    // Leaves the folder before it is deleted, so the process is not left in a working folder that
    // no longer exists.
    environment.workingFolder.setAsCurrentWorkingDirectory();
    folder.deleteRecursively();
}
