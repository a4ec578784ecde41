// JUCE's X11 declarations are needed here only; the rest of the editor never sees Xlib's macros.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/pacing/ShownOnScreen.h"

bool isVisibleInAWindow (const juce::Component& component)
{
    for (auto* c = &component; c != nullptr; c = c->getParentComponent())
        if (! c->isVisible())
            return false;

    return component.getPeer() != nullptr;
}

bool isShownOnScreen (const juce::Component& component)
{
#if JUCE_LINUX || JUCE_BSD
    // JUCE's isShowing asks the X server whether the window is minimised; the window's map state
    // asked below says that too (a minimised window is unmapped), so only the flags are walked here.
    if (! isVisibleInAWindow (component))
        return false;

    auto* peer = component.getPeer();

    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();

    if (windowSystem == nullptr || windowSystem->getDisplay() == nullptr)
        return true;

    const auto window = (::Window) reinterpret_cast<juce::pointer_sized_uint> (peer->getNativeHandle());

    if (window == 0)
        return false;

    XWindowAttributes attributes {};
    {
        juce::XWindowSystemUtilities::ScopedXLock lock;

        if (juce::X11Symbols::getInstance()->xGetWindowAttributes (windowSystem->getDisplay(), window, &attributes) == 0)
            return false;
    }

    // IsViewable: the window and every ancestor up to the root are mapped.
    return attributes.map_state == IsViewable;
#else
    return component.isShowing() && component.getPeer() != nullptr;
#endif
}
