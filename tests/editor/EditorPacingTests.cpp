// GoogleTest comes before Xlib's macros (None, Bool), which would clash with its names.
#include <gtest/gtest.h>

// Xlib's declarations are needed to count the requests sent to the X server.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/pacing/ShownOnScreenCheck.h"
#include "processor/VortisaneAudioProcessor.h"
#include "tests/editor/support/EditorTestAccess.h"
#include "tests/editor/support/EditorWindow.h"
#include "tests/editor/support/HostedEditor.h"
#include "tests/support/TestProcessors.h"

using namespace vortisane::testing;

namespace
{
juce::Component* firstShownControlWithTip (juce::Component& parent)
{
    for (auto* child : parent.getChildren())
    {
        if (! child->isShowing())
            continue;

        if (auto* client = dynamic_cast<juce::TooltipClient*> (child); client != nullptr && client->getTooltip().isNotEmpty())
            return child;

        if (auto* found = firstShownControlWithTip (*child))
            return found;
    }

    return nullptr;
}
} // namespace

TEST (EditorPacing, TheTooltipWindowHearsTheDesktopOnlyWhileThePointerIsOverTheEditorAndTipsStillShow)
{
    auto processor = makePluginProcessor();
    EditorWindow window (*processor);
    auto access = window.access();
    auto& tips = access.tooltipWindow();
    const juce::Point<int> outside (-40, -40);

    window.moveMouse (outside);
    pumpMessages (50);
    EXPECT_FALSE (access.tooltipPointerWatch().isFollowingPointer());

    auto* control = firstShownControlWithTip (window.editor());
    ASSERT_NE (control, nullptr);
    const auto over = window.editor().getLocalArea (control, control->getLocalBounds()).getCentre();
    // The pointer itself rests there, as a user's does: the tip window is placed where it is.
    juce::Desktop::setMousePosition (window.editor().localPointToGlobal (over));
    window.moveMouse (over);
    EXPECT_TRUE (access.tooltipPointerWatch().isFollowingPointer());

    // The tip appears after its delay, as it always did, while the window is the one in use (a parallel
    // test's window that takes the focus starts the delay over, so the wait is generous).
    for (int i = 0; i < 1000 && ! tips.isVisible(); ++i)
    {
        window.bringToForeground();
        pumpMessages (10);
    }

    EXPECT_TRUE (tips.isVisible());
    window.screenshot ("editor-pacing-tooltip", true);

    // Moving from control to control keeps it listening; leaving the editor ends it, and the tip goes.
    window.moveMouse (over + juce::Point<int> (0, control->getHeight()));
    window.moveMouse (over);
    EXPECT_TRUE (access.tooltipPointerWatch().isFollowingPointer());

    window.moveMouse (outside);
    juce::Desktop::setMousePosition (window.editor().localPointToGlobal (outside));
    EXPECT_FALSE (access.tooltipPointerWatch().isFollowingPointer());

    for (int i = 0; i < 300 && tips.isVisible(); ++i)
        pumpMessages (10);

    EXPECT_FALSE (tips.isVisible());
}

// A host that hides the window of a plug-in view sends the view no exit: the pointer seems to rest on
// it for as long as it stays hidden. The tooltip window stops listening to the desktop (and with it the
// desktop's polling of the pointer) while the editor is not seen, and listens again once it is seen with
// the pointer over it.
TEST (EditorPacing, TheTooltipWindowStopsListeningWhileItsHostHidesTheEditorAndResumesWhenSeen)
{
    auto processor = makePluginProcessor();
    HostedEditor view (*processor);
    ASSERT_TRUE (view.isOpen());
    auto& editor = view.editor();
    auto access = view.access();

    auto* control = firstShownControlWithTip (editor);
    ASSERT_NE (control, nullptr);
    const auto over = editor.getLocalArea (control, control->getLocalBounds()).getCentre().toFloat();
    // The pointer itself rests there, as a user's does.
    juce::Desktop::setMousePosition (editor.localPointToGlobal (over).roundToInt());
    const auto moveOverEditor = [&editor] (juce::Point<float> position)
    {
        editor.getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position, {}, juce::MouseInputSource::defaultPressure,
                                             juce::MouseInputSource::defaultOrientation, juce::Time::currentTimeMillis());
    };
    moveOverEditor (over);
    ASSERT_TRUE (access.tooltipPointerWatch().isFollowingPointer());

    view.tickAndPump (4);
    EXPECT_TRUE (access.tooltipPointerWatch().isFollowingPointer());

    // The host hides and shows its window itself, as a host that is not built on JUCE does.
    const auto showHost = [&view] (bool show)
    {
        auto* display = juce::XWindowSystem::getInstance()->getDisplay();
        const auto window = reinterpret_cast<::Window> (view.host.getPeer()->getNativeHandle());
        juce::XWindowSystemUtilities::ScopedXLock lock;

        if (show)
            juce::X11Symbols::getInstance()->xMapWindow (display, window);
        else
            juce::X11Symbols::getInstance()->xUnmapWindow (display, window);

        juce::X11Symbols::getInstance()->xSync (display, False);
    };

    showHost (false);
    pumpMessages (100);
    view.tickAndPump (4);
    EXPECT_FALSE (access.tooltipPointerWatch().isFollowingPointer());

    // Shown again and seen, it listens again as soon as the pointer comes over it.
    showHost (true);
    pumpMessages (100);
    // JUCE puts a window it sees mapped in front of its other windows, and here the host's window is
    // one of them; a real host's is not.
    editor.toFront (false);
    view.tickAndPump (4);
    moveOverEditor (over + juce::Point<float> (0.0f, 2.0f * static_cast<float> (control->getHeight())));
    moveOverEditor (over);
    EXPECT_TRUE (access.tooltipPointerWatch().isFollowingPointer());
}

// The per-tick "is it seen" answer. The X server's part is kept for a short while after it said
// "shown" (a host hiding its window is noticed within the hold) and longer after it said "not shown"
// (a hidden editor does not ask on every tick), but only until the view is painted: a window that
// comes back is painted first and seen at the next call. JUCE's own flags count on every call.
TEST (EditorPacing, TheServersAnswerIsKeptUntilItsHoldEndsOrAPaintComes)
{
    ignoreMissingWindowManagerErrors();
    juce::Component host, view;
    host.setBounds (40, 30, 400, 300);
    host.addToDesktop (0);
    host.setVisible (true);

    for (int i = 0; i < 50 && ! host.isShowing(); ++i)
        pumpMessages (10);

    view.setBounds (0, 0, 300, 200);
    view.addToDesktop (0, host.getPeer()->getNativeHandle());
    view.setVisible (true);
    pumpMessages (100);

    // Requests sent to the server so far (Xlib numbers them as it sends them).
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    const auto requestsSent = [display]
    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        return NextRequest (display);
    };

    struct Rate
    {
        int hz;
        double hold;
    };

    for (const auto rate : { Rate { 60, 2500.0 / 60.0 }, Rate { 24, ShownOnScreenCheck::longestHoldMilliseconds } })
    {
        ShownOnScreenCheck check;
        double t = 1000.0;
        ASSERT_TRUE (check.isShown (view, t, rate.hz)) << rate.hz;

        // The host hides its window: within the hold the kept answer stands, after it the server is
        // asked again.
        host.setVisible (false);
        pumpMessages (100);
        EXPECT_TRUE (check.isShown (view, t + rate.hold * 0.5, rate.hz)) << rate.hz;
        t += rate.hold + 1.0;
        EXPECT_FALSE (check.isShown (view, t, rate.hz)) << rate.hz;

        // Hidden, a second of ticks asks the server once per hidden hold, not once per tick. One
        // question takes as many requests as a check that has nothing kept sends.
        const auto requestsPerQuestion = [&]
        {
            ShownOnScreenCheck fresh;
            const auto before = requestsSent();
            EXPECT_FALSE (fresh.isShown (view, t, rate.hz));
            return static_cast<int> (requestsSent() - before);
        }();
        ASSERT_GT (requestsPerQuestion, 0);

        const auto before = requestsSent();
        const auto tickMilliseconds = 1000.0 / rate.hz;
        int ticks = 0;

        for (double tick = t + tickMilliseconds; tick < t + 1000.0; tick += tickMilliseconds, ++ticks)
            EXPECT_FALSE (check.isShown (view, tick, rate.hz)) << rate.hz;

        const auto questions = static_cast<int> (requestsSent() - before) / requestsPerQuestion;
        EXPECT_LE (questions, static_cast<int> (1000.0 / ShownOnScreenCheck::hiddenHoldMilliseconds)) << rate.hz;
        EXPECT_GE (questions, 1) << rate.hz;
        EXPECT_GT (ticks, 20) << rate.hz;
        t += 1000.0;

        // Shown again and painted (as the window system's expose has it): seen at the next call,
        // however soon.
        host.setVisible (true);
        pumpMessages (100);
        check.notePainted();
        t += 1.0;
        EXPECT_TRUE (check.isShown (view, t, rate.hz)) << rate.hz;

        // Hidden and shown again without a paint: seen once the hidden hold is over.
        t += rate.hold + 1.0;
        host.setVisible (false);
        pumpMessages (100);
        EXPECT_FALSE (check.isShown (view, t, rate.hz)) << rate.hz;
        host.setVisible (true);
        pumpMessages (100);
        t += ShownOnScreenCheck::hiddenHoldMilliseconds + 1.0;
        EXPECT_TRUE (check.isShown (view, t, rate.hz)) << rate.hz;

        // The view itself hidden: JUCE's flag counts at once, within either hold, and the view shown
        // again is seen at the next call.
        view.setVisible (false);
        EXPECT_FALSE (check.isShown (view, t + 1.0, rate.hz)) << rate.hz;
        view.setVisible (true);
        EXPECT_TRUE (check.isShown (view, t + 2.0, rate.hz)) << rate.hz;

        // A clock that goes back asks again rather than trusting an answer from its future.
        host.setVisible (false);
        pumpMessages (100);
        EXPECT_FALSE (check.isShown (view, 1000.0, rate.hz)) << rate.hz;
        host.setVisible (true);
        pumpMessages (100);
        check.notePainted();
        EXPECT_TRUE (check.isShown (view, 1000.0, rate.hz)) << rate.hz;
    }

    view.removeFromDesktop();
    host.removeFromDesktop();
}

// The visual quality follows how late the timer's ticks arrive. Work a tick does before it measures
// (a slow answer from a busy X server, an autosave or a preset rescan starting) does not make a tick
// that arrived on time late: counted late, it would also make the next one look early, and on a busy
// machine the on-time run needed to raise the quality again would never be reached. The clock here
// moves on while a tick works: every read after the first of a tick sees the tick's work done.
TEST (EditorPacing, TheVisualQualityFollowsWhenTicksArriveNotHowLongTheirWorkTakes)
{
    struct Case
    {
        const char* name;
        int startingChoice;                       // the box's id chosen before AUTO
        std::function<double (int tick)> lateBy;  // how much later than its period tick n arrives, in ms
        std::function<double (int tick)> workFor; // how long tick n works before the pacing measures
        int ticks;
        int expectedTier;
        int64_t expectedLateFrames;
    };
    const auto none = [] (int) { return 0.0; };
    const Case cases[] = {
        { "on time, every twentieth tick works 30 ms first", 4, none, [] (int n) { return n % 20 == 7 ? 30.0 : 0.0; }, 400, 0, 0 },
        { "on time, every tick works a different while", 4, none, [] (int n) { return (n % 3) * 14.0; }, 400, 0, 0 },
        { "three ticks in a row arrive 30 ms late", 2, [] (int n) { return n >= 5 && n < 8 ? 30.0 : 0.0; }, none, 10, 1, 3 },
    };

    for (const auto& c : cases)
    {
        auto processor = makePluginProcessor();
        EditorWindow window (*processor);
        auto access = window.access();
        auto& visual = dynamic_cast<juce::ComboBox&> (*window.find ("visualQualityMode"));
        visual.setSelectedId (c.startingChoice, juce::sendNotificationSync);
        visual.setSelectedId (1, juce::sendNotificationSync);
        double arrival = juce::Time::getMillisecondCounterHiRes() + 1000.0;
        double work = 0.0;
        int reads = 0;
        access.setTickClock ([&] { return reads++ == 0 ? arrival : arrival + work; });

        // A first tick at the fake clock, so that every tick below has one before it to measure from.
        access.tick();
        const auto before = access.visualQuality();

        for (int n = 0; n < c.ticks; ++n)
        {
            // The timer counts each period from the tick before, however late that one came.
            arrival += 1000.0 / access.currentTimerHz() + c.lateBy (n);
            work = c.workFor (n);
            reads = 0;
            access.tick();
        }

        EXPECT_EQ (access.visualQuality().frames - before.frames, c.ticks) << c.name; // every tick was seen and measured
        EXPECT_EQ (access.visualQuality().lateFrames - before.lateFrames, c.expectedLateFrames) << c.name;
        EXPECT_EQ (access.visualQuality().tier, c.expectedTier) << c.name;
        EXPECT_EQ (access.currentTimerHz(), c.expectedTier == 0 ? 60 : (c.expectedTier == 1 ? 40 : 24)) << c.name;
    }
}
