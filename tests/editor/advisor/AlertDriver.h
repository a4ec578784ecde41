#pragma once

#include "tests/support/TestProcessors.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vortisane::testing
{
// Drives JUCE's asynchronous alert windows as a user would: mouse and key events enter at the alert's
// own window peer.
class AlertDriver
{
public:
    // The alert window that is modal now, or null.
    static juce::AlertWindow* openAlert()
    {
        for (int i = juce::Component::getNumCurrentlyModalComponents(); --i >= 0;)
            if (auto* alert = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent (i)))
                return alert;

        return nullptr;
    }

    static juce::TextButton* findButton (juce::Component& parent, const juce::String& caption)
    {
        for (auto* child : parent.getChildren())
        {
            if (auto* button = dynamic_cast<juce::TextButton*> (child); button != nullptr && button->getButtonText() == caption)
                return button;

            if (auto* found = findButton (*child, caption))
                return found;
        }

        return nullptr;
    }

    // Clicks the button with this caption; false when the alert has none.
    static bool click (juce::AlertWindow& alert, const juce::String& caption)
    {
        auto* button = findButton (alert, caption);
        auto* peer = alert.getPeer();

        if (button == nullptr || peer == nullptr)
            return false;

        const auto position = alert.getLocalPoint (button, button->getLocalBounds().getCentre()).toFloat();
        static juce::int64 time = juce::Time::currentTimeMillis();
        time = juce::jmax (time + 1000, juce::Time::currentTimeMillis());

        for (const auto modifiers :
             { juce::ModifierKeys(), juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), juce::ModifierKeys() })
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position, modifiers,
                                    juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, time += 20);

        pumpMessages (30);
        return true;
    }

    static bool pressEscape (juce::AlertWindow& alert)
    {
        auto* peer = alert.getPeer();

        if (peer == nullptr)
            return false;

        peer->handleKeyPress (juce::KeyPress (juce::KeyPress::escapeKey));
        pumpMessages (30);
        return true;
    }

    // Ends every modal component left open (answer 0), so that none outlives the test.
    static void dismissAll()
    {
        for (int guard = 0; guard < 10 && juce::Component::getNumCurrentlyModalComponents() > 0; ++guard)
        {
            if (auto* modal = juce::Component::getCurrentlyModalComponent (0))
                modal->exitModalState (0);

            pumpMessages (30);
        }
    }

    // An X-server screenshot of the whole screen under build/screenshots.
    static juce::File screenshotOfScreen (const juce::String& name)
    {
        pumpMessages (250);
        const juce::File folder (VORTISANE_SCREENSHOT_FOLDER);
        folder.createDirectory();
        const auto file = folder.getChildFile (name + ".png");
        file.deleteFile();
        juce::ChildProcess import;

        if (import.start (juce::StringArray { "import", "-window", "root", file.getFullPathName() }))
            import.waitForProcessToFinish (20000);

        return file;
    }
};
} // namespace vortisane::testing
