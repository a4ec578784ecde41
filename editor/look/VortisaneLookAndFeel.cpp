#include "editor/look/VortisaneLookAndFeel.h"

#include "editor/look/Palette.h"

VortisaneLookAndFeel::VortisaneLookAndFeel()
{
    setColour (juce::ResizableWindow::backgroundColourId, paletteInk);
    setColour (juce::TextButton::buttonColourId, paletteDeepPurple);
    setColour (juce::TextButton::textColourOffId, paletteWhite);
    setColour (juce::TextButton::textColourOnId, paletteWhite);
    setColour (juce::ComboBox::backgroundColourId, paletteNavy);
    setColour (juce::ComboBox::textColourId, paletteWhite);
    setColour (juce::ComboBox::outlineColourId, palettePurple);
    setColour (juce::ComboBox::arrowColourId, paletteTeal);
    setColour (juce::PopupMenu::backgroundColourId, paletteNavy);
    setColour (juce::PopupMenu::textColourId, paletteWhite);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, palettePurple);
    setColour (juce::Label::textColourId, paletteWhite);
    setColour (juce::ToggleButton::textColourId, paletteWhite);
    setColour (juce::ToggleButton::tickColourId, paletteTeal);
    setColour (juce::Slider::thumbColourId, paletteMagenta);
    setColour (juce::Slider::trackColourId, palettePurple);
    setColour (juce::Slider::backgroundColourId, paletteNavy);
    setColour (juce::Slider::textBoxTextColourId, paletteWhite);
    setColour (juce::Slider::textBoxBackgroundColourId, paletteInk);
    setColour (juce::Slider::textBoxOutlineColourId, palettePurple);
    setColour (juce::TextEditor::backgroundColourId, paletteInk);
    setColour (juce::TextEditor::textColourId, paletteWhite);
    setColour (juce::TextEditor::outlineColourId, palettePurple);
    setColour (juce::TooltipWindow::backgroundColourId, paletteNavy);
    setColour (juce::TooltipWindow::textColourId, paletteWhite);
    setColour (juce::TooltipWindow::outlineColourId, paletteTeal);
}
