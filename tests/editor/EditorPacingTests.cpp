#include "processor/VortisaneAudioProcessor.h"
#include "tests/editor/support/EditorTestAccess.h"
#include "tests/editor/support/EditorWindow.h"
#include "tests/support/TestProcessors.h"

#include <gtest/gtest.h>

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
