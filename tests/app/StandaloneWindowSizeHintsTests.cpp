// GoogleTest comes before Xlib's macros (None, Bool), which would clash with its names.
#include <gtest/gtest.h>

// Xlib's declarations are needed to read the size hints a window manager reads.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "app/window/StandaloneFullscreenWindow.h"
#include "tests/editor/support/EditorWindow.h"
#include "tests/support/TestProcessors.h"

#include <functional>
#include <optional>

using radoviri::StandaloneFullscreenWindow;

namespace
{
// The size limits in a window's WM_NORMAL_HINTS, as a window manager reads them; a missing limit is
// std::nullopt.
struct SizeLimits
{
    std::optional<juce::Point<int>> minimum, maximum;
};

SizeLimits readSizeLimits (juce::Component& window)
{
    auto* peer = window.getPeer();

    if (peer == nullptr)
        return {};

    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    const auto windowHandle = (::Window) reinterpret_cast<juce::pointer_sized_uint> (peer->getNativeHandle());

    juce::XWindowSystemUtilities::ScopedXLock lock;
    juce::X11Symbols::getInstance()->xSync (display, False);
    // Flags, x, y, width, height, minimum width and height, maximum width and height, ... as 32-bit items.
    const juce::XWindowSystemUtilities::GetXProperty prop (display, windowHandle, XA_WM_NORMAL_HINTS, 0, 18, false, XA_WM_SIZE_HINTS);

    if (! prop.success || prop.actualFormat != 32 || prop.numItems < 9)
        return {};

    const auto* items = juce::unalignedPointerCast<const long*> (prop.data);
    SizeLimits limits;

    if ((items[0] & PMinSize) != 0)
        limits.minimum = juce::Point<int> ((int) items[5], (int) items[6]);

    if ((items[0] & PMaxSize) != 0)
        limits.maximum = juce::Point<int> ((int) items[7], (int) items[8]);

    return limits;
}

juce::String describe (const std::optional<juce::Point<int>>& size)
{
    return size.has_value() ? size->toString() : juce::String ("none");
}
} // namespace

// The window has JUCE's own title bar, so only its size hints keep a window manager from maximising
// it past the editor's largest size (the rest of the screen black) or resizing it by an edge below
// the smallest (the editor cut off). The hints must hold whatever the window did last, and full
// screen must not be held to them.
TEST (StandaloneWindowSizeHints, TheWindowManagerIsToldTheWindowsLimitsExceptInFullScreen)
{
    vortisane::testing::ignoreMissingWindowManagerErrors();

    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        GTEST_SKIP() << "no display";

    auto window = radoviri::createMainWindow (nullptr);
    window->setVisible (true);
    vortisane::testing::pumpMessages (50);

    auto* constrainer = window->getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    const auto scale = window->getPeer()->getPlatformScaleFactor();
    const auto physical = [scale] (int w, int h) { return juce::Point<int> (juce::roundToInt (w * scale), juce::roundToInt (h * scale)); };
    const auto smallest = physical (constrainer->getMinimumWidth(), constrainer->getMinimumHeight());
    const auto largest = physical (constrainer->getMaximumWidth(), constrainer->getMaximumHeight());
    ASSERT_LT (smallest.x, largest.x);
    ASSERT_LT (smallest.y, largest.y);

    struct Step
    {
        const char* what;
        std::function<void (StandaloneFullscreenWindow&)> act;
        bool fullScreen;
    };

    const Step steps[] = {
        { "opened", [] (StandaloneFullscreenWindow&) {}, false },
        { "moved", [] (StandaloneFullscreenWindow& w) { w.setTopLeftPosition (w.getX() + 37, w.getY() + 21); }, false },
        { "resized", [] (StandaloneFullscreenWindow& w) { w.setSize (w.getWidth() + 50, w.getHeight() + 30); }, false },
        { "full screen", [] (StandaloneFullscreenWindow& w) { w.toggleFullscreen(); }, true },
        { "left full screen", [] (StandaloneFullscreenWindow& w) { w.toggleFullscreen(); }, false },
    };

    for (const auto& step : steps)
    {
        step.act (*window);
        vortisane::testing::pumpMessages (50);
        ASSERT_EQ (window->isFullscreen(), step.fullScreen) << step.what;

        const auto limits = readSizeLimits (*window);

        if (step.fullScreen)
        {
            EXPECT_FALSE (limits.maximum.has_value()) << step.what << ": " << describe (limits.maximum);
            continue;
        }

        EXPECT_EQ (describe (limits.minimum), smallest.toString()) << step.what;
        EXPECT_EQ (describe (limits.maximum), largest.toString()) << step.what;
    }

    window = nullptr;
    vortisane::testing::pumpMessages (20);
}
