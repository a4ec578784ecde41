// GoogleTest comes before Xlib's macros (None, Bool), which would clash with its names.
#include <gtest/gtest.h>

// Xlib's declarations are needed to put an event into Xlib's own queue the way a round trip does.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "tests/editor/support/EditorWindow.h"
#include "tests/editor/support/PaintCounter.h"
#include "tests/support/TestProcessors.h"

using namespace vortisane::testing;

namespace
{
int eventsInXlibsQueue (::Display* display)
{
    juce::XWindowSystemUtilities::ScopedXLock lock;
    return juce::X11Symbols::getInstance()->xEventsQueued (display, QueuedAlready);
}
} // namespace

// An event that Xlib read into its queue while the message thread waited for a reply leaves the
// connection quiet. The window must still answer it without waiting for some later event: here an
// expose arrives during a round trip on a window that has nothing else to do, and must be painted.
TEST (XEventDelivery, AnEventXlibReadDuringARoundTripIsHandledWithoutAnotherEvent)
{
    ignoreMissingWindowManagerErrors();

    PaintCounter window;
    window.setBounds (60, 50, 240, 160);
    window.addToDesktop (0);
    window.setVisible (true);

    // Let the window be mapped and painted, until nothing more arrives.
    window.settle();

    auto* peer = window.getPeer();
    ASSERT_NE (peer, nullptr);
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    ASSERT_NE (display, nullptr);
    const auto windowHandle = (::Window) reinterpret_cast<juce::pointer_sized_uint> (peer->getNativeHandle());
    const auto paintsBefore = window.paints;

    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        XEvent expose {};
        expose.xexpose.type = Expose;
        expose.xexpose.display = display;
        expose.xexpose.window = windowHandle;
        expose.xexpose.x = 20;
        expose.xexpose.y = 30;
        expose.xexpose.width = 50;
        expose.xexpose.height = 40;
        expose.xexpose.count = 0;
        juce::X11Symbols::getInstance()->xSendEvent (display, windowHandle, False, ExposureMask, &expose);
        // The reply comes after the expose, so Xlib has read the expose into its queue by the time
        // this returns, as it does during any round trip.
        juce::X11Symbols::getInstance()->xSync (display, False);
    }

    ASSERT_GT (eventsInXlibsQueue (display), 0);

    for (int i = 0; i < 30 && window.paints == paintsBefore; ++i)
        pumpMessages (20);

    EXPECT_GT (window.paints, paintsBefore);
    EXPECT_TRUE (window.lastClip.contains (juce::Rectangle<int> (20, 30, 50, 40))) << window.lastClip.toString();
    EXPECT_EQ (eventsInXlibsQueue (display), 0);
}
