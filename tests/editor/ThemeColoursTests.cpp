/*
 * Checks how interface themes recolour the editor: the mapping of one colour, the lookup of the
 * theme index for a component, and the styling of buttons that builds on both. The index is found
 * through a component's parents, so the tests put the theme on a bare parent component and query
 * or style its child.
 */
#include "editor/look/ButtonStyle.h"
#include "editor/look/Palette.h"
#include "editor/look/ThemeColours.h"

#include <gtest/gtest.h>

TEST (ThemeColours, OriginalIsIdentityAndOtherThemesMapPaletteAndShades)
{
    struct Case
    {
        int theme;
        juce::Colour in, out;
    };

    // Alpha passes through the mapping: teal at 0x40 under theme 2 gives 0x4086BFA8. An index with
    // no theme behind it, such as 7, leaves the colour as it was.
    const Case cases[] = {
        { 0, paletteTeal, paletteTeal },
        { 0, juce::Colour (0x80123456), juce::Colour (0x80123456) },
        { 1, paletteTeal, juce::Colour (0xFF55BAD8) },
        { 2, paletteTeal.withAlpha ((juce::uint8) 0x40), juce::Colour (0x4086BFA8) },
        { 1, paletteInk, juce::Colour (0xFF10191F) },
        { 2, paletteMagenta, juce::Colour (0xFFF1B56A) },
        // A shade derived from a palette colour follows the same shade of the theme's colour.
        { 1, palettePurple.brighter (0.12f), juce::Colour (0xFF3B5964).brighter (0.12f) },
        { 1, palettePurple.darker (0.3f), juce::Colour (0xFF3B5964).darker (0.3f) },
        { 2, paletteWhite.withAlpha ((juce::uint8) 0x80), juce::Colour (0x80FFEFDB) },
        // Colours outside the palette keep their value.
        { 1, palettePink, palettePink },
        { 2, palettePink, palettePink },
        { 2, palettePink.withAlpha ((juce::uint8) 0x33), palettePink.withAlpha ((juce::uint8) 0x33) },
        { 7, paletteTeal, paletteTeal },
    };

    for (const auto& c : cases)
        EXPECT_EQ (themedColour (c.theme, c.in), c.out) << c.theme << " " << c.in.toString();
}

TEST (ThemeColours, ThemeIndexComesFromTheEditorPropertyOrTheLookAndFeelMarker)
{
    juce::Component editor, child;
    editor.addChildComponent (child);
    EXPECT_EQ (themeIndexOfComponent (&child), 0);

    juce::LookAndFeel_V4 look;
    // The marker colour's low digits carry the index, so 0xFF000002 reads as theme 2.
    look.setColour (themeMarkerColourId, juce::Colour (0xFF000002));
    editor.setLookAndFeel (&look);
    EXPECT_EQ (themeIndexOfComponent (&child), 2);

    // An out-of-range property is passed over and the marker still decides; a valid one, as below,
    // wins over the marker.
    editor.getProperties().set ("zemk.interfaceTheme", 9);
    EXPECT_EQ (themeIndexOfComponent (&child), 2);
    editor.getProperties().set ("zemk.interfaceTheme", 1);
    EXPECT_EQ (themeIndexOfComponent (&child), 1);
    // The look is destroyed before the editor, being declared later, and JUCE asserts if a
    // component still uses it then.
    editor.setLookAndFeel (nullptr);
}

TEST (ThemeColours, StyledButtonRemembersBaseColoursAndKeepsTextReadable)
{
    juce::TextButton button;
    styleButton (button, palettePurple, paletteWhite);

    EXPECT_EQ (button.findColour (juce::TextButton::buttonColourId), palettePurple);
    // This equals the base brightened by 0.12; for red, 255 - (255 - 93) / 1.12 is about 110, or
    // 0x6E.
    EXPECT_EQ (button.findColour (juce::TextButton::buttonOnColourId), juce::Colour (0xFF6E2C99));
    EXPECT_EQ (button.findColour (juce::TextButton::textColourOnId), paletteWhite);
    // The key ends in the decimal value of buttonColourId.
    EXPECT_EQ (button.getProperties()["zemk.originalColour.16777472"].toString(), "ff5d138d");
    EXPECT_TRUE (button.getWantsKeyboardFocus());

    // Under Copper, teal text on a teal fill would vanish: the guard picks the theme's dark or light text.
    juce::Component editor;
    editor.getProperties().set ("zemk.interfaceTheme", 2);
    juce::TextButton themed;
    // The button must have its parent before it is styled, or the theme would not be found.
    editor.addChildComponent (themed);
    styleButton (themed, paletteTeal, paletteTeal);
    EXPECT_EQ (themed.findColour (juce::TextButton::buttonColourId), juce::Colour (0xFF86BFA8));
    EXPECT_EQ (themed.findColour (juce::TextButton::textColourOffId), juce::Colour (0xFF21150F));
}
