#include "creator/presets/PresetLibraryFiles.h"
#include "editor/browser/PresetBrowserActions.h"
#include "editor/browser/UserPresetDialog.h"
#include "editor/look/DialogLookAndFeel.h"
#include "processor/VortisaneAudioProcessor.h"
#include "tests/editor/support/EditorWindow.h"
#include "tests/support/TestProcessors.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace vortisane::testing;

namespace
{
juce::String presetXml (const juce::String& name, float drive, const juce::String& extra = {})
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<VORTISANE_STATE presetName=\"" + name
            + "\" presetCategory=\"Texture\" presetTags=\"dark,wide\" " + extra + " program=\"0\">\n  <PARAM id=\"drive\" value=\""
            + juce::String (drive) + "\"/>\n  <PARAM id=\"crush\" value=\"" + juce::String (drive / 2.0f) + "\"/>\n</VORTISANE_STATE>\n";
}

// The test's own HOME (fresh for every test) with three small user presets beside the factory bank:
// "Foo" (a favourite), "Bar" and a damaged file that the library puts into quarantine.
class PresetBrowserWindow : public ::testing::Test
{
protected:
    juce::File folder = vortisane::presetsFolder();
    juce::File foo = folder.getChildFile ("Foo.vortisane"), bar = folder.getChildFile ("Bar.vortisane");
    std::unique_ptr<VortisaneAudioProcessor> processor;
    std::unique_ptr<EditorWindow> window;

    void SetUp() override
    {
        ASSERT_TRUE (folder.createDirectory().wasOk());
        ASSERT_TRUE (foo.replaceWithText (presetXml ("Foo", 61.0f, "presetBestSource=\"lead vocal\" presetIntensity=\"40\"")));
        ASSERT_TRUE (bar.replaceWithText (presetXml ("Bar", 23.0f, "presetBestSource=\"Drums\" presetIntensity=\"80\"")));
        ASSERT_TRUE (folder.getChildFile ("Damaged.vortisane").replaceWithText ("<VORTISANE_STATE broken"));
        // Settled a minute ago, so that the library takes it as damaged rather than still being copied in.
        ASSERT_TRUE (folder.getChildFile ("Damaged.vortisane").setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::minutes (1)));

        processor = makePreparedProcessor (false);
        ASSERT_TRUE (waitForPresetLibrary (*processor));
        ASSERT_TRUE (processor->getPresetLibrary().setFavourite (vortisane::userPresetId (foo), true));
        window = std::make_unique<EditorWindow> (*processor);
    }

    void TearDown() override
    {
        closeDialogs();
        window.reset();
    }

    EditorTestAccess access() { return window->access(); }

    juce::ComboBox& box (const char* id) { return *dynamic_cast<juce::ComboBox*> (window->find (id)); }
    juce::Button& button (const char* id) { return *dynamic_cast<juce::Button*> (window->find (id)); }

    juce::StringArray itemTexts()
    {
        juce::StringArray texts;
        auto& b = box ("presetBrowser");

        for (int i = 0; i < b.getNumItems(); ++i)
            texts.add (b.getItemText (i));

        return texts;
    }

    int indexOf (const juce::String& name)
    {
        const auto& list = access().visiblePresets();

        for (size_t i = 0; i < list.size(); ++i)
            if (list[i].name == name)
                return (int) i;

        return -1;
    }

    // Picks an entry in the list as the user does: the box's change loads it.
    void pick (const juce::String& name)
    {
        const auto index = indexOf (name);
        ASSERT_GE (index, 0) << name;
        box ("presetBrowser").setSelectedId (index + 1, juce::sendNotificationSync);
    }

    // Shows only the user's presets, as choosing USER in the source box does.
    void showUserPresets() { box ("presetSourceFilter").setText ("USER", juce::sendNotificationSync); }

    juce::String status() { return access().statusMessage(); }

    void pressInDialog (int keyCode)
    {
        auto* dialog = access().presetDialog();
        ASSERT_NE (dialog, nullptr);
        ASSERT_NE (dialog->getPeer(), nullptr);
        dialog->getPeer()->handleKeyPress (juce::KeyPress (keyCode));
        pumpMessages (80);
    }

    // The dialog's window gets the focus back when another test's window on the shared display took
    // it, as a window manager gives it back to the window the user looks at. JUCE then focuses what
    // had the focus in that window, or what the window's focus order puts first.
    void refocusDialog()
    {
        auto* dialog = access().presetDialog();
        ASSERT_NE (dialog, nullptr);
        ASSERT_NE (dialog->getPeer(), nullptr);

        if (! dialog->hasKeyboardFocus (true))
        {
            dialog->getPeer()->handleFocusGain();
            pumpMessages (10);
        }
    }

    // Types into the open dialog through its window, one key press a character, wherever the window's
    // focus is: nothing picks a field first.
    void typeInDialog (const juce::String& text)
    {
        for (auto c : text)
        {
            auto* dialog = access().presetDialog();
            ASSERT_NE (dialog, nullptr);
            const juce::Component::SafePointer<juce::Component> focused (juce::Component::getCurrentlyFocusedComponent());
            refocusDialog();

            // A field given the focus back selects its whole text; the user types on at the end.
            if (auto* field = dynamic_cast<juce::TextEditor*> (juce::Component::getCurrentlyFocusedComponent());
                field != nullptr && focused.getComponent() != field)
                field->setCaretPosition (field->getTotalNumChars());

            dialog->getPeer()->handleKeyPress (juce::KeyPress ((int) juce::CharacterFunctions::toUpperCase (c), juce::ModifierKeys(), c));
            pumpMessages (5);
        }
    }

    void closeDialogs()
    {
        if (window != nullptr)
            if (auto* dialog = access().presetDialog())
                dialog->exitModalState (0);
        pumpMessages (30);
    }

    juce::String parameterSnapshot()
    {
        juce::String values;

        for (auto* p : processor->getParameters())
            values << p->getValue() << ";";

        return values;
    }
};

juce::Component* openMenuWindow (juce::Component& editor)
{
    auto& desktop = juce::Desktop::getInstance();

    for (int i = desktop.getNumComponents(); --i >= 0;)
    {
        auto* c = desktop.getComponent (i);

        if (c != &editor && c->isShowing() && dynamic_cast<juce::TopLevelWindow*> (c) == nullptr
            && dynamic_cast<juce::TooltipWindow*> (c) == nullptr)
            return c;
    }

    return nullptr;
}
} // namespace

TEST_F (PresetBrowserWindow, ListMarksEntriesAndRebuildsNeverLoad)
{
    // Every editor starts without narrowing.
    EXPECT_TRUE (access().discoveryFilter().isNeutral());
    EXPECT_EQ (textOf (*window->find ("workflowTools")), "WORKFLOW");

    showUserPresets();
    EXPECT_EQ (itemTexts(), juce::StringArray ({ "Bar", "! Damaged", "* Foo" }));

    const auto stateBefore = processor->getParameterState().copyState().toXmlString();
    const auto rebuildsBefore = access().presetSelectorRebuilds();

    // Every way the list is rebuilt leaves the sound and the recent list alone.
    box ("presetTagFilter").setText ("DARK", juce::sendNotificationSync);
    box ("presetTagFilter").setText ("ALL", juce::sendNotificationSync);
    access().refreshPresetSelector (true);
    access().refreshPresetSelector (false);
    window->editor().applyDiscoveryFilter ({ "Vocal", "All", 0 });
    EXPECT_EQ (itemTexts(), juce::StringArray ({ "* Foo" })); // "Damaged" has no best source
    EXPECT_EQ (textOf (*window->find ("workflowTools")), "WORKFLOW *");
    window->editor().applyDiscoveryFilter ({});
    EXPECT_EQ (textOf (*window->find ("workflowTools")), "WORKFLOW");

    EXPECT_GE (access().presetSelectorRebuilds(), rebuildsBefore + 6);
    EXPECT_EQ (processor->getParameterState().copyState().toXmlString(), stateBefore);
    EXPECT_TRUE (processor->getRecentPresets().empty());
    EXPECT_FALSE (processor->isPresetExperimentActive());
}

TEST_F (PresetBrowserWindow, SearchRebuildsOnceTwelveTicksAfterTheLastKey)
{
    auto& search = *window->find ("presetTextSearch");
    const auto focusSearch = [&]
    {
        window->click (search);
        // Away from the field, so that its tooltip does not open while typing.
        window->moveMouse ({ 600, 480 });
    };

    const auto before = access().presetSelectorRebuilds();
    for (const auto c : juce::String ("zzqqx"))
    {
        // The click that gives the field the focus back selects its text; the next puts the caret at the end.
        auto* field = dynamic_cast<juce::TextEditor*> (&search);
        for (int attempt = 0; attempt < 5 && (! search.hasKeyboardFocus (false) || (field != nullptr && ! field->getHighlightedRegion().isEmpty()));
             ++attempt)
            focusSearch();

        window->pressKey (juce::KeyPress (c, {}, c));
    }

    EXPECT_EQ (textOf (search), "zzqqx");

    window->tick (11);
    EXPECT_EQ (access().presetSelectorRebuilds(), before);
    window->tick (1);
    EXPECT_EQ (access().presetSelectorRebuilds(), before + 1);
    window->tick (30);
    EXPECT_EQ (access().presetSelectorRebuilds(), before + 1);

    // No hits: an empty box that says so, and no user preset can be edited.
    auto& browser = box ("presetBrowser");
    EXPECT_EQ (browser.getNumItems(), 0);
    EXPECT_EQ (browser.getTextWhenNothingSelected(), "NO MATCHES");
    EXPECT_EQ (browser.getTooltip(), "Choose a factory sound or saved program");

    for (const auto* id : { "renameUserPreset", "duplicateUserPreset", "editUserPresetMetadata", "deleteUserPreset" })
        EXPECT_FALSE (button (id).isEnabled()) << id;

    access().userPresetAction (UserPresetDialog::duplicate);
    EXPECT_EQ (status(), "SELECT A USER PRESET FIRST");
    EXPECT_EQ (access().presetDialog(), nullptr);
}

TEST_F (PresetBrowserWindow, UserButtonsFollowThePickedEntryWhateverTheLoadDoes)
{
    showUserPresets();
    const auto sound = parameterSnapshot();

    pick ("Damaged");
    const auto damaged = access().visiblePresets()[(size_t) indexOf ("Damaged")];
    ASSERT_FALSE (damaged.valid);
    EXPECT_EQ (status(), damaged.error.isNotEmpty() ? damaged.error : juce::String ("This preset is quarantined and cannot be loaded."));
    EXPECT_EQ (parameterSnapshot(), sound);
    EXPECT_EQ (itemTexts(), juce::StringArray ({ "Bar", "! Damaged", "* Foo" }));
    EXPECT_FALSE (button ("renameUserPreset").isEnabled());
    access().userPresetAction (UserPresetDialog::editMetadata);
    EXPECT_EQ (status(), "QUARANTINED PRESETS CANNOT BE EDITED");
    EXPECT_EQ (access().presetDialog(), nullptr);

    pick ("Foo");
    EXPECT_EQ (status(), describePresetEntry (access().visiblePresets()[(size_t) indexOf ("Foo")]));
    EXPECT_EQ (box ("presetBrowser").getTooltip(), status());
    EXPECT_NE (parameterSnapshot(), sound);
    EXPECT_EQ (access().activeVariant(), -1);
    for (const auto* id : { "renameUserPreset", "duplicateUserPreset", "editUserPresetMetadata", "deleteUserPreset" })
        EXPECT_TRUE (button (id).isEnabled()) << id;

    box ("presetSourceFilter").setText ("FACTORY", juce::sendNotificationSync);
    pick (access().visiblePresets().front().name);
    EXPECT_FALSE (button ("deleteUserPreset").isEnabled());
    access().userPresetAction (UserPresetDialog::rename);
    EXPECT_EQ (status(), "FACTORY PRESETS ARE READ-ONLY");
    EXPECT_EQ (access().presetDialog(), nullptr);
}

TEST_F (PresetBrowserWindow, CopyWritesTheDuplicateAndDeleteMovesToTrash)
{
    showUserPresets();
    pick ("Foo");
    window->click (button ("duplicateUserPreset"));

    auto* dialog = access().presetDialog();
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getName(), "Duplicate user preset");
    EXPECT_EQ (dialog->getTextEditorContents ("name"), "Foo Copy");
    EXPECT_TRUE (dialog->isCurrentlyModal());
    // Drawn by the dialog look (icon inside the box); its field and buttons stay inside it.
    EXPECT_NE (dynamic_cast<DialogLookAndFeel*> (&dialog->getLookAndFeel()), nullptr);
    for (auto* child : dialog->getChildren())
        EXPECT_TRUE (dialog->getLocalBounds().contains (child->getBounds()));

    pressInDialog (juce::KeyPress::returnKey);
    EXPECT_EQ (access().presetDialog(), nullptr);
    EXPECT_TRUE (folder.getChildFile ("Foo Copy.vortisane").existsAsFile());
    EXPECT_EQ (status(), "USER PRESET LIBRARY UPDATED");
    EXPECT_TRUE (itemTexts().contains ("Foo Copy"));

    pick ("Bar");
    window->click (button ("deleteUserPreset"));
    ASSERT_NE (access().presetDialog(), nullptr);
    EXPECT_EQ (access().presetDialog()->getName(), "Move preset to Trash");
    pressInDialog (juce::KeyPress::returnKey);

    EXPECT_FALSE (bar.exists());
    EXPECT_TRUE (folder.getChildFile ("Trash").getChildFile ("Bar.vortisane").existsAsFile());
    EXPECT_EQ (status(), "USER PRESET LIBRARY UPDATED");
    EXPECT_FALSE (itemTexts().contains ("Bar"));
}

TEST_F (PresetBrowserWindow, RenameKeepsTheFavourite)
{
    showUserPresets();
    pick ("Foo");
    window->click (button ("renameUserPreset"));
    ASSERT_NE (access().presetDialog(), nullptr);
    EXPECT_EQ (access().presetDialog()->getTextEditorContents ("name"), "Foo");
    access().presetDialog()->getTextEditor ("name")->setText ("Fizz");
    pressInDialog (juce::KeyPress::returnKey);

    EXPECT_EQ (status(), "USER PRESET LIBRARY UPDATED");
    EXPECT_FALSE (foo.exists());
    EXPECT_TRUE (folder.getChildFile ("Fizz.vortisane").existsAsFile());
    EXPECT_TRUE (itemTexts().contains ("* Fizz"));
}

TEST_F (PresetBrowserWindow, RenamingThePresetThatPlaysKeepsItNamedInTheBoxAndTheRecentList)
{
    showUserPresets();
    pick ("Foo");
    ASSERT_EQ (box ("presetBrowser").getText(), "* Foo");

    window->click (button ("renameUserPreset"));
    ASSERT_NE (access().presetDialog(), nullptr);
    access().presetDialog()->getTextEditor ("name")->setText ("Fizz");
    pressInDialog (juce::KeyPress::returnKey);
    ASSERT_EQ (status(), "USER PRESET LIBRARY UPDATED");

    // The sound is still the preset's, now under its new name: the box names it and its buttons
    // stay usable, also after the timer has looked again.
    for (int ticks : { 0, 1 })
    {
        window->tick (ticks);
        EXPECT_EQ (box ("presetBrowser").getText(), juce::String ("* Fizz")) << ticks;
        EXPECT_TRUE (button ("editUserPresetMetadata").isEnabled()) << ticks;
    }

    // RECENT PRESETS offers the renamed file, not the old name that no longer loads.
    const auto recent = processor->getRecentPresets();
    ASSERT_FALSE (recent.empty());
    EXPECT_EQ (recent[0].name, juce::String ("Fizz"));
    EXPECT_EQ (recent[0].file, folder.getChildFile ("Fizz.vortisane"));
    EXPECT_TRUE (recent[0].valid);
    for (const auto& e : recent)
        EXPECT_NE (e.name, "Foo");
}

TEST_F (PresetBrowserWindow, ADialogOpensReadyToTypeIntoItsFirstField)
{
    showUserPresets();
    const auto updated = "USER PRESET LIBRARY UPDATED";

    struct Case
    {
        const char* button;
        const char* field; // the first field, which must hold the focus with its text selected
        const char* initialText;
        const char* typed;
        int key;
        const char* status;
        const char* afterwards; // a preset file that exists afterwards, or nullptr
    };
    const Case cases[] = {
        { "renameUserPreset", "name", "Foo", "Zed one", juce::KeyPress::escapeKey, "", "Foo" },
        { "editUserPresetMetadata", "category", "Texture", "Drone", juce::KeyPress::returnKey, updated, "Foo" },
        { "duplicateUserPreset", "name", "Foo Copy", "Zed one", juce::KeyPress::returnKey, updated, "Zed one" },
        { "renameUserPreset", "name", "Foo", "Yew", juce::KeyPress::returnKey, updated, "Yew" },
    };
    for (const auto& c : cases)
    {
        pick ("Foo");
        window->editor().setStatusMessage ({}, 0);
        window->click (button (c.button));
        pumpMessages (20);
        refocusDialog();

        auto* dialog = access().presetDialog();
        ASSERT_NE (dialog, nullptr) << c.button;
        auto* field = dialog->getTextEditor (c.field);
        ASSERT_NE (field, nullptr) << c.button;
        EXPECT_TRUE (field->hasKeyboardFocus (false)) << c.button;
        EXPECT_EQ (field->getHighlightedText(), juce::String (c.initialText)) << c.button;

        typeInDialog (c.typed);
        EXPECT_EQ (field->getText(), juce::String (c.typed)) << c.button;
        pressInDialog (c.key);

        EXPECT_EQ (access().presetDialog(), nullptr) << c.button;
        EXPECT_EQ (status(), juce::String (c.status)) << c.button;
        EXPECT_TRUE (folder.getChildFile (juce::String (c.afterwards) + ".vortisane").existsAsFile()) << c.button;
    }

    // Escape left the name alone; the category typed straight away reached the file, and the renamed
    // preset keeps it.
    EXPECT_FALSE (foo.exists());
    const auto yew = juce::parseXML (folder.getChildFile ("Yew.vortisane"));
    ASSERT_NE (yew, nullptr);
    EXPECT_EQ (yew->getStringAttribute ("presetCategory"), "Drone");
    EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false, "*.vortisane").size(), 3);
}

TEST_F (PresetBrowserWindow, ANameOfTheLongestLengthIsKeptWhole)
{
    showUserPresets();
    pick ("Foo");
    window->click (button ("renameUserPreset"));
    ASSERT_NE (access().presetDialog(), nullptr);
    const auto longest = juce::String::repeatedString ("Long", 32);
    ASSERT_EQ (longest.length(), 128);
    access().presetDialog()->getTextEditor ("name")->setText (longest);
    pressInDialog (juce::KeyPress::returnKey);

    EXPECT_EQ (status(), "USER PRESET LIBRARY UPDATED");
    EXPECT_TRUE (folder.getChildFile (longest + ".vortisane").existsAsFile());
    EXPECT_TRUE (itemTexts().contains ("* " + longest));
}

// The longest name of two-byte characters that a file name can hold with the extension (255 bytes in
// all) is kept whole.
TEST_F (PresetBrowserWindow, AMultibyteNameThatFillsAFileNameIsKeptWhole)
{
    showUserPresets();
    pick ("Foo");
    window->click (button ("renameUserPreset"));
    ASSERT_NE (access().presetDialog(), nullptr);
    const auto longest = "x" + juce::String::repeatedString (juce::String::fromUTF8 ("\xC3\xA9"), 122);
    ASSERT_EQ ((longest + ".vortisane").getNumBytesAsUTF8(), 255u);
    access().presetDialog()->getTextEditor ("name")->setText (longest);
    pressInDialog (juce::KeyPress::returnKey);

    EXPECT_EQ (status(), "USER PRESET LIBRARY UPDATED");
    EXPECT_TRUE (folder.getChildFile (longest + ".vortisane").existsAsFile());
    EXPECT_TRUE (itemTexts().contains ("* " + longest));
}

TEST_F (PresetBrowserWindow, RefusedEditsChangeNoFileAndCloseTheDialog)
{
    showUserPresets();
    const auto fooText = foo.loadFileAsString();
    const auto longNameText = juce::String::repeatedString ("Long", 32) + "X";
    const auto* longName = longNameText.toRawUTF8();
    // 125 characters of two bytes each: within the 128 characters, past the 255 bytes of a file name.
    const auto wideNameText = juce::String::repeatedString (juce::String::fromUTF8 ("\xC3\xA9"), 125);
    const auto* wideName = wideNameText.toRawUTF8();
    const auto* wideNameRefused = "This preset name is too long for a file name; shorten it.";

    struct Case
    {
        int action;
        const char* field;
        const char* text;
        int key;
        const char* status; // nullptr: no status at all
    };
    const Case cases[] = {
        { UserPresetDialog::rename, "name", "Bar", juce::KeyPress::returnKey, "A user preset with that name already exists." },
        { UserPresetDialog::rename, "name", "", juce::KeyPress::returnKey, "Enter a non-empty preset name." },
        { UserPresetDialog::duplicate, "name", "Bar", juce::KeyPress::returnKey, "A user preset with that name already exists." },
        // A name the file system would cut short is refused rather than cut.
        { UserPresetDialog::rename, "name", longName, juce::KeyPress::returnKey, "A preset name can have at most 128 characters." },
        { UserPresetDialog::duplicate, "name", longName, juce::KeyPress::returnKey, "A preset name can have at most 128 characters." },
        // One the file system cannot hold fails with a sentence that says so, not as a failed write.
        { UserPresetDialog::rename, "name", wideName, juce::KeyPress::returnKey, wideNameRefused },
        { UserPresetDialog::duplicate, "name", wideName, juce::KeyPress::returnKey, wideNameRefused },
        { UserPresetDialog::editMetadata, "category", "", juce::KeyPress::returnKey, "Preset category and at least one tag are required." },
        { UserPresetDialog::editMetadata, "tags", "", juce::KeyPress::returnKey, "Preset category and at least one tag are required." },
        { UserPresetDialog::rename, "name", "Other", juce::KeyPress::escapeKey, nullptr },
        { UserPresetDialog::moveToTrash, nullptr, nullptr, juce::KeyPress::escapeKey, nullptr },
    };
    for (const auto& c : cases)
    {
        pick ("Foo");
        window->editor().setStatusMessage ({}, 0);
        access().userPresetAction (c.action);
        ASSERT_NE (access().presetDialog(), nullptr);

        if (c.field != nullptr)
            access().presetDialog()->getTextEditor (c.field)->setText (juce::String::fromUTF8 (c.text));

        pressInDialog (c.key);
        EXPECT_EQ (access().presetDialog(), nullptr) << c.action;
        EXPECT_EQ (status(), c.status != nullptr ? c.status : "") << c.action;
        EXPECT_EQ (foo.loadFileAsString(), fooText) << c.action;
        EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false, "*.vortisane").size(), 2) << c.action;
    }
}

TEST_F (PresetBrowserWindow, ANewDialogOrAClosedEditorDropsTheOldDialog)
{
    showUserPresets();
    pick ("Foo");
    window->click (button ("duplicateUserPreset"));
    ASSERT_NE (access().presetDialog(), nullptr);

    // The second dialog deletes the first without its action; the first's late answer must not
    // close the second either.
    // (The open dialog is modal: what opens the next one is a direct call.)
    access().userPresetAction (UserPresetDialog::rename);
    pumpMessages (80);
    ASSERT_NE (access().presetDialog(), nullptr);
    EXPECT_EQ (access().presetDialog()->getName(), "Rename user preset");
    EXPECT_FALSE (folder.getChildFile ("Foo Copy.vortisane").exists());

    // The list is rebuilt under the open dialog: it still acts on the entry it was opened for.
    box ("presetSourceFilter").setText ("ALL", juce::sendNotificationSync);
    access().presetDialog()->getTextEditor ("name")->setText ("Fizz");
    pressInDialog (juce::KeyPress::returnKey);
    EXPECT_TRUE (folder.getChildFile ("Fizz.vortisane").existsAsFile());
    EXPECT_TRUE (bar.existsAsFile());

    pick ("Bar");
    window->click (button ("deleteUserPreset"));
    ASSERT_NE (access().presetDialog(), nullptr);
    window->close();
    window.reset();
    pumpMessages (80);
    EXPECT_TRUE (bar.existsAsFile());
}

TEST_F (PresetBrowserWindow, RecentPresetsMenuLoadsNewestFirst)
{
    auto& recent = button ("recentPresets");
    window->editor().setStatusMessage ({}, 0);
    window->click (recent);
    pumpMessages (80);
    auto* menu = openMenuWindow (window->editor());
    ASSERT_NE (menu, nullptr);
    // The one item is disabled: Return picks nothing.
    menu->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::downKey));
    menu->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey));
    pumpMessages (80);
    if (auto* still = openMenuWindow (window->editor()))
        still->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::escapeKey));
    pumpMessages (80);
    EXPECT_EQ (status(), "");
    EXPECT_FALSE (processor->isPresetExperimentActive());

    showUserPresets();
    pick ("Foo");
    pick ("Bar");
    const auto barSound = parameterSnapshot();

    window->click (recent);
    pumpMessages (80);
    menu = openMenuWindow (window->editor());
    ASSERT_NE (menu, nullptr);
    // Newest first: Bar, then Foo.
    for (auto key : { juce::KeyPress::downKey, juce::KeyPress::downKey, juce::KeyPress::returnKey })
    {
        menu->getPeer()->handleKeyPress (juce::KeyPress (key));
        pumpMessages (20);
    }
    pumpMessages (80);

    EXPECT_EQ (status(), "Loaded recent preset: Foo");
    EXPECT_NE (parameterSnapshot(), barSound);
    EXPECT_EQ (access().activeVariant(), -1);

    // The editor closes under an open menu: its answer finds nothing to act on.
    window->click (recent);
    pumpMessages (80);
    ASSERT_NE (openMenuWindow (window->editor()), nullptr);
    const auto fooSound = parameterSnapshot();
    window->close();
    window.reset();
    pumpMessages (120);
    EXPECT_EQ (parameterSnapshot(), fooSound);
}

TEST_F (PresetBrowserWindow, RevertAndKeepEndTheAudition)
{
    showUserPresets();
    const auto before = parameterSnapshot();

    // Without an audition both buttons do nothing and say nothing.
    window->editor().setStatusMessage ({}, 0);
    button ("revertPresetExperiment").onClick();
    button ("keepPresetExperiment").onClick();
    EXPECT_EQ (status(), "");

    pick ("Foo");
    pick ("Bar");
    window->tick();
    EXPECT_TRUE (button ("revertPresetExperiment").isEnabled());
    EXPECT_EQ (textOf (button ("revertPresetExperiment")), "REVERT PRESETS *");

    window->click (button ("revertPresetExperiment"));
    EXPECT_EQ (status(), "PRESET EXPERIMENT REVERTED");
    EXPECT_EQ (parameterSnapshot(), before);
    EXPECT_EQ (access().activeVariant(), -2);
    EXPECT_FALSE (processor->isPresetExperimentActive());

    pick ("Foo");
    const auto fooSound = parameterSnapshot();
    window->tick();
    window->click (button ("keepPresetExperiment"));
    EXPECT_EQ (status(), "CURRENT PRESET SOUND KEPT");
    EXPECT_FALSE (processor->isPresetExperimentActive());
    EXPECT_EQ (parameterSnapshot(), fooSound);
}

TEST_F (PresetBrowserWindow, LevelLockMarksDirtyWithoutAHistoryEntry)
{
    ProcessorTestAccess processorAccess (*processor);
    processorAccess.unsavedChanges().startClean();
    const auto entries = processorAccess.history().size();
    ASSERT_FALSE (processor->isPresetLevelLocked());

    window->click (button ("presetLevelLock"));
    EXPECT_TRUE (processor->isPresetLevelLocked());
    EXPECT_TRUE (processor->isStateDirty());
    EXPECT_EQ (processorAccess.history().size(), entries);
    EXPECT_FALSE (processor->canUndo() && processorAccess.history().size() != entries);

    window->click (button ("presetLevelLock"));
    EXPECT_FALSE (processor->isPresetLevelLocked());
}

TEST_F (PresetBrowserWindow, ScreenshotOfTheFilteredStudioListWithADialog)
{
    window->editor().applyDiscoveryFilter ({ "Vocal", "All", 0 });
    showUserPresets();
    pick ("Foo");
    window->click (button ("duplicateUserPreset"));
    ASSERT_NE (access().presetDialog(), nullptr);
    pumpMessages (200);

    // The dialog is a window of its own: the whole screen shows it over the editor.
    window->screenshot ("preset-browser-filtered");
    const juce::File shot = juce::File (VORTISANE_SCREENSHOT_FOLDER).getChildFile ("preset-browser-filtered-with-dialog.png");
    shot.deleteFile();
    juce::ChildProcess import;
    ASSERT_TRUE (import.start (juce::StringArray { "import", "-window", "root", shot.getFullPathName() }));
    import.waitForProcessToFinish (20000);
    EXPECT_TRUE (shot.existsAsFile());
}

namespace
{
// Opens the preset box's menu with a click at the peer and answers it with Return, which takes the
// item the menu opens on: the one the box shows.
void chooseShownEntryFromTheMenu (EditorWindow& window, juce::ComboBox& box)
{
    window.click (box);
    pumpMessages (100);
    auto* menu = openMenuWindow (window.editor());
    ASSERT_NE (menu, nullptr);
    menu->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey));
    pumpMessages (100);
    ASSERT_EQ (openMenuWindow (window.editor()), nullptr);
}
} // namespace

// The box names the entry the sound was last loaded from or saved to: after SAVE, after a restart,
// and across rebuilds, which select nothing when the list does not hold that entry.
TEST_F (PresetBrowserWindow, TheBoxNamesTheSoundThatPlays)
{
    auto& browser = box ("presetBrowser");
    EXPECT_EQ (browser.getText(), processor->getProgramName (0));

    // SAVE, as the save dialog answers it.
    setPlainValue (*processor, "drive", 44.0f);
    access().projectActions().presetChosen (folder.getChildFile ("Keeper"), true);
    EXPECT_EQ (status(), "PRESET SAVED");
    EXPECT_EQ (browser.getText(), "Keeper");
    EXPECT_TRUE (button ("renameUserPreset").isEnabled());
    window->tick();
    EXPECT_EQ (browser.getText(), "Keeper");

    // A restart: the state goes into a fresh processor and a new window.
    juce::MemoryBlock state;
    processor->getStateInformation (state);
    window.reset();
    processor = makePreparedProcessor (false);
    processor->setStateInformation (state.getData(), (int) state.getSize());
    window = std::make_unique<EditorWindow> (*processor);
    window->tick();
    EXPECT_EQ (box ("presetBrowser").getText(), "Keeper");
    EXPECT_FLOAT_EQ (plainValue (*processor, "drive"), 44.0f);

    // A search that leaves the sound's entry out selects nothing, so RENAME and DELETE have nothing
    // the user did not pick to act on; clearing the search shows the entry again.
    auto& search = dynamic_cast<juce::TextEditor&> (*window->find ("presetTextSearch"));
    search.setText ("Foo", true);
    pumpMessages (30);
    window->tick (PresetBrowserActions::searchDebounceTicks);
    EXPECT_EQ (itemTexts(), juce::StringArray ({ "* Foo" }));
    EXPECT_EQ (box ("presetBrowser").getSelectedId(), 0);
    EXPECT_EQ (box ("presetBrowser").getText(), "");
    EXPECT_FALSE (button ("renameUserPreset").isEnabled());
    EXPECT_FALSE (button ("deleteUserPreset").isEnabled());
    window->editor().setStatusMessage ({}, 0);
    access().userPresetAction (UserPresetDialog::moveToTrash);
    EXPECT_EQ (status(), "SELECT A USER PRESET FIRST");
    EXPECT_TRUE (foo.existsAsFile());

    search.setText ({}, true);
    pumpMessages (30);
    window->tick (PresetBrowserActions::searchDebounceTicks);
    EXPECT_EQ (box ("presetBrowser").getText(), "Keeper");

    window->editor().setStatusMessage ({}, 0);
    window->tick();
    window->screenshot ("preset-box-names-saved-preset-after-restart");
}

// Choosing the entry the box already shows loads it again, as any other choice does.
TEST_F (PresetBrowserWindow, ChoosingTheShownEntryLoadsIt)
{
    showUserPresets();
    pick ("Foo");
    const auto fooDrive = plainValue (*processor, "drive");
    auto& browser = box ("presetBrowser");
    ASSERT_EQ (browser.getText(), "* Foo");

    setPlainValue (*processor, "drive", fooDrive > 50.0f ? 10.0f : 90.0f);
    window->editor().setStatusMessage ({}, 0);
    chooseShownEntryFromTheMenu (*window, browser);

    EXPECT_FLOAT_EQ (plainValue (*processor, "drive"), fooDrive);
    EXPECT_EQ (status(), describePresetEntry (access().visiblePresets()[(size_t) indexOf ("Foo")]));
    EXPECT_EQ (browser.getText(), "* Foo");
}

// A program the host applies (its preset menu, from its own thread) shows in the box as a choice in
// the box does; so does an undo back to an earlier preset.
TEST_F (PresetBrowserWindow, HostProgramChangesShowInTheBox)
{
    ASSERT_GT (processor->getNumPrograms(), 3);
    window->tick();

    for (const auto program : { 3, 1 })
    {
        std::atomic<bool> done { false };
        std::thread host ([&] {
            processor->setCurrentProgram (program);
            done = true;
        });

        for (int i = 0; i < 2000 && ! done; ++i)
            pumpMessages (5);

        host.join();
        ASSERT_EQ (processor->getCurrentProgram(), program);
        window->tick();
        EXPECT_EQ (box ("presetBrowser").getText(), processor->getProgramName (program)) << program;
    }

    ASSERT_TRUE (processor->undo());
    window->tick();
    EXPECT_EQ (box ("presetBrowser").getText(), processor->getProgramName (3));

    window->editor().setStatusMessage ({}, 0);
    window->tick();
    window->screenshot ("preset-box-follows-host-program");
}
