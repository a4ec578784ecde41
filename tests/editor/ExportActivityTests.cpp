/*
 * Checks the export overlay by what a user gets from it: which parts show, whether CANCEL can be
 * pressed, the bar's text and the layout. Each table runs over one ExportActivity, so a row starts
 * from the state the row above left. The text is read by painting the bar with a look and feel
 * that records the string it is given.
 */
#include "editor/controls/ExportActivity.h"

#include "tests/support/TestProcessors.h"

#include <gtest/gtest.h>

namespace
{
// Catches the text the bar hands its look and feel when it paints: what the user reads on it.
struct BarTextCatcher : juce::LookAndFeel_V4
{
    void drawProgressBar (juce::Graphics&, juce::ProgressBar&, int, int, double, const juce::String& textToShow) override
    {
        text = textToShow;
    }

    juce::String text;
};

// Paints the bar off screen, at 200 x 20 because the state test never sizes the activity, then
// puts its own bounds back. A hidden bar can be read too: paintEntireComponent does not ask
// whether the component itself is visible.
juce::String barText (ExportActivity& activity)
{
    BarTextCatcher catcher;
    auto& bar = activity.getProgressBar();
    const auto bounds = bar.getBounds();
    bar.setBounds (0, 0, 200, 20);
    bar.setLookAndFeel (&catcher);
    juce::Image image (juce::Image::ARGB, 200, 20, true);
    juce::Graphics g (image);
    bar.paintEntireComponent (g, true);
    // The catcher is a local, so the bar has to let go of it before the return destroys it.
    bar.setLookAndFeel (nullptr);
    bar.setBounds (bounds);
    return catcher.text;
}

struct Shown
{
    bool overlay, bar, button, buttonEnabled;
    const char* text;
};

void expectShown (ExportActivity& activity, const Shown& expected)
{
    EXPECT_EQ (activity.isVisible(), expected.overlay);
    EXPECT_EQ (activity.getProgressBar().isVisible(), expected.bar);
    EXPECT_EQ (activity.getCancelButton().isVisible(), expected.button);
    EXPECT_EQ (activity.getCancelButton().isEnabled(), expected.buttonEnabled);
    EXPECT_EQ (barText (activity), juce::String (expected.text));
}
} // namespace

TEST (ExportActivity, ShowsCancelsAndIsShownAnewOnlyFromHidden)
{
    ExportActivity activity;
    int cancels = 0;
    activity.onCancel = [&cancels] { ++cancels; };

    EXPECT_EQ (activity.getComponentID(), "exportActivity");
    EXPECT_EQ (activity.getProgressBar().getComponentID(), "exportAnimation");
    EXPECT_EQ (activity.getCancelButton().getComponentID(), "cancelExport");
    EXPECT_EQ (activity.getCancelButton().getButtonText(), "CANCEL");

    const auto exporting = "EXPORTING - PLEASE WAIT";
    const auto cancelling = "CANCELLING - PLEASE WAIT";

    struct Step
    {
        const char* action;
        Shown expected;
        int cancels;
    };

    // The cancel counts are running totals. Hiding keeps the cancelled text and the disabled
    // button; the show that follows it resets both.
    const Step steps[] = {
        { "construct", { false, false, false, true, exporting }, 0 },
        { "show", { true, true, true, true, exporting }, 0 },
        { "cancel", { true, true, true, false, cancelling }, 1 },
        // The timer shows it again every tick; that must not undo the cancellation.
        { "show", { true, true, true, false, cancelling }, 1 },
        { "hide", { false, false, false, false, cancelling }, 1 },
        { "show", { true, true, true, true, exporting }, 1 },
    };

    for (const auto& step : steps)
    {
        const juce::String action (step.action);

        if (action == "show")
            activity.setActive (true);
        else if (action == "hide")
            activity.setActive (false);
        else if (action == "cancel")
        {
            // triggerClick only posts the click as a message, so onCancel has not run until
            // messages are pumped.
            activity.getCancelButton().triggerClick();
            vortisane::testing::pumpMessages (20);
        }

        SCOPED_TRACE (action);
        expectShown (activity, step.expected);
        EXPECT_EQ (cancels, step.cancels);
    }

    // Without a cancel action CANCEL only disables itself and changes the text.
    ExportActivity bare;
    bare.setActive (true);
    bare.getCancelButton().triggerClick();
    vortisane::testing::pumpMessages (20);
    expectShown (bare, { true, true, true, false, cancelling });
}

TEST (ExportActivity, ButtonTakesTheRightAndTheBarTheRestLessAGap)
{
    struct Case
    {
        int w, h;
        juce::Rectangle<int> bar, button;
    };

    // The button is 92 wide, or the full width if that is less, and the bar ends 8 before it: 1144
    // - 92 - 8 = 1044. At 96 the sum is -4, and the bar's width stays at 0.
    const Case cases[] = {
        { 1144, 21, { 0, 0, 1044, 21 }, { 1052, 0, 92, 21 } }, { 101, 21, { 0, 0, 1, 21 }, { 9, 0, 92, 21 } },
        { 96, 21, { 0, 0, 0, 21 }, { 4, 0, 92, 21 } },         { 92, 21, { 0, 0, 0, 21 }, { 0, 0, 92, 21 } },
        { 50, 10, { 0, 0, 0, 10 }, { 0, 0, 50, 10 } },         { 0, 0, { 0, 0, 0, 0 }, { 0, 0, 0, 0 } },
    };

    ExportActivity activity;

    for (const auto& c : cases)
    {
        activity.setSize (c.w, c.h);
        EXPECT_EQ (activity.getProgressBar().getBounds(), c.bar) << c.w;
        EXPECT_EQ (activity.getCancelButton().getBounds(), c.button) << c.w;
    }
}
