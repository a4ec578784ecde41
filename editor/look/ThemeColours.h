#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

// Theme mapping shared by everything the editor colours. Theme 0 (Original) is the design itself;
// themes 1 (Graphite) and 2 (Copper) replace palette colours and their brighter and darker shades.
// All of it runs on the message thread.

// The look-and-feel colour id whose blue byte carries the theme index.
inline constexpr int themeMarkerColourId = 0x2E90001;

// The JUCE colour ids a theme change remaps on the look and feel and on every component that has its
// own colour for them.
const std::array<int, 38>& themedColourIds();

// Base colours kept as text (component properties, the selector's record of the look and feel): the
// ARGB value as lower-case hexadecimal without leading zeros.
juce::String colourToBaseText (juce::Colour colour);
juce::Colour colourFromBaseText (const juce::String& text);

int themeIndexOfLookAndFeel (const juce::LookAndFeel& lookAndFeel);
int themeIndexOfComponent (const juce::Component* component);
juce::Colour themedColour (int theme, juce::Colour colour);

double relativeLuminance (juce::Colour colour);
double contrastRatio (double luminanceA, double luminanceB);
juce::Colour readableButtonTextColour (juce::Component* component, int colourId, juce::Colour text);

// Gives a component a colour that follows the theme: the base colour is remembered on the component
// so that a later theme change can map it again.
void setThemedColour (juce::Component& component, int colourId, juce::Colour base);
