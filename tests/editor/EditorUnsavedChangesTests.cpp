/*
 * Follows the processor's unsaved-changes flag through an editor's life: clear before the window
 * opens, after it opens and after its timer has run, then set by one user choice. Each case gets
 * its own processor and window, so a change in one cannot mark the next. In the standalone cases
 * the save button's text has to agree with the flag.
 */
#include "processor/VortisaneAudioProcessor.h"
#include "tests/editor/support/EditorWindow.h"
#include "tests/support/TestProcessors.h"

#include <gtest/gtest.h>

using namespace vortisane::testing;

// Opening the editor and letting its timer run changes nothing the user would have to save; the
// first real choice afterwards does.
TEST (EditorUnsavedChanges, FreshStartIsCleanUntilTheUserChangesSomething)
{
    struct Case
    {
        const char* name;
        bool standalone;
        // The changes notify synchronously, so the control's listeners have run before the call
        // returns.
        std::function<void (EditorWindow&)> change;
    };

    const Case cases[] = {
        { "social duration", true,
          [] (EditorWindow& w)
          { dynamic_cast<juce::ComboBox&> (*w.find ("socialDuration")).setSelectedId (2, juce::sendNotificationSync); } },
        { "social aspect", false,
          [] (EditorWindow& w)
          { dynamic_cast<juce::ComboBox&> (*w.find ("socialAspect")).setSelectedId (3, juce::sendNotificationSync); } },
        { "knob", true, [] (EditorWindow& w) { w.access().knobBank().knob (1).getSlider().setValue (70.0, juce::sendNotificationSync); } },
    };

    for (const auto& c : cases)
    {
        auto processor = makePreparedProcessor (c.standalone);
        ASSERT_FALSE (processor->isStateDirty()) << c.name;

        EditorWindow window (*processor);
        EXPECT_FALSE (processor->isStateDirty()) << c.name;
        window.tick (130);
        EXPECT_FALSE (processor->isStateDirty()) << c.name;

        // The save button is looked up only in the standalone cases; the plug-in case relies on
        // the flag alone.
        if (c.standalone)
        {
            EXPECT_EQ (textOf (*window.find ("saveProject")), "SAVE PROJECT") << c.name;
        }

        c.change (window);
        window.tick();
        EXPECT_TRUE (processor->isStateDirty()) << c.name;

        if (c.standalone)
        {
            EXPECT_EQ (textOf (*window.find ("saveProject")), "SAVE PROJECT *") << c.name;
        }
    }
}
