/*
 * Runs the social export from the duration box to the finished package, with a fixture in place of
 * the editor. The fixture owns the state that exports share, and the flow works on references to
 * it: a start takes the claim in exportRunning and fills exportJob, the job works in the
 * background, and finish() polls it to its end, then drops the job and frees the claim. Static
 * helpers of the flow are checked with plain tables. Tests that export from a window call
 * keepThat() first, those that work from a source call loadSource().
 */
#include "editor/social/SocialExportFlow.h"
#include "processor/VortisaneAudioProcessor.h"
#include "tests/creator/social/SocialTestSupport.h"
#include "tests/editor/support/RecordedFeedback.h"
#include "tests/support/AudioFileFixtures.h"
#include "tests/support/TestProcessors.h"

#include <gtest/gtest.h>

#include <thread>

using namespace vortisane::testing;

namespace
{
// The social controls, the editor state a flow shares with the other exports, and one flow over them.
struct FlowFixture
{
    explicit FlowFixture (bool standalone) : processor (makePreparedProcessor (standalone))
    {
        for (auto* box : { &aspect, &duration, &background })
            box->addItemList ({ "A", "B", "C" }, 1);
        // Item ids are the stored index plus one: 1 is 15 SEC, 2 is 30 SEC and 3 is FULL.
        duration.setSelectedId (3, juce::dontSendNotification);
        aspect.setSelectedId (1, juce::dontSendNotification);
        background.setSelectedId (1, juce::dontSendNotification);

        // The flow gets references to the fixture's members and a lambda that holds this, so the
        // fixture must stay where it was built.
        flow = std::make_unique<SocialExportFlow> (
                *processor, SocialExportFlow::Controls { aspect, duration, background, artist, effectedOnly },
                SocialExportFlow::ExportSlots { exportRunning, exportJob, dragExportPending, chooser, [this] { ++activityRefreshes; } },
                feedback, settings, parent, [] { return vortisane::ScopeVisualInputs {}; });
        // A fixed clock makes the result folder's name predictable; months count from 0, so this
        // is 2 January 2025.
        flow->currentTime = [] { return juce::Time (2025, 0, 2, 3, 4, 5, 0, false); };
    }

    ~FlowFixture()
    {
        // Members go in reverse order of declaration, which would destroy the flow first and the
        // job later. The explicit order drops the job while the flow and the state around it are
        // still there.
        exportJob.reset();
        flow.reset();
    }

    // Plays a tone through the processor as a host would, then freezes a Keep That window from it.
    void keepThat()
    {
        juce::String error;
        // ASSERT returns from this helper only, so the calling test goes on after a failure here.
        ASSERT_TRUE (freezeKeepThatWindow (*processor, error)) << error;
        ASSERT_TRUE (processor->hasBeforeAfterWindow());
    }

    void loadSource (double seconds)
    {
        juce::String error;
        // 48000 frames make one second, so 20.0 gives 960000 frames. Preparation goes on after
        // this call returns, hence the wait for done before the source is used.
        ASSERT_TRUE (processor->startSourcePreparation (writeWav ("source.wav", 2, 48000.0, (int64_t) (48000 * seconds)), error, false))
                << error;
        ASSERT_EQ (waitForPreparation (*processor).state, (int) SourcePreparationState::done);
    }

    // Waits for the running job's end as the editor's timer would, and releases the claim as it does.
    CreatorExportProgress finish()
    {
        CreatorExportProgress progress;
        // 6000 rounds of 10 ms give the job about 60 s. After that the last progress, not a final
        // state, is returned, so the caller's check of the state fails instead of the loop running
        // on.
        for (int i = 0; i < 6000 && exportJob != nullptr; ++i)
        {
            progress = exportJob->getProgress();
            if (vortisane::CreatorExportJob::isFinalState (progress.state))
                break;
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
        }
        // The job goes before the claim is released, so that no new export can start while the old
        // job object still exists. With no job at all the default progress is returned.
        exportJob.reset();
        exportRunning = false;
        return progress;
    }

    std::unique_ptr<VortisaneAudioProcessor> processor;
    juce::ComboBox aspect, duration, background;
    juce::TextEditor artist;
    juce::ToggleButton effectedOnly;
    std::atomic<bool> exportRunning { false };
    vortisane::JobPtr<vortisane::CreatorExportJob> exportJob;
    // Starts true so that a test can see a started export clear it.
    bool dragExportPending = true;
    std::unique_ptr<juce::FileChooser> chooser;
    int activityRefreshes = 0;
    RecordedFeedback feedback;
    EditorSettings settings { fixtureFolder().getChildFile ("editor.settings"), "Vortisane", fixtureFolder() };
    juce::Component parent;
    std::unique_ptr<SocialExportFlow> flow;
};

juce::StringArray childNames (const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
        names.add (f.getFileName());
    // The order of a directory listing is not defined, so the names are sorted before they are
    // compared. Only direct children are listed.
    names.sort (false);
    return names;
}
} // namespace

TEST (SocialExportFlow, DurationItemsFollowTheSelectedLength)
{
    struct Case
    {
        double seconds;
        bool fifteen, thirty;
    };

    // An item is allowed from exactly its own length: 30.0 allows 30 SEC, 29.99 does not. NaN and
    // infinity count as no length, though a bare >= would let infinity through.
    const Case cases[] = {
        { 30.0, true, true },
        { 29.99, true, false },
        { 20.0, true, false },
        { 15.0, true, false },
        { 14.99, false, false },
        { 0.0, false, false },
        { std::numeric_limits<double>::quiet_NaN(), false, false },
        { std::numeric_limits<double>::infinity(), false, false },
    };

    for (const auto& c : cases)
    {
        const auto allowed = SocialExportFlow::allowedDurations (c.seconds);
        EXPECT_EQ (allowed[0], c.fifteen) << c.seconds;
        EXPECT_EQ (allowed[1], c.thirty) << c.seconds;
        EXPECT_TRUE (allowed[2]) << c.seconds;
    }
}

TEST (SocialExportFlow, AChoiceTheSelectionDoesNotAllowShowsFullAndStaysStored)
{
    FlowFixture f (true);
    f.loadSource (20.0);

    struct Case
    {
        int storedDuration, expectedId;
    };

    // 30 SEC does not fit 20 s: the box shows FULL, the choice stays the user's.
    const Case cases[] = { { 0, 1 }, { 2, 3 }, { 1, 3 } };

    // The case with stored 1 has to come last: it leaves 30 SEC stored, and the check after the
    // longer source expects it back as id 2.
    for (const auto& c : cases)
    {
        f.processor->setSocialExportSettings (1, c.storedDuration, 2);
        f.duration.setSelectedId (c.storedDuration + 1, juce::dontSendNotification);
        f.flow->refreshSocialDurationChoices();
        EXPECT_TRUE (f.duration.isItemEnabled (1));
        EXPECT_FALSE (f.duration.isItemEnabled (2));
        EXPECT_TRUE (f.duration.isItemEnabled (3));
        EXPECT_EQ (f.duration.getSelectedId(), c.expectedId) << c.storedDuration;
        EXPECT_EQ (f.processor->getSocialExportSettings(), (std::array<int, 3> { 1, c.storedDuration, 2 })) << c.storedDuration;
    }

    // A selection long enough shows the stored 30 SEC again.
    f.loadSource (31.0);
    f.flow->refreshSocialDurationChoices();
    EXPECT_TRUE (f.duration.isItemEnabled (2));
    EXPECT_EQ (f.duration.getSelectedId(), 2);
}

TEST (SocialExportFlow, FallbackTheSourceForcesLeavesNothingUnsaved)
{
    // Without a source only the whole length is possible: the box shows FULL at once, and neither the
    // stored choice nor the unsaved-changes flag moves.
    FlowFixture f (true);
    f.duration.setSelectedId (1, juce::dontSendNotification);
    // With a state already dirty here the last check on the flag could not tell who set it, so the
    // test ends.
    ASSERT_FALSE (f.processor->isStateDirty());
    const auto stored = f.processor->getSocialExportSettings();

    f.flow->refreshSocialDurationChoices();
    EXPECT_EQ (f.duration.getSelectedId(), 3);
    EXPECT_EQ (f.processor->getSocialExportSettings(), stored);
    EXPECT_FALSE (f.processor->isStateDirty());

    // What a change of a social box stores for the duration: the shown item, except FULL standing in
    // for a stored choice the selection does not allow.
    struct Store
    {
        int shown, stored;
        bool storedAllowed;
        int result;
    };
    // { 2, 0, false } shows FULL only because 15 SEC does not fit, so 0 is kept; { 2, 0, true }
    // shows FULL although 15 SEC would fit, so it is a real choice and 2 is stored. A shown 0 or 1
    // is stored as it is.
    const Store stores[] = { { 2, 0, false, 0 }, { 2, 1, false, 1 }, { 2, 0, true, 2 }, { 0, 2, true, 0 }, { 1, 0, true, 1 } };

    for (const auto& s : stores)
        EXPECT_EQ (SocialExportFlow::durationToStore (s.shown, s.stored, s.storedAllowed), s.result)
                << s.shown << " " << s.stored << " " << s.storedAllowed;
}

TEST (SocialExportFlow, ResultFolderIsNamedFromTheLocalTimeAndNeverReused)
{
    const juce::Time time (2025, 0, 2, 3, 4, 5, 0, false);
    EXPECT_EQ (SocialExportFlow::resultFolderName (time), "Vortisane-Result-20250102-030405");
    // Month 11 is December, and the 999 ms are cut off, not rounded into the next second.
    EXPECT_EQ (SocialExportFlow::resultFolderName (juce::Time (2031, 11, 31, 23, 59, 59, 999, false)), "Vortisane-Result-20311231-235959");

    const auto parent = fixtureFolder().getChildFile ("parent");
    parent.createDirectory();
    const juce::StringArray expected { "Vortisane-Result-20250102-030405", "Vortisane-Result-20250102-030405_2",
                                       "Vortisane-Result-20250102-030405_3" };

    for (const auto& name : expected)
    {
        // resultFolderIn only picks a free name and creates nothing; the test creates the folder
        // itself so that the next round has to move on to _2 and then _3.
        const auto folder = SocialExportFlow::resultFolderIn (parent, time);
        EXPECT_EQ (folder.getFileName(), name);
        EXPECT_FALSE (folder.exists());
        folder.createDirectory();
    }
}

TEST (SocialExportFlow, RefusalsTellTheUserAndReleaseTheClaim)
{
    // No source and no window: nothing to share, and no dialog.
    {
        FlowFixture f (false);
        f.flow->chooseSocialExport();
        EXPECT_EQ (f.feedback.status, "CAPTURE BEFORE / AFTER OR KEEP THAT BEFORE SHARING");
        EXPECT_EQ (f.feedback.lifetime, 105);
        EXPECT_EQ (f.chooser, nullptr);
        EXPECT_FALSE (f.exportRunning.load());

        // Reached directly (a dialog answered after the window went away): the window is not ready.
        EXPECT_FALSE (f.flow->startSocialExportJob (fixtureFolder().getChildFile ("never")));
        EXPECT_EQ (f.feedback.status, "THE BEFORE / AFTER WINDOW IS NOT READY");
        EXPECT_FALSE (f.exportRunning.load());
        EXPECT_EQ (f.exportJob, nullptr);
        EXPECT_FALSE (fixtureFolder().getChildFile ("never").exists());
    }

    FlowFixture f (false);
    f.keepThat();
    const auto parent = fixtureFolder().getChildFile ("shares");
    parent.createDirectory();

    // The destination exists already: the job's own sentence, and the claim is free again.
    const auto taken = parent.getChildFile ("taken");
    taken.createDirectory();
    // A file inside the folder makes an overwrite visible, as its text is read again after the
    // refusal.
    taken.getChildFile ("keep.txt").replaceWithText ("mine");
    EXPECT_FALSE (f.flow->startSocialExportJob (taken));
    EXPECT_EQ (f.feedback.status, "Choose a new destination folder so an existing export is never overwritten.");
    EXPECT_FALSE (f.exportRunning.load());
    EXPECT_EQ (f.exportJob, nullptr);
    EXPECT_EQ (taken.getChildFile ("keep.txt").loadFileAsString(), "mine");

    // A second export while one runs is refused and the first goes on to completion.
    const ScopedPath noFfmpeg (fixtureFolder().getFullPathName());
    // PATH now points at a folder without ffmpeg, so the job runs the same on machines with and
    // without it.
    ASSERT_TRUE (f.flow->startSocialExportJob (parent.getChildFile ("first")));
    // Kept only to compare addresses: the refused second start must not have replaced the running
    // job.
    auto* first = f.exportJob.get();
    EXPECT_FALSE (f.flow->startSocialExportJob (parent.getChildFile ("second")));
    EXPECT_EQ (f.feedback.status, "ANOTHER CREATOR EXPORT IS ALREADY RUNNING");
    EXPECT_TRUE (f.exportRunning.load());
    EXPECT_EQ (f.exportJob.get(), first);
    EXPECT_EQ (f.finish().state, vortisane::CreatorExportJob::stateCompleted);
    // The list has no "second", so the refused start left no folder behind.
    EXPECT_EQ (childNames (parent), (juce::StringArray { "first", "taken" }));
}

TEST (SocialExportFlow, SourceExportDescribesWhatItRenders)
{
    struct Case
    {
        double chosen, rendered;
        bool effectedOnly;
        const char* expected;
    };

    // Without effected only, Before and After follow each other and the length doubles: 2 * 15.0 =
    // 30.0, and 2 * 12.34 = 24.68, shown as 24.7. A chosen length of 0 means the full sample.
    const Case cases[] = {
        { 15.0, 15.0, false, "SELECTED AUDIO / 30.0 s" },
        { 30.0, 30.0, true, "SELECTED AUDIO / 30.0 s" },
        { 0.0, 12.34, true, "FULL SAMPLE / 12.3 s" },
        { 0.0, 12.34, false, "FULL SAMPLE / 24.7 s" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (SocialExportFlow::sourceDescription (c.chosen, c.rendered, c.effectedOnly), c.expected);

    // Through the flow with a loaded source: 15 SEC, Before followed by After.
    FlowFixture f (true);
    f.loadSource (16.0);
    f.duration.setSelectedId (1, juce::dontSendNotification);
    ASSERT_TRUE (f.flow->startSocialExportJob (fixtureFolder().getChildFile ("fromSource")));
    EXPECT_EQ (f.feedback.status, "SOCIAL SELECTED AUDIO / 30.0 s STARTED");
    EXPECT_EQ (f.activityRefreshes, 1);
    EXPECT_FALSE (f.dragExportPending);
    f.exportJob->cancel();
    EXPECT_EQ (f.finish().state, vortisane::CreatorExportJob::stateCancelled);
    // Only the source is left: after the cancel neither the destination nor a working file remains
    // beside it.
    EXPECT_EQ (childNames (fixtureFolder()).joinIntoString (","), "source.wav");
}

TEST (SocialExportFlow, BeforeAfterPackageEndToEnd)
{
    const auto realFfmpeg = juce::File ("/usr/bin/ffmpeg").existsAsFile() && juce::File ("/usr/bin/ffprobe").existsAsFile();

    struct Case
    {
        const char* name;
        bool withFfmpeg, effectedOnly;
        const char* title;
    };

    const Case cases[] = {
        { "without ffmpeg, before/after", false, false, "VORTISANE BEFORE / AFTER" },
        { "without ffmpeg, effected only", false, true, "VORTISANE RESULT" },
        { "Debian's ffmpeg", true, true, "VORTISANE RESULT" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        if (c.withFfmpeg && ! realFfmpeg)
        {
            // A missing ffmpeg counts as a failure and not as a skip, so the video path cannot go
            // untested unnoticed.
            ADD_FAILURE() << "ffmpeg and ffprobe are not installed (apt-get install ffmpeg)";
            continue;
        }

        FlowFixture f (false);
        f.keepThat();
        f.effectedOnly.setToggleState (c.effectedOnly, juce::dontSendNotification);
        // The spaces around the name have to be trimmed, and the tags and quotes test escaping:
        // the JSON must give them back unchanged, the HTML page must not hold the raw tag.
        f.artist.setText ("  <b>Nia</b> & \"co\"  ", false);
        // Space, comma, apostrophe and slash each become an underscore, so before/after does not
        // turn into two nested folders.
        const auto parent = fixtureFolder().getChildFile (juce::String (c.name).replaceCharacters (" ,'/", "____"));
        parent.createDirectory();
        const ScopedPath path (c.withFfmpeg ? juce::String ("/usr/bin:/bin") : fixtureFolder().getFullPathName());

        // Enters with the folder as if a dialog had returned it, so none has to open.
        f.flow->parentFolderChosen (parent);
        EXPECT_TRUE (f.feedback.status.startsWith ("SOCIAL ")) << f.feedback.status;
        EXPECT_TRUE (f.feedback.status.endsWith (" STARTED")) << f.feedback.status;
        EXPECT_EQ (f.settings.rememberedFolder ("socialExportDirectory"), parent);

        // Changes after the start do not reach the running job.
        f.effectedOnly.setToggleState (! c.effectedOnly, juce::dontSendNotification);
        f.artist.setText ("later", false);

        const auto outcome = f.finish();
        ASSERT_EQ (outcome.state, vortisane::CreatorExportJob::stateCompleted) << outcome.message;
        // A single child with the name from the fixed clock also shows that no working folder was
        // left beside it.
        EXPECT_EQ (childNames (parent), (juce::StringArray { "Vortisane-Result-20250102-030405" }));

        const auto result = parent.getChildFile ("Vortisane-Result-20250102-030405");
        juce::StringArray expectedFiles { "preview.html", "vortisane-cover.png", "vortisane-result.json", "vortisane-teaser.wav" };
        if (c.withFfmpeg)
            expectedFiles.add ("vortisane-teaser.mp4");
        expectedFiles.sort (false);
        EXPECT_EQ (childNames (result), expectedFiles);

        const auto json = juce::JSON::parse (result.getChildFile ("vortisane-result.json"));
        EXPECT_EQ (json["effectedOnly"], juce::var (c.effectedOnly));
        EXPECT_EQ (json["creator"].toString(), "<b>Nia</b> & \"co\"");
        EXPECT_EQ (json["sourceRangeLoopEnabled"], juce::var (f.processor->getBeforeAfterWindow().loopEnabled));
        EXPECT_TRUE (json["personality"].toString().isNotEmpty());

        const auto preview = result.getChildFile ("preview.html").loadFileAsString();
        EXPECT_TRUE (preview.contains (c.title)) << c.title;
        // The other title has to be absent too, which shows that the page follows the option as it
        // was at the start and not as toggled afterwards.
        EXPECT_FALSE (preview.contains (c.effectedOnly ? "VORTISANE BEFORE / AFTER" : "VORTISANE RESULT"));
        EXPECT_FALSE (preview.contains ("<b>Nia</b>"));
    }
}

TEST (SocialExportFlow, CancelledExportLeavesNothing)
{
    FlowFixture f (false);
    f.keepThat();
    const auto parent = fixtureFolder().getChildFile ("cancelled");
    parent.createDirectory();
    const ScopedPath noFfmpeg (fixtureFolder().getFullPathName());

    f.flow->parentFolderChosen (parent);
    ASSERT_NE (f.exportJob, nullptr);
    f.exportJob->cancel();
    const auto outcome = f.finish();
    EXPECT_EQ (outcome.state, vortisane::CreatorExportJob::stateCancelled);
    // An empty parent means that the result folder itself went too, not only the files in it.
    EXPECT_TRUE (childNames (parent).isEmpty()) << childNames (parent).joinIntoString (",");
}
