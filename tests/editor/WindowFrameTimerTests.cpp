#include "tests/editor/support/EditorWindow.h"
#include "tests/support/TestProcessors.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>

using namespace vortisane::testing;

// A window's frame timer: it paints what waits to be painted at the display's rate, and stands by
// while nothing waits, so an idle window does not wake the process for nothing.
namespace
{
// How often JUCE's timer thread has gone to sleep and been woken again, from the kernel's count.
long timerThreadWakeUps()
{
    const juce::File tasks ("/proc/self/task");

    for (const auto& task : tasks.findChildFiles (juce::File::findDirectories, false))
    {
        if (task.getChildFile ("comm").loadFileAsString().trim() != "JUCE Timer")
            continue;

        std::ifstream status (task.getChildFile ("status").getFullPathName().toStdString());
        std::string line;

        while (std::getline (status, line))
            if (line.rfind ("voluntary_ctxt_switches:", 0) == 0)
                return std::stol (line.substr (line.find (':') + 1));
    }

    return -1;
}

struct PaintCountingWindow final : public juce::Component
{
    PaintCountingWindow()
    {
        ignoreMissingWindowManagerErrors();
        setOpaque (true);
        setBounds (100, 100, 240, 160);
        addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar | juce::ComponentPeer::windowHasDropShadow);
        setVisible (true);
    }

    ~PaintCountingWindow() override { removeFromDesktop(); }

    void paint (juce::Graphics& g) override
    {
        ++paints;
        g.fillAll (juce::Colours::darkslategrey);
    }

    bool waitForPaintsAbove (int count, int milliseconds)
    {
        for (int waited = 0; paints <= count && waited < milliseconds; waited += 10)
            pumpMessages (10);

        return paints > count;
    }

    int paints = 0;
};
} // namespace

TEST (WindowFrameTimer, AnIdleWindowLeavesTheTimerThreadAsleepAndStillPaintsARepaint)
{
    PaintCountingWindow window;
    ASSERT_TRUE (window.waitForPaintsAbove (0, 5000));
    pumpMessages (300);

    // Nothing else in this process runs a timer: the timer thread wakes only for its own
    // bookkeeping (ten times a second), where a frame timer at the display's rate would wake it at
    // least twice per frame, a hundred frames a second under Xvfb.
    const auto before = timerThreadWakeUps();
    ASSERT_GE (before, 0);
    pumpMessages (500);
    EXPECT_LT (timerThreadWakeUps() - before, 40);

    // A repaint asked for while the timer stands by is still painted.
    const auto painted = window.paints;
    window.repaint (10, 10, 40, 40);
    EXPECT_TRUE (window.waitForPaintsAbove (painted, 5000));

    // And one painted at once by its caller leaves nothing for the timer.
    const auto paintedNow = window.paints;
    window.repaint();
    window.getPeer()->performAnyPendingRepaintsNow();
    pumpMessages (300);
    const auto afterDirectPaint = timerThreadWakeUps();
    pumpMessages (500);
    EXPECT_GT (window.paints, paintedNow);
    EXPECT_LT (timerThreadWakeUps() - afterDirectPaint, 40);
}

TEST (WindowFrameTimer, AVBlankListenerAttachedToAnIdleWindowIsCalledAtTheDisplaysRate)
{
    PaintCountingWindow window;
    ASSERT_TRUE (window.waitForPaintsAbove (0, 5000));
    pumpMessages (300);

    int calls = 0;
    {
        const juce::VBlankAttachment attachment (&window, [&calls] { ++calls; });

        for (int waited = 0; calls < 5 && waited < 5000; waited += 10)
            pumpMessages (10);

        EXPECT_GE (calls, 5);
    }

    // Let go of, the listener hears nothing more.
    const auto callsWhenDetached = calls;
    pumpMessages (200);
    EXPECT_EQ (calls, callsWhenDetached);
}
