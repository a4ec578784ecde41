#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vortisane::DisplayCheck
{
// Whether the desktop has a screen to put a window on. Without one (DISPLAY unset or naming no X
// server that answers) JUCE's standalone window reaches for the primary display that is not there.
bool hasScreen();

// The one line the program writes to stderr before it ends without a screen; `displayVariable` is
// the DISPLAY setting it was started with, or nullptr when none was set.
juce::String noScreenMessage (const char* displayVariable);
} // namespace vortisane::DisplayCheck
