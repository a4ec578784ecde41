/*
 * Paints an alert window in the order outline, background, icon, text. drawAlertBox takes the
 * icon's square from iconArea and its shape and colour from iconPath, then shifts the text by the
 * same column width in which iconArea centres the icon. An alert without an icon skips both and
 * keeps its text at the left.
 */
#include "editor/look/DialogLookAndFeel.h"

namespace
{
constexpr int iconSide = 48;
constexpr int iconTop = 28; // level with the title's first line
constexpr int textTop = 30;

juce::Path iconPath (juce::MessageBoxIconType type, juce::Rectangle<float> area, juce::uint32& colour)
{
    juce::Path icon;
    char character = '?';

    if (type == juce::MessageBoxIconType::WarningIcon)
    {
        character = '!';
        icon.addTriangle (area.getCentreX(), area.getY(), area.getRight(), area.getBottom(), area.getX(), area.getBottom());
        icon = icon.createPathWithRoundedCorners (5.0f);
        // Alpha 0x66 is 102 of 255, the same 0.4 opacity as the other branch sets.
        colour = 0x66ff2a00;
    }
    else
    {
        character = type == juce::MessageBoxIconType::InfoIcon ? 'i' : '?';
        icon.addEllipse (area);
        colour = juce::Colour (0xff00b0b9).withAlpha (0.4f).getARGB();
    }

    // The character is cut out of the shape, as JUCE's own alert icons are.
    juce::GlyphArrangement glyph;
    glyph.addFittedText ({ area.getHeight() * 0.9f, juce::Font::bold },
                         juce::String::charToString ((juce::juce_wchar) (juce::uint8) character), area.getX(), area.getY(), area.getWidth(),
                         area.getHeight(), juce::Justification::centred, false);
    glyph.createPath (icon);
    // With even-odd filling, the area inside both the shape and the character counts as outside,
    // which makes the hole; non-zero winding could fill it in.
    icon.setUsingNonZeroWinding (false);
    return icon;
}
} // namespace

juce::Rectangle<int> DialogLookAndFeel::iconArea (juce::Rectangle<int> windowBounds)
{
    // The height limit keeps iconTop free above and below: a window 80 high gives 80 - 56 = 24,
    // one of 104 or more the full 48, and one under 56 gives 0.
    const auto side = juce::jmax (0, juce::jmin (iconSide, windowBounds.getHeight() - 2 * iconTop, iconColumnWidth - 16));
    return { windowBounds.getX() + (iconColumnWidth - side) / 2, windowBounds.getY() + iconTop, side, side };
}

void DialogLookAndFeel::drawAlertBox (juce::Graphics& g, juce::AlertWindow& alert, const juce::Rectangle<int>&,
                                      juce::TextLayout& textLayout)
{
    constexpr auto cornerSize = 4.0f;

    g.setColour (alert.findColour (juce::AlertWindow::outlineColourId));
    // The 2-pixel stroke is centred on the window's edge, so the background, inset by 1, leaves
    // its inner pixel showing.
    g.drawRoundedRectangle (alert.getLocalBounds().toFloat(), cornerSize, 2.0f);

    const auto bounds = alert.getLocalBounds().reduced (1);
    g.reduceClipRegion (bounds);
    g.setColour (alert.findColour (juce::AlertWindow::backgroundColourId));
    g.fillRoundedRectangle (bounds.toFloat(), cornerSize);

    auto textLeft = 0;

    if (alert.getAlertType() != juce::MessageBoxIconType::NoIcon)
    {
        juce::uint32 colour = 0;
        const auto icon = iconPath (alert.getAlertType(), iconArea (alert.getLocalBounds()).toFloat(), colour);
        g.setColour (juce::Colour (colour));
        g.fillPath (icon);
        textLeft = iconColumnWidth;
    }

    g.setColour (alert.findColour (juce::AlertWindow::textColourId));
    textLayout.draw (g,
                     juce::Rectangle<int> (bounds.getX() + textLeft, textTop, bounds.getWidth(),
                                           bounds.getHeight() - getAlertWindowButtonHeight() - 20)
                             .toFloat());
}
