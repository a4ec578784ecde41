#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace zemk::ui
{
// The theme choice in the editor's header and the one place a theme is applied: it remaps the
// editor's look and feel and every colour the editor's components carry, always from their base
// (Original) colours, and remembers the user's choice in a small appearance file shared by the
// standalone program and every plug-in instance. Created by the editor and used only on the message
// thread.
class AppearanceSelector : public juce::Component
{
public:
    AppearanceSelector (juce::Component& editor, juce::String applicationName);
    ~AppearanceSelector() override;

    void resized() override;

    // Applies the theme remembered in the appearance file (Original when there is none).
    void loadSavedTheme();

    // Makes theme (clamped to 0..2) the editor's theme everywhere it is kept, recolours the editor and,
    // with save, writes the choice to the appearance file at once.
    void applyTheme (int theme, bool save);

    // Maps every themed colour the component and its descendants carry from its base colour; a colour
    // met for the first time becomes the base colour.
    void recolourComponentTree (juce::Component& component);

    int getCurrentTheme() const noexcept { return currentTheme; }
    juce::ComboBox& getThemeBox() noexcept { return themeBox; }

    static juce::PropertiesFile::Options appearanceSettingsOptions (const juce::String& applicationName);
    // applicationData/Zemk/<name>-appearance.settings, beside the editor's settings; an empty File
    // when the user folders are unknown.
    static juce::File appearanceSettingsFile (const juce::String& applicationName);

private:
    juce::LookAndFeel& editorLookAndFeel() const;

    juce::Component& editor;
    juce::String applicationName;
    juce::ComboBox themeBox;
    // The look and feel's base colours, as hexadecimal text by decimal colour id.
    juce::NamedValueSet lookAndFeelOriginals;
    int currentTheme = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AppearanceSelector)
};
} // namespace zemk::ui
