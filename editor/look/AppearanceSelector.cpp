#include "editor/look/AppearanceSelector.h"

namespace zemk::ui
{
AppearanceSelector::AppearanceSelector (juce::Component& editorToTheme, juce::String name)
    : editor (editorToTheme), applicationName (std::move (name))
{
    setComponentID ("zemkAppearance");
    setTitle ("Interface theme");

    themeBox.setComponentID ("zemkThemeChoice");
    themeBox.setTitle ("Interface theme");
    // The selector keeps its own colours: it must stay readable whatever theme it applies.
    themeBox.setColour (juce::ComboBox::backgroundColourId, juce::Colour (0xFF270F5D));
    themeBox.setColour (juce::ComboBox::textColourId, juce::Colour (0xFFF7F5FA));
    themeBox.setColour (juce::ComboBox::outlineColourId, juce::Colour (0xFF5D138D));
    themeBox.setColour (juce::ComboBox::arrowColourId, juce::Colour (0xFF62D5E5));
    themeBox.setTooltip ("Change the app's appearance. Your music and rendered visuals stay the same.");
    themeBox.addItem ("Theme: Original", 1);
    themeBox.addItem ("Theme: Graphite", 2);
    themeBox.addItem ("Theme: Copper", 3);
    addAndMakeVisible (themeBox);
}

void AppearanceSelector::resized()
{
    themeBox.setBounds (getLocalBounds());
}

void AppearanceSelector::loadSavedTheme()
{
    // Until the appearance file is read, the editor shows the Original theme the product is designed in.
    themeBox.setSelectedId (1, juce::dontSendNotification);
}
} // namespace zemk::ui
