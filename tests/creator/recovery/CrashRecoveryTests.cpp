#include "creator/recovery/CrashRecovery.h"

#include "creator/projects/CreatorProjectFile.h"
#include "creator/recovery/AutosaveGeneration.h"
#include "tests/creator/ScratchFolder.h"
#include "tests/creator/projects/ProjectTestSupport.h"
#include "tests/support/SmallDisk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

using vortisane::testing::makeProjectState;
using vortisane::testing::ScratchFolder;
using vortisane::testing::SmallDisk;

namespace
{
constexpr const char* nothing = "No newer unclean-shutdown autosave is available.";
constexpr const char* found = "Vortisane found a valid autosave from an unclean shutdown.";
constexpr const char* fallback = "Vortisane recovered the previous valid autosave because the newest generation is corrupt or incomplete.";
constexpr const char* superseded = "A newer explicit project supersedes the retained autosave.";

CreatorProject autosaveProject (double drive, int64_t timestamp, const juce::String& origin = {})
{
    CreatorProject project;
    project.parameterState = makeProjectState (drive);
    project.autosave = true;
    project.autosaveTimestampMilliseconds = timestamp;
    project.originProjectPath = origin;
    return project;
}

void saveProject (const juce::File& file, const CreatorProject& project)
{
    juce::String error;
    ASSERT_TRUE (saveCreatorProjectFile (file, project, error)) << error;
}

// A recovery over a scratch folder with clocks the test moves and a dirty flag it sets: the wall
// clock, and a steady clock that stands still unless a test moves it.
struct Fixture
{
    ScratchFolder scratch;
    juce::File folder = scratch.child ("Recovery");
    int64_t now = 1'000'000;
    double steady = 5'000.0;
    bool dirty = false;
    int snapshots = 0;
    std::unique_ptr<CrashRecovery> recovery = make();

    std::unique_ptr<CrashRecovery> make()
    {
        return std::make_unique<CrashRecovery> (folder,
                                                CrashRecovery::Links { [this]
                                                                       {
                                                                           ++snapshots;
                                                                           return autosaveProject (snapshots, now);
                                                                       },
                                                                       [this] { return dirty; }, [this] { return now; }, {},
                                                                       [this] { return steady; } });
    }

    // Polls until the running job has ended and the poll has taken it in.
    bool pollUntilIdle (juce::String& message)
    {
        for (int i = 0; i < 1000; ++i)
        {
            if (! recovery->autosaveIfNeeded (message))
                return false;

            if (! recovery->hasAutosaveJob())
                return true;

            juce::Thread::sleep (5);
        }

        return false;
    }

    void writeMarker (const juce::String& text) const
    {
        folder.createDirectory();
        folder.getChildFile ("Session.xml").replaceWithText (text);
    }
};

int64_t millisecondTimeOf (const juce::File& file)
{
    struct stat info;
    ::stat (file.getFullPathName().toRawUTF8(), &info);
    return static_cast<int64_t> (info.st_mtim.tv_sec) * 1000 + static_cast<int64_t> (info.st_mtim.tv_nsec) / 1'000'000;
}

double driveIn (const juce::File& file)
{
    CreatorProject project;
    juce::String error;
    if (! readCreatorProjectFile (file, project, error))
        return -1.0;
    return project.parameterState.getChildWithProperty ("id", "drive").getProperty ("value");
}
} // namespace

TEST (CrashRecovery, StartupCheckDecidesTheOfferFromMarkerAndGenerations)
{
    struct Case
    {
        const char* name;
        const char* marker; // nullptr: none
        int newest;         // 0 none, 1 valid, 2 corrupt, 3 not an autosave
        bool previous;
        bool originNewer;
        bool available;
        const char* message;
        bool usesPrevious;
    };

    const Case cases[] {
        { "no marker", nullptr, 1, false, false, false, nothing, false },
        { "valid newest", "<VORTISANE_SESSION clean=\"0\"/>", 1, false, false, true, found, false },
        { "corrupt newest, valid previous", "<VORTISANE_SESSION clean=\"0\"/>", 2, true, false, true, fallback, true },
        { "newest not an autosave, valid previous", "<VORTISANE_SESSION clean=\"0\"/>", 3, true, false, true, fallback, true },
        { "both invalid", "<VORTISANE_SESSION clean=\"0\"/>", 2, false, false, false, nothing, false },
        { "superseded", "<VORTISANE_SESSION clean=\"0\"/>", 1, false, true, false, superseded, false },
        { "foreign marker", "<OTHER clean=\"0\"/>", 1, false, false, false, nothing, false },
        { "damaged marker", "<VORTISANE_SESSION clean=", 1, false, false, false, nothing, false },
        { "clean 1", "<VORTISANE_SESSION clean=\"1\"/>", 1, false, false, false, nothing, false },
    };

    for (const auto& c : cases)
    {
        Fixture f;
        f.folder.createDirectory();
        const auto origin = f.scratch.child ("origin.vortisaneproject");
        origin.replaceWithText ("x");
        const auto originTime = millisecondTimeOf (origin);
        const auto timestamp = c.originNewer ? originTime : originTime + 1;

        // The start comes after the origin was saved, by the clock that dated it.
        f.now = originTime + 60'000;

        if (c.marker != nullptr)
            f.writeMarker (c.marker);

        const auto newest = f.folder.getChildFile ("Autosave.vortisaneproject");
        const auto previous = f.folder.getChildFile ("Autosave.previous.vortisaneproject");

        if (c.newest != 0)
        {
            auto project = autosaveProject (1.0, timestamp, origin.getFullPathName());
            project.autosave = c.newest != 3;
            saveProject (newest, project);

            if (c.newest == 2)
                newest.replaceWithText (newest.loadFileAsString().replace ("tempo=\"120.0\"", "tempo=\"121.0\""));
        }

        if (c.previous)
            saveProject (previous, autosaveProject (2.0, timestamp, origin.getFullPathName()));

        f.recovery->checkAtStartup();
        const auto offer = f.recovery->getOffer();
        EXPECT_TRUE (offer.checked) << c.name;
        EXPECT_EQ (offer.available, c.available) << c.name;
        EXPECT_EQ (offer.message, juce::String (c.message)) << c.name;
        const auto offered = f.folder.getChildFile ("Autosave.offered.vortisaneproject");

        if (c.available)
        {
            EXPECT_EQ (offer.originProjectPath, origin.getFullPathName()) << c.name;
            EXPECT_EQ (offer.autosaveTimestampMilliseconds, timestamp) << c.name;

            // The offered generation is set aside, out of the autosaves' rotation.
            EXPECT_EQ (offer.autosaveFile, offered) << c.name;
            EXPECT_DOUBLE_EQ (driveIn (offered), c.usesPrevious ? 2.0 : 1.0) << c.name;
            EXPECT_FALSE ((c.usesPrevious ? previous : newest).exists()) << c.name;
        }
        else
        {
            EXPECT_EQ (offer.autosaveFile, newest) << c.name;
            EXPECT_FALSE (offered.exists()) << c.name;
        }

        // The check leaves a marker that says the run is open.
        const auto marker = juce::parseXML (f.folder.getChildFile ("Session.xml"));
        ASSERT_NE (marker, nullptr) << c.name;
        EXPECT_EQ (marker->getStringAttribute ("clean"), "0") << c.name;
        EXPECT_EQ (marker->getStringAttribute ("startedMilliseconds"), juce::String (f.now)) << c.name;
        EXPECT_EQ (marker->getNumAttributes(), 3) << c.name;

        // With the generations it found in the rotation, none of which is its own work.
        juce::StringArray foundAtStart;

        if (c.newest == 1)
            foundAtStart.add (juce::String (timestamp));

        if (c.previous)
            foundAtStart.add (juce::String (timestamp));

        EXPECT_EQ (marker->getStringAttribute ("generationsAtStart"), foundAtStart.joinIntoString (",")) << c.name;
    }
}

TEST (CrashRecovery, CleanMarkIsWrittenOnceAndASecondCheckReadsIt)
{
    Fixture f;
    f.recovery->markCleanShutdown();
    EXPECT_FALSE (f.folder.exists()) << "without a check nothing is written (the plug-in)";

    f.recovery->checkAtStartup();
    saveProject (f.folder.getChildFile ("Autosave.vortisaneproject"), autosaveProject (1.0, juce::Time::currentTimeMillis()));
    f.now = 2'000'000;
    f.recovery->markCleanShutdown();

    const auto marker = juce::parseXML (f.folder.getChildFile ("Session.xml"));
    ASSERT_NE (marker, nullptr);
    EXPECT_EQ (marker->getStringAttribute ("clean"), "1");
    EXPECT_EQ (marker->getStringAttribute ("closedMilliseconds"), "2000000");
    EXPECT_FALSE (marker->hasAttribute ("startedMilliseconds"));
    EXPECT_FALSE (f.recovery->getOffer().checked);

    f.now = 3'000'000;
    f.recovery->markCleanShutdown();
    EXPECT_EQ (juce::parseXML (f.folder.getChildFile ("Session.xml"))->getStringAttribute ("closedMilliseconds"), "2000000");

    // Generations remain, but the last run closed cleanly.
    f.recovery->checkAtStartup();
    EXPECT_FALSE (f.recovery->getOffer().available);
    EXPECT_EQ (f.recovery->getOffer().message, nothing);
}

TEST (CrashRecovery, AutosaveStartsWhenDirtyAndThenOnlyAfterTheInterval)
{
    Fixture f;
    juce::String message;
    EXPECT_TRUE (f.recovery->autosaveIfNeeded (message));
    EXPECT_EQ (f.snapshots, 0) << "clean work is not saved";

    f.dirty = true;
    ASSERT_TRUE (f.pollUntilIdle (message)) << message;
    EXPECT_EQ (f.snapshots, 1);
    EXPECT_DOUBLE_EQ (driveIn (f.folder.getChildFile ("Autosave.vortisaneproject")), 1.0);
    EXPECT_FALSE (f.folder.getChildFile ("Autosave.previous.vortisaneproject").exists());

    // The interval counts from the completion, which the poll saw at f.now.
    f.now += 29'999;
    EXPECT_TRUE (f.recovery->autosaveIfNeeded (message));
    EXPECT_EQ (f.snapshots, 1);

    f.now += 1;
    ASSERT_TRUE (f.pollUntilIdle (message)) << message;
    EXPECT_EQ (f.snapshots, 2);
    EXPECT_DOUBLE_EQ (driveIn (f.folder.getChildFile ("Autosave.vortisaneproject")), 2.0);
    EXPECT_DOUBLE_EQ (driveIn (f.folder.getChildFile ("Autosave.previous.vortisaneproject")), 1.0) << "rotated";

    CreatorProject read;
    juce::String error;
    ASSERT_TRUE (readCreatorProjectFile (f.folder.getChildFile ("Autosave.vortisaneproject"), read, error));
    EXPECT_TRUE (read.autosave);
    EXPECT_EQ (read.autosaveTimestampMilliseconds, f.now);
}

TEST (CrashRecovery, RotationFailuresAreReportedAndTheNewestGenerationSurvives)
{
    Fixture f;
    f.dirty = true;
    juce::String message;
    ASSERT_TRUE (f.pollUntilIdle (message));
    const auto newest = f.folder.getChildFile ("Autosave.vortisaneproject");
    const auto before = newest.loadFileAsString();

    // A folder that is not empty, where the previous generation goes, cannot be replaced.
    f.folder.getChildFile ("Autosave.previous.vortisaneproject/inside").create();
    f.now += 30'000;
    bool ok = true;

    for (int i = 0; i < 500 && ok && message.isEmpty(); ++i, juce::Thread::sleep (5))
        ok = f.recovery->autosaveIfNeeded (message);

    EXPECT_FALSE (ok);
    EXPECT_EQ (message, "Autosave failed: the previous bounded generation could not be replaced.");
    EXPECT_EQ (newest.loadFileAsString(), before);
    f.recovery->cancelAutosave();

    // A copy of the newest generation that cannot be written (root writes in read-only folders, so only others see it).
    if (::geteuid() != 0)
    {
        f.folder.getChildFile ("Autosave.previous.vortisaneproject").deleteRecursively();
        f.folder.getChildFile ("Autosave.previous.vortisaneproject").replaceWithText ("old");
        ::chmod (f.folder.getFullPathName().toRawUTF8(), 0555);
        CreatorProject project = autosaveProject (5.0, 1);
        std::atomic<float> progress { 0.0f };
        std::atomic<bool> cancel { false };
        EXPECT_FALSE (vortisane::recovery::writeAutosaveGeneration (project, newest, f.scratch.child ("t.vortisaneproject"), progress,
                                                                    cancel, message));
        EXPECT_EQ (message, "the last valid generation could not be retained.");
        EXPECT_EQ (f.folder.getChildFile ("Autosave.previous.vortisaneproject").loadFileAsString(), "old");
        ::chmod (f.folder.getFullPathName().toRawUTF8(), 0755);
    }
}

// A fault that persists (here a folder where the newest generation is published) is retried after
// 2 s, 4 s, 8 s ... rather than at every poll; a success ends the waiting.
TEST (CrashRecovery, FailedAutosavesAreRetriedAfterDoublingWaits)
{
    Fixture f;
    f.dirty = true;
    const auto blocker = f.folder.getChildFile ("Autosave.vortisaneproject/inside");
    ASSERT_TRUE (blocker.create());

    const auto start = f.now;
    std::vector<int64_t> attempts;
    juce::String message;

    // Polls at the editor's 60 Hz for 61 s of the clock; each poll waits for a job it started.
    for (; f.now - start <= 61'000; f.now += 16)
    {
        const auto before = f.snapshots;
        f.recovery->autosaveIfNeeded (message);

        if (f.snapshots != before)
        {
            attempts.push_back (f.now - start);

            // The job refuses a folder at its destination as it starts, or fails when it publishes.
            if (message.isEmpty())
            {
                ASSERT_FALSE (f.pollUntilIdle (message));
            }

            EXPECT_TRUE (message.startsWith ("Autosave failed: ")) << message;
        }
    }

    const std::vector<int64_t> expected { 0, 2000, 6000, 14000, 30000 };
    ASSERT_EQ (attempts.size(), expected.size());

    // Each attempt starts at the first poll at or after its time (the polls fall every 16 ms).
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_GE (attempts[i], expected[i]) << i;
        EXPECT_LT (attempts[i], expected[i] + 16 * (int64_t) (i + 1)) << i;
    }

    // Once the fault is gone, the next attempt succeeds and the ordinary interval applies again.
    blocker.getParentDirectory().deleteRecursively();
    f.now = start + 200'000;
    ASSERT_TRUE (f.pollUntilIdle (message)) << message;
    const auto saved = f.snapshots;
    EXPECT_DOUBLE_EQ (driveIn (f.folder.getChildFile ("Autosave.vortisaneproject")), saved);

    f.now += 29'999;
    EXPECT_TRUE (f.recovery->autosaveIfNeeded (message));
    EXPECT_EQ (f.snapshots, saved);
    f.now += 1;
    ASSERT_TRUE (f.pollUntilIdle (message)) << message;
    EXPECT_EQ (f.snapshots, saved + 1);
}

// The wall clock set back while the program runs (a time sync correcting a clock that ran ahead, as a
// dual-boot machine's does after start-up) must not hold the autosaves back until it has caught up
// with the time of the last autosave or of the next planned retry.
TEST (CrashRecovery, AutosavesGoOnWhenTheClockIsSetBack)
{
    constexpr int64_t hours = 3'600'000;

    {
        Fixture f;
        f.now = 100 * hours;
        f.dirty = true;
        juce::String message;
        ASSERT_TRUE (f.pollUntilIdle (message)) << message;
        ASSERT_EQ (f.snapshots, 1);

        f.now -= 2 * hours;
        ASSERT_TRUE (f.pollUntilIdle (message)) << message;
        EXPECT_EQ (f.snapshots, 2) << "the work changed since is autosaved at once";
        EXPECT_DOUBLE_EQ (driveIn (f.folder.getChildFile ("Autosave.vortisaneproject")), 2.0);

        // From there the interval counts on the corrected clock.
        f.now += 29'999;
        EXPECT_TRUE (f.recovery->autosaveIfNeeded (message));
        EXPECT_EQ (f.snapshots, 2);
        f.now += 1;
        ASSERT_TRUE (f.pollUntilIdle (message)) << message;
        EXPECT_EQ (f.snapshots, 3);
    }

    {
        // A failed autosave waits for its retry; the clock set back a day leaves no day-long wait.
        Fixture f;
        f.now = 100 * hours;
        f.dirty = true;
        const auto blocker = f.folder.getChildFile ("Autosave.vortisaneproject/inside");
        ASSERT_TRUE (blocker.create());
        juce::String message;
        EXPECT_FALSE (f.pollUntilIdle (message));
        ASSERT_EQ (f.snapshots, 1);

        blocker.getParentDirectory().deleteRecursively();
        f.now -= 24 * hours;
        ASSERT_TRUE (f.pollUntilIdle (message)) << message;
        EXPECT_EQ (f.snapshots, 2);
        EXPECT_DOUBLE_EQ (driveIn (f.folder.getChildFile ("Autosave.vortisaneproject")), 2.0);
    }
}

// A time sync that sets the wall clock back by less than the wait (a correction of a few seconds)
// must not stretch the wait by as much: the next autosave, or the retry after a failed one, comes when
// the wait has passed on a clock that nothing sets, and not before.
TEST (CrashRecovery, AutosavesKeepTheirRhythmWhenTheClockIsSetBackALittle)
{
    struct Case
    {
        const char* name;
        bool failing;        // the last attempt failed (its retry waits 2 s) rather than succeeded (30 s)
        int64_t wait;        // the wait before the next attempt
        int64_t stepBack;    // how far the wall clock is set back meanwhile
    };

    const Case cases[] {
        { "interval after an autosave, clock set back 25 s", false, 30'000, 25'000 },
        { "interval after an autosave, clock set back 1 s", false, 30'000, 1'000 },
        { "retry after a failure, clock set back 200 s", true, 2'000, 200'000 },
    };

    for (const auto& c : cases)
    {
        Fixture f;
        f.dirty = true;
        const auto blocker = f.folder.getChildFile ("Autosave.vortisaneproject/inside");
        juce::String message;

        if (c.failing)
        {
            ASSERT_TRUE (blocker.create()) << c.name;
            ASSERT_FALSE (f.pollUntilIdle (message)) << c.name;
            blocker.getParentDirectory().deleteRecursively();
        }
        else
        {
            ASSERT_TRUE (f.pollUntilIdle (message)) << c.name << ": " << message;
        }

        ASSERT_EQ (f.snapshots, 1) << c.name;

        // Part of the wait passes, the clock is set back, and the rest passes.
        f.now += c.wait / 2;
        f.steady += (double) (c.wait / 2);
        f.now -= c.stepBack;
        f.now += c.wait / 2 - 1;
        f.steady += (double) (c.wait / 2 - 1);
        EXPECT_TRUE (f.recovery->autosaveIfNeeded (message)) << c.name << ": " << message;
        EXPECT_EQ (f.snapshots, 1) << c.name << ": nothing before the wait has passed";

        f.now += 1;
        f.steady += 1.0;
        ASSERT_TRUE (f.pollUntilIdle (message)) << c.name << ": " << message;
        EXPECT_EQ (f.snapshots, 2) << c.name << ": the wait has passed";
        EXPECT_DOUBLE_EQ (driveIn (f.folder.getChildFile ("Autosave.vortisaneproject")), 2.0) << c.name;
    }
}

// A Recovery folder on the disk, with where its newest and previous generations go.
static std::tuple<juce::File, juce::File, juce::File> recoveryFolderOn (const SmallDisk& disk)
{
    const auto folder = disk.root().getChildFile ("Recovery");
    folder.createDirectory();
    return { folder, folder.getChildFile ("Autosave.vortisaneproject"), folder.getChildFile ("Autosave.previous.vortisaneproject") };
}

// On a full disk an autosave fails before it touches either generation.
TEST (CrashRecovery, AFullDiskKeepsBothGenerations)
{
    SmallDisk disk (48);

    if (! disk.isMounted())
        GTEST_SKIP() << disk.reason();

    const auto [folder, newest, previous] = recoveryFolderOn (disk);
    saveProject (newest, autosaveProject (2.0, 2));
    saveProject (previous, autosaveProject (1.0, 1));

    // Fill the disk to the last byte.
    {
        juce::FileOutputStream filler (disk.root().getChildFile ("filler"));
        ASSERT_TRUE (filler.openedOk());
        const juce::HeapBlock<char> block (4096, true);

        while (disk.freeBytes() > 0 && filler.write (block, 4096))
            if (filler.flush(); ! filler.getStatus().wasOk())
                break;
    }

    int64_t now = 1'000'000;
    int snapshots = 0;
    CrashRecovery recovery (folder, { [&]
                                      {
                                          ++snapshots;
                                          return autosaveProject (3.0, now);
                                      },
                                      [] { return true; }, [&] { return now; } });

    juce::String message;

    for (int attempt = 0; attempt < 3; ++attempt, now += 300'000)
    {
        bool ok = true;

        for (int i = 0; i < 1000 && ok && (message.isEmpty() || recovery.hasAutosaveJob()); ++i, juce::Thread::sleep (5))
            ok = recovery.autosaveIfNeeded (message);

        EXPECT_FALSE (ok) << attempt;
        EXPECT_TRUE (message.startsWith ("Autosave failed: ")) << message;
        message.clear();
    }

    EXPECT_EQ (snapshots, 3);
    EXPECT_DOUBLE_EQ (driveIn (newest), 2.0);
    EXPECT_DOUBLE_EQ (driveIn (previous), 1.0) << "a failed autosave removed the last good previous generation";
}

// The previous generation is replaced by a copy of the newest one. On a disk that holds the new
// generation but not that whole copy, the rotation fails and the previous generation stays as it was:
// JUCE's file copy did not see its failed writes, and a cut-off copy replaced the previous generation.
TEST (CrashRecovery, ACopyThatDoesNotFitLeavesThePreviousGenerationWhole)
{
    SmallDisk disk (96);

    if (! disk.isMounted())
        GTEST_SKIP() << disk.reason();

    const auto [folder, newest, previous] = recoveryFolderOn (disk);
    saveProject (previous, autosaveProject (1.0, 1));

    // A newest generation of 160 KB (the copy takes its bytes as they are), then 80 KB left free.
    constexpr int newestBytes = 160 * 1024;
    const juce::HeapBlock<char> text (newestBytes, true);
    std::fill (text.get(), text.get() + newestBytes, 'x');
    ASSERT_TRUE (newest.replaceWithData (text, newestBytes));
    {
        const auto fill = disk.freeBytes() - 80 * 1024;
        ASSERT_GT (fill, 0);
        juce::FileOutputStream filler (disk.root().getChildFile ("filler"));
        ASSERT_TRUE (filler.write (juce::HeapBlock<char> ((size_t) fill, true), (size_t) fill));
        filler.flush();
        ASSERT_TRUE (filler.getStatus().wasOk());
    }

    std::atomic<float> progress { 0.0f };
    const std::atomic<bool> cancel { false };
    juce::String message;
    const auto destination = folder.getChildFile ("Autosave.next.vortisaneproject");

    EXPECT_FALSE (vortisane::recovery::writeAutosaveGeneration (autosaveProject (3.0, 3), newest, destination, progress, cancel, message));
    EXPECT_EQ (message, "the last valid generation could not be retained.");
    EXPECT_DOUBLE_EQ (driveIn (previous), 1.0) << previous.getSize() << " bytes";
    EXPECT_EQ (newest.getSize(), newestBytes);

    juce::StringArray left;

    for (const auto& file : folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
        left.add (file.getFileName());

    left.sort (false);
    EXPECT_EQ (left.joinIntoString (", "), "Autosave.next.vortisaneproject, Autosave.previous.vortisaneproject, Autosave.vortisaneproject");
}

TEST (CrashRecovery, DiscardCancelsTheJobAndRemovesBothGenerations)
{
    Fixture f;
    f.folder.createDirectory();
    saveProject (f.folder.getChildFile ("Autosave.vortisaneproject"), autosaveProject (1.0, 5));
    saveProject (f.folder.getChildFile ("Autosave.previous.vortisaneproject"), autosaveProject (2.0, 4));
    f.writeMarker ("<VORTISANE_SESSION clean=\"0\"/>");
    f.recovery->checkAtStartup();
    ASSERT_TRUE (f.recovery->getOffer().available);

    f.dirty = true;
    juce::String message;
    f.recovery->autosaveIfNeeded (message);

    juce::String error;
    EXPECT_TRUE (f.recovery->discardGenerations (error)) << error;
    EXPECT_TRUE (error.isEmpty());
    EXPECT_FALSE (f.folder.getChildFile ("Autosave.vortisaneproject").exists());
    EXPECT_FALSE (f.folder.getChildFile ("Autosave.previous.vortisaneproject").exists());
    const auto offer = f.recovery->getOffer();
    EXPECT_FALSE (offer.available);
    EXPECT_EQ (offer.message, "Recovery generations were discarded.");
    EXPECT_EQ (offer.autosaveFile, f.folder.getChildFile ("Autosave.vortisaneproject"));
    EXPECT_EQ (f.folder.findChildFiles (juce::File::findFiles, false, "*temp*").size(), 0) << "the job left nothing";

    // A generation that cannot go keeps the offer as it was.
    f.folder.getChildFile ("Autosave.vortisaneproject").createDirectory();
    f.folder.getChildFile ("Autosave.vortisaneproject/inside").replaceWithText ("x");
    f.recovery->withdrawOffer();
    EXPECT_TRUE (f.recovery->discardGenerations (error)) << "a folder is not a generation file";
}

namespace
{
// A run that crashed after autosaving work with drive 55, then a new start of the program.
struct CrashedRun : Fixture
{
    juce::File offered = folder.getChildFile ("Autosave.offered.vortisaneproject");
    juce::File newest = folder.getChildFile ("Autosave.vortisaneproject");

    CrashedRun()
    {
        folder.createDirectory();
        saveProject (newest, autosaveProject (55.0, 5));
        saveProject (folder.getChildFile ("Autosave.previous.vortisaneproject"), autosaveProject (54.0, 4));
        writeMarker ("<VORTISANE_SESSION clean=\"0\"/>");
        recovery->checkAtStartup();
    }

    // The editor's 60 Hz polls over a span of the clock, with the work dirty all along.
    void pollFor (int64_t milliseconds)
    {
        dirty = true;
        juce::String message;

        for (const auto end = now + milliseconds; now <= end; now += 16)
        {
            recovery->autosaveIfNeeded (message);
            EXPECT_TRUE (message.isEmpty()) << message;

            if (recovery->hasAutosaveJob())
            {
                EXPECT_TRUE (pollUntilIdle (message)) << message;
            }
        }
    }

    // The program ends (cleanly, or killed: the marker still says the run is open) and starts again.
    void restart (bool clean)
    {
        recovery.reset();

        if (! clean)
            writeMarker ("<VORTISANE_SESSION clean=\"0\"/>");

        recovery = make();
        recovery->checkAtStartup();
    }
};
} // namespace

// Until the user restores or discards it, the offered work survives the autosaves of the new run, an
// explicit save of other work, and the end of the run: it is offered again at the next start.
TEST (CrashRecovery, AnUnansweredOfferSurvivesAutosavesAndIsMadeAgain)
{
    for (const bool cleanExit : { true, false })
    {
        SCOPED_TRACE (cleanExit ? "clean exit" : "second crash without autosave");
        CrashedRun run;
        ASSERT_TRUE (run.recovery->getOffer().available);
        ASSERT_EQ (run.recovery->getOffer().autosaveFile, run.offered);

        run.pollFor (65'000);
        EXPECT_GE (run.snapshots, 3) << "the new run's work is autosaved meanwhile";
        EXPECT_DOUBLE_EQ (driveIn (run.newest), run.snapshots);
        EXPECT_DOUBLE_EQ (driveIn (run.offered), 55.0);

        juce::String error;
        EXPECT_TRUE (run.recovery->discardSupersededGenerations (error)) << error;
        EXPECT_FALSE (run.newest.exists()) << "an explicit save still removes the run's own autosaves";
        EXPECT_DOUBLE_EQ (driveIn (run.offered), 55.0);
        EXPECT_TRUE (run.recovery->getOffer().available);

        // A plug-in instance saving a project shares the folder but never made the offer.
        CrashRecovery plugin (run.folder, CrashRecovery::Links { [] { return CreatorProject(); }, [] { return false; }, {} });
        EXPECT_TRUE (plugin.discardSupersededGenerations (error)) << error;
        EXPECT_DOUBLE_EQ (driveIn (run.offered), 55.0);

        run.restart (cleanExit);

        const auto offer = run.recovery->getOffer();
        EXPECT_TRUE (offer.available);
        EXPECT_EQ (offer.message, found);
        EXPECT_EQ (offer.autosaveFile, run.offered);
        EXPECT_EQ (offer.autosaveTimestampMilliseconds, 5);
        EXPECT_DOUBLE_EQ (driveIn (offer.autosaveFile), 55.0);
    }
}

// The answers end the offer: Discard removes the offered work at once; a restore keeps it until an
// autosave holds the restored work, then nothing is offered again.
TEST (CrashRecovery, AnsweredOffersAreNotMadeAgain)
{
    {
        CrashedRun run;
        juce::String error;
        ASSERT_TRUE (run.recovery->discardGenerations (error)) << error;
        EXPECT_FALSE (run.offered.exists());
        run.restart (false);
        EXPECT_FALSE (run.recovery->getOffer().available);
    }

    {
        CrashedRun run;
        run.recovery->withdrawOffer(); // the restored project was published
        run.restart (false);
        EXPECT_TRUE (run.recovery->getOffer().available) << "a crash before any autosave of the restored work offers it again";

        run.recovery->withdrawOffer();
        run.pollFor (100);
        EXPECT_FALSE (run.offered.exists());
        EXPECT_DOUBLE_EQ (driveIn (run.newest), run.snapshots);
        run.restart (true);
        EXPECT_FALSE (run.recovery->getOffer().available);
        EXPECT_EQ (run.recovery->getOffer().message, nothing);
    }
}

// A newer crash offers its own work in place of an older unanswered offer.
TEST (CrashRecovery, ANewerCrashReplacesAnOlderUnansweredOffer)
{
    CrashedRun run;
    run.pollFor (100);
    const auto newerDrive = (double) run.snapshots;
    run.restart (false);

    const auto offer = run.recovery->getOffer();
    EXPECT_TRUE (offer.available);
    EXPECT_EQ (offer.autosaveFile, run.offered);
    EXPECT_DOUBLE_EQ (driveIn (run.offered), newerDrive);
}

// The offer a run left unanswered was set aside at its start, so whatever that run autosaved is newer
// work, even when the clock was set back meanwhile and stamped it earlier than the offered autosave.
TEST (CrashRecovery, ANewerCrashReplacesAnOlderUnansweredOfferWhereverTheClockStood)
{
    Fixture f;
    const auto newest = f.folder.getChildFile ("Autosave.vortisaneproject");
    const auto offered = f.folder.getChildFile ("Autosave.offered.vortisaneproject");
    const auto marker = f.folder.getChildFile ("Session.xml");
    f.folder.createDirectory();
    saveProject (newest, autosaveProject (55.0, 50'000'000));
    f.writeMarker ("<VORTISANE_SESSION clean=\"0\"/>");
    f.now = 60'000'000;
    f.recovery->checkAtStartup();
    ASSERT_TRUE (f.recovery->getOffer().available);

    // Left unanswered; the clock is set back to before the offered autosave, and the work autosaved.
    f.now = 10'000'000;
    f.dirty = true;
    juce::String message;
    ASSERT_TRUE (f.pollUntilIdle (message)) << message;
    ASSERT_DOUBLE_EQ (driveIn (newest), 1.0);

    // Killed: the marker the check wrote stays as it was.
    const auto left = marker.loadFileAsString();
    f.recovery.reset();
    marker.replaceWithText (left);
    f.recovery = f.make();
    f.recovery->checkAtStartup();

    const auto offer = f.recovery->getOffer();
    EXPECT_TRUE (offer.available);
    EXPECT_EQ (offer.autosaveFile, offered);
    EXPECT_DOUBLE_EQ (driveIn (offered), 1.0);
}

// Where the offered generation cannot be set aside, no autosave starts while the offer stands.
TEST (CrashRecovery, AnOfferThatCannotBeSetAsideHoldsTheAutosaves)
{
    Fixture f;
    f.folder.getChildFile ("Autosave.offered.vortisaneproject/inside").create();
    const auto newest = f.folder.getChildFile ("Autosave.vortisaneproject");
    saveProject (newest, autosaveProject (55.0, 5));
    f.writeMarker ("<VORTISANE_SESSION clean=\"0\"/>");
    f.recovery->checkAtStartup();

    ASSERT_TRUE (f.recovery->getOffer().available);
    EXPECT_EQ (f.recovery->getOffer().autosaveFile, newest);

    f.dirty = true;
    juce::String message;

    for (int i = 0; i < 100; ++i, f.now += 1'000)
        EXPECT_TRUE (f.recovery->autosaveIfNeeded (message));

    EXPECT_EQ (f.snapshots, 0);
    juce::String error;
    EXPECT_TRUE (f.recovery->discardSupersededGenerations (error));
    EXPECT_DOUBLE_EQ (driveIn (newest), 55.0);

    f.recovery->withdrawOffer();
    ASSERT_TRUE (f.pollUntilIdle (message)) << message;
    EXPECT_EQ (f.snapshots, 1);
}


// Autosaves that were already there when the run that ended uncleanly started are not that run's
// work: the run that wrote them closed cleanly and its work came back from the program's settings.
// Offering them after a later crash said they were the crash's work and put older work over newer.
TEST (CrashRecovery, OnlyTheAutosavesOfTheRunThatEndedUncleanlyAreOffered)
{
    Fixture f;
    const auto newest = f.folder.getChildFile ("Autosave.vortisaneproject");
    const auto previous = f.folder.getChildFile ("Autosave.previous.vortisaneproject");
    const auto offered = f.folder.getChildFile ("Autosave.offered.vortisaneproject");
    const auto marker = f.folder.getChildFile ("Session.xml");
    juce::String message;

    // The program ends without closing: the marker its check wrote stays as it was.
    const auto crash = [&]
    {
        const auto left = marker.loadFileAsString();
        f.recovery.reset();
        marker.replaceWithText (left);
    };

    const auto start = [&] (int64_t now)
    {
        f.now = now;
        f.dirty = false;
        f.recovery = f.make();
        f.recovery->checkAtStartup();
    };

    const auto autosaveAt = [&] (int64_t now)
    {
        f.now = now;
        f.dirty = true;
        ASSERT_TRUE (f.pollUntilIdle (message)) << message;
    };

    // A run autosaves twice and closes cleanly; the next one starts, changes nothing and is killed.
    f.recovery->checkAtStartup();
    autosaveAt (1'000'000);
    autosaveAt (1'040'000);
    ASSERT_TRUE (previous.existsAsFile());
    f.recovery->markCleanShutdown();
    start (2'000'000);
    EXPECT_FALSE (f.recovery->getOffer().available);
    crash();

    start (3'000'000);
    EXPECT_FALSE (f.recovery->getOffer().available);
    EXPECT_EQ (f.recovery->getOffer().message, nothing);
    EXPECT_FALSE (offered.exists());
    EXPECT_DOUBLE_EQ (driveIn (newest), 2.0) << "the generations stay where they are";

    // Nor is the older generation taken in place of a damaged newer one.
    crash();
    newest.replaceWithText ("damaged");
    start (4'000'000);
    EXPECT_FALSE (f.recovery->getOffer().available);
    EXPECT_EQ (f.recovery->getOffer().message, nothing);

    // What the killed run autosaved is its own work and is offered, its own earlier generation too
    // when the newest is damaged.
    autosaveAt (4'000'000);
    autosaveAt (4'040'000);
    const auto lastDrive = (double) f.snapshots;
    crash();
    start (5'000'000);
    EXPECT_TRUE (f.recovery->getOffer().available);
    EXPECT_EQ (f.recovery->getOffer().message, found);
    EXPECT_DOUBLE_EQ (driveIn (f.recovery->getOffer().autosaveFile), lastDrive);

    juce::String error;
    ASSERT_TRUE (f.recovery->discardGenerations (error)) << error;
    autosaveAt (5'000'000);
    autosaveAt (5'040'000);
    crash();
    newest.replaceWithText ("damaged");
    start (6'000'000);
    EXPECT_TRUE (f.recovery->getOffer().available);
    EXPECT_EQ (f.recovery->getOffer().message, fallback);
    EXPECT_DOUBLE_EQ (driveIn (f.recovery->getOffer().autosaveFile), lastDrive + 1.0);
}

// Which generations the run that ended uncleanly wrote does not depend on the wall clock: a clock set
// back after the start (a time sync correcting a clock that ran ahead) stamps that run's autosaves
// earlier than its start, and a clock behind at the start (a machine without a battery-backed clock,
// before its time sync) starts the run earlier than the autosaves an earlier clean run left.
TEST (CrashRecovery, TheEndedRunsAutosavesAreOfferedWhereverTheClockStood)
{
    struct Case
    {
        const char* name;
        int64_t cleanRunAutosave;              // the generation a run that closed cleanly left
        int64_t crashedRunStart;               // when the run that was killed started
        std::vector<int64_t> crashedAutosaves; // the times of that run's autosaves
        bool damageNewest;
        bool offered;
        double drive; // of the offered generation
    };

    const std::vector<Case> cases {
        { "clock set back after the start", 10'000'000, 50'000'000, { 20'000'000 }, false, true, 2.0 },
        { "clock set back after the start, newest damaged", 10'000'000, 50'000'000, { 20'000'000, 20'040'000 }, true, true, 2.0 },
        { "clock set back, newest damaged, only the clean run's left", 10'000'000, 50'000'000, { 20'000'000 }, true, false, 0.0 },
        { "clock behind at the start, nothing autosaved", 10'000'000, 5'000'000, {}, false, false, 0.0 },
        { "clock behind at the start, autosaved", 10'000'000, 5'000'000, { 6'000'000 }, false, true, 2.0 },
        { "clock steady, nothing autosaved", 10'000'000, 20'000'000, {}, false, false, 0.0 },
        { "clock steady, autosaved", 10'000'000, 20'000'000, { 21'000'000 }, false, true, 2.0 },
    };

    for (const auto& c : cases)
    {
        Fixture f;
        const auto marker = f.folder.getChildFile ("Session.xml");
        juce::String message;

        const auto autosaveAt = [&] (int64_t now)
        {
            f.now = now;
            f.dirty = true;
            ASSERT_TRUE (f.pollUntilIdle (message)) << c.name << ": " << message;
        };

        f.now = c.cleanRunAutosave;
        f.recovery->checkAtStartup();
        autosaveAt (c.cleanRunAutosave);
        f.recovery->markCleanShutdown();

        f.now = c.crashedRunStart;
        f.dirty = false;
        f.recovery = f.make();
        f.recovery->checkAtStartup();
        ASSERT_FALSE (f.recovery->getOffer().available) << c.name;

        for (const auto time : c.crashedAutosaves)
            autosaveAt (time);

        // Killed: the marker the check wrote stays as it was.
        const auto left = marker.loadFileAsString();
        f.recovery.reset();
        marker.replaceWithText (left);

        if (c.damageNewest)
            f.folder.getChildFile ("Autosave.vortisaneproject").replaceWithText ("damaged");

        f.now = 60'000'000;
        f.recovery = f.make();
        f.recovery->checkAtStartup();
        const auto offer = f.recovery->getOffer();
        EXPECT_EQ (offer.available, c.offered) << c.name;
        EXPECT_EQ (offer.message, juce::String (c.offered ? (c.damageNewest ? fallback : found) : nothing)) << c.name;

        if (c.offered)
        {
            EXPECT_DOUBLE_EQ (driveIn (offer.autosaveFile), c.drive) << c.name;
        }
    }
}

// A list of the generations at the start that is not a short list of plain times is no list: the
// start time decides then, as for a marker written before the list existed.
TEST (CrashRecovery, AMarkersListOfGenerationsIsTakenOnlyWhenItIsPlain)
{
    struct Case
    {
        const char* attribute; // nullptr: none
        bool known;
        std::vector<int64_t> times;
    };

    const Case cases[] {
        { nullptr, false, {} },
        { "", true, {} },
        { "1797525965669", true, { 1797525965669 } },
        { "1797525965669,-2000", true, { 1797525965669, -2000 } },
        { "1,2,3", false, {} },
        { "1,,2", false, {} },
        { "12x", false, {} },
        { "9999999999999999999", false, {} },
        { " 1", false, {} },
    };

    for (const auto& c : cases)
    {
        ScratchFolder scratch;
        const auto marker = scratch.child ("Session.xml");
        juce::XmlElement root ("VORTISANE_SESSION");
        root.setAttribute ("clean", "0");
        root.setAttribute ("startedMilliseconds", "5000");

        if (c.attribute != nullptr)
            root.setAttribute ("generationsAtStart", c.attribute);

        ASSERT_TRUE (marker.replaceWithText (root.toString()));
        const auto read = vortisane::recovery::readSessionMarker (marker);
        const auto name = c.attribute == nullptr ? "(none)" : c.attribute;
        EXPECT_FALSE (read.clean) << name;
        EXPECT_EQ (read.startedMilliseconds, 5000) << name;
        EXPECT_EQ (read.generationsAtStartKnown, c.known) << name;
        EXPECT_EQ (read.generationsAtStart, c.times) << name;
    }
}

// The project saved during the run is named in the marker by its bytes, also when they are not UTF-8.
TEST (CrashRecovery, TheMarkerNamesASavedProjectByItsBytes)
{
    for (const std::string path : { "/p/Song\xa0" "A.vortisaneproject", "/p/caf\xe9.vortisaneproject", "/p/Caf\xc3\xa9.vortisaneproject" })
    {
        ScratchFolder scratch;
        const auto marker = scratch.child ("Session.xml");
        const juce::String saved (juce::CharPointer_UTF8 (path.data()), juce::CharPointer_UTF8 (path.data() + path.size()));
        ASSERT_TRUE (vortisane::recovery::writeSessionMarker (marker, false, 5000, saved));
        const auto read = vortisane::recovery::readSessionMarker (marker);
        EXPECT_FALSE (read.clean);
        EXPECT_EQ (std::string (read.savedProjectPath.toRawUTF8()), path);
    }
}

// A start on a full disk could not mark the run as open, and the marker went on saying that the last
// run had closed cleanly. Space was freed, the autosaves of the run succeeded, and after a crash its
// work was not offered: the next run took the crash for a clean exit.
TEST (CrashRecovery, ARunThatCouldNotMarkItselfOpenAtItsStartIsStillRecoveredAfterACrash)
{
    SmallDisk disk (48);

    if (! disk.isMounted())
        GTEST_SKIP() << disk.reason();

    const auto folder = std::get<0> (recoveryFolderOn (disk));
    const auto marker = folder.getChildFile ("Session.xml");
    const auto filler = disk.root().getChildFile ("filler");
    int64_t now = 1'000'000;
    auto make = [&]
    {
        return std::make_unique<CrashRecovery> (folder, CrashRecovery::Links { [&] { return autosaveProject (7.0, now); }, [] { return true; },
                                                                               [&] { return now; } });
    };

    // The run before closed cleanly.
    {
        auto before = make();
        before->checkAtStartup();
    }
    ASSERT_TRUE (marker.loadFileAsString().contains ("clean=\"1\""));

    // Not a byte free when the next run starts.
    {
        juce::FileOutputStream fill (filler);
        ASSERT_TRUE (fill.openedOk());
        const juce::HeapBlock<char> block (4096, true);

        while (disk.freeBytes() > 0 && fill.write (block, 4096))
            if (fill.flush(); ! fill.getStatus().wasOk())
                break;
    }
    ASSERT_EQ (disk.freeBytes(), 0);

    now = 2'000'000;
    auto run = make();
    run->checkAtStartup();

    // The user frees space; the autosave of the run's work succeeds.
    ASSERT_TRUE (filler.deleteFile());
    now = 2'100'000;
    juce::String message;

    for (int i = 0; i < 1000 && (i == 0 || run->hasAutosaveJob()); ++i, juce::Thread::sleep (5))
        ASSERT_TRUE (run->autosaveIfNeeded (message)) << message;

    ASSERT_TRUE (run->autosaveIfNeeded (message)) << message;
    ASSERT_DOUBLE_EQ (driveIn (folder.getChildFile ("Autosave.vortisaneproject")), 7.0);

    // The program is killed: whatever the marker says now stays.
    const auto left = marker.loadFileAsString();
    run.reset();
    ASSERT_TRUE (marker.replaceWithText (left));

    now = 3'000'000;
    auto next = make();
    next->checkAtStartup();
    EXPECT_TRUE (next->getOffer().available) << next->getOffer().message;
    EXPECT_EQ (next->getOffer().message, found);
}

// A second run of the same profile beside a live one (the instance guard could not reach the first,
// and the program then opens a window of its own). The first run is open, not crashed: its autosave
// was offered to the second run and set aside, a discard there removed it, and the second run's clean
// end marked the first as closed, so a crash of the first was never recovered.
TEST (CrashRecovery, ARunBesideALiveOneLeavesItsSessionAndAutosavesAlone)
{
    Fixture f;
    const auto marker = f.folder.getChildFile ("Session.xml");
    const auto newest = f.folder.getChildFile ("Autosave.vortisaneproject");
    juce::String message;

    // The first run autosaves its work and stays open.
    f.recovery->checkAtStartup();
    f.dirty = true;
    ASSERT_TRUE (f.pollUntilIdle (message)) << message;
    ASSERT_TRUE (newest.existsAsFile());
    const auto firstRunsWork = newest.loadFileAsString();

    auto second = f.make();
    second->checkAtStartup();
    EXPECT_FALSE (second->getOffer().available) << second->getOffer().message;
    EXPECT_EQ (f.folder.findChildFiles (juce::File::findFiles, false, "Autosave*").size(), 1);

    // It says once that its own work is not autosaved, and writes nothing.
    EXPECT_FALSE (second->autosaveIfNeeded (message));
    EXPECT_EQ (message, "Another Vortisane window is open and keeps the autosaves: this window's work is not autosaved.");
    f.now += CrashRecovery::autosaveIntervalMilliseconds * 2;
    EXPECT_TRUE (second->autosaveIfNeeded (message)) << message;
    EXPECT_FALSE (second->hasAutosaveJob());

    juce::String error;
    EXPECT_TRUE (second->discardGenerations (error)) << error;
    EXPECT_TRUE (second->discardSupersededGenerations (error)) << error;
    EXPECT_EQ (newest.loadFileAsString(), firstRunsWork);

    second.reset();
    EXPECT_FALSE (vortisane::recovery::readSessionMarker (marker).clean) << "the first run is still open";

    // The first run is killed: the marker stays as it was.
    const auto left = marker.loadFileAsString();
    f.recovery.reset();
    ASSERT_TRUE (marker.replaceWithText (left));

    f.recovery = f.make();
    f.recovery->checkAtStartup();
    EXPECT_TRUE (f.recovery->getOffer().available) << f.recovery->getOffer().message;
    EXPECT_DOUBLE_EQ (driveIn (f.recovery->getOffer().autosaveFile), 1.0);
}

// A start that set the newest generation aside and was killed before it marked itself open leaves the
// set-aside work, the older previous generation and the marker of the run that crashed. The next start
// took the previous generation for that run's latest work, said the newest was damaged, and renamed
// the older generation over the newer one.
TEST (CrashRecovery, AStartKilledRightAfterSettingTheOfferAsideOffersTheSameWorkAgain)
{
    for (const auto* marker : { "<VORTISANE_SESSION clean=\"0\"/>", "<VORTISANE_SESSION clean=\"0\" startedMilliseconds=\"3000\"/>" })
    {
        SCOPED_TRACE (marker);
        Fixture f;
        f.folder.createDirectory();
        const auto offered = f.folder.getChildFile ("Autosave.offered.vortisaneproject");
        saveProject (offered, autosaveProject (55.0, 5'000));
        saveProject (f.folder.getChildFile ("Autosave.previous.vortisaneproject"), autosaveProject (54.0, 4'000));
        f.writeMarker (marker);

        f.recovery->checkAtStartup();

        const auto offer = f.recovery->getOffer();
        EXPECT_TRUE (offer.available);
        EXPECT_EQ (offer.message, found);
        EXPECT_EQ (offer.autosaveFile, offered);
        EXPECT_EQ (offer.autosaveTimestampMilliseconds, 5'000);
        EXPECT_DOUBLE_EQ (driveIn (offered), 55.0) << "the newer work is still there";
    }
}

// An explicit save publishes the project and then removes the generations it replaces. Killed in
// between, the next start offered the older autosave of a project that had never been saved before
// as unsaved work, although the file just saved held newer work. The save names its file in the
// session marker first, so the next start knows what superseded the generations.
TEST (CrashRecovery, AnExplicitSaveKilledBeforeItsGenerationsWentOffersNoOlderWork)
{
    struct Case
    {
        const char* name;
        bool noted;     // the save named its file before writing it
        bool published; // the project file was written before the kill
        bool available;
    };

    const Case cases[] {
        { "killed after the project was written", true, true, false },
        { "killed before the project was written", true, false, true },
        { "a file written without an explicit save", false, true, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Fixture f;
        const auto marker = f.folder.getChildFile ("Session.xml");
        const auto projectFile = f.scratch.child ("Song.vortisaneproject");
        juce::String message;

        // The project file is dated by the system clock; the run's clock reads the same, a second
        // behind, as file times come from a coarser clock that may lag the one read here.
        f.now = juce::Time::currentTimeMillis() - 1'000;
        f.recovery->checkAtStartup();
        f.dirty = true;
        ASSERT_TRUE (f.pollUntilIdle (message)) << message;
        ASSERT_TRUE (f.recovery->getNewestFile().existsAsFile());

        if (c.noted)
            f.recovery->noteExplicitSave (projectFile);

        if (c.published)
            saveProject (projectFile, autosaveProject (9.0, 0));

        // Killed: the marker stays as the run left it.
        const auto left = marker.loadFileAsString();
        f.recovery.reset();
        marker.replaceWithText (left);

        f.now += 60'000;
        f.recovery = f.make();
        f.recovery->checkAtStartup();

        const auto offer = f.recovery->getOffer();
        EXPECT_EQ (offer.available, c.available);
        EXPECT_EQ (offer.message, c.available ? juce::String (found) : juce::String (superseded));
    }
}

// A project opened from a FAT stick written where the clock reads hours ahead (FAT keeps local times
// without their zone), or from a share whose server's clock runs fast, looks saved in the future.
// Work autosaved on it and then lost in a crash must still be offered: a saved time ahead of the
// start's clock is no sign of a save after the autosave. One dated by the start's clock still is.
TEST (CrashRecovery, AProjectDatedAheadOfTheClockHidesNoAutosavedWork)
{
    struct Case
    {
        const char* name;
        int64_t originAfterAutosave; // the origin's modification time, relative to the autosave
        bool available;
    };

    constexpr int64_t hour = 3'600'000;

    const Case cases[] {
        { "saved before the autosave", -hour, true },
        { "saved after the autosave, before the start", 30'000, false },
        { "dated nine hours ahead of the clock", 9 * hour, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Fixture f;
        f.now = juce::Time::currentTimeMillis();
        const auto autosaveTime = f.now - 60'000;
        const auto origin = f.scratch.child ("Stick Song.vortisaneproject");
        saveProject (origin, autosaveProject (3.0, 0));
        const auto originTime = juce::Time (autosaveTime + c.originAfterAutosave);
        ASSERT_TRUE (origin.setLastModificationTime (originTime));

        f.writeMarker ("<VORTISANE_SESSION clean=\"0\"/>");
        saveProject (f.folder.getChildFile ("Autosave.vortisaneproject"), autosaveProject (1.0, autosaveTime, origin.getFullPathName()));

        f.recovery->checkAtStartup();
        const auto offer = f.recovery->getOffer();
        EXPECT_EQ (offer.available, c.available);
        EXPECT_EQ (offer.message, c.available ? juce::String (found) : juce::String (superseded));
    }
}

// A run whose work could not be kept where the next start reads it (the program's settings could not
// be written at the quit) closes without the clean mark: the next start offers what it autosaved.
TEST (CrashRecovery, ARunLeftOpenAtItsCloseHasItsAutosaveOffered)
{
    for (const bool leftOpen : { false, true })
    {
        Fixture f;
        juce::String message;
        f.recovery->checkAtStartup();
        f.dirty = true;
        ASSERT_TRUE (f.pollUntilIdle (message)) << message;
        const auto lastDrive = (double) f.snapshots;

        if (leftOpen)
            f.recovery->leaveSessionOpen();

        f.recovery->markCleanShutdown();
        f.recovery.reset();

        f.now = 2'000'000;
        f.dirty = false;
        f.recovery = f.make();
        f.recovery->checkAtStartup();
        const auto offer = f.recovery->getOffer();
        EXPECT_EQ (offer.available, leftOpen) << leftOpen;
        EXPECT_EQ (offer.message, leftOpen ? found : nothing) << leftOpen;

        if (leftOpen)
        {
            EXPECT_DOUBLE_EQ (driveIn (offer.autosaveFile), lastDrive);
        }
    }
}

// The project the autosave came from lies on storage that never answers (a network share whose server
// went away, a stick pulled out): asking its time never returns. The start-up check still ends, once
// the bounded wait is over, and counts that project as not saved since: the offer stands. The file is
// asked once although both the autosave and the marker name it.
TEST (CrashRecovery, AStartWhoseSavedProjectNeverAnswersStillEndsWithTheOffer)
{
    ScratchFolder scratch;
    const auto folder = scratch.child ("Recovery");
    folder.createDirectory();
    const auto origin = scratch.child ("Share").getChildFile ("Song.vortisaneproject");
    saveProject (folder.getChildFile ("Autosave.vortisaneproject"), autosaveProject (4.0, 1'000, origin.getFullPathName()));
    folder.getChildFile ("Session.xml")
            .replaceWithText ("<VORTISANE_SESSION clean=\"0\" savedProject=\"" + origin.getFullPathName() + "\"/>");

    // The storage answers only when the test lets it, after the check; had it answered, the project
    // would count as saved long after the autosave.
    std::promise<void> storageAnswers;
    const std::shared_future<void> answered = storageAnswers.get_future().share();
    const auto asked = std::make_shared<std::atomic<int>> (0);
    CrashRecovery::Links links { [] { return CreatorProject(); }, [] { return false; }, [] { return int64_t { 5'000'000 }; } };
    links.savedTime = [answered, asked] (const juce::File&) -> std::optional<int64_t>
    {
        ++*asked;
        answered.wait();
        return int64_t { 2'000'000 };
    };

    auto recovery = std::make_unique<CrashRecovery> (folder, links);
    auto check = std::async (std::launch::async, [&] { recovery->checkAtStartup(); });
    const auto ended = check.wait_for (std::chrono::minutes (1)) == std::future_status::ready;
    storageAnswers.set_value();
    check.wait();
    ASSERT_TRUE (ended) << "the start-up check waited for storage that does not answer";

    const auto offer = recovery->getOffer();
    EXPECT_TRUE (offer.checked);
    EXPECT_TRUE (offer.available);
    EXPECT_EQ (offer.message, juce::String (found));
    EXPECT_EQ (offer.originProjectPath, origin.getFullPathName());
    EXPECT_DOUBLE_EQ (driveIn (offer.autosaveFile), 4.0);
    EXPECT_EQ (asked->load(), 1);
}
