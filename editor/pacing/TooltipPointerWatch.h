#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Lets a tooltip window hear the desktop's mouse events only while the pointer is over the editor. A
// tooltip window listens to every mouse event on the desktop for as long as it lives, and while anyone
// does the desktop asks the window system where the pointer is several times a second, wherever the
// pointer is. A tip only shows over the editor's own controls, and the clicks and wheel moves that
// dismiss a tip happen there too, so nothing is lost when it listens only then. A view its host hides
// gets no exit event (the pointer seems to rest on it for as long as it stays hidden), so the editor
// also says on each tick whether it is seen, and an editor that is not seen is not listened for.
// Message thread only.
class TooltipPointerWatch : private juce::MouseListener
{
public:
    TooltipPointerWatch (juce::Component& editor, juce::TooltipWindow& tooltips);
    ~TooltipPointerWatch() override;

    // Whether the tooltip window hears the desktop's mouse events now.
    bool isFollowingPointer() const noexcept { return following; }

    // Called on each of the editor's ticks: while the editor is not seen nothing is listened for; once
    // it is seen again, listening follows whether the pointer is over it.
    void editorSeen (bool isSeen);

private:
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void follow (bool shouldFollow);

    juce::Component& editor;
    juce::TooltipWindow& tooltips;
    bool following = true;
    bool seen = true;

    JUCE_DECLARE_NON_COPYABLE (TooltipPointerWatch)
};
