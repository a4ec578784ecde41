/*
 * Checks the look and feel by calling its drawing methods directly on transparent off-screen
 * images and reading pixels back, so no window is needed. Colours are compared by distance rather
 * than exactly where shading or smoothed edges may alter them, and whole images are compared where
 * two drawings must agree. The colour table, the button styling, the rule for lit ticks and the
 * combo box font are checked by value instead.
 */
#include "editor/look/ButtonStyle.h"
#include "editor/look/Palette.h"
#include "editor/look/VortisaneLookAndFeel.h"

#include <gtest/gtest.h>

namespace
{
juce::Image blank (int w, int h)
{
    // The image starts cleared, so in the tests an alpha above zero means that something was drawn
    // there.
    return juce::Image (juce::Image::ARGB, w, h, true);
}

// Sum of the red, green and blue differences, from 0 for equal colours to 765 for black against
// white. Alpha is ignored, so tests that care about coverage check it separately.
int distance (juce::Colour a, juce::Colour b)
{
    return std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen()) + std::abs (a.getBlue() - b.getBlue());
}

// The strongest pixel stands for the opacity of a caption, since the smoothed edges of its letters
// are fainter than their insides.
int maxAlpha (const juce::Image& image)
{
    int best = 0;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            best = juce::jmax (best, (int) image.getPixelAt (x, y).getAlpha());

    return best;
}

// Only the size of the first image is walked, so callers pass two images of the same size.
bool sameImages (const juce::Image& a, const juce::Image& b)
{
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;

    return true;
}

juce::Image buttonText (VortisaneLookAndFeel& look, juce::TextButton& button)
{
    auto image = blank (button.getWidth(), button.getHeight());
    juce::Graphics g (image);
    // The background is left out, so the image's alpha comes from the caption alone.
    look.drawButtonText (g, button, false, false);
    return image;
}
} // namespace

TEST (LookAndFeel, ConstructorFillsTheColourTableFromThePalette)
{
    VortisaneLookAndFeel look;

    const std::pair<int, juce::uint32> table[] = {
        { 0x1001300, 0xFF4BAABD }, // thumb: teal brighter by 0.3
        { 0x1001310, 0xFF1691AA }, { 0x1001200, 0xFF5D138D }, { 0x1001400, 0xFFF7F5FA }, { 0x1001500, 0xFF07062C },
        { 0x1001700, 0xFF5D138D }, { 0x1000B00, 0xFF160B42 }, { 0x1000C00, 0xD95D138D }, { 0x1000A00, 0xFFF7F5FA },
        { 0x1000700, 0xFF160B42 }, { 0x1000600, 0xFFF7F5FA }, { 0x1000900, 0xBF5D138D }, { 0x1000800, 0xFFF7F5FA },
        { 0x1000100, 0xFF5D138D }, { 0x1000102, 0xFFF7F5FA },
    };

    for (const auto& [id, argb] : table)
    {
        // Checked before the value because findColour answers black for an id that was never set,
        // which would hide the real cause.
        EXPECT_TRUE (look.isColourSpecified (id)) << std::hex << id;
        EXPECT_EQ (look.findColour (id).getARGB(), argb) << std::hex << id;
    }
}

TEST (LookAndFeel, StyleButtonSetsFillOnColourTextFocusAndCursor)
{
    // The last column is the fill made brighter by 0.12, which moves each channel towards 255. For
    // teal's red, 22, that is 255 - (255 - 22) / 1.12 = 46.96, cut to 46, or 0x2E.
    const std::tuple<juce::Colour, juce::Colour, juce::uint32> table[] = {
        { paletteMagenta, paletteInk, 0xFFE842D8 },
        { paletteTeal, paletteInk, 0xFF2E9CB3 },
        { palettePurple, paletteWhite, palettePurple.brighter (0.12f).getARGB() },
    };

    for (const auto& [fill, text, on] : table)
    {
        juce::TextButton button ("x");
        styleButton (button, fill, text);
        EXPECT_EQ (button.findColour (juce::TextButton::buttonColourId), fill);
        EXPECT_EQ (button.findColour (juce::TextButton::buttonOnColourId).getARGB(), on);
        EXPECT_EQ (button.findColour (juce::TextButton::textColourOffId), text);
        EXPECT_EQ (button.findColour (juce::TextButton::textColourOnId), paletteWhite);
        EXPECT_TRUE (button.getWantsKeyboardFocus());
        EXPECT_EQ (button.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
    }
}

TEST (LookAndFeel, ButtonsAreChamferedAndATransparentFillBecomesDeepPurple)
{
    VortisaneLookAndFeel look;
    juce::TextButton button ("play");
    button.setSize (120, 32);

    const auto draw = [&] (juce::Colour background)
    {
        auto image = blank (120, 32);
        juce::Graphics g (image);
        look.drawButtonBackground (g, button, background, false, false);
        return image;
    };

    const auto transparent = draw (juce::Colours::transparentBlack);
    const auto centre = transparent.getPixelAt (60, 16);
    EXPECT_EQ (centre.getAlpha(), 255);
    EXPECT_LT (distance (centre, paletteDeepPurple), 40) << centre.toDisplayString (true);
    // A fill that is not transparent must still come through; without this, a button painted deep
    // purple whatever its colour would pass.
    EXPECT_GT (distance (draw (paletteMagenta).getPixelAt (60, 16), centre), 200);

    // The cut corners leave the very corner empty while the edge midpoints are filled.
    EXPECT_EQ (transparent.getPixelAt (1, 1).getAlpha(), 0);
    EXPECT_EQ (transparent.getPixelAt (118, 30).getAlpha(), 0);
    EXPECT_GT (transparent.getPixelAt (60, 2).getAlpha(), 200);

    // The side mark is the accent (the fill made brighter), bright against the fill beside it.
    EXPECT_GT (transparent.getPixelAt (3, 16).getBrightness(), centre.getBrightness() + 0.1f);
}

TEST (LookAndFeel, CaptionsAreUpperCaseAndDimWhenDisabled)
{
    VortisaneLookAndFeel look;
    juce::TextButton lower ("keep that"), upper ("KEEP THAT");

    for (auto* b : { &lower, &upper })
    {
        b->setSize (140, 32);
        b->setColour (juce::TextButton::textColourOffId, juce::Colours::white);
    }

    // Both buttons have the same size and text colour, so equal images mean that the lower-case
    // caption was drawn in capitals.
    EXPECT_TRUE (sameImages (buttonText (look, lower), buttonText (look, upper)));

    const auto enabledAlpha = maxAlpha (buttonText (look, upper));
    upper.setEnabled (false);
    const auto disabledAlpha = maxAlpha (buttonText (look, upper));
    EXPECT_GT (enabledAlpha, 240);
    // Of 255, 0x47 is 71 and 0x30 is 48: the disabled caption must fall to about 28% or less and
    // yet stay above 19%, so that it remains visible.
    EXPECT_LE (disabledAlpha, 0x47);
    EXPECT_GT (disabledAlpha, 0x30);

    // A button inside a disabled parent is dim as well.
    juce::Component parent;
    // The child's own enabled flag stays set; isEnabled also asks the parents. Declared after the
    // parent, the child is destroyed first and takes itself out of it.
    juce::TextButton child ("x");
    child.setSize (60, 30);
    child.setColour (juce::TextButton::textColourOffId, juce::Colours::white);
    parent.addAndMakeVisible (child);
    parent.setEnabled (false);
    EXPECT_LE (maxAlpha (buttonText (look, child)), 0x47);
}

TEST (LookAndFeel, VerticalSliderHasTheThumbAndOtherStylesStayAsJuceDrawsThem)
{
    VortisaneLookAndFeel look;
    juce::LookAndFeel_V4 plain;
    juce::Slider slider;
    slider.setSize (80, 220);

    auto vertical = blank (80, 220);
    {
        juce::Graphics g (vertical);
        // The three positions are pixels down the image: the value at 100, the minimum at 210 near
        // the bottom and the maximum at 10 near the top. The fill therefore runs from 100 down to
        // 210, which is why y = 160 is sampled for it and y = 50 for the empty track.
        look.drawLinearSlider (g, 0, 0, 80, 220, 100.0f, 210.0f, 10.0f, juce::Slider::LinearVertical, slider);
    }

    // Inside the 48 x 20 thumb centred on (40, 100), outside it only the groove.
    EXPECT_EQ (vertical.getPixelAt (20, 100).getAlpha(), 255);
    EXPECT_EQ (vertical.getPixelAt (58, 95).getAlpha(), 255);
    EXPECT_EQ (vertical.getPixelAt (20, 60).getAlpha(), 0);
    // Below the thumb the value fill is magenta, above it the track is a dark purple.
    EXPECT_LT (distance (vertical.getPixelAt (40, 160), paletteMagenta), 60);
    EXPECT_GT (distance (vertical.getPixelAt (40, 50), paletteMagenta), 200);

    for (const auto style : { juce::Slider::LinearHorizontal, juce::Slider::LinearBar })
    {
        // JUCE's drawing asks the slider itself whether it is a bar, so its style has to match the
        // one passed in. Neither look is set on the slider, so both drawings find its colours in
        // the same default look.
        slider.setSliderStyle (style);
        auto ours = blank (220, 40), theirs = blank (220, 40);
        juce::Graphics g1 (ours), g2 (theirs);
        look.drawLinearSlider (g1, 0, 0, 220, 40, 90.0f, 0.0f, 220.0f, style, slider);
        plain.drawLinearSlider (g2, 0, 0, 220, 40, 90.0f, 0.0f, 220.0f, style, slider);
        EXPECT_TRUE (sameImages (ours, theirs)) << (int) style;
    }
}

TEST (LookAndFeel, RotaryTicksLightUpToTheKnobPosition)
{
    struct Case
    {
        float position;
        int lastLit;
    };

    // The last lit tick is the position times 18, rounded to the nearest: 0.52 gives 9.36 and so
    // 9, while 0.53 gives 9.54 and so 10.
    const Case cases[] = { { 0.0f, 0 }, { 0.5f, 9 }, { 0.52f, 9 }, { 0.53f, 10 }, { 1.0f, 18 } };

    for (const auto& c : cases)
        for (int t = 0; t < VortisaneLookAndFeel::rotaryTickCount; ++t)
            EXPECT_EQ (VortisaneLookAndFeel::isRotaryTickLit (t, c.position), t <= c.lastLit) << c.position << " tick " << t;

    // The drawn scale uses it: at the start tick 0 is magenta and tick 18 purple; at the end both are magenta.
    VortisaneLookAndFeel look;
    juce::Slider knob;
    // A quarter turn from the left to the top keeps the sampled ticks clear of the knob's shadow.
    const auto start = -juce::MathConstants<float>::halfPi, end = 0.0f;

    const auto tickColour = [&] (float position, int t)
    {
        auto image = blank (110, 110);
        juce::Graphics g (image);
        look.drawRotarySlider (g, 0, 0, 110, 110, position, start, end, knob);
        // JUCE measures rotary angles clockwise from the top, hence sine for x and minus cosine
        // for y. Tick 0 is at -90 degrees and is sampled near (8, 55), tick 18 at 0 degrees near
        // (55, 8).
        const auto theta = start + (float) t * (end - start) / 18.0f;
        const auto r = 47.5f; // D = 100, R = 50: ticks 0 and 18 run from radius 43 to 49
        return image.getPixelAt (juce::roundToInt (55.0f + r * std::sin (theta)), juce::roundToInt (55.0f - r * std::cos (theta)));
    };

    // Asks only which of two colours is nearer, so a tick blended with its surroundings still
    // counts.
    const auto closer = [] (juce::Colour c, juce::Colour a, juce::Colour b) { return distance (c, a) < distance (c, b); };
    EXPECT_TRUE (closer (tickColour (0.0f, 0), paletteMagenta, palettePurple));
    EXPECT_TRUE (closer (tickColour (0.0f, 18), palettePurple, paletteMagenta));
    EXPECT_TRUE (closer (tickColour (1.0f, 18), paletteMagenta, palettePurple));
}

TEST (LookAndFeel, ComboBoxFontShrinksOnlyUntilTheWidestCaptionFits)
{
    const juce::Font base (16.0f);
    const juce::StringArray fade { "5 MS FADE", "12 MS FADE", "20 MS FADE", "30 MS FADE" };
    const auto fadeWidth = base.getStringWidthFloat ("12 MS FADE");

    struct Case
    {
        const char* name;
        juce::StringArray texts;
        int room;
        float scale;
        bool shrinks, atFloor;
    };

    // The scale is how far a caption may be squeezed sideways before the font has to shrink. The
    // second row's room is 0.7 of the width of "12 MS FADE", rounded up, so the full height just
    // fits.
    const Case cases[] = {
        { "fits as it is", fade, 200, 0.7f, false, false },
        { "fits squeezed", fade, (int) std::ceil (fadeWidth * 0.7f), 0.7f, false, false },
        { "narrow box", fade, 52, 0.7f, true, false },
        { "no squeezing allowed", fade, 70, 1.0f, true, false },
        { "hopeless", { "A CAPTION FAR TOO LONG FOR ANY SMALL BOX" }, 30, 0.7f, true, true },
        { "nothing to show", {}, 10, 0.7f, false, false },
    };

    for (const auto& c : cases)
    {
        const auto font = VortisaneLookAndFeel::fittedComboBoxFont (base, c.texts, c.room, c.scale);
        EXPECT_EQ (font.getHeight() < base.getHeight(), c.shrinks) << c.name;
        EXPECT_GE (font.getHeight(), VortisaneLookAndFeel::smallestComboBoxFontHeight) << c.name;

        if (c.atFloor)
        {
            EXPECT_EQ (font.getHeight(), VortisaneLookAndFeel::smallestComboBoxFontHeight) << c.name;
            // At the smallest height the caption may still be too wide, so the fit is not checked.
            continue;
        }

        float widest = 0.0f;
        for (const auto& t : c.texts)
            widest = juce::jmax (widest, font.getStringWidthFloat (t));
        EXPECT_LE (widest * c.scale, (float) c.room) << c.name;

        // The largest height that fits: half a pixel more would not.
        if (c.shrinks)
        {
            // Width is taken to grow in proportion to height: a caption 70 wide at height 12 would
            // be 70 * 12.5 / 12 = 72.9 wide at 12.5.
            EXPECT_GT (widest * (font.getHeight() + 0.5f) / font.getHeight() * c.scale, (float) c.room) << c.name;
        }
    }
}
