#include "editor/pacing/TooltipPointerWatch.h"

TooltipPointerWatch::TooltipPointerWatch (juce::Component& e, juce::TooltipWindow& t) : editor (e), tooltips (t)
{
    // The tooltip window started listening when it was made (where the pointer can hover at all).
    following = juce::Desktop::getInstance().getMainMouseSource().canHover();
    follow (editor.isMouseOver (true));
    editor.addMouseListener (this, true);
}

TooltipPointerWatch::~TooltipPointerWatch()
{
    editor.removeMouseListener (this);
}

void TooltipPointerWatch::editorSeen (bool isSeen)
{
    if (isSeen == seen)
        return;

    seen = isSeen;
    follow (seen && editor.isMouseOver (true));
}

void TooltipPointerWatch::mouseEnter (const juce::MouseEvent&)
{
    follow (true);
}

void TooltipPointerWatch::mouseExit (const juce::MouseEvent&)
{
    // Moving from one control to another leaves one and enters the next; only the enter follows.
    follow (false);
}

void TooltipPointerWatch::follow (bool shouldFollow)
{
    if (shouldFollow == following || ! juce::Desktop::getInstance().getMainMouseSource().canHover())
        return;

    following = shouldFollow;

    if (following)
        juce::Desktop::getInstance().addGlobalMouseListener (&tooltips);
    else
        juce::Desktop::getInstance().removeGlobalMouseListener (&tooltips);
}
