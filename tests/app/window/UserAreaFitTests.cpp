#include "app/window/UserAreaWindowConstrainer.h"
#include "app/window/WindowFit.h"

#include <gtest/gtest.h>

namespace
{
// The standalone window's own frame around its editor: 4-pixel resize border, 26-pixel title bar.
const juce::BorderSize<int> ownFrame { 30, 4, 4, 4 };
const juce::Point<int> defaultEditor { 1180, 720 };
} // namespace

TEST (UserAreaFit, ScaleMakesTheEditorAndItsFrameFitTheUserArea)
{
    struct Case
    {
        juce::Rectangle<int> userArea;
        juce::BorderSize<int> frame;
        float scale;
    };

    const Case cases[] = {
        { { 0, 0, 1920, 1080 }, ownFrame, 1.0f },
        { { 0, 0, 1188, 754 }, ownFrame, 1.0f },   // exactly fits
        { { 0, 0, 1280, 720 }, ownFrame, 0.952f }, // height decides
        { { 0, 30, 1280, 690 }, ownFrame, 0.911f },
        { { 0, 0, 1024, 600 }, ownFrame, 0.786f },
        { { 0, 0, 1000, 1200 }, ownFrame, 0.840f }, // width decides
        { { 0, 0, 1280, 720 }, { 66, 5, 5, 5 }, 0.901f }, // with a system frame
        { { 0, 0, 200, 100 }, ownFrame, 0.25f },  // unusably small: the smallest scale
        { {}, ownFrame, 1.0f },                   // no user area known
    };

    for (const auto& c : cases)
    {
        const auto scale = radoviri::fitEditorScale (c.userArea, c.frame, defaultEditor);
        EXPECT_FLOAT_EQ (scale, c.scale) << c.userArea.toString();

        if (scale > 0.25f && ! c.userArea.isEmpty())
        {
            const auto scaled = radoviri::scaledEditorSize (defaultEditor, scale);
            EXPECT_LE (scaled.x + c.frame.getLeftAndRight(), c.userArea.getWidth()) << c.userArea.toString();
            EXPECT_LE (scaled.y + c.frame.getTopAndBottom(), c.userArea.getHeight()) << c.userArea.toString();
        }
    }
}

TEST (UserAreaFit, PlacementKeepsASavedPositionInsideOrCentres)
{
    struct Case
    {
        juce::Rectangle<int> userArea;
        std::optional<juce::Point<int>> saved;
        juce::Rectangle<int> expected;
    };

    const juce::Point<int> size { 1132, 720 };
    const Case cases[] = {
        { { 0, 0, 1920, 1080 }, std::nullopt, { 394, 180, 1132, 720 } },
        { { 0, 0, 1280, 720 }, std::nullopt, { 74, 0, 1132, 720 } },
        { { 0, 0, 1280, 720 }, juce::Point<int> { 100, 0 }, { 100, 0, 1132, 720 } },
        // Saved on a bigger display: pulled back just inside.
        { { 0, 0, 1280, 720 }, juce::Point<int> { 1700, 900 }, { 148, 0, 1132, 720 } },
        { { 0, 0, 1280, 720 }, juce::Point<int> { -400, -50 }, { 0, 0, 1132, 720 } },
        // A second display to the right, with a panel at its top.
        { { 1920, 40, 1280, 760 }, juce::Point<int> { 2000, 10 }, { 2000, 40, 1132, 720 } },
        { { 1920, 40, 1280, 760 }, std::nullopt, { 1994, 60, 1132, 720 } },
        // Larger than the area: its top-left corner.
        { { 0, 0, 800, 600 }, std::nullopt, { 0, 0, 1132, 720 } },
        { { 0, 0, 800, 600 }, juce::Point<int> { 300, 300 }, { 0, 0, 1132, 720 } },
    };

    for (const auto& c : cases)
        EXPECT_EQ (radoviri::placeWindowInUserArea (c.userArea, size, c.saved), c.expected)
                << c.userArea.toString() << (c.saved ? " saved " + c.saved->toString() : juce::String (" none"));
}

TEST (UserAreaFit, EditorLimitsStopAtTheUserAreaEdgesAndKeepTheEditorsOwn)
{
    const radoviri::EditorSizeLimits own { { 1100, 700 }, { 1680, 1020 } };

    struct Case
    {
        float scale;
        juce::Rectangle<int> userArea;
        juce::Point<int> outerTopLeft;
        juce::Point<int> maximum;
    };

    const Case cases[] = {
        { 1.0f, { 0, 0, 2560, 1440 }, { 0, 0 }, { 1680, 1020 } },
        { 1.0f, { 0, 0, 1920, 1080 }, { 0, 0 }, { 1680, 1020 } },
        { 1.0f, { 0, 0, 1920, 1080 }, { 366, 163 }, { 1546, 883 } },
        // The default editor still fits where it opened.
        { 0.952f, { 0, 0, 1280, 720 }, { 74, 0 }, { 1258, 720 } },
        { 0.952f, { 0, 0, 1280, 720 }, { 0, 0 }, { 1336, 720 } },
        { 0.911f, { 0, 30, 1280, 690 }, { 100, 30 }, { 1286, 720 } },
        // Pushed against the right edge by the user: the smallest size still holds.
        { 1.0f, { 0, 0, 1920, 1080 }, { 1500, 0 }, { 1100, 1020 } },
    };

    for (const auto& c : cases)
    {
        const auto limits = radoviri::fitEditorSizeLimits (own, c.scale, c.userArea, ownFrame, c.outerTopLeft);
        EXPECT_EQ (limits.minimum, own.minimum);
        EXPECT_EQ (limits.maximum, c.maximum) << c.userArea.toString() << " at " << c.outerTopLeft.toString();

        // The largest editor, scaled and framed, ends inside the area unless the smallest one cannot.
        if (limits.maximum.x > own.minimum.x)
        {
            EXPECT_LE (c.outerTopLeft.x + radoviri::scaledEditorSize (limits.maximum, c.scale).x + ownFrame.getLeftAndRight(), c.userArea.getRight());
        }

        if (limits.maximum.y > own.minimum.y)
        {
            EXPECT_LE (c.outerTopLeft.y + radoviri::scaledEditorSize (limits.maximum, c.scale).y + ownFrame.getTopAndBottom(), c.userArea.getBottom());
        }
    }
}

TEST (UserAreaFit, DraggedEdgesStopAtTheUserArea)
{
    radoviri::UserAreaWindowConstrainer constrainer;
    constrainer.setSizeLimits (1056, 701, 1608, 1005);
    const juce::Rectangle<int> userArea { 0, 0, 1280, 720 };
    const juce::Rectangle<int> window { 100, 0, 1132, 720 };

    struct Case
    {
        juce::Rectangle<int> requested;
        bool top, left, bottom, right;
        juce::Rectangle<int> expected;
    };

    const Case cases[] = {
        { window.withRight (1500), false, false, false, true, { 100, 0, 1180, 720 } },
        { window.withLeft (-300), false, true, false, false, { 0, 0, 1232, 720 } },
        { window.withBottom (900), false, false, true, false, window },
        { window.withBottom (900).withRight (1400), false, false, true, true, { 100, 0, 1180, 720 } },
        // Shrinking works, down to the smallest size.
        { window.withRight (700), false, false, false, true, { 100, 0, 1056, 720 } },
        { window.withBottom (600), false, false, true, false, { 100, 0, 1132, 701 } },
        // A move is not an edge drag: the user may take the window elsewhere.
        { window + juce::Point<int> { 900, 0 }, false, false, false, false, window + juce::Point<int> { 900, 0 } },
    };

    for (const auto& c : cases)
    {
        auto bounds = c.requested;
        constrainer.checkBounds (bounds, window, userArea, c.top, c.left, c.bottom, c.right);
        EXPECT_EQ (bounds, c.expected) << c.requested.toString();
    }

    // A window the user left hanging past the edge may shrink there but not grow further.
    const auto hanging = window + juce::Point<int> { 300, 0 };
    auto bounds = hanging.withRight (hanging.getRight() + 100);
    constrainer.checkBounds (bounds, hanging, userArea, false, false, false, true);
    EXPECT_EQ (bounds, hanging);
}
