#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// Where the system offers no file dialog, JUCE shows its own inside the component given as parent.
// Answered (OPEN, SAVE or Return) it is deleted with the keyboard focus inside it, just after the
// chooser's callback has returned, and JUCE then leaves nothing focused: no key would reach a shortcut
// or a control until a click. Called once the dialog is gone: owner takes the focus back when nothing
// holds it.
inline void takeFocusBackFromAnsweredChooser (juce::Component& owner)
{
    if (juce::Component::getCurrentlyFocusedComponent() == nullptr && owner.isShowing())
        owner.grabKeyboardFocus();
}

// Empties an editor's file chooser slot once the chooser that answered has returned from its
// callback (a chooser must not be deleted inside it). An emptied slot tells the editor that no dialog
// is open any more, which the start-up advisor offer waits for. The slot belongs to owner: when owner
// is gone by then, nothing is touched; a slot that holds another chooser by then is left alone.
// Then owner takes the keyboard focus back as above. Message thread only.
inline void releaseAnsweredChooser (std::unique_ptr<juce::FileChooser>& slot, const juce::FileChooser& answered, juce::Component& owner)
{
    juce::MessageManager::callAsync (
            [&slot, answeredChooser = &answered, safeOwner = juce::Component::SafePointer<juce::Component> (&owner)]
            {
                if (safeOwner == nullptr)
                    return;

                if (slot.get() == answeredChooser)
                    slot.reset();

                takeFocusBackFromAnsweredChooser (*safeOwner);
            });
}
