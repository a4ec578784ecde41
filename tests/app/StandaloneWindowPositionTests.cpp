// GoogleTest comes before Xlib's macros (None, Bool), which would clash with its names.
#include <gtest/gtest.h>

// Xlib's declarations are needed to play the window manager's part.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "app/window/StandaloneFullscreenWindow.h"
#include "tests/editor/support/EditorWindow.h"
#include "tests/support/TestProcessors.h"

namespace
{
::Window nativeWindowOf (juce::Component& window)
{
    return (::Window) reinterpret_cast<juce::pointer_sized_uint> (window.getPeer()->getNativeHandle());
}

// Where the X server has the window on the screen, in physical pixels.
juce::Point<int> screenPositionOnTheServer (::Display* display, ::Window window)
{
    const juce::XWindowSystemUtilities::ScopedXLock lock;
    int x = 0, y = 0;
    ::Window child {};
    juce::X11Symbols::getInstance()->xTranslateCoordinates (display, window, juce::X11Symbols::getInstance()->xRootWindow (display, 0),
                                                           0, 0, &x, &y, &child);
    return { x, y };
}

// A pointer event at 40 × 12 inside the window (its own title bar, where nothing reacts to it), with
// the screen position the X server gives such an event.
XEvent pointerEventAt (::Display* display, ::Window window, juce::Point<int> screenPosition, int type)
{
    XEvent event {};
    const auto root = juce::X11Symbols::getInstance()->xRootWindow (display, 0);
    constexpr int x = 40, y = 12;

    const auto place = [&] (auto& pointer)
    {
        pointer.display = display;
        pointer.window = window;
        pointer.root = root;
        pointer.x = x;
        pointer.y = y;
        pointer.x_root = screenPosition.x + x;
        pointer.y_root = screenPosition.y + y;
        pointer.same_screen = True;
    };

    if (type == EnterNotify)
    {
        event.xcrossing.type = EnterNotify;
        place (event.xcrossing);
        event.xcrossing.mode = NotifyNormal;
        event.xcrossing.detail = NotifyAncestor;
    }
    else
    {
        // The wheel: a press that is no click.
        event.xbutton.type = ButtonPress;
        place (event.xbutton);
        event.xbutton.button = Button4;
    }

    return event;
}
} // namespace

// A window manager that starts while the program's window is shown (one restarted, or replaced by
// another) takes the window into a frame made at the screen's corner, and moves the frame to where the
// window was only after the window has read its place. The window then stays where it was on the
// screen and hears nothing more. Once the pointer comes in (or a button is pressed), the window must
// know its place again: popup menus open by it, and the program saves it for its next start.
TEST (StandaloneWindowPosition, FollowsTheScreenAfterANewWindowManagerTakesTheWindowIn)
{
    vortisane::testing::ignoreMissingWindowManagerErrors();

    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        GTEST_SKIP() << "no display";

    const struct
    {
        const char* what;
        int eventType;
    } cases[] = {
        { "the pointer comes in", EnterNotify },
        { "a button is pressed", ButtonPress },
    };

    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    auto* x11 = juce::X11Symbols::getInstance();
    const auto root = x11->xRootWindow (display, 0);

    for (const auto& c : cases)
    {
        auto window = radoviri::createMainWindow (nullptr);
        window->setVisible (true);
        window->setTopLeftPosition (150, 100);
        vortisane::testing::pumpMessages (100);
        ASSERT_NE (window->getPeer(), nullptr) << c.what;

        const auto native = nativeWindowOf (*window);
        const auto where = screenPositionOnTheServer (display, native);
        const auto expected = juce::Desktop::getInstance().getDisplays().physicalToLogical (where);
        ASSERT_NE (where, juce::Point<int>()) << c.what;

        // The window manager's part: a frame at the screen's corner takes the window in, and is put
        // where the window was once the window has seen the change.
        ::Window frame {};
        {
            const juce::XWindowSystemUtilities::ScopedXLock lock;
            const auto size = window->getPeer()->getBounds().getBottomRight() - window->getPeer()->getBounds().getPosition();
            frame = x11->xCreateWindow (display, root, 0, 0, (unsigned int) size.x, (unsigned int) size.y, 0, CopyFromParent,
                                        InputOutput, nullptr, 0, nullptr);
            x11->xMapWindow (display, frame);
            x11->xReparentWindow (display, native, frame, 0, 0);
            x11->xSync (display, False);
        }

        vortisane::testing::pumpMessages (100);

        {
            const juce::XWindowSystemUtilities::ScopedXLock lock;
            const auto size = window->getPeer()->getBounds().getBottomRight() - window->getPeer()->getBounds().getPosition();
            x11->xMoveResizeWindow (display, frame, where.x, where.y, (unsigned int) size.x, (unsigned int) size.y);
            x11->xSync (display, False);
        }

        vortisane::testing::pumpMessages (100);
        ASSERT_EQ (screenPositionOnTheServer (display, native).toString(), where.toString()) << c.what;

        // What the window believes before any pointer event: the frame's first place.
        ASSERT_NE (window->localPointToGlobal (juce::Point<int>()).toString(), expected.toString())
                << c.what << ": the window's place was not lost, so this does not show what it must do";

        {
            auto event = pointerEventAt (display, native, where, c.eventType);
            const juce::XWindowSystemUtilities::ScopedXLock lock;
            x11->xSendEvent (display, native, False, c.eventType == EnterNotify ? EnterWindowMask : ButtonPressMask, &event);
            x11->xSync (display, False);
        }

        vortisane::testing::pumpMessages (100);

        // Where popup menus are placed from, and the place the program saves for its next start.
        EXPECT_EQ (window->localPointToGlobal (juce::Point<int>()).toString(), expected.toString()) << c.what;
        EXPECT_EQ (window->getPosition().toString(), expected.toString()) << c.what;

        window = nullptr;
        vortisane::testing::pumpMessages (20);

        const juce::XWindowSystemUtilities::ScopedXLock lock;
        x11->xDestroyWindow (display, frame);
        x11->xSync (display, False);
    }
}
