#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace zemk::ui
{
// The theme choice in the editor's header. Created by the editor on the message thread and used only
// there.
class AppearanceSelector : public juce::Component
{
public:
    AppearanceSelector (juce::Component& editor, juce::String applicationName);

    void resized() override;

    // Selects the theme remembered in the appearance settings.
    void loadSavedTheme();

    juce::ComboBox& getThemeBox() noexcept { return themeBox; }

private:
    juce::Component& editor;
    juce::String applicationName;
    juce::ComboBox themeBox;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AppearanceSelector)
};
} // namespace zemk::ui
