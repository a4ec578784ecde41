#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include "tests/editor/support/EditorWindow.h"
#include "tests/editor/support/PaintCounter.h"
#include "tests/support/TestProcessors.h"

#include <fstream>
#include <string>

using namespace vortisane::testing;

namespace
{
// How often JUCE's timer thread has been woken so far: every frame of a window is a firing of a timer
// on that thread, which sleeps between firings and waits for the message thread to run each one.
long timerThreadWakes()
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
} // namespace

// A window that stands still (a dialog, an editor whose host has hidden it) is not woken on every frame
// of the display, and one that starts repainting again is painted at the display's rate at once.
TEST (IdleWindowFrames, AWindowWithNothingToPaintIsLookedAtAFewTimesASecondAndResumesOnARepaint)
{
    ignoreMissingWindowManagerErrors();

    PaintCounter window;
    window.setBounds (60, 50, 320, 200);
    window.addToDesktop (0);
    window.setVisible (true);
    window.settle();
    ASSERT_GT (window.paints, 0);
    pumpMessages (600);

    const auto wakesBefore = timerThreadWakes();
    ASSERT_GE (wakesBefore, 0) << "no JUCE timer thread";
    pumpMessages (1000);
    const auto idleWakes = timerThreadWakes() - wakesBefore;
    // At the display's rate (60 Hz, or 100 Hz where the display gives none) that is two wakes a frame;
    // looked at ten times a second it is a few dozen, with the thread's own wake every 100 ms.
    EXPECT_LT (idleWakes, 80);

    // Repainting every 16 ms for half a second: the repaints are painted at the display's rate, not
    // gathered into the five looks an idle window gets in that time (a loaded machine may still gather
    // a few).
    const auto paintsBefore = window.paints;
    int repaints = 0;

    for (const auto start = juce::Time::getMillisecondCounterHiRes(); juce::Time::getMillisecondCounterHiRes() - start < 500.0; ++repaints)
    {
        window.repaint();
        pumpMessages (16);
    }

    EXPECT_GE (window.paints - paintsBefore, repaints / 3) << repaints << " repaints";

    // Idle again, it slows down again.
    window.settle();
    pumpMessages (600);
    const auto wakesAfter = timerThreadWakes();
    pumpMessages (1000);
    EXPECT_LT (timerThreadWakes() - wakesAfter, 80);
}
