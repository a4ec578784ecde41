/*
 * Sets the base colours of the standard widgets once, then paints buttons, vertical faders and
 * rotary knobs from palette colours mapped through themedColour. The theme index is read from this
 * object while painting, so no copy of it has to be kept in step with a theme change. A button is
 * painted by two methods that share the enabled test and move together when pressed. Combo box
 * captions are not painted here but get a font that fits them. Alert windows are switched to the
 * dialogs member and use it until they close or the destructor detaches them.
 */
#include "editor/look/VortisaneLookAndFeel.h"

#include "editor/look/Palette.h"
#include "editor/look/ThemeColours.h"

#include <utility>
#include <vector>

namespace
{
bool isEffectivelyEnabled (const juce::Component& c)
{
    const auto* parent = c.getParentComponent();
    return c.isEnabled() && (parent == nullptr || parent->isEnabled());
}
} // namespace

VortisaneLookAndFeel::VortisaneLookAndFeel()
{
    setColour (juce::Slider::thumbColourId, paletteTeal.brighter (0.3f));
    setColour (juce::Slider::trackColourId, paletteTeal);
    setColour (juce::Slider::backgroundColourId, palettePurple);
    setColour (juce::Slider::textBoxTextColourId, paletteWhite);
    setColour (juce::Slider::textBoxBackgroundColourId, paletteInk);
    setColour (juce::Slider::textBoxOutlineColourId, palettePurple);
    setColour (juce::ComboBox::backgroundColourId, paletteNavy);
    // The cast selects the 0 to 255 overload of withAlpha, where 0xD9 is about 85 % opaque; a
    // plain int would be ambiguous between that overload and the float one.
    setColour (juce::ComboBox::outlineColourId, palettePurple.withAlpha ((juce::uint8) 0xD9));
    setColour (juce::ComboBox::textColourId, paletteWhite);
    setColour (juce::PopupMenu::backgroundColourId, paletteNavy);
    setColour (juce::PopupMenu::textColourId, paletteWhite);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, palettePurple.withAlpha ((juce::uint8) 0xBF));
    setColour (juce::PopupMenu::highlightedTextColourId, paletteWhite);
    setColour (juce::TextButton::buttonColourId, palettePurple);
    setColour (juce::TextButton::textColourOffId, paletteWhite);
}

// The 19 ticks span 18 equal steps, so the position is rounded to the nearest step: 0.4 gives 7.2,
// which lights ticks 0 to 7. Tick 0 is lit even at position 0.
bool VortisaneLookAndFeel::isRotaryTickLit (int tick, float sliderPosProportional) noexcept
{
    return tick <= juce::roundToInt (sliderPosProportional * 18.0f);
}

juce::Path VortisaneLookAndFeel::chamferedOutline (juce::Rectangle<float> area)
{
    const auto x0 = area.getX(), y0 = area.getY(), w = area.getWidth(), h = area.getHeight();
    // The cut follows the height up to 7 pixels: a height of 16 gives 5.6, and 20 or more gives 7.
    // Two cuts take at most 70 % of a side edge, so a straight piece remains between them.
    const auto k = juce::jmin (0.35f * h, 7.0f);
    juce::Path p;
    p.startNewSubPath (x0 + k, y0);
    p.lineTo (x0 + w - k, y0);
    p.lineTo (x0 + w, y0 + k);
    p.lineTo (x0 + w, y0 + h - k);
    p.lineTo (x0 + w - k, y0 + h);
    p.lineTo (x0 + k, y0 + h);
    p.lineTo (x0, y0 + h - k);
    p.lineTo (x0, y0 + k);
    p.closeSubPath();
    return p;
}

// The dialogs member is destroyed after this body has run, so windows still using it are detached
// here first. Comparing addresses leaves alone the alert windows that use another look, such as
// that of a second editor.
VortisaneLookAndFeel::~VortisaneLookAndFeel()
{
    // A message box may outlive the editor that opened it; it falls back to the default look.
    for (int i = juce::Desktop::getInstance().getNumComponents(); --i >= 0;)
        if (auto* window = dynamic_cast<juce::AlertWindow*> (juce::Desktop::getInstance().getComponent (i)))
            if (&window->getLookAndFeel() == &dialogs)
                window->setLookAndFeel (nullptr);
}

juce::AlertWindow* VortisaneLookAndFeel::createAlertWindow (const juce::String& title, const juce::String& message,
                                                            const juce::String& button1, const juce::String& button2,
                                                            const juce::String& button3, juce::MessageBoxIconType iconType, int numButtons,
                                                            juce::Component* associatedComponent)
{
    auto* window = LookAndFeel_V4::createAlertWindow (title, message, button1, button2, button3, iconType, numButtons, associatedComponent);

    // A new look lays the window out afresh and would undo the margins just added around it and its
    // buttons, so the placement is kept across the change.
    const auto bounds = window->getBounds();
    // Filled before the look changes, because the positions can no longer be read back once the
    // new look has laid the window out.
    std::vector<std::pair<juce::Component*, juce::Rectangle<int>>> children;

    for (auto* child : window->getChildren())
        children.emplace_back (child, child->getBounds());

    window->setLookAndFeel (&dialogs);
    window->setBounds (bounds);

    // The children come last, since setting the window's bounds can lay them out once more.
    for (auto& [child, placed] : children)
        child->setBounds (placed);

    return window;
}

// Paints from back to front: glow, gradient body, outline, a light line under the top edge and an
// accent strip at the left. Later layers cover earlier ones, so their order matters.
void VortisaneLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                                                 bool highlighted, bool down)
{
    const auto theme = themeIndexOfLookAndFeel (*this);
    const auto enabled = isEffectivelyEnabled (button);
    const auto toggled = button.getToggleState();

    // A fully transparent background counts as "none given" and takes the themed default; any
    // other colour is used as passed, without mapping it through the theme here.
    const auto base = backgroundColour.getAlpha() == 0 ? themedColour (theme, paletteDeepPurple) : backgroundColour;
    const auto accent = toggled ? themedColour (theme, paletteTeal) : base.brighter (0.42f);

    const auto bw = static_cast<float> (button.getWidth());
    const auto bh = static_cast<float> (button.getHeight());
    // A pressed button shrinks and moves down-right, so it reads as pushed in.
    const auto x0 = down ? 1.8f : 0.8f;
    // The bottom edge stays put when pressed: for a height of 30 the shape runs from 0.8 to 29.2
    // normally and from 2.8 to 29.2 when down. Its centre therefore moves by one pixel, which
    // drawButtonText matches.
    const auto y0 = down ? 2.8f : 0.8f;
    const auto w = juce::jmax (0.0f, bw - (down ? 3.6f : 1.6f));
    const auto h = juce::jmax (0.0f, bh - (down ? 3.6f : 1.6f));

    juce::Colour c;

    // A disabled button ignores its own background colour as well as hover and press, and gets no
    // glow.
    if (! enabled)
    {
        c = themedColour (theme, paletteDeepPurple).darker (0.12f);
    }
    else
    {
        if (highlighted || toggled)
        {
            // The glow reaches d pixels past the shape on both sides and is painted first, so the
            // body leaves just its rim visible. A toggled button keeps the stronger glow whether
            // or not the pointer is over it.
            const auto d = toggled ? 3.5f : 2.0f;
            g.setColour (accent.withAlpha (highlighted && ! toggled ? 0.1f : 0.2f));
            g.fillRoundedRectangle (x0 - d, y0 - 2.0f, juce::jmax (0.0f, w + 2.0f * d), juce::jmax (0.0f, h + 4.0f), 7.0f);
        }

        // Pressed is tested before highlighted, because a button under the pointer is usually
        // both.
        c = down ? base.darker (0.24f) : highlighted ? base.brighter (0.08f) : base;
    }

    const auto shape = chamferedOutline ({ x0, y0, w, h });
    g.setGradientFill (juce::ColourGradient (c.brighter (highlighted ? 0.22f : 0.1f), x0, y0, c.darker (0.3f), x0 + w, y0 + h, false));
    g.fillPath (shape);

    // Disabled is tested before toggled, so a disabled button that is on keeps its teal accent and
    // thicker outline but fades to 0.18.
    g.setColour (accent.withAlpha (! enabled ? 0.18f : toggled ? 0.92f : 0.62f));
    g.strokePath (shape, juce::PathStrokeType (toggled ? 1.35f : 0.9f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));

    g.setColour (themedColour (theme, paletteWhite).withAlpha (enabled ? 0.16f : 0.06f));
    // The line starts 6 pixels inside the left edge and ends 11 inside the right one, clear of the
    // chamfers, which are at most 7 wide.
    g.drawLine (x0 + 6.0f, y0 + 3.0f, x0 + 6.0f + juce::jmax (0.0f, w - 12.0f) - 5.0f, y0 + 3.0f, 0.8f);

    g.setColour (accent.withAlpha (enabled ? 0.72f : 0.12f));
    g.fillRect (x0 + 2.0f, y0 + 6.0f, 2.0f, juce::jmax (4.0f, h - 12.0f));
}

void VortisaneLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool highlighted, bool down)
{
    const auto toggled = button.getToggleState();
    // The constructor sets no textColourOnId, so a toggled button uses its own colour for that id
    // or else the one inherited from LookAndFeel_V4.
    auto colour = button.findColour (toggled ? juce::TextButton::textColourOnId : juce::TextButton::textColourOffId);

    if (! isEffectivelyEnabled (button))
        colour = themedColour (themeIndexOfLookAndFeel (*this), paletteWhite).withAlpha ((juce::uint8) 0x47);
    else if (toggled || highlighted)
        colour = colour.brighter (0.18f);

    const auto w = button.getWidth(), h = button.getHeight();
    g.setColour (colour);
    // The limits apply below a height of about 31 and above about 42; a button 36 high gets 11.16.
    g.setFont (juce::Font (juce::jlimit (9.5f, 13.0f, 0.31f * static_cast<float> (h)), juce::Font::bold));
    // The text may be squeezed to 86 % of its width before it is cut short with an ellipsis.
    g.drawFittedText (button.getButtonText().toUpperCase(), 9, down ? 3 : 2, juce::jmax (0, w - 18), juce::jmax (0, h - 4),
                      juce::Justification::centred, 1, 0.86f);
}

void VortisaneLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                                             float maxSliderPos, juce::Slider::SliderStyle style, juce::Slider& slider)
{
    if (style != juce::Slider::LinearVertical)
    {
        juce::LookAndFeel_V4::drawLinearSlider (g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style, slider);
        return;
    }

    const auto theme = themeIndexOfLookAndFeel (*this);
    const auto themed = [theme] (juce::Colour c) { return themedColour (theme, c); };
    const auto cx = static_cast<float> (x + width / 2);
    // The smaller y is the upper end; sorting the two makes the drawing independent of which one
    // belongs to the minimum.
    const auto top = juce::jmin (minSliderPos, maxSliderPos);
    const auto bottom = juce::jmax (minSliderPos, maxSliderPos);
    const auto len = bottom - top;

    g.setColour (themed (paletteInk));
    g.fillRoundedRectangle (cx - 7.0f, top - 1.0f, 14.0f, juce::jmax (0.0f, len + 2.0f), 3.0f);
    g.setColour (themed (palettePurple).darker (0.25f));
    g.fillRoundedRectangle (cx - 5.0f, top, 10.0f, len, 2.0f);
    g.setColour (themed (paletteMagenta).withAlpha ((juce::uint8) 0xD9));
    g.fillRoundedRectangle (cx - 5.0f, sliderPos, 10.0f, juce::jmax (0.0f, bottom - sliderPos), 2.0f);

    const auto major = themed (paletteWhite).withAlpha ((juce::uint8) 0xB8);
    const auto minor = themed (paletteDeepPurple).withAlpha ((juce::uint8) 0xCC);

    for (int i = 0; i <= 10; ++i)
    {
        const auto isMajor = i % 5 == 0;
        // Marks count from the bottom up: with bottom at 110 and top at 10, mark 5 lies at 60.
        // Marks 0, 5 and 10 are the long ones.
        const auto markY = bottom + static_cast<float> (i) * (top - bottom) / 10.0f;
        const auto length = isMajor ? 13.0f : 8.0f;
        g.setColour (isMajor ? major : minor);
        g.drawLine (cx - 18.0f, markY, cx - 18.0f + length, markY, 1.0f);
        g.drawLine (cx + 18.0f - length, markY, cx + 18.0f, markY, 1.0f);
    }

    // Painted after the groove and the marks, and wider than the 36 pixels the marks span, so it
    // hides those it passes over.
    const juce::Rectangle<float> thumb (cx - 24.0f, sliderPos - 10.0f, 48.0f, 20.0f);
    g.setColour (themed (paletteInk).withAlpha ((juce::uint8) 0x99));
    g.fillRoundedRectangle (thumb.translated (1.5f, 2.0f), 3.0f);
    g.setGradientFill (
            juce::ColourGradient (themed (paletteTeal), thumb.getTopLeft(), themed (palettePurple), thumb.getBottomRight(), false));
    g.fillRoundedRectangle (thumb, 3.0f);
    g.setColour (themed (paletteWhite).withAlpha ((juce::uint8) 0xB8));
    // Rounding puts the one-pixel line on a whole row; at a fractional position it would blur over
    // two.
    g.fillRect (cx - 17.0f, static_cast<float> (juce::roundToInt (sliderPos)), 34.0f, 1.0f);
    g.setColour (themed (palettePurple));
    g.drawRoundedRectangle (thumb, 3.0f, 1.0f);
}

void VortisaneLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPosProportional,
                                             float rotaryStartAngle, float rotaryEndAngle, juce::Slider&)
{
    const auto theme = themeIndexOfLookAndFeel (*this);
    const auto themed = [theme] (juce::Colour c) { return themedColour (theme, c); };
    // JUCE measures rotary angles clockwise from twelve o'clock, which is why the ticks below take
    // sine for x and minus cosine for y.
    const auto angle = rotaryStartAngle + sliderPosProportional * (rotaryEndAngle - rotaryStartAngle);

    const auto innerW = juce::jmax (0, width - 10), innerH = juce::jmax (0, height - 10);
    // The knob is the largest circle inside a 5 pixel margin, centred in what is left: 60 by 80
    // gives a diameter of 50 at left 5 and top 15.
    const auto diameter = static_cast<float> (juce::jmin (innerW, innerH));
    const auto radius = diameter / 2.0f;
    const auto left = static_cast<float> (x + 5) + (static_cast<float> (innerW) - diameter) / 2.0f;
    const auto top = static_cast<float> (y + 5) + (static_cast<float> (innerH) - diameter) / 2.0f;
    const auto cx = left + radius, cy = top + radius;

    const auto lit = themed (paletteMagenta), unlit = themed (palettePurple);

    for (int t = 0; t < rotaryTickCount; ++t)
    {
        // The divisor is rotaryTickCount less one and has to agree with the factor in
        // isRotaryTickLit, or the lit ticks would drift from the pointer.
        const auto theta = rotaryStartAngle + static_cast<float> (t) * (rotaryEndAngle - rotaryStartAngle) / 18.0f;
        const auto isMajor = t % 3 == 0;
        const auto inner = radius - (isMajor ? 7.0f : 4.0f);
        const auto outer = radius - 1.0f;
        g.setColour (isRotaryTickLit (t, sliderPosProportional) ? lit : unlit);
        g.drawLine (cx + inner * std::sin (theta), cy - inner * std::cos (theta), cx + outer * std::sin (theta),
                    cy - outer * std::cos (theta), isMajor ? 1.6f : 1.0f);
    }

    // Keeps the ellipse sizes from going negative on very small knobs.
    const auto inset = [diameter] (float by) { return juce::jmax (0.0f, diameter - by); };
    g.setColour (themed (paletteInk).withAlpha ((juce::uint8) 0x8C));
    g.fillEllipse (left + 6.5f, top + 7.0f, inset (10.0f), inset (10.0f));

    g.setGradientFill (juce::ColourGradient (themed (palettePurple).withAlpha ((juce::uint8) 0xC7), cx - radius, cy - radius,
                                             themed (paletteInk), cx + radius, cy + radius, false));
    g.fillEllipse (left + 7.0f, top + 7.0f, inset (14.0f), inset (14.0f));

    g.setColour (themed (paletteTeal).withAlpha ((juce::uint8) 0x42));
    g.drawEllipse (left + 8.0f, top + 8.0f, inset (16.0f), inset (16.0f), 1.2f);

    juce::Path pointer;
    // The pointer is built upright around the origin, then rotated and only then moved to the
    // centre; the other order would swing it around the component's corner. With a radius of 25 it
    // runs from 13 to 3.5 pixels above the centre.
    pointer.addRoundedRectangle (-1.5f, 12.0f - radius, 3.0f, 0.38f * radius, 1.5f);
    pointer.applyTransform (juce::AffineTransform::rotation (angle).translated (cx, cy));
    g.setColour (themed (paletteTeal).brighter (0.15f));
    g.fillPath (pointer);
}

// Measures the texts once and then scales that width along with the height. For a widest text of
// 120, a room of 80, a scale of 0.7 and a height of 15, the squeezed width goes 84, 81.2, 78.4 and
// the result is 14 high.
juce::Font VortisaneLookAndFeel::fittedComboBoxFont (juce::Font font, const juce::StringArray& texts, int room, float minimumScale)
{
    float widest = 0.0f;

    for (const auto& text : texts)
        widest = juce::jmax (widest, font.getStringWidthFloat (text));

    const auto scale = juce::jlimit (0.1f, 1.0f, minimumScale);

    // Widths grow in proportion to the height, apart from hinting; half-pixel steps absorb that.
    while (widest * scale > static_cast<float> (room) && font.getHeight() > smallestComboBoxFontHeight)
    {
        // The last step lands exactly on the smallest height, which ends the loop even when the
        // text still does not fit.
        const auto height = juce::jmax (smallestComboBoxFontHeight, font.getHeight() - 0.5f);
        widest *= height / font.getHeight();
        font.setHeight (height);
    }

    return font;
}

void VortisaneLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // The base call comes first: it places the label and gives it the full-size font, so repeated
    // calls do not shrink the font further each time.
    LookAndFeel_V4::positionComboBoxText (box, label);

    // Every caption the box can show: its items, its empty text and whatever it shows now.
    juce::StringArray texts { box.getTextWhenNothingSelected(), box.getText() };

    for (int i = 0; i < box.getNumItems(); ++i)
        texts.add (box.getItemText (i));

    const auto room = label.getWidth() - label.getBorderSize().getLeftAndRight();
    const auto labelScale = label.getMinimumHorizontalScale();
    // A label scale of 0 stands for JUCE's default, so the default is passed on in its place.
    label.setFont (fittedComboBoxFont (label.getFont(), texts, room,
                                       labelScale > 0.0f ? labelScale : juce::Font::getDefaultMinimumHorizontalScaleFactor()));
}
