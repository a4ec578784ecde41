/*
 * Applies themes to a small component tree and checks the resulting colours, the readability of
 * button text and the stored choice. Themes are numbered 0 for Original, 1 for Graphite and 2 for
 * Copper, and the theme box shows each under its number plus one. ThemedTree flattens its colours
 * into a map, so a test can compare the whole tree before and after a change. The tests that load
 * a theme share one settings file under the home folder, so what one editor saves is what the next
 * one opens with.
 */
#include "editor/look/AppearanceSelector.h"
#include "editor/look/Palette.h"
#include "editor/look/ThemeColours.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
// A small editor-like tree: a look and feel of its own, a styled button, a plainly coloured label
// nested one level down and a slider that only inherits.
struct ThemedTree
{
    // Declared ahead of the components and so destroyed after them; JUCE components must not
    // outlive the look and feel they use.
    juce::LookAndFeel_V4 look;
    juce::Component editor, panel;
    juce::TextButton button;
    juce::Label label;
    juce::Slider slider;
    std::unique_ptr<zemk::ui::AppearanceSelector> selector;

    ThemedTree()
    {
        look.setColour (juce::ResizableWindow::backgroundColourId, paletteInk);
        // A shade derived from a base colour, not the base itself: a theme has to map the base and
        // then brighten it by the same amount.
        look.setColour (juce::Slider::thumbColourId, paletteTeal.brighter (0.3f));
        editor.setLookAndFeel (&look);
        editor.addAndMakeVisible (button);
        editor.addAndMakeVisible (panel);
        panel.addAndMakeVisible (label);
        panel.addAndMakeVisible (slider);
        button.setColour (juce::TextButton::buttonColourId, palettePurple);
        button.setColour (juce::TextButton::textColourOffId, juce::Colour (0xFF62D5E5));
        // Half transparent, to show that mapping replaces red, green and blue but keeps the alpha.
        label.setColour (juce::Label::textColourId, paletteWhite.withAlpha ((juce::uint8) 0x80));
        label.setColour (juce::Label::backgroundColourId, palettePink);
        selector = std::make_unique<zemk::ui::AppearanceSelector> (editor, "Vortisane");
        editor.addAndMakeVisible (*selector);
    }

    ~ThemedTree()
    {
        // The selector works on the editor, so it goes while the editor is whole. The look and
        // feel is then detached before it is destroyed.
        selector.reset();
        editor.setLookAndFeel (nullptr);
    }

    // Every themed colour of the look and feel and of each component that carries one.
    std::map<std::pair<juce::String, int>, juce::uint32> colours()
    {
        // Keyed by part name and colour id. Colours that are merely inherited are left out, so a
        // theme that gave a part a colour it never had, or removed one, shows up as a difference
        // as well.
        std::map<std::pair<juce::String, int>, juce::uint32> result;

        for (const auto id : themedColourIds())
            if (look.isColourSpecified (id))
                result[{ "look", id }] = look.findColour (id).getARGB();

        const std::pair<const char*, juce::Component*> parts[] = {
            { "editor", &editor }, { "button", &button }, { "label", &label }, { "slider", &slider }, { "box", &selector->getThemeBox() }
        };

        for (const auto& [name, component] : parts)
            for (const auto id : themedColourIds())
                if (component->isColourSpecified (id))
                    result[{ name, id }] = component->findColour (id).getARGB();

        return result;
    }
};

juce::File appearanceFile()
{
    return zemk::ui::AppearanceSelector::appearanceSettingsFile ("Vortisane");
}
} // namespace

TEST (AppearanceSelector, ThemesMapFromBaseColoursAndTheOriginalComesBackExactly)
{
    ThemedTree tree;
    const auto original = tree.colours();

    // From here up to the return to theme 0, each theme is applied on top of the one before, which
    // would expose any mapping that starts from already mapped colours.
    tree.selector->applyTheme (1, false);
    EXPECT_EQ (tree.button.findColour (juce::TextButton::buttonColourId), juce::Colour (0xFF3B5964));
    EXPECT_EQ (tree.look.findColour (juce::ResizableWindow::backgroundColourId), juce::Colour (0xFF10191F));
    EXPECT_EQ (tree.look.findColour (juce::Slider::thumbColourId), juce::Colour (0xFF55BAD8).brighter (0.3f));
    // The alpha 0x80 is the label's own; EAF4F6 is Graphite's counterpart of the palette's white.
    EXPECT_EQ (tree.label.findColour (juce::Label::textColourId), juce::Colour (0x80EAF4F6));
    EXPECT_EQ (tree.label.findColour (juce::Label::backgroundColourId), palettePink);
    EXPECT_EQ (themeIndexOfLookAndFeel (tree.look), 1);
    // The slider has no colours of its own and sits two levels below the editor, so its theme has
    // to be found through its parents.
    EXPECT_EQ (themeIndexOfComponent (&tree.slider), 1);

    tree.selector->applyTheme (2, false);
    const auto copperAfterGraphite = tree.colours();
    EXPECT_EQ (tree.button.findColour (juce::TextButton::buttonColourId), juce::Colour (0xFF795138));
    // Cyan text on purple reads at 6.26:1 in the Original theme but only 4.16:1 once both are mapped to
    // Copper; the guard swaps in Copper's light text (6.11:1) rather than its dark text (2.59:1).
    EXPECT_EQ (tree.button.findColour (juce::TextButton::textColourOffId), juce::Colour (0xFFFFEFDB));
    EXPECT_EQ (tree.selector->getThemeBox().getSelectedId(), 3);

    tree.selector->applyTheme (0, false);
    // Compares exact ARGB values for the whole map, so a rounding error of one step in one channel
    // would fail.
    EXPECT_EQ (tree.colours(), original);
    EXPECT_EQ (themeIndexOfLookAndFeel (tree.look), 0);

    // Straight to Copper gives what Graphite-then-Copper gave, and applying it twice changes nothing.
    tree.selector->applyTheme (2, false);
    tree.selector->applyTheme (2, false);
    EXPECT_EQ (tree.colours(), copperAfterGraphite);
}

TEST (AppearanceSelector, ContrastGuardOnlyActsOnOpaqueButtonBackgroundsOutsideTheOriginalTheme)
{
    struct Case
    {
        int theme;
        juce::Colour background, text, expected;
    };

    // In the third row alpha 0x70 is 112 of 255, about 44% opaque. In the last row text and
    // background are the same colour, the worst contrast possible at 1:1, and the text still comes
    // back unchanged because theme 0 is the Original.
    const Case cases[] = {
        { 2, juce::Colour (0xFF795138), juce::Colour (0xFF9ED5B9), juce::Colour (0xFFFFEFDB) },
        // Already readable: kept.
        { 2, juce::Colour (0xFF795138), juce::Colour (0xFFFFEFDB), juce::Colour (0xFFFFEFDB) },
        // A background more than half transparent turns the guard off.
        { 2, juce::Colour (0x70795138), juce::Colour (0xFF9ED5B9), juce::Colour (0xFF9ED5B9) },
        // On a light background the dark text wins.
        { 1, juce::Colour (0xFFEAF4F6), juce::Colour (0xFFA9C1C8), juce::Colour (0xFF10191F) },
        { 0, juce::Colour (0xFF5D138D), juce::Colour (0xFF5D138D), juce::Colour (0xFF5D138D) },
    };

    for (const auto& c : cases)
    {
        juce::Component editor;
        juce::TextButton button;
        editor.addChildComponent (button);
        // No selector exists here: this property on the parent is what tells the guard the theme,
        // so the button has to be the editor's child.
        editor.getProperties().set ("zemk.interfaceTheme", c.theme);
        button.setColour (juce::TextButton::buttonColourId, c.background);
        EXPECT_EQ (readableButtonTextColour (&button, juce::TextButton::textColourOffId, c.text), c.expected)
                << c.theme << " " << c.background.toString() << " " << c.text.toString();
        // Other colour ids of the same button are never touched.
        EXPECT_EQ (readableButtonTextColour (&button, juce::TextButton::buttonColourId, c.text), c.text);
    }
}

TEST (AppearanceSelector, UsersChoiceIsWrittenAtOnceAndOpensTheNextEditor)
{
    {
        // Expects a home folder without a settings file from earlier; a leftover one would break
        // both checks that follow the load.
        ThemedTree first;
        first.selector->loadSavedTheme();
        EXPECT_EQ (first.selector->getCurrentTheme(), 0);
        EXPECT_FALSE (appearanceFile().exists()) << "loading alone writes nothing";

        // Item 3 is theme 2. The synchronous notification runs the box's change handler before
        // returning, as a user's pick would, so the results can be checked straight away.
        first.selector->getThemeBox().setSelectedId (3, juce::sendNotificationSync);
        EXPECT_EQ (first.selector->getCurrentTheme(), 2);
        EXPECT_EQ (first.editor.getProperties()["zemk.interfaceTheme"], juce::var (2));

        // Read while the first editor is still open: nothing waits for the file's save delay.
        ASSERT_TRUE (appearanceFile().existsAsFile());
        // A second PropertiesFile parses what is on disk instead of seeing the first editor's
        // values in memory. The default of -1 is no theme, so a missing entry cannot pass.
        juce::PropertiesFile reread (appearanceFile(), zemk::ui::AppearanceSelector::appearanceSettingsOptions ("Vortisane"));
        EXPECT_EQ (reread.getIntValue ("interfaceTheme", -1), 2);
    }

    // Spelled out in full because a changed path would make users' saved choices disappear.
    EXPECT_EQ (appearanceFile().getFullPathName(),
               juce::File::getSpecialLocation (juce::File::userHomeDirectory).getFullPathName()
                       + "/.config/Zemk/Vortisane-appearance.settings");

    // This tree starts in the original colours, so the settings file is the one thing that can
    // bring Copper here.
    ThemedTree second;
    second.selector->loadSavedTheme();
    EXPECT_EQ (second.selector->getCurrentTheme(), 2);
    EXPECT_EQ (second.button.findColour (juce::TextButton::buttonColourId), juce::Colour (0xFF795138));
}

TEST (AppearanceSelector, StoredValueIsClampedAndAnythingUnreadableOpensTheOriginal)
{
    struct Case
    {
        const char* fileText; // null: no file at all
        int expected;
    };

    // The stored 7 is clamped to the last theme, 2, and -3 to 0. The word "copper" has no leading
    // digits, so it reads as the number 0 and is not looked up as a name.
    const Case cases[] = {
        { nullptr, 0 },
        { "<?xml version=\"1.0\"?><PROPERTIES><VALUE name=\"interfaceTheme\" val=\"7\"/></PROPERTIES>", 2 },
        { "<?xml version=\"1.0\"?><PROPERTIES><VALUE name=\"interfaceTheme\" val=\"-3\"/></PROPERTIES>", 0 },
        { "<?xml version=\"1.0\"?><PROPERTIES><VALUE name=\"interfaceTheme\" val=\"copper\"/></PROPERTIES>", 0 },
        { "<?xml version=\"1.0\"?><PROPERTIES><VALUE name=\"interfaceTheme\" val=\"1\"/></PROPERTIES>", 1 },
        { "<?xml version=\"1.0\"?><PROPERTIES></PROPERTIES>", 0 },
        { "not a properties file", 0 },
    };

    for (const auto& c : cases)
    {
        // Removes what the previous row, or an earlier test, left behind; the row without a file
        // depends on it.
        appearanceFile().deleteFile();
        if (c.fileText != nullptr)
        {
            appearanceFile().getParentDirectory().createDirectory();
            ASSERT_TRUE (appearanceFile().replaceWithText (c.fileText));
        }

        ThemedTree tree;
        // Starts away from the expected theme, so that a load which did nothing would be noticed
        // in every row but the one storing 1. The false keeps this step out of the settings file,
        // otherwise the row without a file would open theme 1.
        tree.selector->applyTheme (1, false);
        tree.selector->loadSavedTheme();
        EXPECT_EQ (tree.selector->getCurrentTheme(), c.expected) << (c.fileText != nullptr ? c.fileText : "no file");
        EXPECT_EQ (tree.selector->getThemeBox().getSelectedId(), c.expected + 1);
    }
}
