#include "core/LiteralFileNames.h"
#include "creator/presets/PresetLibraryFiles.h"
#include "editor/project/ProjectFileNames.h"
#include "processor/VortisaneAudioProcessor.h"
#include "tests/editor/support/EditorWindow.h"
#include "tests/support/AudioFileFixtures.h"
#include "tests/support/TestProcessors.h"

#include <gtest/gtest.h>

using namespace vortisane::testing;

namespace
{
juce::File home()
{
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory);
}

// Lets a project preparation run to its end; its publication needs the message loop.
SourcePreparationStatus settle (VortisaneAudioProcessor& processor)
{
    auto status = processor.getSourcePreparationStatus();

    for (int i = 0; i < 3000 && ! isFinalPreparationState (status.state); ++i)
    {
        pumpMessages (5);
        status = processor.getSourcePreparationStatus();
    }

    return status;
}

// Closes the message boxes a test opened; an open box is modal and would take later clicks.
void closeBoxes()
{
    for (int i = juce::TopLevelWindow::getNumTopLevelWindows(); --i >= 0;)
        if (auto* box = dynamic_cast<juce::AlertWindow*> (juce::TopLevelWindow::getTopLevelWindow (i)))
            box->exitModalState (0);

    pumpMessages (50);
}

juce::String loadedPath (VortisaneAudioProcessor& processor)
{
    auto sample = ProcessorTestAccess (processor).samplePublication().getLoaded();
    return sample != nullptr ? sample->filePath : juce::String();
}
} // namespace

TEST (ProjectFileNames, ProjectExtensionIsForcedPresetExtensionOnlyAdded)
{
    const auto folder = home();
    const std::tuple<const char*, const char*, const char*> rows[] = {
        // typed, project written, preset written
        { "Mix.txt", "Mix.vortisaneproject", "Mix.txt" },
        { "Mix", "Mix.vortisaneproject", "Mix.vortisane" },
        { "Mix.VortisaneProject", "Mix.VortisaneProject", "Mix.VortisaneProject" },
        { "Bass.vortisane", "Bass.vortisaneproject", "Bass.vortisane" },
        { "Take.2", "Take.vortisaneproject", "Take.2" },
        // Not a path from a home folder or the working folder: a file of the chosen folder.
        { "~take", "~take.vortisaneproject", "~take.vortisane" },
    };

    for (const auto& [typed, project, preset] : rows)
    {
        const auto chosen = vortisane::childFileNamed (folder, typed);
        EXPECT_EQ (projectfiles::withProjectExtension (chosen), vortisane::childFileNamed (folder, project)) << typed;
        EXPECT_EQ (projectfiles::withPresetExtension (chosen), vortisane::childFileNamed (folder, preset)) << typed;
    }
}

TEST (ProjectFileNames, SaveProposalIsTheCurrentProjectElseTheFirstFreeDefaultName)
{
    const auto folder = home().getChildFile ("projects");
    ASSERT_TRUE (folder.createDirectory());

    EXPECT_EQ (projectfiles::projectSaveProposal ({}, folder), folder.getChildFile ("Vortisane Project.vortisaneproject"));
    folder.getChildFile ("Vortisane Project.vortisaneproject").replaceWithText ("x");
    EXPECT_EQ (projectfiles::projectSaveProposal ({}, folder), folder.getChildFile ("Vortisane Project2.vortisaneproject"));
    folder.getChildFile ("Vortisane Project2.vortisaneproject").replaceWithText ("x");
    EXPECT_EQ (projectfiles::projectSaveProposal ({}, folder), folder.getChildFile ("Vortisane Project3.vortisaneproject"));

    const auto current = home().getChildFile ("elsewhere/Current.vortisaneproject");
    EXPECT_EQ (projectfiles::projectSaveProposal (current.getFullPathName(), folder), current);

    const std::tuple<int, int, int> recent[] = { { 0, 3, -1 }, { 1, 3, 0 }, { 3, 3, 2 }, { 4, 3, -1 }, { -2, 3, -1 }, { 1, 0, -1 } };
    for (const auto& [id, count, index] : recent)
        EXPECT_EQ (projectfiles::recentProjectIndex (id, count), index) << id << " of " << count;
}

// A saved project opens again; with its source moved, the moved file given to the project brings it
// back and becomes the folder the next audio dialog opens in.
TEST (EditorProjectActions, SaveOpenAndRelinkAMovedSource)
{
    auto processor = makePreparedProcessor (true);
    EditorWindow window (*processor);
    auto access = window.access();
    auto& actions = access.projectActions();

    const auto folder = home().getChildFile ("work");
    ASSERT_TRUE (folder.createDirectory());
    const auto source = folder.getChildFile ("source.wav");
    ASSERT_TRUE (writeWav ("source.wav", 1, 48000.0, 48000).moveFileTo (source));
    juce::String error;
    ASSERT_TRUE (processor->startSourcePreparation (source, error, false)) << error;
    ASSERT_EQ (waitForPreparation (*processor).state, (int) SourcePreparationState::done);

    actions.projectChosen (folder.getChildFile ("Mix.txt"), true);
    const auto project = folder.getChildFile ("Mix.vortisaneproject");
    EXPECT_EQ (access.statusMessage(), "PROJECT SAVED / SOURCE REFERENCED / STATE VERSIONED");
    ASSERT_TRUE (project.existsAsFile());
    EXPECT_FALSE (folder.getChildFile ("Mix.txt").exists());
    EXPECT_EQ (access.editorSettings().rememberedFolder ("projectDirectory"), folder);

    actions.projectChosen (project, false);
    EXPECT_EQ (access.statusMessage(), "PROJECT PREPARING / CURRENT PROJECT PRESERVED UNTIL READY");
    EXPECT_EQ (settle (*processor).state, (int) SourcePreparationState::done);

    const auto movedFolder = home().getChildFile ("moved");
    ASSERT_TRUE (movedFolder.createDirectory());
    const auto moved = movedFolder.getChildFile ("source.wav");
    ASSERT_TRUE (source.moveFileTo (moved));

    actions.openProjectFile (project);
    const auto missing = settle (*processor);
    EXPECT_EQ (missing.state, (int) SourcePreparationState::failed);
    EXPECT_TRUE (missing.sourceMissing);

    actions.recoveredSourceChosen (project, moved);
    EXPECT_EQ (access.statusMessage(), "PROJECT RECOVERY PREPARING / FINGERPRINT AND DECODE RUNNING");
    EXPECT_EQ (settle (*processor).state, (int) SourcePreparationState::done);
    EXPECT_EQ (loadedPath (*processor), moved.getFullPathName());
    EXPECT_EQ (access.editorSettings().rememberedFolder ("audioDirectory"), movedFolder);
}

// Failures are shown in a box with the processor's sentence, and a failed relink remembers no folder.
TEST (EditorProjectActions, FailuresShowTheProcessorsSentenceAndRememberNothing)
{
    auto processor = makePreparedProcessor (true);
    EditorWindow window (*processor);
    auto access = window.access();
    auto& actions = access.projectActions();

    const auto large = home().getChildFile ("large.vortisaneproject");
    large.replaceWithText (juce::String::repeatedString ("x", 3 * 1024 * 1024));
    const auto existingFolder = home().getChildFile ("taken.vortisaneproject");
    ASSERT_TRUE (existingFolder.createDirectory());
    const auto audioBefore = access.editorSettings().rememberedFolder ("audioDirectory");

    struct Row
    {
        const char* what;
        std::function<void()> act;
        const char* title;
        const char* text; // empty: any sentence
    };
    const Row rows[] = {
        { "missing project", [&] { actions.openProjectFile (home().getChildFile ("gone.vortisaneproject")); }, "Could not open project",
          "The project file does not exist." },
        { "over 2 MB", [&] { actions.openProjectFile (large); }, "Could not open project",
          "The project is empty or exceeds the 2 MB bounded-state limit." },
        { "save onto a folder", [&] { actions.projectChosen (existingFolder, true); }, "Could not save project", "" },
        { "relink of a gone project", [&] { actions.recoveredSourceChosen (home().getChildFile ("gone.vortisaneproject"), large); },
          "Source recovery failed", "The project file does not exist." },
    };

    for (const auto& row : rows)
    {
        access.setStatusMessageForTest ("BEFORE");
        row.act();
        EXPECT_EQ (access.lastMessageBoxTitle(), row.title) << row.what;
        if (juce::String (row.text).isNotEmpty())
            EXPECT_EQ (access.lastMessageBoxText(), row.text) << row.what;
        else
            EXPECT_TRUE (access.lastMessageBoxText().isNotEmpty()) << row.what;
        EXPECT_EQ (access.statusMessage(), "BEFORE") << row.what;
    }

    EXPECT_EQ (access.editorSettings().rememberedFolder ("audioDirectory"), audioBefore);
    closeBoxes();
}

// A project saved under a folder that does not exist yet (the music folder of a new profile, where
// the save dialog first opens) makes that folder; the next dialog opens there, not in its parent.
TEST (EditorProjectActions, ASaveIntoANewFolderRemembersThatFolder)
{
    auto processor = makePreparedProcessor (true);
    EditorWindow window (*processor);
    auto access = window.access();

    const auto folder = home().getChildFile ("new projects");
    ASSERT_FALSE (folder.exists());

    access.projectActions().projectChosen (folder.getChildFile ("First"), true);
    ASSERT_EQ (access.statusMessage(), "PROJECT SAVED / SOURCE REFERENCED / STATE VERSIONED");
    ASSERT_TRUE (folder.getChildFile ("First.vortisaneproject").existsAsFile());
    EXPECT_EQ (access.editorSettings().rememberedFolder ("projectDirectory").getFullPathName(), folder.getFullPathName());
}

// A name with a dot of its own ("Take.2", a version number) beside the project that the name would
// give with its last part replaced is saved as a project of its own: that other one stays as it was.
TEST (EditorProjectActions, ADottedNameIsSavedBesideTheProjectItsStemNames)
{
    auto processor = makePreparedProcessor (true);
    EditorWindow window (*processor);
    auto access = window.access();

    const auto folder = home().getChildFile ("takes");
    ASSERT_TRUE (folder.createDirectory());
    const auto earlier = folder.getChildFile ("Take.vortisaneproject");
    ASSERT_TRUE (earlier.replaceWithText ("the earlier take"));

    access.projectActions().projectChosen (folder.getChildFile ("Take.2"), true);
    ASSERT_EQ (access.statusMessage(), "PROJECT SAVED / SOURCE REFERENCED / STATE VERSIONED");
    EXPECT_EQ (earlier.loadFileAsString(), "the earlier take");
    EXPECT_TRUE (folder.getChildFile ("Take.2.vortisaneproject").existsAsFile());

    // Where no such project stands, the last part gives way to the extension as always.
    access.projectActions().projectChosen (folder.getChildFile ("Mix.2"), true);
    ASSERT_EQ (access.statusMessage(), "PROJECT SAVED / SOURCE REFERENCED / STATE VERSIONED");
    EXPECT_TRUE (folder.getChildFile ("Mix.vortisaneproject").existsAsFile());
}

// A name typed into the program's own save dialog is a file of the folder the dialog shows, also
// when it starts with "~" and no user has that name: such a name was read as a relative path and the
// project was written to the root folder, and a new folder of such a name could not be made.
TEST (EditorProjectActions, ATypedNameThatStartsWithATildeIsSavedInTheFolderShown)
{
    auto processor = makePreparedProcessor (true);
    EditorWindow window (*processor);
    auto access = window.access();

    const auto folder = home().getChildFile ("projects");
    ASSERT_TRUE (folder.createDirectory());
    access.editorSettings().rememberFolder ("projectDirectory", folder);

    // Where the unmended dialog put it (the tests run with the rights to write there).
    const juce::File astray ("/~take.vortisaneproject");
    ASSERT_FALSE (astray.exists());

    access.projectActions().chooseProjectFile (true);
    pumpMessages (100);
    auto* dialog = juce::Component::getCurrentlyModalComponent();
    ASSERT_NE (dialog, nullptr);

    auto* fileName = findShowingTextEditor (*dialog);
    ASSERT_NE (fileName, nullptr);

    // The dialog's own New Folder button makes a folder of such a name there as well; it was refused.
    ASSERT_TRUE (clickButtonInWindow (*dialog, "New Folder"));
    auto* namePrompt = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
    ASSERT_NE (namePrompt, nullptr);
    ASSERT_NE (namePrompt->getTextEditor ("Folder Name"), nullptr);
    namePrompt->getTextEditor ("Folder Name")->setText ("~new");
    ASSERT_TRUE (clickButtonInWindow (*namePrompt, "Create Folder"));
    EXPECT_TRUE (vortisane::childFileNamed (folder, "~new").isDirectory());
    ASSERT_EQ (juce::Component::getCurrentlyModalComponent(), dialog);

    fileName->setText ("~take", true);
    ASSERT_TRUE (clickButtonInWindow (*dialog, "Save"));
    pumpMessages (100);

    const bool wentAstray = astray.existsAsFile();
    astray.deleteFile();
    EXPECT_FALSE (wentAstray);
    EXPECT_EQ (access.statusMessage(), "PROJECT SAVED / SOURCE REFERENCED / STATE VERSIONED");
    EXPECT_TRUE (vortisane::childFileNamed (folder, "~take.vortisaneproject").existsAsFile());
    closeBoxes();
}

// The save dialogs open ready for the name: its field has the keyboard focus with the proposed name
// selected, so the name typed straight away replaces it. The focus used to stay with the dialog
// window itself, and typed keys reached nothing.
TEST (EditorProjectActions, ASaveDialogTakesTheNameTypedStraightAway)
{
    auto processor = makePreparedProcessor (true);
    EditorWindow window (*processor);
    auto access = window.access();

    const auto folder = home().getChildFile ("typed");
    ASSERT_TRUE (folder.createDirectory());
    access.editorSettings().rememberFolder ("projectDirectory", folder);

    struct Case
    {
        bool project;
        const char* proposed;
        const char* written;
    };
    const Case cases[] {
        { true, "Vortisane Project.vortisaneproject", "Mix two.vortisaneproject" },
        { false, "", "Mix two.vortisane" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.written);

        if (c.project)
            access.projectActions().chooseProjectFile (true);
        else
            access.projectActions().choosePresetFile (true);

        pumpMessages (100);
        auto* dialog = juce::Component::getCurrentlyModalComponent();
        ASSERT_NE (dialog, nullptr);
        ASSERT_NE (dialog->getPeer(), nullptr);
        auto* fileName = findShowingTextEditor (*dialog);
        ASSERT_NE (fileName, nullptr);

        // Another test's window on the shared display may have taken the focus: the dialog's window
        // gets it back as a window manager gives it back, and JUCE puts it where the window's focus
        // order says.
        if (! dialog->hasKeyboardFocus (true))
        {
            dialog->getPeer()->handleFocusGain();
            pumpMessages (10);
        }

        EXPECT_TRUE (fileName->hasKeyboardFocus (false));
        EXPECT_EQ (fileName->getHighlightedText(), juce::String (c.proposed));

        for (auto ch : juce::String ("Mix two"))
        {
            dialog->getPeer()->handleKeyPress (juce::KeyPress ((int) juce::CharacterFunctions::toUpperCase (ch), juce::ModifierKeys(), ch));
            pumpMessages (5);
        }

        EXPECT_EQ (fileName->getText(), juce::String ("Mix two"));

        // The dialog's New Folder prompt takes its name the same way.
        if (c.project)
        {
            ASSERT_TRUE (clickButtonInWindow (*dialog, "New Folder"));
            auto* namePrompt = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
            ASSERT_NE (namePrompt, nullptr);
            ASSERT_NE (namePrompt->getPeer(), nullptr);

            if (! namePrompt->hasKeyboardFocus (true))
            {
                namePrompt->getPeer()->handleFocusGain();
                pumpMessages (10);
            }

            for (auto ch : juce::String ("Stems"))
            {
                namePrompt->getPeer()->handleKeyPress (juce::KeyPress ((int) juce::CharacterFunctions::toUpperCase (ch), juce::ModifierKeys(), ch));
                pumpMessages (5);
            }

            EXPECT_EQ (namePrompt->getTextEditorContents ("Folder Name"), juce::String ("Stems"));
            ASSERT_TRUE (clickButtonInWindow (*namePrompt, "Create Folder"));

            for (int i = 0; i < 100 && juce::Component::getCurrentlyModalComponent() != dialog; ++i)
                pumpMessages (10);

            EXPECT_TRUE (folder.getChildFile ("Stems").isDirectory());
            ASSERT_EQ (juce::Component::getCurrentlyModalComponent(), dialog);
            EXPECT_EQ (fileName->getText(), juce::String ("Mix two"));
        }

        ASSERT_TRUE (clickButtonInWindow (*dialog, "Save"));
        pumpMessages (100);
        // A preset is saved among the user presets, whatever folder was remembered.
        const auto written = vortisane::childFileNamed (c.project ? folder : vortisane::presetsFolder(), c.written);
        EXPECT_TRUE (written.existsAsFile());
        written.deleteFile();
        closeBoxes();
    }

    // Escape, the Cancel button's shortcut, still cancels with the focus in the name field.
    access.projectActions().chooseProjectFile (true);
    pumpMessages (100);
    auto* dialog = juce::Component::getCurrentlyModalComponent();
    ASSERT_NE (dialog, nullptr);
    auto* fileName = findShowingTextEditor (*dialog);
    ASSERT_NE (fileName, nullptr);
    ASSERT_TRUE (window.focus (*fileName));
    const juce::Component::SafePointer<juce::Component> shown (dialog);
    dialog->getPeer()->handleKeyPress (juce::KeyPress ('Z', juce::ModifierKeys(), 'z'));
    dialog->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::escapeKey));
    pumpMessages (100);
    EXPECT_NE (juce::Component::getCurrentlyModalComponent(), dialog);
    EXPECT_TRUE (shown == nullptr || ! shown->isShowing());
    EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false).size(), 0);
}

// A dismissed dialog (an empty result) does nothing, not even remember a folder; the recent-projects
// box opens only an item that stands for a path.
TEST (EditorProjectActions, EmptyChoicesAndStaleRecentItemsDoNothing)
{
    auto processor = makePreparedProcessor (true);
    EditorWindow window (*processor);
    auto access = window.access();
    auto& actions = access.projectActions();

    const auto projectBefore = access.editorSettings().rememberedFolder ("projectDirectory");
    const auto presetBefore = access.editorSettings().rememberedFolder ("presetDirectory");
    const auto audioBefore = access.editorSettings().rememberedFolder ("audioDirectory");
    access.setStatusMessageForTest ("BEFORE");

    actions.projectChosen ({}, true);
    actions.projectChosen ({}, false);
    actions.presetChosen ({}, true);
    actions.presetChosen ({}, false);
    actions.recoveredSourceChosen (home().getChildFile ("p.vortisaneproject"), {});
    access.sourceActions().sampleChosen ({});
    actions.openRecentProject (0);
    actions.openRecentProject (1); // there are no recent projects yet

    EXPECT_EQ (access.statusMessage(), "BEFORE");
    EXPECT_TRUE (access.lastMessageBoxTitle().isEmpty());
    EXPECT_EQ (access.editorSettings().rememberedFolder ("projectDirectory"), projectBefore);
    EXPECT_EQ (access.editorSettings().rememberedFolder ("presetDirectory"), presetBefore);
    EXPECT_EQ (access.editorSettings().rememberedFolder ("audioDirectory"), audioBefore);
    EXPECT_EQ (processor->getSourcePreparationStatus().generation, 0);

    // A saved project is listed; its item opens it.
    const auto project = home().getChildFile ("Listed.vortisaneproject");
    actions.projectChosen (project, true);
    ASSERT_EQ (processor->getRecentProjects(), juce::StringArray (project.getFullPathName()));
    actions.openRecentProject (1);
    EXPECT_EQ (access.statusMessage(), "PROJECT PREPARING / CURRENT PROJECT PRESERVED UNTIL READY");
    settle (*processor);
}

// A preset saved without an extension gets ".vortisane"; loading it back reports and selects the
// baseline; a file that is no preset is refused in a box.
TEST (EditorProjectActions, PresetFilesSaveLoadAndRefuse)
{
    auto processor = makePreparedProcessor (true);
    EditorWindow window (*processor);
    auto access = window.access();
    auto& actions = access.projectActions();
    const auto folder = home().getChildFile ("presets");
    ASSERT_TRUE (folder.createDirectory());

    actions.presetChosen (folder.getChildFile ("Bass"), true);
    EXPECT_EQ (access.statusMessage(), "PRESET SAVED");
    EXPECT_TRUE (folder.getChildFile ("Bass.vortisane").existsAsFile());
    EXPECT_EQ (access.editorSettings().rememberedFolder ("presetDirectory"), folder);

    actions.presetChosen (folder.getChildFile ("Keep.txt"), true);
    EXPECT_TRUE (folder.getChildFile ("Keep.txt").existsAsFile());

    setPlainValue (*processor, "drive", 77.0f);
    actions.presetChosen (folder.getChildFile ("Bass.vortisane"), false);
    EXPECT_EQ (access.statusMessage(), "PRESET LOADED");
    EXPECT_EQ (access.activeVariant(), -1);
    EXPECT_NE (plainValue (*processor, "drive"), 77.0f);

    const auto broken = folder.getChildFile ("Broken.vortisane");
    broken.replaceWithText ("not a preset");
    actions.presetChosen (broken, false);
    EXPECT_EQ (access.lastMessageBoxTitle(), "Could not load preset");
    EXPECT_TRUE (access.lastMessageBoxText().isNotEmpty());
    closeBoxes();
}
