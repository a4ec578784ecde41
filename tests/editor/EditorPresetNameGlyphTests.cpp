#include "creator/presets/PresetLibraryFiles.h"
#include "editor/browser/RecentPresetsMenu.h"
#include "processor/VortisaneAudioProcessor.h"
#include "tests/editor/support/EditorWindow.h"
#include "tests/support/TestProcessors.h"

#include <gtest/gtest.h>

using namespace vortisane::testing;

namespace
{
void writeUserPreset (const juce::File& file, const juce::String& name)
{
    juce::XmlElement root ("VORTISANE_STATE");
    root.setAttribute ("presetName", name);
    root.setAttribute ("presetCategory", "Texture");
    root.setAttribute ("presetTags", "dark");
    root.setAttribute ("program", 0);
    auto* parameter = root.createNewChildElement ("PARAM");
    parameter->setAttribute ("id", "drive");
    parameter->setAttribute ("value", 40.0);
    ASSERT_TRUE (root.writeTo (file));
}

bool samePixels (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return false;

    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly), db (b, juce::Image::BitmapData::readOnly);

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (da.getPixelColour (x, y) != db.getPixelColour (x, y))
                return false;

    return true;
}
} // namespace

// Two user presets whose names differ only in characters the editor's font has no glyph for (an
// emoji, a script it lacks): the shown preset must still read differently, or the user cannot tell
// which of the two is loaded.
TEST (EditorPresetNames, NamesDifferingOnlyInCharactersTheFontLacksLookDifferent)
{
    const std::pair<const char*, const char*> pairs[] = {
        { "\xf0\x9f\x94\xa5 Fire", "\xf0\x9f\x92\xa7 Fire" }, // two emoji
        { "\xe5\xa4\x9c Pad", "\xe6\x9c\x9d Pad" },           // two CJK characters
    };

    const auto folder = vortisane::presetsFolder();
    ASSERT_TRUE (folder.createDirectory().wasOk());
    int n = 0;

    for (const auto& [first, second] : pairs)
        for (const auto* name : { first, second })
            writeUserPreset (folder.getChildFile ("glyph" + juce::String (n++) + ".vortisane"), juce::CharPointer_UTF8 (name));

    // Names the font can draw, accents and Hebrew among them, are listed as they are.
    const char* drawable[] = { "Cafe\xcc\x81 Noir", "\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d Pad", "Tab\there" };

    for (const auto* name : drawable)
        writeUserPreset (folder.getChildFile ("glyph" + juce::String (n++) + ".vortisane"), juce::CharPointer_UTF8 (name));

    auto processor = makePreparedProcessor (false);
    ASSERT_TRUE (waitForPresetLibrary (*processor));
    EditorWindow window (*processor);
    auto access = window.access();
    access.refreshPresetSelector (true);
    auto& box = access.presetBrowser();

    // What the box shows once the user picked the preset with this name.
    const auto shownAfterPicking = [&] (const juce::String& name)
    {
        const auto& list = access.visiblePresets();
        int index = -1;

        for (size_t i = 0; i < list.size(); ++i)
            if (list[i].name == name)
                index = (int) i;

        EXPECT_GE (index, 0) << name;
        box.setSelectedId (index + 1, juce::sendNotificationSync);
        window.tick();
        pumpMessages (20);
        auto* status = window.find ("transportStatus");
        return std::pair { box.createComponentSnapshot (box.getLocalBounds()), status->createComponentSnapshot (status->getLocalBounds()) };
    };

    // A first pick may still change the box in other ways (the list's font, its focus); the
    // comparison is made between two picks that follow it.
    shownAfterPicking (juce::CharPointer_UTF8 (pairs[0].second));

    for (const auto& [first, second] : pairs)
    {
        const auto [boxA, statusA] = shownAfterPicking (juce::CharPointer_UTF8 (first));
        const auto [boxB, statusB] = shownAfterPicking (juce::CharPointer_UTF8 (second));
        EXPECT_FALSE (samePixels (boxA, boxB)) << juce::String (juce::CharPointer_UTF8 (first)) << " / "
                                               << juce::String (juce::CharPointer_UTF8 (second));
        // The status line names the loaded preset: it must tell the two apart as well.
        EXPECT_FALSE (samePixels (statusA, statusB)) << juce::String (juce::CharPointer_UTF8 (first));
    }

    for (const auto* name : drawable)
    {
        const auto expected = juce::String (juce::CharPointer_UTF8 (name));
        bool listed = false;

        for (int i = 0; i < box.getNumItems(); ++i)
            listed = listed || box.getItemText (i) == expected;

        EXPECT_TRUE (listed) << expected;
    }

    window.screenshot ("preset-names-font-lacks");
}

// The recent presets pop-up lists the same names: what its font cannot draw is spelled out there too.
TEST (EditorPresetNames, TheRecentPresetsMenuSpellsOutWhatItsFontCannotDraw)
{
    PresetIndexEntry fire, water;
    fire.name = juce::CharPointer_UTF8 ("\xf0\x9f\x94\xa5 Fire");
    water.name = juce::CharPointer_UTF8 ("\xf0\x9f\x92\xa7 Fire");
    juce::LookAndFeel_V4 look;
    const auto menu = RecentPresetsMenu::build ({ fire, water }, look.getPopupMenuFont());
    juce::PopupMenu::MenuItemIterator items (menu);
    juce::StringArray texts;

    while (items.next())
        texts.add (items.getItem().text);

    EXPECT_EQ (texts, juce::StringArray ({ "U+1F525 Fire", "U+1F4A7 Fire" }));
}
