/*
 * Maps colours designed for the Original theme to their Graphite or Copper counterparts and
 * applies them to components. setThemedColour stores the design colour as text in the component's
 * properties, finds the active theme, maps the colour and, for button text, checks that it stays
 * readable. Because the stored base never changes, a later theme switch can start again from it
 * instead of from an already mapped colour. The theme itself is read from a component property or
 * from a marker colour in the look and feel, both of which have to be set before a mapping can
 * depend on them.
 */
#include "editor/look/ThemeColours.h"

#include <array>
#include <unordered_map>

namespace
{
struct ThemeRow
{
    juce::uint32 original, graphite, copper;
};

// Several originals share one replacement, so a mapped colour can't be turned back into its
// original; this is why base colours are stored.
constexpr std::array<ThemeRow, 29> themePalette { {
        { 0x07062C, 0x10191F, 0x21150F }, { 0x07081C, 0x10191F, 0x21150F }, { 0x160B42, 0x1B2A31, 0x352318 },
        { 0x11142C, 0x1B2A31, 0x352318 }, { 0x270F5D, 0x263B43, 0x493122 }, { 0x191D3A, 0x263B43, 0x493122 },
        { 0x263238, 0x263B43, 0x493122 }, { 0x5D138D, 0x3B5964, 0x795138 }, { 0x3B3F68, 0x3B5964, 0x795138 },
        { 0xF7F5FA, 0xEAF4F6, 0xFFEFDB }, { 0xF7F0FF, 0xEAF4F6, 0xFFEFDB }, { 0xF4F2FF, 0xEAF4F6, 0xFFEFDB },
        { 0xFFFFFF, 0xF6FCFC, 0xFFF7EC }, { 0xA8A4BC, 0xA9C1C8, 0xD6BBA2 }, { 0xA69AC7, 0xA9C1C8, 0xD6BBA2 },
        { 0xACAAC8, 0xA9C1C8, 0xD6BBA2 }, { 0xE62CD4, 0x45D6BA, 0xF1B56A }, { 0xED58D0, 0x45D6BA, 0xF1B56A },
        { 0x1691AA, 0x55BAD8, 0x86BFA8 }, { 0x62D5E5, 0x7BD9ED, 0x9ED5B9 }, { 0x2ADCE0, 0x7BD9ED, 0x9ED5B9 },
        { 0x826BFF, 0x64B8CE, 0xE6A166 }, { 0x151020, 0x17252B, 0x2D1E16 }, { 0x18212B, 0x17252B, 0x2D1E16 },
        { 0x373A61, 0x3B5964, 0x795138 }, { 0xF3F1FF, 0xEAF4F6, 0xFFEFDB }, { 0xAAA9C7, 0xA9C1C8, 0xD6BBA2 },
        { 0x28DBDF, 0x7BD9ED, 0x9ED5B9 }, { 0xEE4FCE, 0x45D6BA, 0xF1B56A },
} };

juce::uint32 rgbOf (juce::Colour c) noexcept
{
    // Dropping alpha lets a translucent use of a palette colour find the same row; themedColour
    // puts the alpha back.
    return c.getARGB() & 0xFFFFFFu;
}

// Same arithmetic as juce::Colour::darker and brighter, so that a shade painting code derives from a
// palette colour finds its entry.
juce::uint32 shade (juce::uint32 rgb, float amount, bool brighter) noexcept
{
    // Brightening 0x5D (93) by 0.12 gives f = 0.893 and 255 - 162 * 0.893 = 110.4, truncated to
    // 110 (0x6E). Rounding instead of truncating would make lookups miss.
    const auto f = 1.0f / (1.0f + amount);
    juce::uint32 result = 0;

    for (int shift = 0; shift <= 16; shift += 8)
    {
        const auto c = static_cast<float> ((rgb >> shift) & 0xFFu);
        const auto mapped = brighter ? static_cast<juce::uint32> (255.0f - (255.0f - c) * f) : static_cast<juce::uint32> (c * f);
        result |= (mapped & 0xFFu) << shift;
    }

    return result;
}

// Holds the shades of each palette row in steps of 0.01 up to 1.0, darker and brighter, built once
// on first use. A shade by an amount between those steps may find no entry.
const std::unordered_map<juce::uint32, std::pair<juce::uint32, juce::uint32>>& blendedThemeColours()
{
    static const auto map = []
    {
        std::unordered_map<juce::uint32, std::pair<juce::uint32, juce::uint32>> m;

        for (const auto& row : themePalette)
            for (int k = 1; k <= 100; ++k)
                for (const bool brighter : { false, true })
                {
                    const auto a = static_cast<float> (k) / 100.0f;
                    // emplace keeps the first entry when two shades coincide, so the earlier row
                    // wins, then the smaller amount, then darker over brighter. Reordering the
                    // palette can therefore change results.
                    m.emplace (shade (row.original, a, brighter),
                               std::make_pair (shade (row.graphite, a, brighter), shade (row.copper, a, brighter)));
                }

        return m;
    }();

    return map;
}

// Must stay the same text as the property that AppearanceSelector::applyTheme sets on the editor.
const juce::Identifier themeProperty { "zemk.interfaceTheme" };
} // namespace

// AppearanceSelector walks this list both to record the look and feel's colours and to recolour
// components, so an id left out keeps its old colour when the theme changes.
const std::array<int, 38>& themedColourIds()
{
    static const std::array<int, 38> ids {
        juce::Label::textColourId,
        juce::Label::backgroundColourId,
        juce::Label::outlineColourId,
        juce::Label::textWhenEditingColourId,
        juce::Label::backgroundWhenEditingColourId,
        juce::Label::outlineWhenEditingColourId,
        juce::TextButton::buttonColourId,
        juce::TextButton::buttonOnColourId,
        juce::TextButton::textColourOffId,
        juce::TextButton::textColourOnId,
        juce::ToggleButton::textColourId,
        juce::ToggleButton::tickColourId,
        juce::ComboBox::backgroundColourId,
        juce::ComboBox::textColourId,
        juce::ComboBox::outlineColourId,
        juce::ComboBox::arrowColourId,
        juce::PopupMenu::backgroundColourId,
        juce::PopupMenu::textColourId,
        juce::PopupMenu::highlightedBackgroundColourId,
        juce::PopupMenu::highlightedTextColourId,
        juce::Slider::backgroundColourId,
        juce::Slider::thumbColourId,
        juce::Slider::trackColourId,
        juce::Slider::textBoxTextColourId,
        juce::Slider::textBoxBackgroundColourId,
        juce::Slider::textBoxOutlineColourId,
        juce::TextEditor::backgroundColourId,
        juce::TextEditor::textColourId,
        juce::TextEditor::outlineColourId,
        juce::TextEditor::focusedOutlineColourId,
        juce::TextEditor::highlightColourId,
        juce::ListBox::backgroundColourId,
        juce::ListBox::textColourId,
        juce::ListBox::outlineColourId,
        juce::TabbedButtonBar::tabTextColourId,
        juce::TabbedButtonBar::frontTextColourId,
        juce::ScrollBar::thumbColourId,
        juce::ResizableWindow::backgroundColourId,
    };

    return ids;
}

juce::String colourToBaseText (juce::Colour colour)
{
    return juce::String::toHexString (static_cast<juce::int64> (colour.getARGB()));
}

// Reverses colourToBaseText: "fff7f5fa" becomes 0xFFF7F5FA again. Text without hex digits reads as
// 0, transparent black.
juce::Colour colourFromBaseText (const juce::String& text)
{
    return juce::Colour (static_cast<juce::uint32> (text.getHexValue64()));
}

int themeIndexOfLookAndFeel (const juce::LookAndFeel& lookAndFeel)
{
    if (! lookAndFeel.isColourSpecified (themeMarkerColourId))
        return 0;

    // applyTheme puts the theme number in the marker's lowest byte, which is blue; 0xFF000002
    // reads as Copper.
    return juce::jmin (2, static_cast<int> (lookAndFeel.findColour (themeMarkerColourId).getBlue()));
}

int themeIndexOfComponent (const juce::Component* component)
{
    if (component == nullptr)
        return themeIndexOfLookAndFeel (juce::LookAndFeel::getDefaultLookAndFeel());

    // The nearest ancestor carrying the property decides, so a component inside an editor follows
    // that editor even if the look and feel is shared with others.
    for (auto* c = component; c != nullptr; c = c->getParentComponent())
        if (const auto* value = c->getProperties().getVarPointer (themeProperty))
            return juce::jlimit (0, 2, static_cast<int> (*value));

    // getLookAndFeel walks up to the first component with a look and feel of its own, else the default.
    return themeIndexOfLookAndFeel (component->getLookAndFeel());
}

juce::Colour themedColour (int theme, juce::Colour colour)
{
    if (theme != 1 && theme != 2)
        return colour;

    const auto rgb = rgbOf (colour);
    const auto alpha = colour.getAlpha();

    // Exact palette entries are tried before the shades, since a shade of one row may equal
    // another row's original. With theme 1, 0x5D138D becomes 0x3B5964; a colour found in neither
    // table passes through unchanged.
    for (const auto& row : themePalette)
        if (row.original == rgb)
            return juce::Colour (theme == 1 ? row.graphite : row.copper).withAlpha (alpha);

    const auto& blended = blendedThemeColours();

    if (const auto found = blended.find (rgb); found != blended.end())
        return juce::Colour (theme == 1 ? found->second.first : found->second.second).withAlpha (alpha);

    return colour;
}

// Undoes the sRGB curve for each channel before weighting, giving 0 for black and 1 for white.
double relativeLuminance (juce::Colour colour)
{
    const auto linear = [] (juce::uint8 channel)
    {
        const auto c = static_cast<double> (channel) / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow ((c + 0.055) / 1.055, 2.4);
    };

    return 0.2126 * linear (colour.getRed()) + 0.7152 * linear (colour.getGreen()) + 0.0722 * linear (colour.getBlue());
}

// The order of the arguments doesn't matter. The result runs from 1 for equal luminances to 21 for
// black against white.
double contrastRatio (double luminanceA, double luminanceB)
{
    return (juce::jmax (luminanceA, luminanceB) + 0.05) / (juce::jmin (luminanceA, luminanceB) + 0.05);
}

// Replaces a themed button's text colour only when its contrast with the matching fill is below
// 4.5. On Graphite, white text on the teal fill becomes 0xEAF4F6 on 0x55BAD8, a ratio of about 2,
// so the dark ink 0x10191F is used instead, at about 8. The Original theme, other components and
// other colour ids get their colour back untouched.
juce::Colour readableButtonTextColour (juce::Component* component, int colourId, juce::Colour text)
{
    const auto theme = themeIndexOfComponent (component);
    auto* button = dynamic_cast<juce::TextButton*> (component);

    if (theme == 0 || button == nullptr || (colourId != juce::TextButton::textColourOffId && colourId != juce::TextButton::textColourOnId))
        return text;

    const auto backgroundId = colourId == juce::TextButton::textColourOffId ? juce::TextButton::buttonColourId
                                                                            : juce::TextButton::buttonOnColourId;

    if (! button->isColourSpecified (backgroundId))
        return text;

    const auto background = button->findColour (backgroundId, false);

    // A mostly transparent fill says little about what is seen behind the text, so no contrast is
    // judged.
    if (background.getFloatAlpha() < 0.5f)
        return text;

    const auto backgroundLuminance = relativeLuminance (background);

    if (contrastRatio (relativeLuminance (text), backgroundLuminance) >= 4.5)
        return text;

    const auto dark = themedColour (theme, juce::Colour (0xFF07062C));
    const auto light = themedColour (theme, juce::Colour (0xFFF7F5FA));
    const auto darkContrast = contrastRatio (relativeLuminance (dark), backgroundLuminance);
    const auto lightContrast = contrastRatio (relativeLuminance (light), backgroundLuminance);
    // A tie goes to light. The better of the two is used even if it too stays under 4.5.
    return darkContrast > lightContrast ? dark : light;
}

void setThemedColour (juce::Component& component, int colourId, juce::Colour base)
{
    // The base is stored before mapping and contrast adjustment, under the key
    // recolourComponentTree looks for; without it, that method would take the mapped colour as the
    // base.
    component.getProperties().set ("zemk.originalColour." + juce::String (colourId), colourToBaseText (base));
    const auto mapped = themedColour (themeIndexOfComponent (&component), base);
    component.setColour (colourId, readableButtonTextColour (&component, colourId, mapped));
}
