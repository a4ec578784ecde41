#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The editor's one button styling: fill and text colours that follow the theme, a brighter fill while
// toggled on, keyboard focus and the pointing-hand cursor.
void styleButton (juce::TextButton& button, juce::Colour fill, juce::Colour text);
