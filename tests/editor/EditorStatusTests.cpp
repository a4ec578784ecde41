/*
 * Checks what the editor tells the user: transport captions and status text, short-lived messages,
 * recent projects, autosave warnings, export progress and the deferred advisor offer. Rules that
 * need no window are called directly. The other tests open an EditorWindow on a processor, change
 * the state of one or the other, and advance it with window.tick before reading the refreshed
 * text. There the processor is declared before the window, so the window is destroyed first. Work
 * on other threads is held by flags or events, so that a tick meets it in a known state.
 */
#include "editor/controls/RecentProjectsList.h"
#include "editor/status/AutosaveFailureHold.h"
#include "editor/status/TransportDisplay.h"
#include "processor/VortisaneAudioProcessor.h"
#include "tests/editor/support/EditorWindow.h"
#include "tests/support/AudioFileFixtures.h"
#include "tests/support/TestProcessors.h"

#include <gtest/gtest.h>

using namespace vortisane::testing;

namespace
{
juce::String statusText (EditorWindow& window)
{
    return textOf (*window.find ("transportStatus"));
}

// Runs one silent stereo block of 512 samples on the calling thread. The play head stays installed
// after the return, so a caller that passes one must reset it before that object dies; leaving the
// argument out installs none.
void runBlock (VortisaneAudioProcessor& processor, juce::AudioPlayHead* playHead = nullptr)
{
    processor.setPlayHead (playHead);
    juce::AudioBuffer<float> block (2, 512);
    // A new AudioBuffer holds uninitialised memory, so silence has to be written explicitly.
    block.clear();
    juce::MidiBuffer midi;
    processor.processBlock (block, midi);
}
} // namespace

TEST (EditorStatus, TransportRulesPerProcessorState)
{
    // One row of the rule table: the inputs, the expected enabled flags, then the expected texts.
    // There is no separate flag for DRAG WAV, because it is expected to follow exportWav.
    struct Case
    {
        const char* name;
        StandaloneTransportInputs in;
        bool play, pause, stop, clear, capture, exportWav;
        const char *playCaption, *clearCaption, *captureCaption, *exportCaption, *dragCaption, *baseText;
    };

    // The inputs build on each other by copying, so a field set on ready also reaches playing, and
    // through playing it reaches capturing. The order matters: a copy takes the values its source
    // has at that point. The defaults stand for a running device, the full range and looping, as
    // the rows for none and ready show.
    StandaloneTransportInputs none;
    StandaloneTransportInputs ready;
    ready.hasSample = true;
    ready.sampleName = "name.wav";
    auto playing = ready;
    playing.playing = true;
    auto pausedOneShot = ready;
    pausedOneShot.paused = true;
    pausedOneShot.loop = false;
    // Range ends are fractions of the sample: 0.125 and 0.5 must come out as "RANGE 12.5-50.0%",
    // and loop being false turns LOOP into ONE-SHOT.
    pausedOneShot.rangeStart = 0.125;
    pausedOneShot.rangeEnd = 0.5;
    auto loading = none;
    loading.loading = true;
    // Capturing starts from playing, so the play button keeps the caption PLAYING while it is
    // disabled. Capture stays enabled because it now cancels, and a progress of 0.43 reads as 43%.
    auto capturing = playing;
    capturing.capturing = true;
    capturing.captureProgress = 0.43f;
    auto exporting = ready;
    // With captureReady set, the export button would be enabled as in the captured row, so its
    // disabled state here can come only from the running export.
    exporting.captureReady = true;
    exporting.exporting = true;
    auto captured = ready;
    captured.captureReady = true;
    auto playingWithoutDevice = playing;
    playingWithoutDevice.audioDeviceRunning = false;
    auto capturingWithoutDevice = capturing;
    capturingWithoutDevice.audioDeviceRunning = false;
    auto noSampleWithoutDevice = none;
    noSampleWithoutDevice.audioDeviceRunning = false;

    const Case cases[] = {
        { "no sample", none, false, false, false, false, false, false, "PLAY", "CLEAR AUDIO", "CAPTURE", "EXPORT WAV", "DRAG WAV",
          "NO SAMPLE LOADED / DROP OR LOAD AUDIO" },
        { "ready", ready, true, false, false, true, true, false, "PLAY", "CLEAR AUDIO", "CAPTURE", "EXPORT WAV", "DRAG WAV",
          "READY  /  NAME.WAV  /  RANGE 0.0-100.0%  /  LOOP" },
        { "playing", playing, true, true, true, true, true, false, "PLAYING", "CLEAR AUDIO", "CAPTURE", "EXPORT WAV", "DRAG WAV",
          "PLAYING  /  NAME.WAV  /  RANGE 0.0-100.0%  /  LOOP" },
        { "paused one-shot", pausedOneShot, true, false, true, true, true, false, "PLAY", "CLEAR AUDIO", "CAPTURE", "EXPORT WAV",
          "DRAG WAV", "PAUSED  /  NAME.WAV  /  RANGE 12.5-50.0%  /  ONE-SHOT" },
        { "loading", loading, false, false, false, true, false, false, "PLAY", "CANCEL LOAD", "CAPTURE", "EXPORT WAV", "DRAG WAV",
          "NO SAMPLE LOADED / DROP OR LOAD AUDIO" },
        { "capturing", capturing, false, false, false, false, true, false, "PLAYING", "CLEAR AUDIO", "CANCEL", "EXPORT WAV", "DRAG WAV",
          "CAPTURING  43%  /  NAME.WAV" },
        { "exporting", exporting, true, false, false, false, false, false, "PLAY", "CLEAR AUDIO", "CAPTURE", "EXPORTING...", "BUSY",
          "READY  /  NAME.WAV  /  RANGE 0.0-100.0%  /  LOOP" },
        { "captured", captured, true, false, false, true, true, true, "PLAY", "CLEAR AUDIO", "CAPTURE", "EXPORT WAV", "DRAG WAV",
          "READY  /  NAME.WAV  /  RANGE 0.0-100.0%  /  LOOP" },
        // Without a running audio device nothing is reported as playing or capturing.
        { "playing without a device", playingWithoutDevice, true, true, true, true, true, false, "PLAY", "CLEAR AUDIO", "CAPTURE",
          "EXPORT WAV", "DRAG WAV", "NO AUDIO DEVICE IS RUNNING / CHOOSE ONE WITH OPTIONS" },
        { "capturing without a device", capturingWithoutDevice, false, false, false, false, true, false, "PLAY", "CLEAR AUDIO", "CANCEL",
          "EXPORT WAV", "DRAG WAV", "NO AUDIO DEVICE IS RUNNING / CHOOSE ONE WITH OPTIONS" },
        { "no sample without a device", noSampleWithoutDevice, false, false, false, false, false, false, "PLAY", "CLEAR AUDIO", "CAPTURE",
          "EXPORT WAV", "DRAG WAV", "NO AUDIO DEVICE IS RUNNING / CHOOSE ONE WITH OPTIONS" },
    };

    for (const auto& c : cases)
    {
        // Names the table row in any failure below, since the rows share the same check lines.
        SCOPED_TRACE (c.name);
        const auto d = describeStandaloneTransport (c.in);
        EXPECT_EQ (d.play.enabled, c.play);
        EXPECT_EQ (d.pause.enabled, c.pause);
        EXPECT_EQ (d.stop.enabled, c.stop);
        EXPECT_EQ (d.clear.enabled, c.clear);
        EXPECT_EQ (d.capture.enabled, c.capture);
        EXPECT_EQ (d.exportWav.enabled, c.exportWav);
        EXPECT_EQ (d.dragWav.enabled, c.exportWav);
        EXPECT_EQ (d.play.caption, c.playCaption);
        EXPECT_EQ (d.clear.caption, c.clearCaption);
        EXPECT_EQ (d.capture.caption, c.captureCaption);
        EXPECT_EQ (d.exportWav.caption, c.exportCaption);
        EXPECT_EQ (d.dragWav.caption, c.dragCaption);
        EXPECT_EQ (d.baseText, c.baseText);
        // Computed from the inputs instead of being listed per row. The paused one-shot has a
        // sample and is neither capturing nor exporting, so its range can be edited; the exporting
        // row also has a sample but must keep the range locked.
        EXPECT_EQ (d.rangeControlsEnabled, c.in.hasSample && ! c.in.capturing && ! c.in.exporting);
    }
}

// In the plugin the host starts and stops playback, so both passes expect the same status text and
// disabled play and stop buttons; only the caption follows the position the host reports.
TEST (EditorStatus, PluginStatusFollowsTheHostTransport)
{
    auto processor = makePluginProcessor();
    processor->prepareToPlay (48000.0, 512);
    EditorWindow window (*processor);
    auto access = window.access();
    ScriptedPlayHead playHead;

    for (const bool hostPlays : { true, false })
    {
        juce::AudioPlayHead::PositionInfo info;
        info.setIsPlaying (hostPlays);
        playHead.position = info;
        // The position reaches the processor through a processed block, so the block has to run
        // before the editor ticks.
        runBlock (*processor, &playHead);
        // A message with a lifetime of 105 is still shown on its 105th tick and gone on the next,
        // so 106 ticks outlast one before the exact text is compared.
        window.tick (106);

        EXPECT_EQ (statusText (window), "HOST TRANSPORT CONTROLS PLAYBACK");
        EXPECT_EQ (access.playButton().getButtonText(), hostPlays ? "HOST PLAYING" : "HOST STOPPED");
        EXPECT_FALSE (access.playButton().isEnabled());
        EXPECT_FALSE (access.stopButton().isEnabled());
    }

    // The play head is declared after the processor and the window, so it is destroyed before
    // them. Without this reset the processor would be left with a dangling pointer while the
    // window closes.
    processor->setPlayHead (nullptr);
}

// A message is appended to the base text, a newer one takes its place, and a lifetime of n keeps
// it visible for n ticks of a visible editor. Tick n + 1 brings back the bare base text.
TEST (EditorStatus, TransientMessagesJoinReplaceAndCountOnlyShownTicks)
{
    auto processor = makePreparedProcessor (true);
    EditorWindow window (*processor);
    auto& editor = window.editor();
    const juce::String base ("NO SAMPLE LOADED / DROP OR LOAD AUDIO");

    editor.setStatusMessage ("FIRST", 105);
    editor.setStatusMessage ("SECOND", 105);
    window.tick();
    EXPECT_EQ (statusText (window), base + "  /  SECOND");

    // SHORT replaces SECOND, which still had most of its 105 ticks left. It shows through ticks 1
    // and 2; tick 3 leaves the base text, so the replaced message does not come back.
    editor.setStatusMessage ("SHORT", 2);
    window.tick (2);
    EXPECT_EQ (statusText (window), base + "  /  SHORT");
    window.tick();
    EXPECT_EQ (statusText (window), base);

    editor.setStatusMessage ("WAITING", 3);
    editor.setVisible (false);
    // Fifty ticks would use up a lifetime of 3 many times over. The message must still be there
    // for three ticks after the editor reappears, which shows that hidden ticks are not counted.
    window.tick (50);
    editor.setVisible (true);
    window.tick (3);
    EXPECT_EQ (statusText (window), base + "  /  WAITING");
    window.tick();
    EXPECT_EQ (statusText (window), base);

    // Idle without a sample: nothing of the transport can be used.
    auto access = window.access();
    for (auto* button :
         { &access.playButton(), &access.pauseButton(), &access.stopButton(), &access.clearAudioButton(), &access.captureButton() })
        EXPECT_FALSE (button->isEnabled()) << button->getButtonText();
    EXPECT_EQ (access.clearAudioButton().getButtonText(), "CLEAR AUDIO");

    // The asterisk on the save button appears on the tick after the processor is marked dirty.
    processor->markStateDirty();
    window.tick();
    EXPECT_EQ (textOf (*window.find ("saveProject")), "SAVE PROJECT *");
}

// Stops the preparation in its first decoding block, lets the editor tick against that state, then
// releases it and counts how often the decode and ready messages are posted.
TEST (EditorStatus, PreparedSourcePostsDecodeThenReadyOnceAndShowsItsRange)
{
    auto processor = makePreparedProcessor (true);
    ProcessorTestAccess processorAccess (*processor);
    EditorWindow window (*processor);
    auto access = window.access();

    std::atomic<bool> holding { true };
    juce::WaitableEvent inDecoding, release;
    processorAccess.sourcePreparation().setObserver (
            [&] (ProcessorTestAccess::PreparationPoint point, int64_t)
            {
                // exchange returns the old value, so the first decoding block waits here and later
                // ones run straight through. Without it the observer would signal and wait again
                // for every block.
                if (point == ProcessorTestAccess::PreparationPoint::decodingBlock && holding.exchange (false))
                {
                    inDecoding.signal();
                    // The wait ends after ten seconds even without a signal, so a test that fails
                    // early does not block the decoder for good.
                    release.wait (10000);
                }
            });

    const auto file = writeWav ("Name.wav", 2, 48000.0, 48000);
    juce::String error;
    ASSERT_TRUE (processor->startSourcePreparation (file, error, false)) << error;
    // Ticking before the decoder has reached its block could show an earlier stage, and the first
    // check on the message would depend on timing.
    ASSERT_TRUE (inDecoding.wait (10000));

    int decodePosts = 0, readyPosts = 0;
    juce::String readyText;
    // Recognises a fresh post by its text together with its remaining lifetime. The lifetime
    // counts down per tick, so a message left alone matches 19 or 104 once; posting it again would
    // restart the countdown and be counted a second time.
    const auto countPosts = [&]
    {
        const auto& message = access.statusMessage();
        if (message.startsWith ("SOURCE DECODE ") && access.statusLifetimeTicks() == 19)
            ++decodePosts;
        if (message.startsWith ("SOURCE READY") && access.statusLifetimeTicks() == 104)
        {
            ++readyPosts;
            readyText = message;
        }
    };

    window.tick();
    countPosts();
    EXPECT_TRUE (access.statusMessage().startsWith ("SOURCE DECODE ")) << access.statusMessage();
    EXPECT_TRUE (access.statusMessage().endsWith ("%"));
    window.tick (5);
    release.signal();

    // Pumping delivers messages queued for this thread, and the tick lets the editor read the new
    // state. The limit of 400 rounds ends the loop if the preparation gets stuck; the counts below
    // then fail.
    for (int i = 0; i < 400 && ! isFinalPreparationState (processor->getSourcePreparationStatus().state); ++i)
    {
        pumpMessages (5);
        window.tick();
        countPosts();
    }

    // The state can turn final before the editor has posted about it. Twenty further rounds give
    // the ready message time to appear and would also reveal a repeated one.
    for (int i = 0; i < 20; ++i)
    {
        pumpMessages (5);
        window.tick();
        countPosts();
    }

    EXPECT_EQ (decodePosts, 1);
    EXPECT_EQ (readyPosts, 1);
    EXPECT_EQ (readyText, "SOURCE READY / PREVIOUS SOURCE REPLACED AT A SAFE BOUNDARY / " + processor->getSourceAnalysis().explanation);
    // An empty explanation would satisfy the comparison above with nothing after the last slash,
    // so it is ruled out separately.
    EXPECT_TRUE (processor->getSourceAnalysis().explanation.isNotEmpty());
    // Only the start is compared, because the ready message may still be joined to the end of the
    // status text.
    EXPECT_TRUE (statusText (window).startsWith ("READY  /  NAME.WAV  /  RANGE 0.0-100.0%  /  LOOP")) << statusText (window);
    EXPECT_TRUE (access.playButton().isEnabled());

    processor->play();
    window.tick();
    EXPECT_EQ (access.playButton().getButtonText(), "PLAYING");
    EXPECT_TRUE (statusText (window).startsWith ("PLAYING  /  NAME.WAV")) << statusText (window);

    // The observer refers to holding, inDecoding and release, which are destroyed before the
    // processor, so it must be removed while they still exist.
    processorAccess.sourcePreparation().setObserver (nullptr);
}

// The lock word is changed behind the editor's back. If a tick wrote back the values its controls
// held before, the restored locks would be lost and the project marked as changed.
TEST (EditorStatus, TickNeverOverwritesALockWordRestoredBehindIt)
{
    auto processor = makePreparedProcessor (true);
    EditorWindow window (*processor);
    ProcessorTestAccess processorAccess (*processor);

    // As a project or the host restores it: per-parameter locks plus a group lock and a focus.
    const uint64_t restored = (uint64_t (1) << 1) | (uint64_t (1) << 13) | (uint64_t (1) << 25) | (uint64_t (2) << 27);
    // The word has bits 1, 13 and 25 set, plus the value 2 in the field that starts at bit 27,
    // which sets bit 28. Together that is 0x12002002, and it has to survive unchanged.
    processorAccess.setMacroLockWord (restored);
    // Starts from a clean flag, so a dirty state after the ticks can come only from the ticks
    // themselves.
    processorAccess.unsavedChanges().clear();

    window.tick (120);
    EXPECT_EQ (processor->getMacroLocks(), restored);
    EXPECT_FALSE (processor->isStateDirty());
}

TEST (EditorStatus, RecentProjectsRelistWheneverThePathsDiffer)
{
    juce::ComboBox box;
    RecentProjectsList list;
    const juce::StringArray first { "/p/Alpha.vortisaneproject", "/p/Beta.vortisaneproject", "/p/Gamma.vortisaneproject" };
    const juce::StringArray reordered { "/p/Gamma.vortisaneproject", "/p/Alpha.vortisaneproject", "/p/Beta.vortisaneproject" };

    EXPECT_TRUE (list.update (box, first));
    EXPECT_FALSE (list.update (box, first));
    // Both lists hold the same three paths, so comparing lengths or contents without order would
    // miss this change and leave items pointing at the wrong projects.
    EXPECT_TRUE (list.update (box, reordered));
    ASSERT_EQ (box.getNumItems(), 3);
    EXPECT_EQ (box.getItemText (0), "Gamma");
    // Item ids start at 1, because a ComboBox reserves 0 for no selection. Id 1 therefore maps to
    // reordered[0] and id 3 to reordered[2].
    EXPECT_EQ (box.getItemId (0), 1);
    EXPECT_EQ (list.pathForItem (1), reordered[0]);
    EXPECT_EQ (list.pathForItem (3), reordered[2]);

    // Emptying the list counts as a change too, and an id from the old list must then give an
    // empty path rather than the former project.
    EXPECT_TRUE (list.update (box, {}));
    EXPECT_EQ (box.getNumItems(), 0);
    EXPECT_EQ (list.pathForItem (1), "");
}

TEST (EditorStatus, FailingAutosaveIsReportedOncePerHold)
{
    AutosaveFailureHold hold;
    std::vector<int> reportedAt;

    for (int tick = 0; tick < 4000; ++tick)
    {
        // The question comes before the tick, so the failure is reported at once on tick 0. The
        // hold then lasts 1800 ticks, giving 1800 and 3600; the next report would fall on 5400,
        // beyond the loop.
        if (hold.shouldReport (false))
            reportedAt.push_back (tick);
        hold.tick();
    }

    EXPECT_EQ (reportedAt, (std::vector<int> { 0, 1800, 3600 }));
    // A fresh hold has nothing to suppress, so the false here is due to the successful autosave
    // alone.
    EXPECT_FALSE (AutosaveFailureHold().shouldReport (true));
}

TEST (EditorStatus, ExportJobIsPolledReportedAndReleased)
{
    auto processor = makePreparedProcessor (true);
    EditorWindow window (*processor);
    auto access = window.access();
    const auto folder = juce::File::createTempFile ("editor-export");
    ASSERT_TRUE (folder.createDirectory());

    std::atomic<bool> finish { false };
    CreatorExportRequest request;
    request.destination = folder.getChildFile ("Result.wav");
    // Stands in for the real rendering: it publishes half progress and then waits, so the editor
    // can be observed in mid-export. It also watches cancel, which lets the job end if the test
    // stops before finish is set.
    request.work = [&finish] (const juce::File& target, std::atomic<float>& progress, const std::atomic<bool>& cancel, juce::String&)
    {
        progress = 0.5f;
        while (! finish && ! cancel)
            juce::Thread::sleep (2);
        return target.replaceWithText ("done");
    };
    auto job = makeCreatorExportJob (std::move (request));
    ASSERT_TRUE (job->start());
    // The editor takes over a job that is already running. After the move this test can follow it
    // only through the editor.
    access.adoptExportJob (std::move (job));

    // The worker sets its progress on its own thread, so the editor is ticked until 0.5 shows up
    // as 50%. The check after the loop decides, as the loop may also end at its limit.
    for (int i = 0; i < 2000 && access.statusMessage() != "EXPORT 50% / EXPORT IN PROGRESS"; ++i)
    {
        window.tick();
        juce::Thread::sleep (2);
    }

    EXPECT_EQ (access.statusMessage(), "EXPORT 50% / EXPORT IN PROGRESS");
    // During an export the activity display takes the place of the transport status.
    EXPECT_TRUE (window.find ("exportActivity")->isVisible());
    EXPECT_FALSE (window.find ("transportStatus")->isVisible());

    finish = true;
    // The job is released by a tick that finds it finished, so ticking has to go on after the
    // worker is allowed to return.
    for (int i = 0; i < 500 && access.hasExportJob(); ++i)
    {
        juce::Thread::sleep (2);
        window.tick();
    }

    EXPECT_FALSE (access.hasExportJob());
    EXPECT_FALSE (access.exportRunning());
    EXPECT_EQ (access.statusMessage(), "WAV EXPORT COMPLETE");
    EXPECT_TRUE (folder.getChildFile ("Result.wav").existsAsFile());
    window.tick();
    EXPECT_TRUE (window.find ("transportStatus")->isVisible());
    folder.deleteRecursively();
}

TEST (EditorStatus, ClosingTheEditorDuringAnExportCancelsItAndLeavesNothing)
{
    auto processor = makePreparedProcessor (true);
    EditorWindow window (*processor);
    const auto folder = juce::File::createTempFile ("editor-export");
    ASSERT_TRUE (folder.createDirectory());

    std::atomic<bool> started { false };
    CreatorExportRequest request;
    request.destination = folder.getChildFile ("Result.wav");
    // Writes a partial file before setting started, so the window closes with something on disk to
    // remove. It returns true even after cancellation, so the leftovers must go although the work
    // reports success.
    request.work = [&started] (const juce::File& target, std::atomic<float>&, const std::atomic<bool>& cancel, juce::String&)
    {
        target.replaceWithText ("partial");
        started = true;
        while (! cancel)
            juce::Thread::sleep (2);
        return true;
    };
    auto job = makeCreatorExportJob (std::move (request));
    ASSERT_TRUE (job->start());
    window.access().adoptExportJob (std::move (job));

    while (! started)
        juce::Thread::sleep (2);

    window.close();
    // Checked straight after close with no waiting, so cancelling and removing the files must be
    // complete by the time it returns. Neither a partial file nor Result.wav may remain.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
    folder.deleteRecursively();
}

TEST (EditorStatus, DeferredAdvisorOfferWaitsForItsCountdownAndForOpenDialogs)
{
    auto processor = makePreparedProcessor (true);
    EditorWindow window (*processor);
    auto access = window.access();
    ASSERT_TRUE (access.deferredAdvisorLaunch().armed);

    access.setPresetDialogOpen (true);
    window.tick (179);
    // The countdown begins at 180, so 179 ticks leave 1. It runs on while a dialog is open, then
    // stops at 0 with the offer still armed, and launches on the first tick after the dialog has
    // closed.
    EXPECT_EQ (access.deferredAdvisorLaunch().ticksRemaining, 1);
    window.tick (40);
    EXPECT_TRUE (access.deferredAdvisorLaunch().armed);
    EXPECT_EQ (access.deferredAdvisorLaunch().ticksRemaining, 0);

    access.setPresetDialogOpen (false);
    window.tick();
    EXPECT_FALSE (access.deferredAdvisorLaunch().armed);

    // The offer is open now; answering it is the advisor dialogs' business.
    auto* offer = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
    ASSERT_NE (offer, nullptr);
    offer->exitModalState (0);
    // Leaving the modal state delivers its callbacks through the message queue, so they are pumped
    // while the window and processor still exist.
    pumpMessages (30);
}
