/*
 * Drives the editor's source handling from the user's side: files dropped on the window, message
 * boxes about bad or large files, the menu of ranked moments and the capture button. Loading runs
 * in the background, so the tests drop a file, wait for the preparation and then tick the window
 * before they look at controls that depend on the new source. Results are read from both the
 * processor and the editor's status line or last message box. The two tests at the end use JUCE's
 * own file list and browser instead, with file names that are not valid UTF-8.
 */
#include "editor/settings/EditorSettings.h"
#include "processor/VortisaneAudioProcessor.h"
#include "tests/editor/support/EditorWindow.h"
#include "tests/support/AudioFileFixtures.h"
#include "tests/support/TestProcessors.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

using namespace vortisane::testing;

namespace
{
// The open message box with this title, if any.
juce::AlertWindow* openBox (const juce::String& title)
{
    // An AlertWindow carries its title as its component name, so the name is compared; the first
    // match wins.
    for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
        if (auto* box = dynamic_cast<juce::AlertWindow*> (juce::TopLevelWindow::getTopLevelWindow (i)))
            if (box->getName() == title)
                return box;
    return nullptr;
}

// Dismisses every open alert with result 0, whatever its title, so that a box from one step cannot
// be taken for the box of the next.
void closeBoxes()
{
    // Counts down, so a window that leaves the list does not shift the ones still to be visited.
    for (int i = juce::TopLevelWindow::getNumTopLevelWindows(); --i >= 0;)
        if (auto* box = dynamic_cast<juce::AlertWindow*> (juce::TopLevelWindow::getTopLevelWindow (i)))
            box->exitModalState (0);
    // JUCE finishes a modal dismissal asynchronously; the message loop has to run before the boxes
    // are really gone.
    pumpMessages (50);
}

// Drops the file as the window system does, then lets the preparation finish and the timer see it.
SourcePreparationStatus dropAndWait (EditorWindow& window, VortisaneAudioProcessor& processor, const juce::File& file)
{
    window.editor().filesDropped ({ file.getFullPathName() }, 10, 10);
    // The status is taken before the tick, so callers get the result of the preparation itself,
    // while the controls are already up to date when this returns.
    const auto status = waitForPreparation (processor);
    window.tick();
    return status;
}
} // namespace

TEST (EditorSource, OnlyOneSupportedFileIsADrop)
{
    auto processor = makePreparedProcessor (true);
    EditorWindow window (*processor);
    auto& editor = window.editor();
    const auto folder = fixtureFolder();

    // Only this file holds real audio, 800 frames or a tenth of a second. The others contain just
    // "x", so accepting loop.AIFF shows that a drag is judged without reading the content.
    const auto wav = writeWav ("drop.wav", 1, 8000.0, 800);
    const auto aiff = folder.getChildFile ("loop.AIFF");
    aiff.replaceWithText ("x");
    const auto textFile = folder.getChildFile ("loop.aif.txt");
    textFile.replaceWithText ("x");
    const auto noDot = folder.getChildFile ("wav");
    noDot.replaceWithText ("x");

    struct Case
    {
        juce::StringArray paths;
        bool accepted;
    };
    // The extension counts in either case, and only the last one does: loop.aif.txt is refused,
    // and so is a file called just wav. Folders, missing files, a bare relative name and an empty
    // list are refused too, as are two files that would each be accepted alone.
    const Case cases[] = {
        { { wav.getFullPathName() }, true },
        { { aiff.getFullPathName() }, true },
        { { textFile.getFullPathName() }, false },
        { { noDot.getFullPathName() }, false },
        { { folder.getFullPathName() }, false },
        { { wav.getFullPathName(), aiff.getFullPathName() }, false },
        { { folder.getChildFile ("missing.wav").getFullPathName() }, false },
        { { "relative.wav" }, false },
        { {}, false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (editor.isInterestedInFileDrag (c.paths), c.accepted) << c.paths.joinIntoString (", ");

    for (const auto* extension : { ".wav", ".aif", ".aiff", ".flac", ".ogg", ".mp3", ".m4a", ".aac", ".opus", ".OPUS" })
    {
        const auto f = folder.getChildFile (juce::String ("x") + extension);
        f.replaceWithText ("x");
        EXPECT_TRUE (EditorTestAccess::isSupportedAudioFile (f)) << extension;
    }

    // A refused drop does nothing.
    editor.filesDropped ({ textFile.getFullPathName() }, 0, 0);
    // The processor is fresh, so a generation still at 0 means that no preparation was started.
    EXPECT_EQ (processor->getSourcePreparationStatus().generation, 0);
}

TEST (EditorSource, DroppedFileLoadsAndItsFolderIsRemembered)
{
    auto processor = makePreparedProcessor (true);
    EditorWindow window (*processor);
    auto access = window.access();
    const auto wav = writeWav ("loop source.wav", 2, 48000.0, 48000 * 6);

    window.editor().filesDropped ({ wav.getFullPathName() }, 10, 10);
    // Read before any wait or tick, so the drop handler itself must have posted this message.
    EXPECT_TRUE (access.statusMessage().startsWith ("SOURCE PREPARATION STARTED / DECODED-MEMORY ESTIMATE: ")) << access.statusMessage();
    // Comparing the message with its own upper-case form also covers the variable estimate after
    // the fixed prefix.
    EXPECT_EQ (access.statusMessage(), access.statusMessage().toUpperCase());
    EXPECT_EQ (access.editorSettings().rememberedFolder ("audioDirectory").getFullPathName(), fixtureFolder().getFullPathName());
    // Stored on disk at once, for the next editor.
    EditorSettings reader ("Vortisane", {});
    EXPECT_EQ (reader.rememberedFolder ("audioDirectory").getFullPathName(), fixtureFolder().getFullPathName());

    waitForPreparation (*processor);
    window.tick();
    EXPECT_TRUE (processor->hasLoadedSample());
}

TEST (EditorSource, PreflightBoxes)
{
    auto processor = makePreparedProcessor (true);
    EditorWindow window (*processor);
    auto access = window.access();

    const auto good = writeWav ("good.wav", 1, 48000.0, 48000 * 2);
    ASSERT_EQ (dropAndWait (window, *processor, good).state, (int) SourcePreparationState::done);
    const auto loadedName = processor->getLoadedSampleName();

    // A text file named .wav: the header sentence, and the old source stays.
    const auto fake = fixtureFolder().getChildFile ("notes.wav");
    fake.replaceWithText ("these are words, not samples");
    // Taken after the good load. Both refusals below must leave it unchanged, which shows that
    // neither of them started a preparation.
    const auto generation = processor->getSourcePreparationStatus().generation;
    window.editor().filesDropped ({ fake.getFullPathName() }, 0, 0);
    EXPECT_EQ (access.lastMessageBoxTitle(), "Could not load sample");
    EXPECT_EQ (access.lastMessageBoxText(), "Vortisane could not read this audio file header.");
    // The recorded title and text can be read at once, but the box is looked for only after the
    // message loop has run.
    pumpMessages (50);
    EXPECT_NE (openBox ("Could not load sample"), nullptr);
    closeBoxes();
    EXPECT_EQ (processor->getSourcePreparationStatus().generation, generation);
    EXPECT_TRUE (processor->hasLoadedSample());
    EXPECT_EQ (processor->getLoadedSampleName(), loadedName);

    // A header that claims more than two hours: the preflight's refusal.
    const auto longHeader = writeWavHeader ("long.wav", 2, 48000, 16, (uint32_t) ((2 * 3600 + 1) * 48000u * 4u));
    // The header claims 7201 seconds of 48000 frames at 4 bytes each, 1,382,592,000 bytes. That is
    // past both figures quoted in the refusal and still fits the 32-bit size.
    window.editor().filesDropped ({ longHeader.getFullPathName() }, 0, 0);
    EXPECT_EQ (access.lastMessageBoxTitle(), "Could not load sample");
    EXPECT_TRUE (access.lastMessageBoxText().contains ("2-hour / 512 MB")) << access.lastMessageBoxText();
    closeBoxes();
    EXPECT_EQ (processor->getSourcePreparationStatus().generation, generation);

    // Twelve minutes: the warning is shown and the load goes ahead anyway.
    const auto twelveMinutes = writeWav ("twelve minutes.wav", 1, 8000.0, 12 * 60 * 8000);
    window.editor().filesDropped ({ twelveMinutes.getFullPathName() }, 0, 0);
    EXPECT_EQ (access.lastMessageBoxTitle(), "Large source memory preflight");
    EXPECT_TRUE (access.statusMessage().startsWith ("SOURCE PREPARATION STARTED / ")) << access.statusMessage();
    pumpMessages (50);
    EXPECT_NE (openBox ("Large source memory preflight"), nullptr);
    // The box is closed only after this wait, so the preparation has to finish without an answer
    // to the warning.
    EXPECT_EQ (waitForPreparation (*processor).state, (int) SourcePreparationState::done);
    closeBoxes();
    window.tick();
    // 12 * 60 is 720 seconds; the source loaded before lasted two, so the length also proves that
    // the source was replaced.
    EXPECT_NEAR (processor->loadedSampleInfo().lengthSeconds, 720.0, 0.01);
}

TEST (EditorSource, MomentMenu)
{
    auto processor = makePreparedProcessor (true);
    EditorWindow window (*processor);
    auto access = window.access();
    auto& box = dynamic_cast<juce::ComboBox&> (*window.find ("bestMomentSuggestions"));

    // With nothing loaded there is not even a full-sample item; the explanation stands in the text
    // the box shows without a selection.
    access.refreshMomentMenu();
    EXPECT_EQ (box.getNumItems(), 0);
    EXPECT_EQ (box.getTextWhenNothingSelected(), "NO SAFE MOMENT / LOAD 5S+ AUDIO");

    const auto wav = writeWav ("moments.wav", 2, 48000.0, 48000 * 30);
    ASSERT_EQ (dropAndWait (window, *processor, wav).state, (int) SourcePreparationState::done);
    ASSERT_GE (box.getNumItems(), 1);
    // The full sample takes row 0 with id 1000, which leaves the ids from 1 up to the moments;
    // ComboBox keeps 0 for no selection.
    EXPECT_EQ (box.getItemId (0), 1000);
    EXPECT_EQ (box.getItemText (0), "FULL SAMPLE / ALL MOMENTS");

    const auto moments = processor->getRankedMoments();
    ASSERT_EQ (box.getNumItems(), (int) moments.size() + 1);
    for (size_t i = 0; i < moments.size(); ++i)
    {
        // Row 0 is taken, so moments[0] sits in row 1 with id 1 and a text starting with MOMENT 1.
        // The start has one decimal: 12.34 seconds would read 12.3S.
        const auto text = box.getItemText ((int) i + 1);
        EXPECT_TRUE (text.startsWith ("MOMENT " + juce::String ((int) i + 1) + " / " + juce::String (moments[i].startSeconds, 1) + "S / "))
                << text;
        EXPECT_EQ (box.getItemId ((int) i + 1), (int) i + 1);
    }

    // The whole sample, chosen as the user does; the selection survives a refresh.
    box.setSelectedId (1000, juce::sendNotificationSync);
    // The synchronous notification has already run the box's change handler, so the status can be
    // read without pumping messages.
    EXPECT_EQ (access.statusMessage(), "FULL SAMPLE SELECTED");
    access.refreshMomentMenu();
    EXPECT_EQ (box.getSelectedId(), 1000);

    // The number of moments depends on the analysis; with none there is no item 1 to choose.
    if (! moments.empty())
    {
        box.setSelectedId (1, juce::sendNotificationSync);
        EXPECT_TRUE (
                access.statusMessage().startsWith ("SUGGESTED REGION / " + juce::String (moments[0].startSeconds, 1) + " SEC / SCORE "))
                << access.statusMessage();
        EXPECT_TRUE (access.statusMessage().endsWith (" / METRICS ONLY, NOT AN ARTISTIC QUALITY CLAIM"));
    }

    // Without a source the full-sample item and the selection go.
    processor->clearSource();
    access.refreshMomentMenu();
    // An item was selected until now, so the refresh has to drop the selection as well as the
    // item: 0 is no selection, -1 an id that is not in the list.
    EXPECT_EQ (box.getSelectedId(), 0);
    EXPECT_EQ (box.indexOfItemId (1000), -1);
}

TEST (EditorSource, CaptureStartsAndASecondClickCancels)
{
    auto processor = makePreparedProcessor (true);
    EditorWindow window (*processor);
    auto access = window.access();
    ASSERT_EQ (dropAndWait (window, *processor, writeWav ("capture.wav", 2, 48000.0, 48000 * 4)).state, (int) SourcePreparationState::done);

    window.click (access.captureButton());
    EXPECT_EQ (access.statusMessage(), "CAPTURE STARTED / EFFECT TAIL INCLUDED");
    EXPECT_TRUE (processor->isCapturing());
    EXPECT_TRUE (processor->getCaptureIncludesTail());
    // No length has been chosen in this test yet, so four bars is the starting choice.
    EXPECT_EQ (processor->getCaptureBars(), 4);

    // No audio block is processed between the two clicks, so the capture is still running and the
    // same button now cancels it.
    window.click (access.captureButton());
    EXPECT_EQ (access.statusMessage(), "CAPTURE CANCELLED");
    EXPECT_FALSE (processor->isCapturing());
    EXPECT_FALSE (processor->isCaptureComplete());

    // Again: a new capture, at the length now chosen.
    access.captureLengthBox().setSelectedId (1, juce::sendNotificationSync);
    window.click (access.captureButton());
    EXPECT_TRUE (processor->isCapturing());
    EXPECT_EQ (processor->getCaptureBars(), 1);
}

TEST (EditorSource, PluginCaptureExplainsItself)
{
    auto processor = makePreparedProcessor (false);
    EditorWindow window (*processor);
    auto access = window.access();
    access.captureButton().triggerClick();
    // triggerClick only posts the click; the button's action runs when the messages are pumped.
    pumpMessages (50);
    EXPECT_EQ (access.lastMessageBoxTitle(), "Could not start capture");
    EXPECT_EQ (access.lastMessageBoxText(), "Load a sample in the standalone app before capturing.");
    EXPECT_NE (openBox ("Could not start capture"), nullptr);
    closeBoxes();
}

// The folder list of the program's file dialog shows every file of a folder: a Latin-1 name
// ("Take<no-break space>1.wav", from an old archive) beside the name its bytes half-decode to
// ("Take 1.wav") is its own entry, listed by its own bytes.
TEST (EditorSource, TheFileDialogListsFilesWhoseNamesDecodeAlike)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("Audio");
    ASSERT_TRUE (folder.createDirectory().wasOk());
    const auto base = folder.getFullPathName().toStdString() + "/";
    // The literal is split after \xa0 because a hex escape swallows every hex digit that follows,
    // and the 1 would become part of it. Neither \xa0 nor \xe9 is valid UTF-8 here. Without its
    // top bit 0xa0 is 0x20, a space, and the low five bits of 0xe9 are 0x09, a tab, hence the two
    // partner names.
    const std::string names[] { "Take\xa0" "1.wav", "Take 1.wav", "caf\xe9.wav", "caf\t.wav" };

    for (const auto& name : names)
    {
        // The C library gets the raw bytes, so no juce::String can alter a name on its way to the
        // disk. Empty files are enough for a listing.
        auto* out = std::fopen ((base + name).c_str(), "wb");
        ASSERT_NE (out, nullptr);
        std::fclose (out);
    }

    // Declared before the list that uses it, so the list is destroyed first, while the thread
    // object still exists.
    juce::TimeSliceThread thread ("file dialog listing");
    thread.startThread();
    juce::DirectoryContentsList list (nullptr, thread);
    list.setDirectory (folder, false, true);

    // The folder is scanned on the thread above. This waits at most 500 times 10 ms, about five
    // seconds, so a stuck scan fails the assertion below instead of hanging the test.
    for (int i = 0; i < 500 && list.isStillLoading(); ++i)
        juce::Thread::sleep (10);

    ASSERT_FALSE (list.isStillLoading());
    // Holds raw path bytes; two entries that came back with the same bytes would collapse into one
    // and make the count too small.
    std::set<std::string> listed;

    for (int i = 0; i < list.getNumFiles(); ++i)
        listed.insert (list.getFile (i).getFullPathName().toRawUTF8());

    // The count is exact, so the folder must contain nothing but these four files.
    EXPECT_EQ (listed.size(), std::size (names));

    for (const auto& name : names)
        EXPECT_EQ (listed.count (base + name), 1u) << name;

    thread.stopThread (2000);
}

// Choosing a file in the dialog's list gives that very file, also when its name is not UTF-8 and
// the text its name shows as names another file of the folder.
TEST (EditorSource, TheFileDialogGivesTheFileThatWasChosen)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("Audio");
    ASSERT_TRUE (folder.createDirectory().wasOk());
    const auto base = folder.getFullPathName().toStdString() + "/";
    const std::string names[] { "Take\xa0" "1.wav", "Take 1.wav", "caf\xe9.wav", "caf\t.wav", "plain.wav" };

    for (const auto& name : names)
    {
        auto* out = std::fopen ((base + name).c_str(), "wb");
        ASSERT_NE (out, nullptr);
        std::fclose (out);
    }

    juce::FileBrowserComponent browser (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles, folder, nullptr,
                                        nullptr);
    browser.setSize (600, 400);
    juce::FileListComponent* list = nullptr;

    // The browser was created without the tree view flag, so its list is a FileListComponent among
    // its direct children.
    for (auto* child : browser.getChildren())
        if (auto* found = dynamic_cast<juce::FileListComponent*> (child))
            list = found;

    ASSERT_NE (list, nullptr);
    const auto rows = [list] { return static_cast<juce::ListBox*> (list)->getModel()->getNumRows(); };

    // Rows appear as the browser's background scan proceeds. The loop ends once there are enough,
    // and the assertion after it also catches a surplus.
    for (int i = 0; i < 500 && rows() < (int) std::size (names); ++i)
        pumpMessages (10);

    ASSERT_EQ (rows(), (int) std::size (names));
    // A ListBox selects only rows within the count it last read, so it has to take up the final
    // count first.
    static_cast<juce::ListBox*> (list)->updateContent();
    std::set<std::string> chosen;

    for (int row = 0; row < rows(); ++row)
    {
        list->selectRow (row);
        const std::string shown = list->getSelectedFile (0).getFullPathName().toRawUTF8();
        // The list's own file is the reference. A path rebuilt from the displayed text could name
        // Take 1.wav when the row with the \xa0 byte was chosen.
        EXPECT_EQ (std::string (browser.getSelectedFile (0).getFullPathName().toRawUTF8()), shown);
        EXPECT_TRUE (browser.currentFileIsValid());
        chosen.insert (browser.getSelectedFile (0).getFullPathName().toRawUTF8());
    }

    // Two rows leading to the same file would leave fewer than five entries in the set.
    EXPECT_EQ (chosen.size(), std::size (names));
}
