#include "core/LiteralFileNames.h"
#include "editor/exports/ExportFileNames.h"
#include "processor/VortisaneAudioProcessor.h"
#include "tests/editor/support/EditorWindow.h"
#include "tests/processor/CaptureTestSupport.h"
#include "tests/support/AllocationRefusal.h"
#include "tests/support/HeapAndLockCounter.h"
#include "tests/support/WavFileInspection.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <sys/stat.h>
#include <unistd.h>

using namespace vortisane::testing;

namespace
{
constexpr auto cancelledSentence = "Export cancelled; partial output removed.";

// Points the user's runtime folder ($XDG_RUNTIME_DIR, private to the user) at a fresh folder for one
// test; drag files go into its "Vortisane Captures".
class ScopedRuntimeFolder
{
public:
    ScopedRuntimeFolder() : folder (juce::File::createTempFile ("drag-runtime"))
    {
        folder.createDirectory();
        ::chmod (folder.getFullPathName().toRawUTF8(), 0700);

        if (const char* old = std::getenv ("XDG_RUNTIME_DIR"))
            previous = old, hadPrevious = true;

        ::setenv ("XDG_RUNTIME_DIR", folder.getFullPathName().toRawUTF8(), 1);
    }

    ~ScopedRuntimeFolder()
    {
        if (hadPrevious)
            ::setenv ("XDG_RUNTIME_DIR", previous.c_str(), 1);
        else
            ::unsetenv ("XDG_RUNTIME_DIR");

        folder.deleteRecursively();
    }

    const juce::File folder;

private:
    std::string previous;
    bool hadPrevious = false;
};

// Records a capture of the given range on a rig whose processor an editor shows.
void captureRange (CallbackRig& rig, double start, double end, bool loop)
{
    rig.processor->publishLoadedSample (makeConstantSample (4 * 48000, 0.25f, 48000.0));
    juce::String message;
    ASSERT_TRUE (rig.processor->setSourceRange (start, end, loop, false, message)) << message;
    ASSERT_TRUE (rig.processor->startCapture (1, false, message)) << message;
    rig.runUntilCaptureEnds();
    ASSERT_TRUE (rig.processor->isCaptureComplete());
}

// Closes the message boxes a test opened: an open box is modal and would keep later clicks from
// reaching the window.
void closeBoxes()
{
    for (int i = juce::TopLevelWindow::getNumTopLevelWindows(); --i >= 0;)
        if (auto* box = dynamic_cast<juce::AlertWindow*> (juce::TopLevelWindow::getTopLevelWindow (i)))
            box->exitModalState (0);

    pumpMessages (50);
}

// Ticks until the editor has let go of its export job.
void tickUntilJobReleased (EditorWindow& window)
{
    auto access = window.access();

    for (int i = 0; i < 5000 && access.hasExportJob(); ++i)
    {
        juce::Thread::sleep (2);
        window.tick();
    }
}

// A job that writes a partial file and then waits for its cancel, as a long export does.
vortisane::JobPtr<vortisane::CreatorExportJob> startSlowJob (const juce::File& destination, std::atomic<bool>& started)
{
    CreatorExportRequest request;
    request.destination = destination;
    request.work = [&started] (const juce::File& target, std::atomic<float>& progress, const std::atomic<bool>& cancel, juce::String&)
    {
        target.replaceWithText ("partial");
        progress = 0.25f;
        started = true;

        while (! cancel)
            juce::Thread::sleep (2);

        return true;
    };

    auto job = makeCreatorExportJob (std::move (request));
    return job->start() ? std::move (job) : nullptr;
}
} // namespace

TEST (ExportFileNames, ProgressRoundsHalvesToEvenAndTypedNamesKeepTheirExtension)
{
    const std::pair<float, const char*> progress[] = {
        { 0.426f, "EXPORT 43% / EXPORT IN PROGRESS" }, { 0.125f, "EXPORT 12% / EXPORT IN PROGRESS" },
        { 0.135f, "EXPORT 14% / EXPORT IN PROGRESS" }, { 0.0f, "EXPORT 0% / EXPORT IN PROGRESS" },
        { 1.0f, "EXPORT 100% / EXPORT IN PROGRESS" },
    };
    for (const auto& [value, text] : progress)
        EXPECT_EQ (exportfiles::exportProgressText (value), text) << value;

    const auto folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    const std::pair<const char*, const char*> names[] = {
        { "loop", "loop.wav" }, { "loop.aiff", "loop.aiff" }, { "loop.wav", "loop.wav" }, { "Take.2", "Take.2" }, { "~take", "~take.wav" }
    };
    for (const auto& [typed, written] : names)
        EXPECT_EQ (exportfiles::withWavExtensionIfNone (vortisane::childFileNamed (folder, typed)), vortisane::childFileNamed (folder, written))
                << typed;
}

// DRAG WAV in the real window: each press writes the next free file in the user's captures folder,
// a 24-bit WAV at the capture's rate with the capture's range as its comment. No drag can start
// from the timer under X11, so the status says where the file was kept, never that it is ready.
TEST (EditorAudioExport, DragWavTwiceWritesTwoCommentedFilesAndKeepsThemWhenNoDragStarts)
{
    struct Row
    {
        double start, end;
        bool loop;
        const char* comment;
    };
    const Row rows[] = {
        { 0.0, 1.0, true, "Vortisane sourceRangeStart=0.000000000; sourceRangeEnd=1.000000000; sourceRangeMode=loop" },
        { 0.25, 0.75, false, "Vortisane sourceRangeStart=0.250000000; sourceRangeEnd=0.750000000; sourceRangeMode=one-shot" },
    };

    for (const auto& row : rows)
    {
        ScopedRuntimeFolder temporary;
        CallbackRig rig (48000.0);
        EditorWindow window (*rig.processor);
        auto access = window.access();
        captureRange (rig, row.start, row.end, row.loop);

        const auto captures = temporary.folder.getChildFile ("Vortisane Captures");
        const std::array<juce::File, 2> expected { captures.getChildFile ("Vortisane-processed.wav"),
                                                   captures.getChildFile ("Vortisane-processed2.wav") };

        for (const auto& file : expected)
        {
            window.tick();
            ASSERT_TRUE (access.dragWavButton().isShowing() && access.dragWavButton().isEnabled());
            window.click (access.dragWavButton());
            EXPECT_TRUE (access.exportRunning());
            tickUntilJobReleased (window);

            EXPECT_FALSE (access.exportRunning()) << row.comment;
            EXPECT_NE (access.statusMessage(), "DRAG WAV READY");
            EXPECT_EQ (access.statusMessage(), "DRAG NOT STARTED / WAV KEPT AT " + file.getFullPathName());
            ASSERT_TRUE (file.existsAsFile()) << file.getFullPathName();

            WavReadBack wav;
            ASSERT_TRUE (readWav (file, wav));
            EXPECT_EQ (wav.bitsPerSample, 24u);
            EXPECT_DOUBLE_EQ (wav.sampleRate, 48000.0);
            EXPECT_EQ (infoComment (readRiffChunks (file)), row.comment);
        }

        EXPECT_EQ (captures.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 2);
    }
}

// Where a drag can start, the job's end starts it with no source component and says so; afterwards a
// mouse drag on DRAG WAV drags the last file again with the button as source, and that gesture's
// release does not export once more.
TEST (EditorAudioExport, AStartedDragIsReadyAndTheButtonDragsTheLastFile)
{
    ScopedRuntimeFolder temporary;
    CallbackRig rig (48000.0);
    EditorWindow window (*rig.processor);
    auto access = window.access();
    captureRange (rig, 0.0, 1.0, true);

    struct Call
    {
        juce::StringArray files;
        juce::Component* source;
    };
    std::vector<Call> calls;
    access.audioExports().startExternalDrag = [&calls] (const juce::StringArray& files, juce::Component* source)
    {
        calls.push_back ({ files, source });
        return true;
    };

    window.tick();
    window.click (access.dragWavButton());
    tickUntilJobReleased (window);
    const auto file = temporary.folder.getChildFile ("Vortisane Captures/Vortisane-processed.wav");

    EXPECT_EQ (access.statusMessage(), "DRAG WAV READY");
    ASSERT_EQ (calls.size(), 1u);
    EXPECT_EQ (calls[0].files, juce::StringArray (file.getFullPathName()));
    EXPECT_EQ (calls[0].source, nullptr);

    window.tick();
    const auto centre = access.dragWavButton().getBounds().getCentre();
    window.drag (centre, centre + juce::Point<int> (0, -120));
    window.tick();

    ASSERT_EQ (calls.size(), 2u);
    EXPECT_EQ (calls[1].files, juce::StringArray (file.getFullPathName()));
    EXPECT_EQ (calls[1].source, &access.dragWavButton());
    EXPECT_FALSE (access.hasExportJob());
    EXPECT_FALSE (temporary.folder.getChildFile ("Vortisane Captures/Vortisane-processed2.wav").exists());
}

// Every way an export request can be refused: the user is told, and the claim is free afterwards
// unless another export holds it.
TEST (EditorAudioExport, RefusalsTellTheUserAndReleaseTheClaim)
{
    CallbackRig rig (48000.0);
    EditorWindow window (*rig.processor);
    auto access = window.access();
    const auto folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("exports");
    ASSERT_TRUE (folder.createDirectory());

    // No capture yet: a box, no job.
    access.chooseAudioExport (false);
    EXPECT_EQ (access.lastMessageBoxTitle(), "No processed capture");
    EXPECT_EQ (access.lastMessageBoxText(), "Capture a loop before exporting it.");
    EXPECT_FALSE (access.hasExportJob());
    EXPECT_FALSE (access.exportRunning());
    closeBoxes();

    captureRange (rig, 0.0, 1.0, true);

    // An existing folder as the destination: the job's own sentence.
    EXPECT_FALSE (access.audioExports().startAudioExportJob (folder, false));
    EXPECT_EQ (access.statusMessage(), "The export request has no writable destination or work function.");
    EXPECT_FALSE (access.exportRunning());
    EXPECT_FALSE (access.hasExportJob());

    // A capture running when the export starts (it began while the dialog was open).
    juce::String message;
    ASSERT_TRUE (rig.processor->startCapture (1, false, message));
    EXPECT_FALSE (access.audioExports().startAudioExportJob (folder.getChildFile ("late.wav"), false));
    EXPECT_EQ (access.statusMessage(), "CAPTURE IS NOT READY FOR EXPORT");
    EXPECT_FALSE (access.exportRunning());
    rig.runUntilCaptureEnds();

    // Another export holds the claim: it keeps running.
    std::atomic<bool> started { false };
    access.adoptExportJob (startSlowJob (folder.getChildFile ("slow.wav"), started));
    EXPECT_FALSE (access.audioExports().startAudioExportJob (folder.getChildFile ("second.wav"), false));
    EXPECT_EQ (access.statusMessage(), "ANOTHER EXPORT IS ALREADY RUNNING");
    EXPECT_TRUE (access.exportRunning());
    EXPECT_TRUE (access.hasExportJob());

    // A second export request during an export cancels it and opens no dialog.
    access.chooseAudioExport (false);
    EXPECT_EQ (access.statusMessage(), "EXPORT CANCELLATION REQUESTED");
    tickUntilJobReleased (window);
    EXPECT_EQ (access.statusMessage(), cancelledSentence);
    EXPECT_FALSE (access.exportRunning());
    EXPECT_FALSE (folder.getChildFile ("slow.wav").exists());
    EXPECT_FALSE (folder.getChildFile ("second.wav").exists());
    EXPECT_FALSE (folder.getChildFile ("late.wav").exists());
}

// A dialog export of a typed name without an extension writes a ".wav" and remembers the folder; an
// empty result (a dismissed dialog) changes nothing.
TEST (EditorAudioExport, ChosenFileIsExportedAndItsFolderRemembered)
{
    CallbackRig rig (48000.0);
    EditorWindow window (*rig.processor);
    auto access = window.access();
    captureRange (rig, 0.0, 1.0, true);
    const auto folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("chosen");
    ASSERT_TRUE (folder.createDirectory());
    const auto before = access.editorSettings().rememberedFolder ("audioExportDirectory");

    access.audioExports().exportFileChosen ({});
    EXPECT_FALSE (access.hasExportJob());
    EXPECT_EQ (access.editorSettings().rememberedFolder ("audioExportDirectory"), before);

    access.audioExports().exportFileChosen (folder.getChildFile ("loop"));
    EXPECT_EQ (access.statusMessage(), "OWNED WAV EXPORT JOB STARTED");
    tickUntilJobReleased (window);
    EXPECT_EQ (access.statusMessage(), "WAV EXPORT COMPLETE");
    EXPECT_TRUE (folder.getChildFile ("loop.wav").existsAsFile());
    EXPECT_EQ (access.editorSettings().rememberedFolder ("audioExportDirectory"), folder);
}

// An export typed under a folder that does not exist yet makes that folder; the next export dialog
// opens there, not in its parent.
TEST (EditorAudioExport, AnExportIntoANewFolderRemembersThatFolder)
{
    CallbackRig rig (48000.0);
    EditorWindow window (*rig.processor);
    auto access = window.access();
    captureRange (rig, 0.0, 1.0, true);
    const auto folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("new exports");
    ASSERT_FALSE (folder.exists());

    access.audioExports().exportFileChosen (folder.getChildFile ("loop"));
    tickUntilJobReleased (window);
    ASSERT_EQ (access.statusMessage(), "WAV EXPORT COMPLETE");
    ASSERT_TRUE (folder.getChildFile ("loop.wav").existsAsFile());
    EXPECT_EQ (access.editorSettings().rememberedFolder ("audioExportDirectory").getFullPathName(), folder.getFullPathName());
}

// The export dialog lists the source's own folder; choosing the loaded source there (by its name, by
// a link to it or by a second hard link) must not replace the user's recording with a loop cut from
// it. Another file beside it is exported as usual.
TEST (EditorAudioExport, TheLoadedSourceIsNeverTheExportDestination)
{
    CallbackRig rig (48000.0);
    EditorWindow window (*rig.processor);
    auto access = window.access();

    const auto folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("recordings");
    ASSERT_TRUE (folder.createDirectory());
    const auto source = folder.getChildFile ("take.wav");
    ASSERT_TRUE (source.replaceWithText ("the original recording"));
    auto sample = makeConstantSample (4 * 48000, 0.25f, 48000.0);
    sample->fileName = source.getFileName();
    sample->filePath = source.getFullPathName();
    rig.processor->publishLoadedSample (sample);
    ASSERT_EQ (rig.processor->getLoadedSampleFile(), source);
    juce::String message;
    ASSERT_TRUE (rig.processor->setSourceRange (0.0, 1.0, true, false, message)) << message;
    ASSERT_TRUE (rig.processor->startCapture (1, false, message)) << message;
    rig.runUntilCaptureEnds();
    ASSERT_TRUE (rig.processor->isCaptureComplete());

    const auto link = folder.getChildFile ("link.wav");
    ASSERT_TRUE (source.createSymbolicLink (link, false));
    const auto hardLink = folder.getChildFile ("second name.wav");
    ASSERT_EQ (::link (source.getFullPathName().toRawUTF8(), hardLink.getFullPathName().toRawUTF8()), 0);

    for (const auto& chosen : { source, folder.getChildFile ("take"), link, hardLink })
    {
        access.setStatusMessageForTest ("BEFORE");
        access.audioExports().exportFileChosen (chosen);
        EXPECT_FALSE (access.hasExportJob()) << chosen.getFileName();
        EXPECT_EQ (access.statusMessage(), exportfiles::sourceDestinationRefusal) << chosen.getFileName();
        tickUntilJobReleased (window);
        EXPECT_EQ (source.loadFileAsString(), "the original recording") << chosen.getFileName();
    }

    access.audioExports().exportFileChosen (folder.getChildFile ("loop.wav"));
    tickUntilJobReleased (window);
    EXPECT_EQ (access.statusMessage(), "WAV EXPORT COMPLETE");
    EXPECT_TRUE (folder.getChildFile ("loop.wav").existsAsFile());
}

// While an export runs the overlay stands where the status line was; its CANCEL, clicked at the
// window's peer, ends the export as cancelled with nothing left behind.
TEST (EditorAudioExport, OverlayCancelClickedInTheWindowEndsTheExportAndRemovesItsOutput)
{
    CallbackRig rig (48000.0);
    EditorWindow window (*rig.processor);
    auto access = window.access();
    const auto folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("overlay");
    ASSERT_TRUE (folder.createDirectory());

    std::atomic<bool> started { false };
    access.adoptExportJob (startSlowJob (folder.getChildFile ("Result.wav"), started));

    while (! started)
        juce::Thread::sleep (2);

    window.tick (3);
    auto& overlay = access.exportActivity();
    EXPECT_TRUE (overlay.isShowing());
    EXPECT_FALSE (window.find ("transportStatus")->isVisible());
    EXPECT_TRUE (window.screenshot ("export-overlay-running").existsAsFile());

    window.focus (window.editor());
    window.click (overlay.getCancelButton());
    EXPECT_FALSE (overlay.getCancelButton().isEnabled());
    // The click gave CANCEL the keyboard focus, and a disabled button cannot keep it: it goes back to
    // the editor, not nowhere, so the shortcuts still answer.
    EXPECT_TRUE (window.editor().hasKeyboardFocus (true));
    tickUntilJobReleased (window);

    EXPECT_EQ (access.statusMessage(), cancelledSentence);
    EXPECT_FALSE (access.exportRunning());
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
    window.tick();
    EXPECT_TRUE (window.find ("transportStatus")->isVisible());
    EXPECT_FALSE (overlay.isShowing());
    EXPECT_TRUE (window.screenshot ("export-overlay-cancelled").existsAsFile());
}

// Closing the window during a real export stops the job before the editor is gone; no partial file
// remains in the captures folder.
TEST (EditorAudioExport, ClosingTheWindowDuringADragExportLeavesNoPartialFile)
{
    ScopedRuntimeFolder temporary;
    CallbackRig rig (48000.0);
    EditorWindow window (*rig.processor);
    auto access = window.access();
    rig.processor->publishLoadedSample (makeConstantSample (4 * 48000, 0.25f, 48000.0));
    juce::String message;
    ASSERT_TRUE (rig.processor->startCapture (16, true, message)) << message;
    rig.runUntilCaptureEnds();
    ASSERT_TRUE (rig.processor->isCaptureComplete());

    access.chooseAudioExport (true);
    ASSERT_TRUE (access.exportRunning());
    window.close();

    const auto captures = temporary.folder.getChildFile ("Vortisane Captures");
    for (const auto& f : captures.findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
        EXPECT_EQ (f.getFileName(), "Vortisane-processed.wav") << "a partial file was left: " << f.getFullPathName();
}

namespace
{
// Sets (or, for nullptr, removes) one environment variable for the object's life.
class ScopedVariable
{
public:
    ScopedVariable (const char* variableName, const char* value) : name (variableName)
    {
        if (const char* old = std::getenv (name))
            previous = old, hadPrevious = true;

        if (value != nullptr)
            ::setenv (name, value, 1);
        else
            ::unsetenv (name);
    }

    ~ScopedVariable()
    {
        if (hadPrevious)
            ::setenv (name, previous.c_str(), 1);
        else
            ::unsetenv (name);
    }

private:
    const char* name;
    std::string previous;
    bool hadPrevious = false;
};

mode_t permissionsOf (const juce::File& file)
{
    struct stat info
    {
    };

    return ::lstat (file.getFullPathName().toRawUTF8(), &info) == 0 ? (info.st_mode & 07777) : 0;
}
} // namespace

// Drag files wait in a folder of the user's own, never in the temporary folder every user shares:
// the runtime folder when it is a private one of this user, else the user's cache folder. Either is
// made with no access for anyone else.
TEST (ExportFileNames, DragFilesLiveInAFolderOfTheUsersOwn)
{
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    const auto cache = home.getChildFile (".cache/Zemk/Vortisane/Vortisane Captures");
    const auto privateRuntime = home.getChildFile ("run-private");
    const auto openRuntime = home.getChildFile ("run-open");
    ASSERT_TRUE (privateRuntime.createDirectory() && openRuntime.createDirectory());
    ASSERT_EQ (::chmod (privateRuntime.getFullPathName().toRawUTF8(), 0700), 0);
    ASSERT_EQ (::chmod (openRuntime.getFullPathName().toRawUTF8(), 0755), 0);
    const ScopedVariable temporary ("TMPDIR", home.getChildFile ("shared-tmp").getFullPathName().toRawUTF8());

    struct Row
    {
        const char* what;
        juce::String runtime; // "-" for none
        juce::File expected;
    };

    const Row rows[] {
        { "private runtime folder", privateRuntime.getFullPathName(), privateRuntime.getChildFile ("Vortisane Captures") },
        { "no runtime folder", "-", cache },
        { "runtime folder others may enter", openRuntime.getFullPathName(), cache },
        { "relative runtime folder", "run-private", cache },
        { "missing runtime folder", home.getChildFile ("gone").getFullPathName(), cache },
    };

    for (const auto& row : rows)
    {
        const ScopedVariable runtime ("XDG_RUNTIME_DIR", row.runtime == "-" ? nullptr : row.runtime.toRawUTF8());
        const auto folder = exportfiles::dragCapturesFolder();
        EXPECT_EQ (folder, row.expected) << row.what;
        EXPECT_FALSE (folder.isAChildOf (juce::File::getSpecialLocation (juce::File::tempDirectory))) << row.what;

        juce::String error;
        EXPECT_TRUE (exportfiles::prepareDragCapturesFolder (folder, error)) << row.what << ": " << error;
        EXPECT_TRUE (folder.isDirectory()) << row.what;
        EXPECT_EQ (permissionsOf (folder), (mode_t) 0700) << row.what;
        EXPECT_EQ (exportfiles::nextDragExportFile (folder), folder.getChildFile ("Vortisane-processed.wav")) << row.what;
    }
}

// A drag hands each file to the drop target as a URI whose path bytes are escaped: a folder name
// with "#" or "%" (a home folder "Anna #2", say) reaches the target whole, and a target that
// unescapes the URI gets the path back byte for byte.
TEST (ExportFileNames, DragUrisEscapeThePath)
{
    struct Row
    {
        juce::String path;
        const char* uri;
    };

    const Row rows[] {
        { "/run/user/1000/Vortisane Captures/Vortisane-processed.wav", "file:///run/user/1000/Vortisane%20Captures/Vortisane-processed.wav" },
        { "/home/Anna #2/.cache/Zemk/Vortisane/Vortisane Captures/Vortisane-processed2.wav",
          "file:///home/Anna%20%232/.cache/Zemk/Vortisane/Vortisane%20Captures/Vortisane-processed2.wav" },
        { "/home/x/100%/a+b?c;d=e&f~g_h.wav", "file:///home/x/100%25/a%2Bb%3Fc%3Bd%3De%26f~g_h.wav" },
        { juce::String::fromUTF8 ("/home/J\xc3\xbcrgen/\xe9\x9f\xb3.wav"), "file:///home/J%C3%BCrgen/%E9%9F%B3.wav" },
    };

    juce::StringArray paths;

    for (const auto& row : rows)
        paths.add (row.path);

    const auto uris = exportfiles::dragUris (paths);
    ASSERT_EQ (uris.size(), paths.size());

    for (int i = 0; i < paths.size(); ++i)
    {
        EXPECT_EQ (uris[i], rows[i].uri) << paths[i];
        EXPECT_EQ (juce::URL::removeEscapeChars (uris[i].fromFirstOccurrenceOf ("file://", false, false)), paths[i]) << paths[i];
    }
}

// A captures folder that is already there is used only when it is a real folder of this user's; one
// that others could enter is closed to them first.
TEST (ExportFileNames, AnExistingCapturesFolderMustBeTheUsersOwnRealFolder)
{
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    juce::String error;

    const auto open = home.getChildFile ("open/Vortisane Captures");
    ASSERT_TRUE (open.createDirectory());
    ASSERT_EQ (::chmod (open.getFullPathName().toRawUTF8(), 0777), 0);
    EXPECT_TRUE (exportfiles::prepareDragCapturesFolder (open, error)) << error;
    EXPECT_EQ (permissionsOf (open), (mode_t) 0700);

    const auto elsewhere = home.getChildFile ("elsewhere");
    ASSERT_TRUE (elsewhere.createDirectory());
    const auto link = home.getChildFile ("link/Vortisane Captures");
    ASSERT_TRUE (link.getParentDirectory().createDirectory());
    ASSERT_EQ (::symlink (elsewhere.getFullPathName().toRawUTF8(), link.getFullPathName().toRawUTF8()), 0);
    EXPECT_FALSE (exportfiles::prepareDragCapturesFolder (link, error));
    EXPECT_EQ (error, "DRAG FOLDER NOT PRIVATE / " + link.getFullPathName());

    const auto file = home.getChildFile ("file/Vortisane Captures");
    ASSERT_TRUE (file.getParentDirectory().createDirectory() && file.replaceWithText ("x"));
    EXPECT_FALSE (exportfiles::prepareDragCapturesFolder (file, error));

    EXPECT_FALSE (exportfiles::prepareDragCapturesFolder ({}, error));
    EXPECT_EQ (error, "DRAG FOLDER NOT PRIVATE / NO HOME FOLDER");

    // Someone else's folder (only root can make one here).
    const auto foreign = home.getChildFile ("foreign/Vortisane Captures");
    ASSERT_TRUE (foreign.createDirectory());

    if (::geteuid() == 0 && ::chown (foreign.getFullPathName().toRawUTF8(), 65534, 65534) == 0)
    {
        EXPECT_FALSE (exportfiles::prepareDragCapturesFolder (foreign, error));
    }
}

// After a newer capture a drag on DRAG WAV never hands out the older capture's file: it exports the
// newest capture, and the drags after that carry the new file.
TEST (EditorAudioExport, ADragAfterANewerCaptureDragsTheNewerCapture)
{
    ScopedRuntimeFolder temporary;
    CallbackRig rig (48000.0);
    EditorWindow window (*rig.processor);
    auto access = window.access();
    const auto captures = temporary.folder.getChildFile ("Vortisane Captures");
    const auto first = captures.getChildFile ("Vortisane-processed.wav");
    const auto second = captures.getChildFile ("Vortisane-processed2.wav");

    std::vector<juce::StringArray> dragged;
    access.audioExports().startExternalDrag = [&dragged] (const juce::StringArray& files, juce::Component*)
    {
        dragged.push_back (files);
        return true;
    };

    const auto dragOnButton = [&]
    {
        window.tick();
        const auto centre = access.dragWavButton().getBounds().getCentre();
        window.drag (centre, centre + juce::Point<int> (0, -120));
        window.tick();
        tickUntilJobReleased (window);
    };

    captureRange (rig, 0.0, 1.0, true);
    window.tick();
    window.click (access.dragWavButton());
    tickUntilJobReleased (window);
    ASSERT_TRUE (first.existsAsFile());
    ASSERT_EQ (dragged.size(), 1u);

    // The same capture: the button drags its file again, nothing is exported.
    dragOnButton();
    ASSERT_EQ (dragged.size(), 2u);
    EXPECT_EQ (dragged.back(), juce::StringArray (first.getFullPathName()));
    EXPECT_FALSE (second.exists());

    // A newer capture: the gesture exports it, and what is dragged is the new file.
    captureRange (rig, 0.25, 0.75, false);
    dragOnButton();
    ASSERT_TRUE (second.existsAsFile());
    EXPECT_EQ (infoComment (readRiffChunks (second)),
               "Vortisane sourceRangeStart=0.250000000; sourceRangeEnd=0.750000000; sourceRangeMode=one-shot");
    ASSERT_EQ (dragged.size(), 3u);
    EXPECT_EQ (dragged.back(), juce::StringArray (second.getFullPathName()));
    EXPECT_EQ (access.statusMessage(), "DRAG WAV READY");

    dragOnButton();
    ASSERT_EQ (dragged.size(), 4u);
    EXPECT_EQ (dragged.back(), juce::StringArray (second.getFullPathName()));
    EXPECT_EQ (captures.getNumberOfChildFiles (juce::File::findFiles), 2);
}

// EXPORT WAV on a system short of memory. The export takes one copy of the capture on the message
// thread; when it cannot be had, the status refuses as for a missing capture and the program goes on.
// When it is had, the job writes that copy without asking for a second one on its own thread, where a
// refused request used to end the program (std::bad_alloc has no catcher there).
TEST (EditorAudioExport, AnExportShortOfMemoryIsRefusedOrWrittenFromItsOneCopy)
{
    if (! countingAvailable())
        GTEST_SKIP() << "the sanitizer's allocator cannot be made to refuse a request";

    CallbackRig rig (48000.0);
    EditorWindow window (*rig.processor);
    auto access = window.access();
    captureRange (rig, 0.0, 1.0, true);

    const auto capture = rig.processor->buildMatchedCapture();
    ASSERT_GT (capture.getNumSamples(), 0);
    // A copy's block: the samples of every channel, then JUCE's channel list and padding.
    const auto copyBytes = static_cast<size_t> (capture.getNumChannels()) * static_cast<size_t> (capture.getNumSamples()) * sizeof (float);

    const auto folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("short of memory");
    ASSERT_TRUE (folder.createDirectory());

    {
        const ScopedAllocationRefusal refusal (copyBytes, copyBytes + 64);
        EXPECT_FALSE (access.audioExports().startAudioExportJob (folder.getChildFile ("refused.wav"), false));
        EXPECT_EQ (refusal.requestsRefused(), 1);
    }

    EXPECT_EQ (access.statusMessage(), "CAPTURE IS NOT READY FOR EXPORT");
    EXPECT_FALSE (access.exportRunning());
    EXPECT_FALSE (access.hasExportJob());
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);

    {
        const ScopedAllocationRefusal refusal (copyBytes, copyBytes + 64, 1);
        ASSERT_TRUE (access.audioExports().startAudioExportJob (folder.getChildFile ("loop.wav"), false));
        tickUntilJobReleased (window);
        EXPECT_EQ (refusal.requestsSeen(), 1);
        EXPECT_EQ (refusal.requestsRefused(), 0);
    }

    EXPECT_EQ (access.statusMessage(), "WAV EXPORT COMPLETE");
    WavReadBack wav;
    ASSERT_TRUE (readWav (folder.getChildFile ("loop.wav"), wav));
    EXPECT_EQ (wav.length, capture.getNumSamples());
    EXPECT_EQ (wav.channels, capture.getNumChannels());
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
}
