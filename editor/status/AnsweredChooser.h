#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// Empties an editor's file chooser slot once the chooser that answered has returned from its
// callback (a chooser must not be deleted inside it). An emptied slot tells the editor that no dialog
// is open any more, which the start-up advisor offer waits for. The slot belongs to owner: when owner
// is gone by then, nothing is touched; a slot that holds another chooser by then is left alone.
// Message thread only.
inline void releaseAnsweredChooser (std::unique_ptr<juce::FileChooser>& slot, const juce::FileChooser& answered, juce::Component& owner)
{
    juce::MessageManager::callAsync (
            [&slot, answeredChooser = &answered, safeOwner = juce::Component::SafePointer<juce::Component> (&owner)]
            {
                if (safeOwner != nullptr && slot.get() == answeredChooser)
                    slot.reset();
            });
}
