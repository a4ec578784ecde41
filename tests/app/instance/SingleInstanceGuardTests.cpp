#include "app/instance/SingleInstanceGuard.h"
#include "tests/support/TestProcessors.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

// The guard across two processes: this binary starts itself again to run the later start, since a
// process never meets its own lock.
using vortisane::SingleInstanceGuard;

namespace
{
constexpr const char* childProfileVariable = "VORTISANE_GUARD_CHILD_PROFILE";
constexpr const char* childTimeoutVariable = "VORTISANE_GUARD_CHILD_TIMEOUT";

juce::File profileFolder()
{
    auto folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("profile");
    folder.createDirectory();
    return folder;
}

// Starts the later start in a child process; it prints the role its claim returned.
bool startLaterStart (juce::ChildProcess& child, const juce::File& profile, int timeoutMilliseconds = 30000)
{
    ::setenv (childProfileVariable, profile.getFullPathName().toRawUTF8(), 1);
    ::setenv (childTimeoutVariable, juce::String (timeoutMilliseconds).toRawUTF8(), 1);
    const auto started = child.start (juce::StringArray {
            juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName(),
            "--gtest_filter=SingleInstanceGuardLaterStart.ClaimsAndPrintsItsRole" });
    ::unsetenv (childProfileVariable);
    ::unsetenv (childTimeoutVariable);
    return started;
}

// What a folder that holds no FIFOs (exFAT or FAT through FUSE) leaves where the pipe was asked for:
// two plain files.
void makePlainFilesAtPipeEnds (const juce::String& pipePath)
{
    for (const auto* end : { "_in", "_out" })
    {
        const juce::File file (pipePath + end);
        file.getParentDirectory().createDirectory();
        ASSERT_TRUE (file.replaceWithText ({})) << file.getFullPathName();
    }
}

juce::String roleOf (juce::ChildProcess& child)
{
    const auto output = child.readAllProcessOutput();
    child.waitForProcessToFinish (60000);
    return output.fromFirstOccurrenceOf ("ROLE=", false, false).upToFirstOccurrenceOf ("\n", false, false).trim();
}

// Starts a later start while the owner's message loop runs: the later start must end as handed over,
// and the owner must hear its command line.
void expectHandOverHeard (SingleInstanceGuard& owner, const juce::File& profile)
{
    auto heard = std::make_shared<juce::StringArray>();
    owner.onAnotherInstance = [heard] (const juce::StringArray& commandLine) { *heard = commandLine; };

    juce::ChildProcess child;
    ASSERT_TRUE (startLaterStart (child, profile));

    for (int i = 0; i < 3000 && heard->isEmpty(); ++i)
        vortisane::testing::pumpMessages (10);

    EXPECT_EQ (roleOf (child), "handedOver");
    EXPECT_EQ (*heard, juce::StringArray ({ "--later" }));
}
} // namespace

// The child's side; skipped unless a test below started it.
TEST (SingleInstanceGuardLaterStart, ClaimsAndPrintsItsRole)
{
    const char* profile = std::getenv (childProfileVariable);

    if (profile == nullptr)
        GTEST_SKIP() << "the later start of the tests below, run in a child process";

    SingleInstanceGuard guard (juce::File (juce::String (juce::CharPointer_UTF8 (profile))), "unused");
    const char* timeout = std::getenv (childTimeoutVariable);
    const auto role = guard.claim ({ "--later" }, timeout != nullptr ? std::atoi (timeout) : 30000);
    std::printf ("\nROLE=%s\n", role == SingleInstanceGuard::Role::owner        ? "owner"
                                : role == SingleInstanceGuard::Role::handedOver ? "handedOver"
                                                                                : "unreachable");
    std::fflush (stdout);
}

TEST (SingleInstanceGuard, ALaterStartHandsOverToARunningOwner)
{
    const auto profile = profileFolder();
    SingleInstanceGuard owner (profile, "unused");
    ASSERT_EQ (owner.claim ({}, 1000), SingleInstanceGuard::Role::owner);

    expectHandOverHeard (owner, profile);
}

TEST (SingleInstanceGuard, AnOwnerShuttingDownRefusesTheHandOverAndTheLaterStartBecomesTheInstance)
{
    const auto profile = profileFolder();
    auto owner = std::make_unique<SingleInstanceGuard> (profile, "unused");
    ASSERT_EQ (owner->claim ({}, 1000), SingleInstanceGuard::Role::owner);

    bool heard = false;
    owner->onAnotherInstance = [&] (const juce::StringArray&) { heard = true; };

    // Shutting down: the message loop has stopped (nothing here pumps it) and the lock is still held
    // while the last files are written.
    owner->refuseHandOvers();

    juce::ChildProcess child;
    ASSERT_TRUE (startLaterStart (child, profile));

    // However long the shutdown takes within the later start's time, that start must not end as
    // handed over to an owner that will never dispatch its command line.
    juce::Thread::sleep (500);
    owner.reset();

    EXPECT_EQ (roleOf (child), "owner");
    vortisane::testing::pumpMessages (50);
    EXPECT_FALSE (heard);
}

// An owner whose profile folder holds no FIFOs cannot be reached. A later start must then open its
// own window after its wait, not end as if an owner had its command line written into a plain file.
TEST (SingleInstanceGuard, ALaterStartNeverHandsOverIntoPlainFilesAtThePipe)
{
    const auto profile = profileFolder();
    const SingleInstanceGuard names (profile, "unused");
    makePlainFilesAtPipeEnds (names.getPipePath());

    // The owner holds the lock but listens nowhere, as on such a folder.
    juce::InterProcessLock ownersLock (names.getLockName());
    ASSERT_TRUE (ownersLock.enter (0));

    juce::ChildProcess child;
    ASSERT_TRUE (startLaterStart (child, profile, 200));

    EXPECT_EQ (roleOf (child), "unreachable");
    EXPECT_EQ (juce::File (names.getPipePath() + "_in").getSize(), 0);

    juce::File (names.getPipePath() + "_in").deleteFile();
    juce::File (names.getPipePath() + "_out").deleteFile();
}

// Plain files at the pipe's names (left there on a folder that held no FIFOs) are the owner's own:
// it replaces them with a working pipe where the folder allows one, and a later start reaches it.
TEST (SingleInstanceGuard, AnOwnerReplacesPlainFilesAtItsPipeAndIsReached)
{
    const auto profile = profileFolder();
    SingleInstanceGuard owner (profile, "unused");
    makePlainFilesAtPipeEnds (owner.getPipePath());
    ASSERT_EQ (owner.claim ({}, 1000), SingleInstanceGuard::Role::owner);

    expectHandOverHeard (owner, profile);
}
