#pragma once

#include "editor/look/DialogLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The look and feel of the editor and all its children: cut-corner gradient buttons with upper-case
// captions, a grooved vertical fader and a tick-ring rotary knob on the product's dark violet palette.
// Every palette colour it draws with passes through the theme stored in it, so a theme recolours the
// drawing without changing it. Created and used on the message thread only.
class VortisaneLookAndFeel : public juce::LookAndFeel_V4
{
public:
    VortisaneLookAndFeel();
    ~VortisaneLookAndFeel() override;

    // The message boxes shown for the editor's components are drawn by the dialog look: the editor's
    // palette stays on its own controls, and the icon stays inside the box.
    juce::AlertWindow* createAlertWindow (const juce::String& title, const juce::String& message, const juce::String& button1,
                                          const juce::String& button2, const juce::String& button3, juce::MessageBoxIconType iconType,
                                          int numButtons, juce::Component* associatedComponent) override;
    DialogLookAndFeel& getDialogLookAndFeel() noexcept { return dialogs; }

    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawButtonText (juce::Graphics& g, juce::TextButton& button, bool shouldDrawButtonAsHighlighted,
                         bool shouldDrawButtonAsDown) override;
    void drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos, float minSliderPos, float maxSliderPos,
                           juce::Slider::SliderStyle style, juce::Slider& slider) override;
    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPosProportional, float rotaryStartAngle,
                           float rotaryEndAngle, juce::Slider& slider) override;
    void positionComboBoxText (juce::ComboBox& box, juce::Label& label) override;

    static constexpr int rotaryTickCount = 19;

    // Whether tick t (0..18) of the rotary scale shows as passed at this slider position.
    static bool isRotaryTickLit (int tick, float sliderPosProportional) noexcept;

    static constexpr float smallestComboBoxFontHeight = 10.0f;

    // The combo box font made smaller, down to smallestComboBoxFontHeight, until the widest of texts
    // fits room when squeezed no further than minimumScale; unchanged when it fits already. Narrow
    // boxes would otherwise cut their captions short with an ellipsis.
    static juce::Font fittedComboBoxFont (juce::Font font, const juce::StringArray& texts, int room, float minimumScale);

    // The button outline: the rectangle with each corner cut by a 45 degree chamfer.
    static juce::Path chamferedOutline (juce::Rectangle<float> area);

private:
    DialogLookAndFeel dialogs;
};
