/*
 * Checks the parts of the preset panel that work on plain values, so no processor, editor or
 * preset folder is needed. Helpers build preset entries by hand. The selector tests pass them
 * through buildPresetSelectorContents, which filters the list and finds the selection, and one
 * test then puts the result into a real combo box. The dialog and recent-menu tests call static
 * functions of their classes and compare what comes back with tables of expected texts, ids and
 * flags. The tests share no state, so their order does not matter.
 */
#include "creator/presets/PresetLibrary.h"
#include "editor/browser/PresetSelectorContents.h"
#include "editor/browser/RecentPresetsMenu.h"
#include "editor/browser/UserPresetDialog.h"

#include <gtest/gtest.h>

namespace
{
// The index makes the id, so factoryEntry ("Crush", 5) is found as "factory:5". The valid flag
// keeps the default of PresetIndexEntry, and the tests below count on that default meaning a
// usable preset.
PresetIndexEntry factoryEntry (const juce::String& name, int index)
{
    PresetIndexEntry e;
    e.id = "factory:" + juce::String (index);
    e.name = name;
    e.source = PresetSource::factory;
    e.factoryIndex = index;
    e.category = "Factory";
    return e;
}

// The id depends on the name alone, in lower case: "Foo" gives "user:/presets/foo.vortisane"
// whatever the flags are. A test can therefore build a second entry of the same name just to get
// the id of one in the list.
PresetIndexEntry userEntry (const juce::String& name, bool valid = true, bool favourite = false)
{
    PresetIndexEntry e;
    e.id = "user:/presets/" + name.toLowerCase() + ".vortisane";
    e.name = name;
    e.source = PresetSource::user;
    e.valid = valid;
    e.favourite = favourite;
    e.error = valid ? juce::String() : juce::String ("Malformed preset XML");
    e.category = "User";
    e.tags = { "dark", "wide" };
    return e;
}

// The tests refer to these entries by position: Alpha 0, Broken 1, Crush 2, Foo 3, Plain 4. An
// entry added anywhere but at the end shifts the expected indices below.
std::vector<PresetIndexEntry> fixtureList()
{
    // As the library returns them: sorted by name.
    return { factoryEntry ("Alpha", 0), userEntry ("Broken", false, true), factoryEntry ("Crush", 5), userEntry ("Foo", true, true),
             userEntry ("Plain") };
}
} // namespace

// The two marks are independent, and the one for an invalid preset comes before the favourite's
// star.
TEST (PresetSelectorContents, ItemTextsCarryTheMarks)
{
    struct Case
    {
        bool valid, favourite;
        const char* text;
    };
    const Case cases[] = {
        { true, false, "Foo" },
        { true, true, "* Foo" },
        { false, false, "! Foo" },
        { false, true, "! * Foo" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (presetItemText (userEntry ("Foo", c.valid, c.favourite)), c.text);
}

TEST (PresetSelectorContents, SelectionTable)
{
    struct Case
    {
        const char* label;
        juce::String soundEntryId; // the entry the sound was last loaded from or saved to
        juce::String filterSource; // narrows the list first when set
        // Position in the filtered list, not in the full one; -1 when nothing is selected.
        int selected;
        // True only for a selected user preset that is valid: Broken is selected at position 1,
        // yet its buttons stay off.
        bool userButtons;
    };
    const auto fooId = userEntry ("Foo").id;
    const auto brokenId = userEntry ("Broken").id;
    const Case cases[] = {
        { "factory entry listed", "factory:5", "All", 2, false },
        { "user entry listed", fooId, "All", 3, true },
        { "invalid entry listed", brokenId, "All", 1, false },
        // A rebuild never falls back to the first item: it would name a sound that is not playing.
        { "factory entry not listed", "factory:9", "All", -1, false },
        { "user entry gone", "user:/gone.vortisane", "All", -1, false },
        { "no entry", "", "All", -1, false },
        { "an empty list selects nothing", fooId, "Drums", -1, false },
    };
    for (const auto& c : cases)
    {
        vortisane::DiscoveryFilter filter;
        filter.source = c.filterSource;
        const auto contents = buildPresetSelectorContents (fixtureList(), filter, c.soundEntryId);
        EXPECT_EQ (contents.selectedIndex, c.selected) << c.label;
        EXPECT_EQ (contents.userButtonsEnabled, c.userButtons) << c.label;
        // The placeholder depends on whether the filter left any entries, not on the selection:
        // "factory:9" selects nothing but still reads "SELECT PRESET", while "Drums" empties the
        // list.
        EXPECT_EQ (contents.emptyText, contents.entries.empty() ? "NO MATCHES" : "SELECT PRESET") << c.label;

        if (c.selected < 0)
            EXPECT_EQ (contents.tooltip, "Choose a factory sound or saved program") << c.label;
        else
            EXPECT_EQ (contents.tooltip, describePresetEntry (contents.entries[(size_t) c.selected])) << c.label;
    }
}

// "Vocal" is matched regardless of case and inside longer text, so "lead vocal" and "Vocals" both
// pass, and an entry marked "anything" passes too. Broken and Crush have no bestSource set here
// and drop out. The remaining entries keep their order from the list.
TEST (PresetSelectorContents, DiscoveryFilterNarrowsInOrder)
{
    auto list = fixtureList();
    list[0].bestSource = "lead vocal";
    list[3].bestSource = "anything";
    list[4].bestSource = "Vocals";
    vortisane::DiscoveryFilter filter;
    filter.source = "Vocal";

    const auto contents = buildPresetSelectorContents (list, filter, {});
    ASSERT_EQ (contents.entries.size(), 3u);
    EXPECT_EQ (contents.entries[0].name, "Alpha");
    EXPECT_EQ (contents.entries[1].name, "Foo");
    EXPECT_EQ (contents.entries[2].name, "Plain");
}

TEST (PresetSelectorContents, ShowingNeverNotifies)
{
    juce::ComboBox box;
    int changes = 0;
    box.onChange = [&changes] { ++changes; };

    auto list = fixtureList();
    list.push_back (userEntry ("")); // no text: no item, and the ids of the others stay positions + 1
    const auto contents = buildPresetSelectorContents (list, {}, "factory:5");
    showPresetSelectorContents (box, contents);

    EXPECT_EQ (changes, 0);
    // Six entries give five items, as the nameless one is skipped. Item indices start at 0 but ids
    // at 1, because a JUCE combo box uses id 0 for no selection: Crush at position 2 has id 3, and
    // Foo at position 3 has id 4.
    ASSERT_EQ (box.getNumItems(), 5);
    EXPECT_EQ (box.getItemText (1), "! * Broken");
    EXPECT_EQ (box.getItemId (3), 4);
    EXPECT_EQ (box.getSelectedId(), 3);
    EXPECT_EQ (box.getText(), "Crush");
    EXPECT_EQ (box.getTooltip(), contents.tooltip);

    // Filling the same box again must clear the old items and selection as well. The sound's id is
    // still passed, but an empty list has nothing to match it.
    showPresetSelectorContents (box, buildPresetSelectorContents ({}, {}, "factory:5"));
    EXPECT_EQ (changes, 0);
    EXPECT_EQ (box.getNumItems(), 0);
    EXPECT_EQ (box.getSelectedId(), 0);
    EXPECT_EQ (box.getTextWhenNothingSelected(), "NO MATCHES");
    EXPECT_EQ (box.getTooltip(), "Choose a factory sound or saved program");
}

TEST (UserPresetDialog, RefusalsForWhatCannotBeEdited)
{
    const auto factory = factoryEntry ("Alpha", 0);
    // An entry that is both factory and invalid shows which check comes first: validity is tested
    // before the source, so it gets the quarantine text and not the read-only one.
    auto brokenFactory = factoryEntry ("Gone", 40);
    brokenFactory.valid = false;
    const auto broken = userEntry ("Broken", false);
    const auto user = userEntry ("Foo");

    struct Case
    {
        const PresetIndexEntry* selected;
        // An empty text means the preset may be edited.
        const char* refusal;
    };
    const Case cases[] = {
        { nullptr, "SELECT A USER PRESET FIRST" },
        { &factory, "FACTORY PRESETS ARE READ-ONLY" },
        { &brokenFactory, "QUARANTINED PRESETS CANNOT BE EDITED" },
        { &broken, "QUARANTINED PRESETS CANNOT BE EDITED" },
        { &user, "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (UserPresetDialog::refusal (c.selected), c.refusal);
}

TEST (UserPresetDialog, LayoutOfEachDialog)
{
    auto entry = userEntry ("Foo");
    entry.category = "Texture";
    entry.tags = { "dark", "wide" };

    struct Case
    {
        int action;
        const char* title;
        // Paired by index: initialTexts[i] is what the field fieldNames[i] shows at first. Tags
        // are joined with a bare comma, so "dark" and "wide" become "dark,wide".
        juce::StringArray fieldNames, initialTexts;
        const char* confirm;
        bool warning;
    };
    const Case cases[] = {
        { UserPresetDialog::rename, "Rename user preset", { "name" }, { "Foo" }, "Apply", false },
        { UserPresetDialog::duplicate, "Duplicate user preset", { "name" }, { "Foo Copy" }, "Apply", false },
        { UserPresetDialog::editMetadata, "Edit preset metadata", { "category", "tags" }, { "Texture", "dark,wide" }, "Apply", false },
        { UserPresetDialog::moveToTrash, "Move preset to Trash", {}, {}, "Move to Trash", true },
    };
    for (const auto& c : cases)
    {
        const auto layout = UserPresetDialog::layoutFor (c.action, entry);
        EXPECT_EQ (layout.title, c.title);
        EXPECT_EQ (layout.confirmText, c.confirm);
        EXPECT_EQ (layout.icon == juce::MessageBoxIconType::WarningIcon, c.warning) << c.title;
        EXPECT_EQ (layout.message,
                   c.warning ? "The preset will be moved to Vortisane's recoverable Trash folder."
                             : "Changes are written atomically and the preset index is rebuilt.");
        // Stops the test on a different count, since the loop below uses the layout's indices to
        // read the expected names.
        ASSERT_EQ ((int) layout.fields.size(), c.fieldNames.size()) << c.title;

        for (size_t i = 0; i < layout.fields.size(); ++i)
        {
            EXPECT_EQ (layout.fields[i].name, c.fieldNames[(int) i]) << c.title;
            EXPECT_EQ (layout.fields[i].initialText, c.initialTexts[(int) i]) << c.title;
        }
    }
}

// Spaces are kept, quotes do not protect a comma, and two commas in a row give an empty tag. Empty
// text gives no tags at all, not one empty tag.
TEST (UserPresetDialog, TagsAreSplitAtEveryCommaAsTyped)
{
    struct Case
    {
        const char* text;
        juce::StringArray tags;
    };
    const Case cases[] = {
        { "dark, wide", { "dark", " wide" } },
        { "a,,b", { "a", "", "b" } },
        { "\"x,y\"", { "\"x", "y\"" } },
        { "solo", { "solo" } },
        { "", {} },
    };
    for (const auto& c : cases)
        EXPECT_EQ (UserPresetDialog::splitTags (c.text), c.tags) << c.text;
}

TEST (RecentPresetsMenu, ItemsAndPicks)
{
    const std::vector<PresetIndexEntry> none;
    const auto empty = RecentPresetsMenu::build (none, juce::Font (14.0f));
    juce::PopupMenu::MenuItemIterator emptyItems (empty);
    ASSERT_TRUE (emptyItems.next());
    EXPECT_EQ (emptyItems.getItem().text, "No recent presets");
    EXPECT_EQ (emptyItems.getItem().itemID, 1);
    EXPECT_FALSE (emptyItems.getItem().isEnabled);
    EXPECT_FALSE (emptyItems.next());
    // The disabled placeholder has the same id as a first real item would, so the pick has to be
    // checked against the list's size.
    EXPECT_EQ (RecentPresetsMenu::picked (none, 1), nullptr);

    // The invalid entry sits in the middle on purpose: it is disabled but still takes id 2, so
    // Oldest keeps id 3 and ids remain list positions plus one.
    const std::vector<PresetIndexEntry> recent { userEntry ("Newest"), userEntry ("Broken", false), factoryEntry ("Oldest", 3) };
    const auto menu = RecentPresetsMenu::build (recent, juce::Font (14.0f));
    juce::PopupMenu::MenuItemIterator items (menu);
    const std::pair<const char*, bool> expected[] = { { "Newest", true }, { "Broken", false }, { "Oldest", true } };
    int id = 1;

    for (const auto& [text, enabled] : expected)
    {
        ASSERT_TRUE (items.next());
        EXPECT_EQ (items.getItem().text, text);
        EXPECT_EQ (items.getItem().itemID, id++);
        EXPECT_EQ (items.getItem().isEnabled, enabled);
        EXPECT_FALSE (items.getItem().isTicked);
    }
    EXPECT_FALSE (items.next());

    EXPECT_EQ (RecentPresetsMenu::picked (recent, 0), nullptr); // dismissed
    EXPECT_EQ (RecentPresetsMenu::picked (recent, 4), nullptr);
    EXPECT_EQ (RecentPresetsMenu::picked (recent, -1), nullptr);
    // Id 3 is the last valid pick and stands for recent[2]. The null check must stop the test
    // here, because the next line dereferences the result.
    ASSERT_NE (RecentPresetsMenu::picked (recent, 3), nullptr);
    EXPECT_EQ (RecentPresetsMenu::picked (recent, 3)->name, "Oldest");
    EXPECT_EQ (RecentPresetsMenu::loadedStatus (recent[0]), "Loaded recent preset: Newest");
}
