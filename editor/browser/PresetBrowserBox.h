#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The preset list's combo box. A plain combo box reports a choice only when it differs from the item
// already shown, so choosing the shown entry again would load nothing; this box reports every item
// chosen from its menu through onChange, the shown one included. Message thread only.
class PresetBrowserBox : public juce::ComboBox
{
public:
    PresetBrowserBox() = default;

    void showPopup() override;

private:
    // What the menu answered: 0 when it was dismissed.
    void menuFinished (int chosenId);

    JUCE_DECLARE_NON_COPYABLE (PresetBrowserBox)
};
