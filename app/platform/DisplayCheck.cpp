/*
 * Treats a null primary display as no screen and builds the matching error text from the caller's
 * DISPLAY value.
 */
#include "app/platform/DisplayCheck.h"

namespace vortisane::DisplayCheck
{
bool hasScreen()
{
    return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
}

juce::String noScreenMessage (const char* displayVariable)
{
    // A variable set but empty prints as DISPLAY is "", distinct from unset.
    const auto setting = displayVariable == nullptr ? juce::String ("DISPLAY is not set")
                                                    : "DISPLAY is \"" + juce::String::fromUTF8 (displayVariable) + "\"";

    return "Vortisane: no display could be opened (" + setting + "); the program needs a graphical desktop session.";
}
} // namespace vortisane::DisplayCheck
