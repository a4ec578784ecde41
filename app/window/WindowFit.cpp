/*
 * Pure geometry for fitting an editor and its surrounding frame into a display's user area. A
 * scale is found first, the outer bounds are then placed with it, and the editor's largest size is
 * finally derived from the room right of and below that place. Sizes on screen are whole pixels
 * while editor sizes are unscaled, so each conversion rounds towards fitting.
 */
#include "app/window/WindowFit.h"

#include <cmath>

namespace radoviri
{
namespace
{
// Scales below this would make the editor unreadable; a display that small gets a window that does
// not fit rather than one nobody can use.
constexpr float smallestScale = 0.25f;
} // namespace

float fitEditorScale (juce::Rectangle<int> userArea, juce::BorderSize<int> frame, juce::Point<int> editorSize)
{
    const auto availableWidth = userArea.getWidth() - frame.getLeftAndRight();
    const auto availableHeight = userArea.getHeight() - frame.getTopAndBottom();

    // Rejects the zero divisors and negative room that the ratios below could not handle.
    if (userArea.isEmpty() || editorSize.x <= 0 || editorSize.y <= 0 || availableWidth <= 0 || availableHeight <= 0)
        return 1.0f;

    // The tighter axis decides: 1920 x 1000 available for a 1600 x 1200 editor gives 1.2 and
    // 0.833..., so the result is 0.833.
    const auto fit = std::min ((double) availableWidth / editorSize.x, (double) availableHeight / editorSize.y);

    if (fit >= 1.0)
        return 1.0f;

    return (float) std::max ((double) smallestScale, std::floor (fit * 1000.0) / 1000.0);
}

juce::Rectangle<int> placeWindowInUserArea (juce::Rectangle<int> userArea, juce::Point<int> outerSize,
                                            std::optional<juce::Point<int>> savedTopLeft)
{
    if (! savedTopLeft.has_value())
    {
        const auto x = userArea.getCentreX() - outerSize.x / 2;
        const auto y = userArea.getCentreY() - outerSize.y / 2;
        // The maximum pins a window larger than the area to its top-left corner, where plain
        // centring would give a position outside it.
        return { std::max (userArea.getX(), x), std::max (userArea.getY(), y), outerSize.x, outerSize.y };
    }

    // The inner maximum keeps the upper limit from falling below the lower one when the window is
    // wider than the area. In an area from 0 to 1920, a window 1000 wide saved at 1500 opens at
    // 920.
    const auto x = juce::jlimit (userArea.getX(), std::max (userArea.getX(), userArea.getRight() - outerSize.x), savedTopLeft->x);
    const auto y = juce::jlimit (userArea.getY(), std::max (userArea.getY(), userArea.getBottom() - outerSize.y), savedTopLeft->y);
    return { x, y, outerSize.x, outerSize.y };
}

juce::Point<int> scaledEditorSize (juce::Point<int> editorSize, float scale)
{
    // The rectangle starts at the origin, so its bottom-right corner is its size.
    return juce::Rectangle<int> (editorSize.x, editorSize.y).transformedBy (juce::AffineTransform::scale (scale)).getBottomRight();
}

EditorSizeLimits fitEditorSizeLimits (EditorSizeLimits own, float scale, juce::Rectangle<int> userArea,
                                      juce::BorderSize<int> frame, juce::Point<int> outerTopLeft)
{
    if (userArea.isEmpty() || scale <= 0.0f)
        return own;

    // The editor's on-screen room.
    const juce::Point<int> room { userArea.getRight() - outerTopLeft.x - frame.getLeftAndRight(),
                                  userArea.getBottom() - outerTopLeft.y - frame.getTopAndBottom() };

    auto largest = juce::Point<int> { (int) std::floor (std::max (0, room.x) / (double) scale),
                                      (int) std::floor (std::max (0, room.y) / (double) scale) };

    // JUCE rounds a scaled editor's size up to whole pixels: a size that would end one pixel past is cut.
    while (largest.x > own.minimum.x && scaledEditorSize ({ largest.x, 1 }, scale).x > room.x)
        --largest.x;

    while (largest.y > own.minimum.y && scaledEditorSize ({ 1, largest.y }, scale).y > room.y)
        --largest.y;

    auto limits = own;
    // The minimum is applied last, so it wins: a minimum of 800 with room for 600 gives 800, and
    // maximum never drops below minimum.
    limits.maximum.x = std::max (own.minimum.x, std::min (own.maximum.x, largest.x));
    limits.maximum.y = std::max (own.minimum.y, std::min (own.maximum.y, largest.y));
    return limits;
}
} // namespace radoviri
