/*
 * Sets the application's alert boxes beside JUCE's own to show that the icon moves and nothing
 * else does. The icon's rectangle is checked first as plain geometry, then as painted pixels, and
 * last the boxes built by VortisaneLookAndFeel are compared child by child with those of
 * LookAndFeel_V4. Tests that create windows first call ignoreMissingWindowManagerErrors, and each
 * look and feel is declared before the windows that use it so that it outlives them.
 */
#include "editor/look/DialogLookAndFeel.h"
#include "editor/look/VortisaneLookAndFeel.h"
#include "tests/editor/support/EditorWindow.h"

#include <gtest/gtest.h>

namespace
{
const juce::String title ("Run Vortisane's local setup advisor?");
const juce::String message ("This optional offline check measures only local limits and produces no telemetry. Skip leaves every "
                            "setting unchanged; ADVISOR remains available on demand.");

juce::Image snapshot (juce::AlertWindow& window)
{
    // Painted at JUCE's default scale of 1, so a pixel's position in the image is its position in
    // the window; the probes rely on that.
    return window.createComponentSnapshot (window.getLocalBounds(), false);
}

// Adds up the differences of red, green and blue and allows a total of 5: channels off by 2, 2 and
// 1 still count as background, 2, 2 and 2 do not. Alpha is not compared.
bool isBackground (const juce::Image& image, int x, int y, juce::Colour background)
{
    const auto p = image.getPixelAt (x, y);
    return std::abs (p.getRed() - background.getRed()) + std::abs (p.getGreen() - background.getGreen())
            + std::abs (p.getBlue() - background.getBlue())
            < 6;
}
} // namespace

TEST (DialogLookAndFeel, IconStaysInsideTheWindowAndLeftOfTheText)
{
    // Includes boxes too low for a full icon: 360 x 60 less the 8 pixel margin leaves a height of
    // 44.
    for (const auto size :
         { juce::Point<int> (400, 200), juce::Point<int> (350, 110), juce::Point<int> (1200, 700), juce::Point<int> (360, 60) })
    {
        const juce::Rectangle<int> window (0, 0, size.x, size.y);
        const auto icon = DialogLookAndFeel::iconArea (window);
        EXPECT_TRUE (window.reduced (8).contains (icon) || icon.isEmpty()) << size.toString() << " " << icon.toString();
        EXPECT_LE (icon.getRight(), DialogLookAndFeel::iconColumnWidth - 8) << size.toString();
        EXPECT_EQ (icon.getWidth(), icon.getHeight());
    }

    // An empty rectangle would pass the loop above, so an ordinary box must get an icon of a
    // useful size.
    EXPECT_GE (DialogLookAndFeel::iconArea ({ 0, 0, 400, 200 }).getWidth(), 40);
}

TEST (DialogLookAndFeel, PaintedIconLeavesTheCornerAndTheTextColumnClear)
{
    vortisane::testing::ignoreMissingWindowManagerErrors();

    for (const auto type :
         { juce::MessageBoxIconType::InfoIcon, juce::MessageBoxIconType::WarningIcon, juce::MessageBoxIconType::QuestionIcon })
    {
        DialogLookAndFeel dialogs;
        juce::LookAndFeel_V4 plain;
        // The second window is the control: it shows that the probe at (52, 3) really detects an
        // icon that runs off the box.
        juce::AlertWindow ours (title, message, type), theirs (title, message, type);
        ours.setLookAndFeel (&dialogs);
        theirs.setLookAndFeel (&plain);
        for (auto* w : { &ours, &theirs })
            w->setSize (520, 200);

        const auto background = ours.findColour (juce::AlertWindow::backgroundColourId);
        const auto mine = snapshot (ours);
        const auto juces = snapshot (theirs);

        // JUCE's own icon runs off the top edge of the box; this probe sees it.
        EXPECT_FALSE (isBackground (juces, 52, 3, background)) << (int) type;

        // The corner, the strip above the icon and the text column beside it stay clear.
        for (const auto probe : { juce::Point<int> (6, 40), juce::Point<int> (4, 4), juce::Point<int> (52, 3), juce::Point<int> (40, 12),
                                  juce::Point<int> (90, 60), juce::Point<int> (78, 100) })
            EXPECT_TRUE (isBackground (mine, probe.x, probe.y, background)) << (int) type << " at " << probe.toString();

        // ...and the icon is drawn where it belongs.
        const auto icon = DialogLookAndFeel::iconArea (ours.getLocalBounds());
        int tinted = 0;
        for (int y = icon.getY(); y < icon.getBottom(); ++y)
            for (int x = icon.getX(); x < icon.getRight(); ++x)
                tinted += isBackground (mine, x, y, background) ? 0 : 1;
        // The symbol does not have to fill its square, so a quarter is enough: for 40 x 40 pixels,
        // more than 400 must differ from the background. This fails if the corner is clear merely
        // because no icon was painted.
        EXPECT_GT (tinted, icon.getWidth() * icon.getHeight() / 4) << (int) type;
    }
}

TEST (DialogLookAndFeel, EditorMessageBoxesUseItAndKeepJucesPlacement)
{
    vortisane::testing::ignoreMissingWindowManagerErrors();
    VortisaneLookAndFeel look;
    juce::LookAndFeel_V4 plain;

    // The count decides how many of the three labels become buttons, and with that the layout.
    for (const int buttons : { 1, 2, 3 })
    {
        // createAlertWindow hands over a raw pointer that the caller owns.
        std::unique_ptr<juce::AlertWindow> ours (look.createAlertWindow (title, message, "Run Advisor", "Skip", "Close",
                                                                         juce::MessageBoxIconType::InfoIcon, buttons, nullptr));
        std::unique_ptr<juce::AlertWindow> theirs (plain.createAlertWindow (title, message, "Run Advisor", "Skip", "Close",
                                                                            juce::MessageBoxIconType::InfoIcon, buttons, nullptr));

        // Compares addresses: the box must use the very instance that look holds, which therefore
        // has to live as long as the box.
        EXPECT_EQ (&ours->getLookAndFeel(), &look.getDialogLookAndFeel());
        EXPECT_EQ (ours->getBounds(), theirs->getBounds()) << buttons;
        // Stops the test here if the counts differ, since the loop uses one index for both boxes
        // and getChildComponent returns null past the end.
        ASSERT_EQ (ours->getNumChildComponents(), theirs->getNumChildComponents());

        for (int i = 0; i < ours->getNumChildComponents(); ++i)
        {
            EXPECT_EQ (ours->getChildComponent (i)->getBounds(), theirs->getChildComponent (i)->getBounds()) << buttons << " " << i;
            EXPECT_TRUE (ours->getLocalBounds().contains (ours->getChildComponent (i)->getBounds())) << buttons << " " << i;
        }
    }
}
