/*
 * Gives a button its theme-aware colours, focus and cursor by way of setThemedColour.
 */
#include "editor/look/ButtonStyle.h"

#include "editor/look/Palette.h"
#include "editor/look/ThemeColours.h"

void styleButton (juce::TextButton& button, juce::Colour fill, juce::Colour text)
{
    // Both fills go first, because readableButtonTextColour measures each text colour against the
    // fill already on the button.
    setThemedColour (button, juce::TextButton::buttonColourId, fill);
    setThemedColour (button, juce::TextButton::buttonOnColourId, fill.brighter (0.12f));
    setThemedColour (button, juce::TextButton::textColourOffId, text);
    setThemedColour (button, juce::TextButton::textColourOnId, paletteWhite);
    button.setWantsKeyboardFocus (true);
    button.setMouseCursor (juce::MouseCursor::PointingHandCursor);
}
