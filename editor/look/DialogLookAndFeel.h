#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The look of the editor's alert windows: JUCE's own dark look, except that the icon sits wholly
// inside the window, in the column left of the text, instead of overhanging the top-left corner and
// running under the title. Used on the message thread only.
class DialogLookAndFeel : public juce::LookAndFeel_V4
{
public:
    void drawAlertBox (juce::Graphics& g, juce::AlertWindow& alert, const juce::Rectangle<int>& textArea,
                       juce::TextLayout& textLayout) override;

    // How far the text of an alert with an icon starts from the window's left edge (the column the
    // alert window leaves free for its icon).
    static constexpr int iconColumnWidth = 80;

    // The icon's square inside an alert window of these local bounds: within the icon column, clear
    // of every edge.
    static juce::Rectangle<int> iconArea (juce::Rectangle<int> windowBounds);
};
