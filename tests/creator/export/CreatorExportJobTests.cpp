/*
 * Runs export jobs in throwaway folders and checks the state, message and directory listing they
 * leave. Most tests build a request with makeRequest, pass a lambda as the work, start the job and
 * join its thread in finish before reading the result. The work writes to a target chosen by the
 * job, which moves it to the destination once the work succeeds without a cancel. To look at a job
 * in mid-run, a test waits for WorkGate's entered event, inspects, then releases or cancels.
 * SyncRecorder observes disk commits through static state, so one recorder may exist at a time.
 */
#include "core/AtomicFile.h"
#include "core/LiteralFileNames.h"
#include "creator/export/CreatorExportJob.h"
#include "creator/export/ProcessedWavWriter.h"
#include "tests/creator/ScratchFolder.h"
#include "tests/support/SmallDisk.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <iterator>
#include <limits>
#include <mutex>
#include <vector>

using vortisane::CreatorExportJob;
using vortisane::CreatorExportKind;
using vortisane::testing::ScratchFolder;
using vortisane::testing::SmallDisk;

namespace
{
// Holds a running work function at a known point: the work records its target, announces that it has
// started and then waits until the test releases it or the job is cancelled, polling the cancel flag
// as every real work function does.
struct WorkGate
{
    // Signalled after target is stored, so a test that has waited on it may read target without a
    // race.
    juce::WaitableEvent entered;
    juce::WaitableEvent released;
    juce::File target;
    // Holds the cancel flag as it stood when the wait ended, which tells a cancelled run from a
    // released one.
    std::atomic<bool> sawCancel { false };
    // Set by the work lambdas after hold comes back, not by hold itself, so it proves that the
    // work ran on past the gate.
    std::atomic<bool> returned { false };

    // Blocks the job's thread in waits of one millisecond. A wait that times out returns false and
    // the loop tests the cancel flag again, so a cancel ends the hold without any signal on
    // released. If cancel is already set on entry, the loop body does not run at all.
    void hold (const juce::File& workTarget, const std::atomic<bool>& cancel)
    {
        // Must come before the signal: the test thread reads target as soon as entered wakes it.
        target = workTarget;
        entered.signal();

        while (! cancel.load())
            if (released.wait (1))
                break;

        sawCancel = cancel.load();
    }
};

// Sets the kind and the folder flag from the same argument so that they agree. The list of
// required files stays empty; cases that need one add to the returned request.
CreatorExportRequest makeRequest (const juce::File& destination, bool isFolder, CreatorExportRequest::Work work)
{
    CreatorExportRequest request;
    request.kind = isFolder ? CreatorExportKind::socialPackage : CreatorExportKind::wavExport;
    request.destination = destination;
    request.destinationIsFolder = isFolder;
    request.work = std::move (work);
    return request;
}

// Writes a small file into whatever the job handed over: the temporary file itself, or a file inside
// the temporary folder.
void writeInto (const juce::File& target, bool isFolder, const juce::String& text)
{
    (isFolder ? target.getChildFile ("teaser.wav") : target).replaceWithText (text);
}

// Joins the job's thread before taking the snapshot, because the state is final only once the
// thread has ended. The check is an EXPECT since ASSERT cannot be used in a function that returns
// a value; after a ten second timeout the caller still gets a snapshot, possibly of a job still
// running.
CreatorExportProgress finish (CreatorExportJob& job)
{
    EXPECT_TRUE (job.waitForThreadToExit (10000));
    return job.getProgress();
}

// The gate holds atomics and events and so cannot be copied. A shared pointer lets the work lambda
// capture it by value, and keeps it alive for whichever of the test and the job lasts longer.
std::shared_ptr<WorkGate> makeGate()
{
    return std::make_shared<WorkGate>();
}
} // namespace

TEST (CreatorExportJob, NewJobIsIdleAndStartsNothing)
{
    ScratchFolder scratch;
    auto job = makeCreatorExportJob (makeRequest (scratch.child ("out.wav"), false,
                                                  [] (const juce::File&, std::atomic<float>&, const std::atomic<bool>&, juce::String&)
                                                  { return true; }));

    const auto progress = job->getProgress();
    EXPECT_EQ (progress.state, CreatorExportJob::stateIdle);
    EXPECT_EQ (progress.progress, 0.0f);
    EXPECT_TRUE (progress.message.isEmpty());
    EXPECT_EQ (progress.kind, CreatorExportKind::wavExport);
    EXPECT_EQ (progress.destination, scratch.child ("out.wav"));
    EXPECT_EQ (job->getThreadName(), "Vortisane creator export");
    EXPECT_FALSE (job->isThreadRunning());
    // Building a job must leave the disk alone: neither a temporary file nor a folder may appear
    // before start.
    EXPECT_TRUE (scratch.listing().isEmpty()) << scratch.listing();
}

TEST (CreatorExportJob, StartRefusesEveryUnusableRequestWithItsSentenceAndCreatesNothing)
{
    // Both members are functions of the scratch folder because each case gets a fresh one inside
    // the loop, so paths and the messages that contain them cannot be known when the table is
    // built.
    struct RefusalCase
    {
        const char* name;
        std::function<CreatorExportRequest (const ScratchFolder&, CreatorExportRequest::Work)> prepare;
        std::function<juce::String (const ScratchFolder&)> expected;
    };

    const auto noDestination = [] (const ScratchFolder&)
    { return juce::String ("The export request has no writable destination or work function."); };
    const auto existingExport = [] (const ScratchFolder&)
    { return juce::String ("Choose a new destination folder so an existing export is never overwritten."); };

    const RefusalCase cases[] {
        { "empty destination",
          [] (const ScratchFolder&, CreatorExportRequest::Work work) { return makeRequest ({}, false, std::move (work)); }, noDestination },
        { "file job onto an existing folder",
          [] (const ScratchFolder& s, CreatorExportRequest::Work work)
          {
              // A folder takes the name that the file job wants to write, which makes the
              // destination unusable for a file.
              s.child ("export.wav").createDirectory();
              return makeRequest (s.child ("export.wav"), false, std::move (work));
          },
          noDestination },
        { "no work function",
          [] (const ScratchFolder& s, CreatorExportRequest::Work) { return makeRequest (s.child ("out.wav"), false, {}); }, noDestination },
        { "required file without a path",
          [] (const ScratchFolder& s, CreatorExportRequest::Work work)
          {
              auto request = makeRequest (s.child ("out.wav"), false, std::move (work));
              // A default File has an empty path, so the expected message ends right after the
              // colon and space.
              request.requiredFiles.add (juce::File());
              return request;
          },
          [] (const ScratchFolder&) { return juce::String ("Required export dependency is missing: "); } },
        { "missing required file, checked before the destination folder is made",
          [] (const ScratchFolder& s, CreatorExportRequest::Work work)
          {
              // This required file exists and comes first in the list, so the check has to go past
              // it and name the second one in the message.
              s.child ("present.png").replaceWithText ("png");
              // Neither "new" nor "new/sub" exists. If start made the parent folders before
              // checking the required files, they would show up in the listing comparison below.
              auto request = makeRequest (s.child ("new/sub/package"), true, std::move (work));
              request.requiredFiles.add (s.child ("present.png"));
              request.requiredFiles.add (s.child ("missing cover.png"));
              return request;
          },
          [] (const ScratchFolder& s)
          { return "Required export dependency is missing: " + s.child ("missing cover.png").getFullPathName(); } },
        { "destination folder cannot be created",
          [] (const ScratchFolder& s, CreatorExportRequest::Work work)
          {
              // A plain file stands where the parent folder should be, so creating that folder
              // fails.
              s.child ("blocker").replaceWithText ("a file where a folder is needed");
              return makeRequest (s.child ("blocker/out.wav"), false, std::move (work));
          },
          [] (const ScratchFolder&) { return juce::String ("Could not create the export destination folder."); } },
        { "folder job onto an existing folder",
          [] (const ScratchFolder& s, CreatorExportRequest::Work work)
          {
              // Creating the file also creates its parent folder, so the destination already
              // exists as a folder with content when start looks at it.
              s.child ("package/vortisane-cover.png").create();
              return makeRequest (s.child ("package"), true, std::move (work));
          },
          existingExport },
        { "folder job onto an existing file",
          [] (const ScratchFolder& s, CreatorExportRequest::Work work)
          {
              s.child ("package").replaceWithText ("user data");
              return makeRequest (s.child ("package"), true, std::move (work));
          },
          existingExport },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ScratchFolder scratch;
        // The counter is shared with the lambda stored in the job and is atomic because the work
        // would run on another thread.
        auto workCalls = std::make_shared<std::atomic<int>> (0);
        auto job = makeCreatorExportJob (
                c.prepare (scratch,
                           [workCalls] (const juce::File&, std::atomic<float>&, const std::atomic<bool>&, juce::String&)
                           {
                               ++*workCalls;
                               return true;
                           }));

        // Taken after prepare, so the files a case sets up belong to the baseline and only changes
        // made by start count as a difference.
        const auto before = scratch.listing();
        EXPECT_FALSE (job->start());

        const auto refused = job->getProgress();
        EXPECT_EQ (refused.state, CreatorExportJob::stateFailed);
        EXPECT_EQ (refused.message, c.expected (scratch));
        EXPECT_FALSE (job->isThreadRunning());
        EXPECT_EQ (workCalls->load(), 0);
        EXPECT_EQ (scratch.listing(), before);

        // A refused job stays refused: it is never started on a second attempt.
        EXPECT_FALSE (job->start());
        EXPECT_EQ (job->getProgress().state, CreatorExportJob::stateFailed);
        EXPECT_EQ (job->getProgress().message, refused.message);
        EXPECT_EQ (workCalls->load(), 0);
    }
}

// The work writes straight to its target without creating any folder, so its success shows that
// the job made "Vortisane Captures" before calling it.
TEST (CreatorExportJob, MissingDestinationFolderIsCreatedForAFileJob)
{
    ScratchFolder scratch;
    auto job = makeCreatorExportJob (makeRequest (scratch.child ("Vortisane Captures/take.wav"), false,
                                                  [] (const juce::File& target, std::atomic<float>&, const std::atomic<bool>&,
                                                      juce::String&) { return target.replaceWithText ("wave"); }));

    // ASSERT stops the test here if the job does not start, since the checks that follow would
    // have no finished export to look at.
    ASSERT_TRUE (job->start());
    EXPECT_EQ (finish (*job).state, CreatorExportJob::stateCompleted);
    EXPECT_EQ (scratch.child ("Vortisane Captures/take.wav").loadFileAsString(), "wave");
}

TEST (CreatorExportJob, SecondStartOfARunningJobChangesNothing)
{
    ScratchFolder scratch;
    auto gate = makeGate();
    auto job = makeCreatorExportJob (
            makeRequest (scratch.child ("out.wav"), false,
                         [gate] (const juce::File& target, std::atomic<float>&, const std::atomic<bool>& cancel, juce::String&)
                         {
                             gate->hold (target, cancel);
                             return target.replaceWithText ("done");
                         }));

    ASSERT_TRUE (job->start());
    // Without this wait the second start could come before the work is running, and the test would
    // not reliably cover the overlap.
    gate->entered.wait();

    // A start during the run returns false but, unlike a refusal, must not turn the state to
    // failed or replace the running message.
    EXPECT_FALSE (job->start());
    EXPECT_EQ (job->getProgress().state, CreatorExportJob::stateExporting);
    EXPECT_EQ (job->getProgress().message, "Exporting.");

    gate->released.signal();
    EXPECT_EQ (finish (*job).state, CreatorExportJob::stateCompleted);
    // A job is good for one run: after completion a further start is also turned down, and the
    // completed state stays readable.
    EXPECT_FALSE (job->start());
    EXPECT_EQ (job->getProgress().state, CreatorExportJob::stateCompleted);
}

TEST (CreatorExportJob, FileJobReplacesAnExistingDestinationInOneStep)
{
    ScratchFolder scratch;
    const auto destination = scratch.child ("export.wav");
    destination.replaceWithText ("previous export");

    auto gate = makeGate();
    auto job = makeCreatorExportJob (
            makeRequest (destination, false,
                         [gate] (const juce::File& target, std::atomic<float>& progress, const std::atomic<bool>& cancel, juce::String&)
                         {
                             // The text and the progress value are written before the gate is
                             // entered, so both are in place when the test wakes and inspects
                             // them.
                             target.replaceWithText ("new export");
                             progress = 0.5f;
                             gate->hold (target, cancel);
                             return true;
                         }));

    ASSERT_TRUE (job->start());
    gate->entered.wait();

    // While the work runs, the new content lives beside the destination and the destination is intact.
    EXPECT_EQ (gate->target.getParentDirectory(), destination.getParentDirectory());
    // If the work were given the destination itself, the earlier export would already be
    // overwritten before the outcome is known.
    EXPECT_NE (gate->target, destination);
    EXPECT_EQ (gate->target.loadFileAsString(), "new export");
    EXPECT_EQ (destination.loadFileAsString(), "previous export");
    EXPECT_EQ (job->getProgress().progress, 0.5f);

    gate->released.signal();
    const auto done = finish (*job);

    EXPECT_EQ (done.state, CreatorExportJob::stateCompleted);
    EXPECT_EQ (done.message, "Export completed.");
    // The work left its progress at 0.5, so the full value here comes from the job when it
    // completes.
    EXPECT_EQ (done.progress, 1.0f);
    EXPECT_EQ (destination.loadFileAsString(), "new export");
    // Just the one name remains, so the temporary file was moved into place and not copied and
    // left beside it.
    EXPECT_EQ (scratch.listing(), "export.wav");
}

// Runs the combinations of file or folder, success or failure, and with or without a message. The
// return value picks the state, and an empty message is replaced by the job's default text for
// that outcome. A file job that reports success without having written anything still fails,
// because there is no result to publish.
TEST (CreatorExportJob, WorkOutcomeDecidesTheFinalStateAndMessage)
{
    struct OutcomeCase
    {
        bool isFolder;
        bool writes;
        bool ok;
        const char* workMessage;
        int expectedState;
        const char* expectedMessage;
    };

    // Columns are isFolder, writes, ok, workMessage, expectedState and expectedMessage. For
    // example, { false, false, true, "" } is a file job that writes nothing yet returns true, and
    // it must end as failed with the publishing message.
    const OutcomeCase cases[] {
        { false, true, false, "", CreatorExportJob::stateFailed, "The export worker failed without details." },
        { false, true, false, "The disk is full.", CreatorExportJob::stateFailed, "The disk is full." },
        { false, true, true, "", CreatorExportJob::stateCompleted, "Export completed." },
        { false, true, true, "Exported without the comment.", CreatorExportJob::stateCompleted, "Exported without the comment." },
        { false, false, true, "", CreatorExportJob::stateFailed, "Could not atomically publish the completed export." },
        { true, true, false, "", CreatorExportJob::stateFailed, "The export worker failed without details." },
        { true, true, false, "Could not write the cover.", CreatorExportJob::stateFailed, "Could not write the cover." },
        { true, true, true, "", CreatorExportJob::stateCompleted, "Export completed." },
        { true, true, true, "Social package published without MP4.", CreatorExportJob::stateCompleted,
          "Social package published without MP4." },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.isFolder ? "folder: " : "file: ") + c.expectedMessage);
        ScratchFolder scratch;
        const auto destination = scratch.child (c.isFolder ? "package" : "out.wav");

        auto job = makeCreatorExportJob (
                makeRequest (destination, c.isFolder,
                             [c] (const juce::File& target, std::atomic<float>&, const std::atomic<bool>&, juce::String& message)
                             {
                                 if (c.writes)
                                     writeInto (target, c.isFolder, "content");

                                 // Assigned even when empty, so the job has to tell an empty
                                 // message from a real one, both on success and on failure.
                                 message = c.workMessage;
                                 return c.ok;
                             }));

        ASSERT_TRUE (job->start());
        const auto done = finish (*job);

        EXPECT_EQ (done.state, c.expectedState);
        EXPECT_EQ (done.message, c.expectedMessage);

        if (c.expectedState == CreatorExportJob::stateCompleted)
        {
            EXPECT_EQ (done.progress, 1.0f);
            // The listing puts a slash after folders and joins entries with a comma and a space,
            // so this also shows that no temporary name is left over.
            EXPECT_EQ (scratch.listing(), c.isFolder ? "package/, package/teaser.wav" : "out.wav");
        }
        else
        {
            // Holds for the failing cases that did write content: partial output is deleted, not
            // kept for inspection.
            EXPECT_TRUE (scratch.listing().isEmpty()) << scratch.listing();
        }
    }
}

// Covers a cancel that meets work which has already written part of its output and then returns
// true. The cancel outranks that return value, so nothing is published and the old file keeps its
// content.
TEST (CreatorExportJob, CancelDuringFileWorkLeavesTheDestinationUntouchedAndNothingBehind)
{
    ScratchFolder scratch;
    const auto destination = scratch.child ("export.wav");
    destination.replaceWithText ("previous export");

    auto gate = makeGate();
    auto job = makeCreatorExportJob (
            makeRequest (destination, false,
                         [gate] (const juce::File& target, std::atomic<float>&, const std::atomic<bool>& cancel, juce::String&)
                         {
                             target.replaceWithText ("half an exp");
                             gate->hold (target, cancel);
                             gate->returned = true;
                             return true; // claims success: the cancel must still win
                         }));

    ASSERT_TRUE (job->start());
    // The cancel has to wait until the work has been entered; otherwise it might arrive before the
    // partial text is written and leave nothing to clean up.
    gate->entered.wait();
    job->cancel();
    const auto done = finish (*job);

    // released is not signalled in this test, so the hold can have ended only through the cancel
    // flag.
    EXPECT_TRUE (gate->sawCancel);
    EXPECT_EQ (done.state, CreatorExportJob::stateCancelled);
    EXPECT_EQ (done.message, "Export cancelled; partial output removed.");
    EXPECT_EQ (destination.loadFileAsString(), "previous export");
    EXPECT_EQ (scratch.listing(), "export.wav");
}

TEST (CreatorExportJob, CancelDuringFolderWorkRemovesThePartialFolder)
{
    ScratchFolder scratch;
    auto gate = makeGate();
    auto job = makeCreatorExportJob (
            makeRequest (scratch.child ("package"), true,
                         [gate] (const juce::File& target, std::atomic<float>&, const std::atomic<bool>& cancel, juce::String&)
                         {
                             writeInto (target, true, "half");
                             // A nested folder with a file in it makes the clean-up recursive:
                             // deleting just the top-level files would leave the partial folder
                             // behind.
                             target.getChildFile ("frames").createDirectory();
                             target.getChildFile ("frames/0001.png").create();
                             gate->hold (target, cancel);
                             return true;
                         }));

    ASSERT_TRUE (job->start());
    gate->entered.wait();
    // With no folder of that name in the way, the working folder is the destination name plus
    // ".partial". It is read while the work is held, before the cancel removes it.
    EXPECT_EQ (gate->target.getFileName(), "package.partial");
    EXPECT_TRUE (gate->target.isDirectory());

    job->cancel();
    const auto done = finish (*job);

    EXPECT_EQ (done.state, CreatorExportJob::stateCancelled);
    EXPECT_EQ (done.message, "Export cancelled; partial output removed.");
    EXPECT_TRUE (scratch.listing().isEmpty()) << scratch.listing();
}

TEST (CreatorExportJob, FolderJobTakesTheNextPartialNameAndLeavesAForeignOneAlone)
{
    ScratchFolder scratch;
    // Occupies the first working name with a folder the job did not create. The job has to move on
    // to "package.partial2" and may neither reuse nor delete this one.
    scratch.child ("package.partial/stale.txt").create();

    // Captured by reference, so it is declared before the job and outlives it. It is read after
    // finish has joined the thread that writes it.
    juce::File workTarget;
    auto job = makeCreatorExportJob (
            makeRequest (scratch.child ("package"), true,
                         [&workTarget] (const juce::File& target, std::atomic<float>&, const std::atomic<bool>&, juce::String&)
                         {
                             workTarget = target;
                             writeInto (target, true, "teaser");
                             return true;
                         }));

    ASSERT_TRUE (job->start());
    const auto done = finish (*job);

    EXPECT_EQ (workTarget.getFileName(), "package.partial2");
    EXPECT_EQ (done.state, CreatorExportJob::stateCompleted);
    EXPECT_EQ (scratch.child ("package/teaser.wav").loadFileAsString(), "teaser");
    // The foreign folder and its file are still listed, while the job's own "package.partial2" is
    // gone because it was renamed to "package".
    EXPECT_EQ (scratch.listing(), "package.partial/, package.partial/stale.txt, package/, package/teaser.wav");
}

// A destination whose name starts with "~": its partial folder is made beside it, not in the working
// folder where JUCE's paths would put it.
TEST (CreatorExportJob, APartialFolderLiesBesideADestinationNamedWithATilde)
{
    ScratchFolder scratch;
    juce::File workTarget;
    auto job = makeCreatorExportJob (
            makeRequest (vortisane::childFileNamed (scratch.root(), "~package"), true,
                         [&workTarget] (const juce::File& target, std::atomic<float>&, const std::atomic<bool>&, juce::String&)
                         {
                             workTarget = target;
                             writeInto (target, true, "teaser");
                             return true;
                         }));

    ASSERT_TRUE (job->start());
    const auto done = finish (*job);

    EXPECT_EQ (workTarget.getParentDirectory(), scratch.root());
    EXPECT_EQ (done.state, CreatorExportJob::stateCompleted);
    EXPECT_EQ (scratch.listing(), "~package/, ~package/teaser.wav");
}

TEST (CreatorExportJob, FolderPublicationNeverReplacesAFolderThatAppearedDuringTheWork)
{
    ScratchFolder scratch;
    const auto destination = scratch.child ("package");

    auto job = makeCreatorExportJob (
            makeRequest (destination, true,
                         [destination] (const juce::File& target, std::atomic<float>&, const std::atomic<bool>&, juce::String&)
                         {
                             // Creating the destination inside the work places it after the
                             // existence check in start and before the publishing rename. That
                             // reproduces the race on every run without a second thread.
                             destination.createDirectory();
                             destination.getChildFile ("user.txt").replaceWithText ("someone else's");
                             writeInto (target, true, "teaser");
                             return true;
                         }));

    ASSERT_TRUE (job->start());
    const auto done = finish (*job);

    EXPECT_EQ (done.state, CreatorExportJob::stateFailed);
    EXPECT_EQ (done.message, "Could not atomically publish the completed export folder.");
    // The folder that appeared keeps its file, gains nothing from the export, and the job's
    // partial folder has been removed.
    EXPECT_EQ (scratch.listing(), "package/, package/user.txt");
}

namespace
{
// Records every commit to the disk while it is installed, with whether the export's destination
// existed at that moment; a path ending in failName makes that commit fail.
struct SyncRecorder
{
    // One commit as seen by the observer. The destinationExisted flag places it before or after
    // the publishing rename, since the destination does not exist until then.
    struct Sync
    {
        juce::String path;
        bool isFolder;
        bool destinationExisted;
    };

    // The observer is installed as a plain function and carries no object, so its state has to be
    // static. The mutex is needed because commits are recorded on the job's thread while the test
    // thread sets up and reads the list.
    static inline std::mutex mutex;
    static inline std::vector<Sync> syncs;
    static inline juce::File destination;
    static inline juce::String failName;

    // Clears what an earlier recorder left and fills in the new values before installing the
    // observer, so no commit is judged against an old destination or failing name.
    SyncRecorder (const juce::File& destinationToWatch, const juce::String& nameThatFails)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        syncs.clear();
        destination = destinationToWatch;
        failName = nameThatFails;
        vortisane::setDiskSyncObserver (&observe);
    }

    ~SyncRecorder() { vortisane::setDiskSyncObserver (nullptr); }

    // Returning false makes the commit fail. The comparison uses the last path component alone, so
    // "pages" matches that folder wherever it lies, and an empty failName lets every commit
    // through.
    static bool observe (const juce::File& file, bool isFolder)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        syncs.push_back ({ file.getFullPathName(), isFolder, destination.exists() });
        return failName.isEmpty() || file.getFileName() != failName;
    }

    // The index of the first commit of path, or -1.
    static int indexOf (const juce::File& file)
    {
        // This and the other static functions take the mutex themselves. It is not recursive, so
        // they must not be called with the lock already held.
        const std::lock_guard<std::mutex> lock (mutex);

        for (size_t i = 0; i < syncs.size(); ++i)
            if (syncs[i].path == file.getFullPathName())
                return (int) i;

        return -1;
    }

    static bool destinationExistedAt (int index)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        // An index of -1 becomes a huge size_t and makes at() throw, so callers first assert that
        // the index is not negative.
        return syncs.at ((size_t) index).destinationExisted;
    }
};
} // namespace

// A folder export reaches the disk (every file, every folder, then the folder itself) before the
// rename publishes it, and the new name is committed after; a commit that fails publishes nothing.
TEST (CreatorExportJob, FolderContentIsOnTheDiskBeforeThePublishingRename)
{
    // The names cover a plain file, a hidden file and a file in a subfolder, so a walk that skips
    // dot files or does not descend fails the checks below.
    const char* const files[] { "teaser.wav", "cover.png", ".hidden", "pages/preview.html" };

    // The empty string is the run in which every commit succeeds. The others fail the commit of a
    // file, of a subfolder and of the working folder itself, and each of them must stop the
    // publication.
    for (const juce::String failing : { "", "cover.png", "pages", "package.partial" })
    {
        SCOPED_TRACE (failing.toStdString());
        ScratchFolder scratch;
        const auto destination = scratch.child ("package");
        // Declared before the job and therefore destroyed after it, so the observer stays
        // installed for as long as the job's thread can commit.
        const SyncRecorder recorder (destination, failing);

        auto job = makeCreatorExportJob (
                makeRequest (destination, true,
                             [&files] (const juce::File& target, std::atomic<float>&, const std::atomic<bool>&, juce::String&)
                             {
                                 bool written = true;

                                 // Creating the file first also makes the "pages" folder. The old
                                 // result stands last in the condition so that the remaining files
                                 // are still written after one has failed.
                                 for (const auto* name : files)
                                     written = target.getChildFile (name).create().wasOk() && target.getChildFile (name).replaceWithText (name)
                                               && written;

                                 return written;
                             }));

        ASSERT_TRUE (job->start());
        const auto done = finish (*job);

        if (failing.isNotEmpty())
        {
            EXPECT_EQ (done.state, CreatorExportJob::stateFailed);
            EXPECT_EQ (done.message, "Could not atomically publish the completed export folder.");
            EXPECT_EQ (scratch.listing(), "");
            continue;
        }

        ASSERT_EQ (done.state, CreatorExportJob::stateCompleted) << done.message;
        // By now this folder has been renamed away. The path serves only as a key into the
        // recorded commits, which were made under the partial name.
        const auto partial = scratch.child ("package.partial");
        const auto folderSync = SyncRecorder::indexOf (partial);
        ASSERT_GE (folderSync, 0) << "the folder's entries were never committed";

        for (const auto* name : files)
        {
            const auto at = SyncRecorder::indexOf (partial.getChildFile (name));
            ASSERT_GE (at, 0) << name << " was published without reaching the disk";
            // The folder's own commit has to follow those of its files. With files committed at 0
            // to 3 and "pages" at 4, for instance, the folder would come at 5.
            EXPECT_LT (at, folderSync) << name;
            EXPECT_FALSE (SyncRecorder::destinationExistedAt (at)) << name;
        }

        EXPECT_GE (SyncRecorder::indexOf (partial.getChildFile ("pages")), 0);
        EXPECT_FALSE (SyncRecorder::destinationExistedAt (folderSync));
        // indexOf gives the first commit of the parent folder, and at that moment the destination
        // must already exist. A parent commit made before the rename would therefore fail this
        // test even if another followed it.
        const auto parentSync = SyncRecorder::indexOf (scratch.root());
        ASSERT_GE (parentSync, 0) << "the rename itself was never committed";
        EXPECT_TRUE (SyncRecorder::destinationExistedAt (parentSync));
        EXPECT_EQ (destination.getChildFile ("pages/preview.html").loadFileAsString(), "pages/preview.html");
    }
}

TEST (CreatorExportJob, ProgressIsClampedToTheUnitRange)
{
    ScratchFolder scratch;
    // Each value is stored raw by the work and limited when the snapshot is taken: 1.7 and
    // infinity become 1, -0.5 becomes 0 and 0.25 passes unchanged. NaN compares false with
    // everything, so its result of 0 needs checking separately.
    const float reported[] { 1.7f, -0.5f, 0.25f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() };
    const float expected[] { 1.0f, 0.0f, 0.25f, 0.0f, 1.0f };

    // The two events make the threads take turns: the work stores a value and stops, the test
    // reads it and lets the work go on. Without the second event a later value could overwrite the
    // one being checked.
    juce::WaitableEvent stored, proceed;
    auto job = makeCreatorExportJob (
            makeRequest (scratch.child ("out.wav"), false,
                         [&] (const juce::File& target, std::atomic<float>& progress, const std::atomic<bool>&, juce::String&)
                         {
                             for (const auto value : reported)
                             {
                                 progress = value;
                                 stored.signal();
                                 proceed.wait();
                             }

                             // A value below 1 is left on purpose, so the final 1.0 must come from
                             // completion and not from the last report.
                             progress = 0.4f;
                             return target.replaceWithText ("done");
                         }));

    ASSERT_TRUE (job->start());

    for (size_t i = 0; i < std::size (reported); ++i)
    {
        stored.wait();
        EXPECT_EQ (job->getProgress().progress, expected[i]) << "reported " << reported[i];
        proceed.signal();
    }

    EXPECT_EQ (finish (*job).progress, 1.0f);
}

TEST (CreatorExportJob, CancelBeforeStartIsForgotten)
{
    ScratchFolder scratch;
    auto job = makeCreatorExportJob (makeRequest (scratch.child ("out.wav"), false,
                                                  [] (const juce::File& target, std::atomic<float>&, const std::atomic<bool>&,
                                                      juce::String&) { return target.replaceWithText ("done"); }));

    // No thread exists yet, so there is nothing to cancel. The request must not linger and stop
    // the run that start begins next.
    job->cancel();
    ASSERT_TRUE (job->start());
    EXPECT_EQ (finish (*job).state, CreatorExportJob::stateCompleted);
    EXPECT_EQ (scratch.child ("out.wav").loadFileAsString(), "done");
}

TEST (CreatorExportJob, DestroyingARunningJobCancelsItAndWaitsForItsThread)
{
    for (const bool isFolder : { false, true })
    {
        SCOPED_TRACE (isFolder ? "folder job" : "file job");
        ScratchFolder scratch;
        auto gate = makeGate();
        auto job = makeCreatorExportJob (makeRequest (
                scratch.child ("export"), isFolder,
                [gate, isFolder] (const juce::File& target, std::atomic<float>&, const std::atomic<bool>& cancel, juce::String&)
                {
                    writeInto (target, isFolder, "partial");
                    gate->hold (target, cancel);
                    gate->returned = true;
                    return true;
                }));

        ASSERT_TRUE (job->start());
        gate->entered.wait();
        // Destroys the job while its work is held. The gate is still owned by the test, so its
        // fields can be read afterwards, and the partial output must be gone by the time this call
        // returns.
        job.reset();

        // The work saw the cancel and returned by itself: the thread was joined, not abandoned or killed.
        EXPECT_TRUE (gate->sawCancel);
        EXPECT_TRUE (gate->returned);
        EXPECT_TRUE (scratch.listing().isEmpty()) << scratch.listing();
    }
}

// Names up to 255 bytes are legal destinations: the temporary file and the ".partial" folder beside
// them must fit as well.
TEST (CreatorExportJob, PublishesDestinationsWithTheLongestLegalNames)
{
    for (const bool isFolder : { false, true })
    {
        // Simply adding ".partial" costs 8 bytes: 245 becomes 253 and still fits, while 250
        // becomes 258 and 255 becomes 263, both over the limit. The longer names therefore force
        // the job to shorten its working name.
        for (const int length : { 245, 250, 255 })
        {
            SCOPED_TRACE (juce::String (isFolder ? "folder " : "file ") + juce::String (length) + " bytes");
            ScratchFolder scratch;
            // The four bytes of ".wav" are taken off the repeated part, so 255 gives 251 letters
            // plus the extension. The characters are ASCII, so characters and bytes count the
            // same.
            const auto name = juce::String::repeatedString ("n", length - 4) + ".wav";
            const auto destination = scratch.child (name);

            if (! isFolder)
            {
                // Written through a stream because replaceWithText goes through a temporary file
                // with a longer name of its own, which might not fit here. The enclosing block
                // closes the stream before the job starts.
                juce::FileOutputStream old (destination);
                ASSERT_TRUE (old.openedOk() && old.writeText ("old", false, false, nullptr));
            }

            juce::File workTarget;
            auto job = makeCreatorExportJob (
                    makeRequest (destination, isFolder,
                                 [&] (const juce::File& target, std::atomic<float>&, const std::atomic<bool>&, juce::String&)
                                 {
                                     workTarget = target;

                                     if (isFolder)
                                         return target.getChildFile ("teaser.wav").replaceWithText ("new");

                                     // The target's name may itself be close to the limit, so it
                                     // is also written directly and not with replaceWithText.
                                     juce::FileOutputStream out (target);
                                     return out.openedOk() && out.writeText ("new", false, false, nullptr);
                                 }));

            ASSERT_TRUE (job->start());
            const auto done = finish (*job);

            EXPECT_EQ (done.state, CreatorExportJob::stateCompleted) << done.message;
            // The working name is measured in UTF-8 bytes, not characters, because the limit is a
            // byte limit.
            EXPECT_LE (workTarget.getFileName().getNumBytesAsUTF8(), (size_t) vortisane::maximumFileNameBytes);
            EXPECT_EQ ((isFolder ? destination.getChildFile ("teaser.wav") : destination).loadFileAsString(), "new");
            EXPECT_EQ (scratch.listing(), isFolder ? name + "/, " + name + "/teaser.wav" : name);
        }
    }
}

// A disk that fills up while the WAV is written: the writer's last flush fails, and the export must
// fail with it rather than publish a file whose header promises audio that is not there.
TEST (CreatorExportJob, AFullDiskFailsTheWavExportAndKeepsTheExistingFile)
{
    SmallDisk disk (140);

    // Where the small disk cannot be mounted the test is skipped with the reason, since it cannot
    // produce a full disk in another way.
    if (! disk.isMounted())
        GTEST_SKIP() << disk.reason();

    const auto destination = disk.root().getChildFile ("take.wav");
    // Written before the free space is measured, so the space this file takes up is already
    // counted.
    ASSERT_TRUE (destination.replaceWithText ("the previous take"));

    // 96,000 stereo frames at 24 bits need 576,044 bytes; one page less than that is free.
    ASSERT_LT (disk.freeBytes(), 576044);
    // The needed size is 96,000 frames times 2 channels times 3 bytes, or 576,000, plus a 44-byte
    // header. Keeping the shortfall under two pages means that nearly the whole file fits and the
    // error shows up at the end of the write.
    ASSERT_GT (disk.freeBytes(), 576044 - 2 * SmallDisk::pageBytes);

    auto job = makeCreatorExportJob (
            makeRequest (destination, false,
                         [] (const juce::File& target, std::atomic<float>& progress, const std::atomic<bool>& cancel, juce::String& message)
                         {
                             juce::AudioBuffer<float> audio (2, 96000);

                             for (int c = 0; c < 2; ++c)
                                 for (int i = 0; i < audio.getNumSamples(); ++i)
                                     audio.setSample (c, i, 0.5f * (float) std::sin (0.01 * i + c));

                             // Hands the job's own progress value, cancel flag and message to the
                             // real writer, so the failure text travels from the writer through
                             // the job to the final snapshot.
                             return writeProcessedWav24 (target, std::move (audio), 48000.0, &progress, &cancel, message, {});
                         }));

    ASSERT_TRUE (job->start());
    const auto done = finish (*job);

    EXPECT_EQ (done.state, CreatorExportJob::stateFailed);
    // This is the writer's sentence; the job's default text would mean that the message had been
    // lost on the way.
    EXPECT_EQ (done.message, "Could not encode the processed WAV file.");
    EXPECT_EQ (destination.loadFileAsString(), "the previous take");
    // The old take is the one file left, so the nearly complete temporary file was deleted and its
    // space given back.
    EXPECT_EQ (disk.listing(), juce::StringArray { "take.wav" });
}
