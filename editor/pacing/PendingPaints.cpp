// JUCE's X11 declarations are needed here only; the rest of the editor never sees Xlib's macros.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/pacing/PendingPaints.h"

void paintPendingRepaintsNow (juce::Component& component)
{
    auto* peer = component.getPeer();

    if (peer == nullptr)
        return;

#if JUCE_LINUX || JUCE_BSD
    if (auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating(); windowSystem != nullptr && windowSystem->getDisplay() != nullptr)
        if (const auto window = (::Window) reinterpret_cast<juce::pointer_sized_uint> (peer->getNativeHandle()); window != 0)
            windowSystem->processPendingPaintsForWindow (window);
#endif

    peer->performAnyPendingRepaintsNow();
}
